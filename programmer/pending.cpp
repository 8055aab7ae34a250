// Minimal bodies of the Parts not built yet. Each does nothing and fails
// what it would load, so that start-up goes on with the defaults.
#include "programmer/pending.h"

#include "engine/adapter/adapter.h"
#include "engine/link/link.h"

namespace programmer {

int32_t OpenIeeeSnListFile(const std::string& /*path*/) {
  return 0;
}
int32_t Ieee_Sn_List_Read(const std::string& /*fileName*/) {
  return 0;
}
std::string g_snReadText;
int32_t ReadCodeFile(int32_t /*mode*/) {
  return 0;
}
int32_t Script_File_Load() {
  return 0;
}
int32_t RunScriptFile() {
  return 0;
}
void Serial_Prepare_Next() {}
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
int32_t Read_Ieee_Sn_Data_File(int32_t /*mode*/) {
  return 0;
}
int Pending_List_Count() {
  return 0;
}
int Pending_List_Kind() {
  return 0;
}
void Code_Questions_Pending() {}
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
void Serialization_Setup_Dialog() {}
void Serialization_Report_Dialog() {}
void About_Dialog(const Edition& /*edition*/) {}
void Open_Document(const std::string& /*path*/) {}
void Open_Web_Page(bool /*home*/) {}

}  // namespace programmer
