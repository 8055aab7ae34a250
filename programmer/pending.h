// Parts of the programmer that are not built yet, under the names their
// Parts give them, with minimal bodies (pending.cpp). The main dialog
// calls them; each function here goes away when its Part is built.
#pragma once

#include <cstdint>
#include <string>

#include "programmer/startup.h"

namespace programmer {

struct Edition;

// Setup files and config.ini: reset, load, write; projects; IEEE/SN list.
void NewSetup(int32_t mode);
int32_t LoadSetupFile(const std::string& path, int32_t flags);
int32_t WriteSetupFile(const std::string& path, int32_t flags);
int32_t OpenProject(const std::string& path);
int32_t OpenIeeeSnListFile(const std::string& path);
// prefer.ini.
void Preferences_Load();
// Scripts.
int32_t Script_File_Load();
int32_t RunScriptFile();
// Serial numbers and IEEE addresses.
void Serial_Prepare_Next();
// The splash dialog.
void Show_Splash();
// Serial numbers: the display format's text length, the next number in
// that format, the format's caption, the model text of the setup and the
// next IEEE address in the spaced form.
int Sn_Format_Length();
std::string Sn_Format_Text();
std::string Sn_Format_Caption();
std::string Model_Text();
std::string Ieee_Next_Text();
// The IEEE/SN list: its file, reading it, the pending count and kind.
extern std::string g_ieeeSnDataFile;
int32_t Read_Ieee_Sn_Data_File(int32_t mode);
int Pending_List_Count();
int Pending_List_Kind();
// The dialogs and views the menu opens.
void Open_Project_Dialog();
void Save_Project_As_Dialog();
void Setup_Menu_Command(int menuId);
void Open_Script_File_Dialog();
int32_t Combine_Code_Files_Dialog();
std::string Code_Save_As_Dialog();  // the path saved to, empty when not saved
void Memory_Save_As_Dialog();
void Code_View(int slave);
void Flash_View();
void Compare_Code_And_Flash();
void Compare_Two_Code_Files_View();
void Pending_List_View();
void Memory_Options_Dialog();
void Checksum_Options_Dialog();
void Speed_Dialog();
void Device_Reset_Dialog();
void Preferences_Dialog();
void Serialization_Setup_Dialog();
void Serialization_Report_Dialog();
int32_t Unlock_Password_Dialog();  // 1 when the password was accepted
void About_Dialog(const Edition& edition);
void Fingerprint_Dialog();
void Open_Document(const std::string& path);
void Open_Web_Page(bool home);

// Result sounds (kind 1 passed, 2 failed, 3 notice, 4 warning) and the
// log entries of AUTO PROGRAM.
void Play_Result_Sound(int32_t kind);
int32_t Log_Write_Result(const std::string& program, int32_t result, uint32_t checksum,
                         int32_t size, const std::string& device, const std::string& snText,
                         uint32_t ieeeLow, uint32_t ieeeHigh, const std::string& model,
                         const std::string& codePath);
int32_t Log_Write_Pair_Result(const std::string& program, int32_t result, uint32_t masterSum,
                              uint32_t slaveSum, int32_t masterSize, int32_t slaveSize,
                              const std::string& device, uint32_t masterId, uint32_t slaveId,
                              uint32_t pairedId, const std::string& masterPath,
                              const std::string& slavePath);
// Serial numbers, IEEE addresses and the used list.
int32_t Used_List_Append();
bool Used_List_Has_Sn(const std::string& snText);
bool Used_List_Has_Ieee(uint64_t address);
int32_t Sn_Next_Number();
int32_t Ieee_Next_Address();
// The next IEEE address of the list or the setup.
uint64_t Ieee_Next_Value();
// Reads the model and SN locations of the target: 0, 1, 32 or 33, or 633.
int32_t Target_Read_Sn_Model();
// The SN text decoded by the last Target_Read_Sn_Model.
std::string Sn_Read_Text();
int32_t Sn_Parse_Text(const std::string& text);
void Sn_Clean_Input(std::string& text);
std::string Hex64_To_Text(int32_t spaced, uint64_t value);
uint64_t Ieee_Addr_From_Text(int32_t spaced, const std::string& text);
std::string Model_Bytes_To_Text(int32_t hex, int32_t count, const uint8_t* bytes);
// The serial-number editor; 1 accepted, 0 cancelled.
int32_t OpenSnEditor();
// Adapter selection: by the serial number of -yqd (1 found and usable,
// else 0), and the selection dialog when several adapters are present.
int32_t Adapter_Select_By_Serial(int32_t serial);
void Show_Adapter_Selector();
// The flash memory view in copy mode; the path the memory was saved to,
// empty when it was not saved.
std::string Flash_View_Copy();

}  // namespace programmer
