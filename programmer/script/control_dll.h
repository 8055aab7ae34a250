// The external-control hook: a script loads a control library by its file
// name (OPENDLLFILE) and calls its export F_Control (FCONTROL) with a code,
// a value and a text buffer that this program owns. The library lives
// until the script run ends.
#pragma once

#include <cstdint>
#include <string>

namespace programmer {

// The text buffer handed to F_Control: far larger than any text a control
// library is expected to write.
inline constexpr size_t kControlTextSize = 4096;

// Releases a loaded library and loads `name`. A name holding a '/' is
// taken as it stands; a bare name is looked up in `scriptFolder` and then
// in the working folder, never through the system's search path. A name
// ending in ".dll" (an older script) means the same name ending in ".so".
// False, with the reason in `error` when not null, when nothing could be
// loaded; no library is loaded then.
bool Control_Dll_Load(const std::string& name, const std::string& scriptFolder,
                      std::string* error = nullptr);

// True while a library is loaded.
bool Control_Dll_Loaded();
// True when the loaded library exports F_Control.
bool Control_Dll_Has_Function();

// Clears the text buffer and, with a loaded library that exports
// F_Control, calls it; the buffer always ends with a zero afterwards.
// Result: the library's answer; 0 without a library or without the export.
int32_t Control_Dll_Call(int32_t code, int32_t value);

// The text buffer as the last call left it.
std::string Control_Dll_Text();

// Releases the library (nothing when none is loaded).
void Control_Dll_Free();

}  // namespace programmer
