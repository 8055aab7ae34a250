// Parts of the programmer that are not built yet, under the names their
// Parts give them, with minimal bodies (pending.cpp). The main dialog
// calls them; each function here goes away when its Part is built.
#pragma once

#include <cstdint>
#include <string>

#include "programmer/startup.h"

namespace programmer {

struct Edition;

// IEEE/SN list.
int32_t OpenIeeeSnListFile(const std::string& path);
// Reads the IEEE/SN list file into the pending list; the accepted count,
// -1 when the file cannot be opened.
int32_t Ieee_Sn_List_Read(const std::string& fileName);
// The serial number text decoded from the target's SN location.
extern std::string g_snReadText;
// Code files.
int32_t ReadCodeFile(int32_t mode);
// Scripts.
int32_t Script_File_Load();
int32_t RunScriptFile();
// Serial numbers and IEEE addresses.
void Serial_Prepare_Next();
// The splash dialog.
void Show_Splash();
// The adapter connection of the procedure frame.
void ConnectAdapter();
// The adapter check of the procedure frame: 1 when an adapter is open.
int32_t Check_Adapter();
// A code file read from `path` (mode 1: the second file of a compare,
// 16: the slave MCU's code).
int32_t Read_Code_File_Path(int32_t mode, const std::string& path);
// Serial numbers: the display format's text length, the next number in
// that format, the format's caption, the model text of the setup and the
// next IEEE address in the spaced form.
int Sn_Format_Length();
std::string Sn_Format_Text();
std::string Sn_Format_Caption();
std::string Model_Text();
std::string Ieee_Next_Text();
// The IEEE/SN list: reading it, the pending count and kind.
int32_t Read_Ieee_Sn_Data_File(int32_t mode);
int Pending_List_Count();
int Pending_List_Kind();
// The code-size question of the next write is asked again.
void Code_Questions_Pending();
// The dialogs and views the menu opens.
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
void Serialization_Setup_Dialog();
void Serialization_Report_Dialog();
void About_Dialog(const Edition& edition);
void Open_Document(const std::string& path);
void Open_Web_Page(bool home);

}  // namespace programmer
