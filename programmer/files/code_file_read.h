// The dialog's code-file reader: the main code file (opened by the user,
// at start-up or reloaded by AUTO PROGRAM), the slave MCU's code file and
// the second file of a compare.
#pragma once

#include <cstdint>
#include <string>

namespace programmer {

// What a read is for: which image it fills and what follows a good read.
enum class CodeRead : int32_t {
  kMain = 0,          // the main file, opened by the user or at start-up
  kCompare = 1,       // the second file of a compare, into the write image
  kReload = 2,        // AUTO PROGRAM's reload of the main file
  kSlave = 16,        // the slave MCU's file, opened by the user
  kSlaveReload = 18,  // AUTO PROGRAM's reload of the slave file
};

// Whether `mode` reads the slave MCU's file.
constexpr bool Code_Read_Slave(CodeRead mode) {
  return mode == CodeRead::kSlave || mode == CodeRead::kSlaveReload;
}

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
// the names (kMain and kSlave) are those of `path` only after a good read.
int32_t ReadCodeFile(CodeRead mode, const std::string& path);
// The same for the file named last for that mode.
int32_t ReadCodeFile(CodeRead mode);
// The same, as the menu and file dialogs call it.
int32_t Read_Code_File_Path(CodeRead mode, const std::string& path);

// The next write asks again about code that exceeds the target's flash
// (a code file or a device was chosen).
void Code_Questions_Pending();

// Asks for a code file and reads it as the main code file; 1 when one was
// read.
int32_t Open_Code_File_For_Run();

// The code file of an AUTO PROGRAM run: read again when the setup asks for
// it (a project's name keeps the code loaded and clears the reload box),
// with the slave's code of a `pair`; asked for when none is loaded (the
// time paused so far then counts for nothing, and *chosen is set: the
// run's clock starts again). 1 when the run has its code, else the read's
// result.
int32_t Code_File_For_Run(bool pair, bool* chosen);

}  // namespace programmer
