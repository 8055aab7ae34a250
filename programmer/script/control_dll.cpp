/*
 * Keeps one control library and one text buffer for the whole process and lets a script call into
 * that library. A load first drops the previous library, then settles on a file; each call looks
 * the export up afresh, so no function pointer is kept past an unload. The text stays readable
 * after the library is released, until the next call clears it.
 */
#include "programmer/script/control_dll.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>

#include "platform/os/library.h"

namespace programmer {

namespace {

using ControlFn = int32_t (*)(int32_t code, int32_t value, char* text);

constexpr char kExport[] = "F_Control";

platform::os::Library g_library;
std::array<char, kControlTextSize> g_text{};

std::string WorkingFolder() {
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) return {};
  return folder;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ".dll" at the end (either case) becomes ".so".
std::string LinuxName(std::string name) {
  if (name.size() >= 4) {
    // Only this copy is lowered, so the rest of the name keeps its case: "Ctl.DLL" becomes
    // "Ctl.so".
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (tail == ".dll") name.replace(name.size() - 4, 4, ".so");
  }
  return name;
}

}  // namespace

bool Control_Dll_Load(const std::string& name, const std::string& scriptFolder,
                      std::string* error) {
  Control_Dll_Free();
  const std::string file = LinuxName(name);
  if (file.empty()) {
    if (error) *error = "no library named";
    return false;
  }
  if (file.find('/') != std::string::npos) return g_library.Load(file, "", error);
  // A bare name: the script's folder, then the working folder.
  for (const std::string& folder : {scriptFolder, WorkingFolder()}) {
    // Empty when the script path names no folder or getcwd failed.
    if (folder.empty()) continue;
    if (!IsFile(platform::os::LibraryPath(file, folder))) continue;
    // The first folder that holds the file decides: if loading fails there, the next one is not
    // tried.
    return g_library.Load(file, folder, error);
  }
  if (error) *error = "library " + file + " not found in the script's folder or the working folder";
  return false;
}

bool Control_Dll_Loaded() {
  return g_library.IsLoaded();
}

bool Control_Dll_Has_Function() {
  return g_library.IsLoaded() && g_library.Symbol(kExport, nullptr) != nullptr;
}

int32_t Control_Dll_Call(int32_t code, int32_t value) {
  // Cleared ahead of the early returns, so a call that reaches no function leaves no old text
  // behind.
  g_text.fill(0);
  if (!g_library.IsLoaded()) return 0;
  const auto control = g_library.Function<ControlFn>(kExport, nullptr);
  if (control == nullptr) return 0;
  const int32_t result = control(code, value, g_text.data());
  g_text.back() = 0;
  return result;
}

std::string Control_Dll_Text() {
  return std::string(g_text.data());
}

void Control_Dll_Free() {
  g_library.Unload();
}

}  // namespace programmer
