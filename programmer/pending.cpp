// Minimal bodies of the Parts not built yet. Each does nothing and fails
// what it would load, so that start-up goes on with the defaults.
#include "programmer/pending.h"

#include "engine/adapter/adapter.h"
#include "engine/link/link.h"

#include <ctime>
#include <mutex>
#include <optional>

namespace programmer {

void NewSetup(int32_t /*mode*/) {}
int32_t LoadSetupFile(const std::string& /*path*/, int32_t /*flags*/) {
  return 0;
}
int32_t WriteSetupFile(const std::string& /*path*/, int32_t /*flags*/) {
  return 0;
}
int32_t OpenProject(const std::string& /*path*/) {
  return 0;
}
void Preferences_Load() {}
int32_t ReadCodeFile(int32_t /*mode*/) {
  return 0;
}
int32_t Script_File_Load() {
  return 0;
}
int32_t RunScriptFile() {
  return 0;
}
void Show_Splash() {}
// The first adapter found is opened; a failure leaves the link closed.
void ConnectAdapter() {
  Adapter_Enumerate();
  if (g_adapterList[0].present != 0) Adapter_Open_Index(0);
}

int32_t Check_Adapter() {
  return g_link.openFlag != 0 ? 1 : 0;
}
int32_t Read_Code_File_Path(int32_t /*mode*/, const std::string& /*path*/) {
  return 0;
}
void Code_Questions_Pending() {}
void Open_Project_Dialog() {}
void Save_Project_As_Dialog() {}
void Setup_Menu_Command(int /*menuId*/) {}
void Open_Script_File_Dialog() {}
int32_t Combine_Code_Files_Dialog() {
  return 0;
}
std::string Code_Save_As_Dialog() {
  return {};
}
void Memory_Save_As_Dialog() {}
void Code_View(int /*slave*/) {}
void Flash_View() {}
void Compare_Code_And_Flash() {}
void Compare_Two_Code_Files_View() {}
void Memory_Options_Dialog() {}
void Checksum_Options_Dialog() {}
void Speed_Dialog() {}
void Device_Reset_Dialog() {}
void Preferences_Dialog() {}
int32_t Unlock_Password_Dialog() {
  return 0;
}
void About_Dialog(const Edition& /*edition*/) {}
void Fingerprint_Dialog() {}
void Open_Document(const std::string& /*path*/) {}
void Open_Web_Page(bool /*home*/) {}

void Play_Result_Sound(int32_t /*kind*/) {}

}  // namespace programmer

namespace platform::os {

namespace {
std::mutex g_localMutex;
std::optional<LocalTime> g_localFixed;
}  // namespace

LocalTime LocalNow() {
  {
    std::lock_guard<std::mutex> lock(g_localMutex);
    if (g_localFixed) return *g_localFixed;
  }
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

void Set_Local_Now(const LocalTime* time) {
  std::lock_guard<std::mutex> lock(g_localMutex);
  if (time == nullptr) {
    g_localFixed.reset();
  } else {
    g_localFixed = *time;
  }
}

}  // namespace platform::os
