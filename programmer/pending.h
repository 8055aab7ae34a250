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
// prefer.ini.
void Preferences_Load();
// Code files.
int32_t ReadCodeFile(int32_t mode);
// Scripts.
int32_t Script_File_Load();
int32_t RunScriptFile();
// The splash dialog.
void Show_Splash();
// The adapter connection of the procedure frame.
void ConnectAdapter();
// The adapter check of the procedure frame: 1 when an adapter is open.
int32_t Check_Adapter();
// A code file read from `path` (mode 1: the second file of a compare,
// 16: the slave MCU's code).
int32_t Read_Code_File_Path(int32_t mode, const std::string& path);
// The code-size question of the next write is asked again.
void Code_Questions_Pending();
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
void Memory_Options_Dialog();
void Checksum_Options_Dialog();
void Speed_Dialog();
void Device_Reset_Dialog();
void Preferences_Dialog();
int32_t Unlock_Password_Dialog();  // 1 when the password was accepted
void About_Dialog(const Edition& edition);
void Fingerprint_Dialog();
void Open_Document(const std::string& path);
void Open_Web_Page(bool home);

// Result sounds (1 pass, 2 fail, 4 notice).
void Play_Result_Sound(int32_t kind);

}  // namespace programmer

namespace platform::os {

// The local date and time; tests can set it.
struct LocalTime {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};
LocalTime LocalNow();
// Fixes the local time that LocalNow answers (nullptr: the system's).
void Set_Local_Now(const LocalTime* time);

}  // namespace platform::os
