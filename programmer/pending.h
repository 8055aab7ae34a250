// Parts of the programmer that are not built yet, under the names their
// Parts give them, with minimal bodies (pending.cpp). The main dialog
// calls them; each function here goes away when its Part is built.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "programmer/startup.h"

namespace programmer {

// Projects; IEEE/SN list.
int32_t OpenProject(const std::string& path);
// Code files.
int32_t ReadCodeFile(int32_t mode);
// The adapter connection of the procedure frame.
void ConnectAdapter();
// The adapter check of the procedure frame: 1 when an adapter is open.
int32_t Check_Adapter();
// The procedure frame: the pass mark of the last run (also set by every
// code-file read), the start of a run (1 ready), the target connection,
// the end of a run, and the lock-bit write step.
extern std::atomic<int32_t> g_codeValid;
int32_t StartProcedure();
int32_t InitTarget();
int32_t FinishProcedure(int32_t result);
int32_t WriteLockBitsStep();
// A code file read from `path` (mode 1: the second file of a compare,
// 16: the slave MCU's code).
int32_t Read_Code_File_Path(int32_t mode, const std::string& path);
// The code-size question of the next write is asked again.
void Code_Questions_Pending();
// The dialogs and views the menu opens.
void Open_Project_Dialog();
void Save_Project_As_Dialog();
void Compare_Code_And_Flash();
int32_t Unlock_Password_Dialog();  // 1 when the password was accepted
void Fingerprint_Dialog();
void Open_Document(const std::string& path);
void Open_Web_Page(bool home);

}  // namespace programmer
