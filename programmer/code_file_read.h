// The dialog's code-file reader: the main code file (opened by the user,
// at start-up or reloaded by AUTO PROGRAM), the slave MCU's code file and
// the second file of a compare.
#pragma once

#include <cstdint>
#include <string>

namespace programmer {

// Reader modes.
inline constexpr int32_t kReadMain = 0;     // opened by the user or at start-up
inline constexpr int32_t kReadCompare = 1;  // into the write image
inline constexpr int32_t kReadReload = 2;   // AUTO PROGRAM's reload of the main file
inline constexpr int32_t kReadSlave = 16;   // the slave MCU's file, opened by the user
inline constexpr int32_t kReadSlaveReload = 18;

// The slave code file named last, and the main code file's folder.
extern std::string g_slaveCodeFileName;
extern std::string g_slaveCodeFileTitle;
extern std::string g_codeFolder;
// The full paths of the files the main and the slave images hold, as the
// log names them: a script's LOADCODEFILE changes the image but not the
// window's code-file names.
extern std::string g_mainImagePath;
extern std::string g_slaveImagePath;

// Reads `path` in `mode`: 1 read, -1 the path is a project (nothing is
// touched), 0 when the path is too short, the file cannot be opened or its
// type is unknown, or the reader's error number (also for a file that holds
// no code). A read that fails leaves the image, the names and their fields
// as they were and clears the pass mark (a failed load, load_failure.h);
// the names (mode 0 and 16) are those of `path` only after a good read.
int32_t ReadCodeFile(int32_t mode, const std::string& path);
// The same for the file named last for that mode.
int32_t ReadCodeFile(int32_t mode);
// The same, as the menu and file dialogs call it.
int32_t Read_Code_File_Path(int32_t mode, const std::string& path);

// The next write asks again about code that exceeds the target's flash
// (a code file or a device was chosen).
void Code_Questions_Pending();

}  // namespace programmer
