// Minimal bodies of the Parts not built yet. Each does nothing and fails
// what it would load, so that start-up goes on with the defaults.
#include "programmer/pending.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/adapter/adapter.h"
#include "engine/link/link.h"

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
int32_t OpenIeeeSnListFile(const std::string& /*path*/) {
  return 0;
}
void Preferences_Load() {}
int32_t Script_File_Load() {
  return 0;
}
int32_t RunScriptFile() {
  return 0;
}
void Serial_Prepare_Next() {}
void Show_Splash() {}
int Sn_Format_Length() {
  return 10;
}
std::string Sn_Format_Text() {
  return {};
}
std::string Sn_Format_Caption() {
  return "Serial Number";
}
std::string Model_Text() {
  return {};
}
std::string Ieee_Next_Text() {
  return {};
}
std::string g_ieeeSnDataFile;
int32_t Read_Ieee_Sn_Data_File(int32_t /*mode*/) {
  return 0;
}
int Pending_List_Count() {
  return 0;
}
int Pending_List_Kind() {
  return 0;
}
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
void Pending_List_View() {}
void Memory_Options_Dialog() {}
void Checksum_Options_Dialog() {}
void Speed_Dialog() {}
void Device_Reset_Dialog() {}
void Preferences_Dialog() {}
void Serialization_Setup_Dialog() {}
void Serialization_Report_Dialog() {}
int32_t Unlock_Password_Dialog() {
  return 0;
}
void About_Dialog(const Edition& /*edition*/) {}
void Fingerprint_Dialog() {}
void Open_Document(const std::string& /*path*/) {}
void Open_Web_Page(bool /*home*/) {}

void Play_Result_Sound(int32_t /*kind*/) {}
int32_t Log_Write_Result(const std::string& /*program*/, int32_t /*result*/, uint32_t /*checksum*/,
                         int32_t /*size*/, const std::string& /*device*/,
                         const std::string& /*snText*/, uint32_t /*ieeeLow*/, uint32_t /*ieeeHigh*/,
                         const std::string& /*model*/, const std::string& /*codePath*/) {
  return 1;
}
int32_t Log_Write_Pair_Result(const std::string& /*program*/, int32_t /*result*/,
                              uint32_t /*masterSum*/, uint32_t /*slaveSum*/, int32_t /*masterSize*/,
                              int32_t /*slaveSize*/, const std::string& /*device*/,
                              uint32_t /*masterId*/, uint32_t /*slaveId*/, uint32_t /*pairedId*/,
                              const std::string& /*masterPath*/, const std::string& /*slavePath*/) {
  return 1;
}
int32_t Used_List_Append() {
  return 1;
}
bool Used_List_Has_Sn(const std::string& /*snText*/) {
  return false;
}
bool Used_List_Has_Ieee(uint64_t /*address*/) {
  return false;
}
int32_t Sn_Next_Number() {
  return 0;
}
int32_t Ieee_Next_Address() {
  return 0;
}
uint64_t Ieee_Next_Value() {
  return 0;
}
int32_t Target_Read_Sn_Model() {
  return 0;
}
std::string Sn_Read_Text() {
  return {};
}
int32_t Sn_Parse_Text(const std::string& /*text*/) {
  return 1;
}
void Sn_Clean_Input(std::string& /*text*/) {}
std::string Hex64_To_Text(int32_t spaced, uint64_t value) {
  std::string text;
  char byte[4];
  for (int i = 7; i >= 0; --i) {
    std::snprintf(byte, sizeof byte, spaced ? "%2.2X " : "%2.2X",
                  static_cast<unsigned>((value >> (8 * i)) & 0xFF));
    text += byte;
  }
  return text;
}
uint64_t Ieee_Addr_From_Text(int32_t spaced, const std::string& text) {
  uint64_t value = 0;
  if (spaced) {
    std::istringstream in(text);
    std::string token;
    for (int n = 0; n < 8 && in >> token; ++n) {
      value = value << 8 | (std::strtoull(token.c_str(), nullptr, 16) & 0xFF);
    }
    return value;
  }
  for (size_t i = 0; i + 1 < text.size() && i < 16; i += 2) {
    value = value << 8 | (std::strtoull(text.substr(i, 2).c_str(), nullptr, 16) & 0xFF);
  }
  return value;
}
std::string Model_Bytes_To_Text(int32_t /*hex*/, int32_t /*count*/, const uint8_t* /*bytes*/) {
  return {};
}
int32_t OpenSnEditor() {
  return 1;
}
// One adapter: the one of that serial number when it is present.
int32_t Adapter_Select_By_Serial(int32_t serial) {
  for (int32_t i = 0; i < kAdapterListSize; ++i) {
    if (g_adapterList[i].present != 0 && g_adapterList[i].serial == serial) {
      g_selectedAdapter = i;
      return 1;
    }
  }
  return 0;
}
void Show_Adapter_Selector() {}
std::string Flash_View_Copy() {
  return {};
}

}  // namespace programmer
