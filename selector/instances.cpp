// The instance table: instance n is the API library loaded from its own
// file, base name and n, in the selector's folder. Instance 1's file is
// the installed library; the others are real copies of it, made when the
// file is missing or differs from it in size or modification time.
#include <sys/stat.h>

#include <cstdio>

#include "selector/selector.h"

constinit std::array<InstanceEntry, kInstances + 1> g_instances{};
constinit std::string g_selectorFolder;
constinit std::string g_apiDllDirectory;
uint8_t g_loadedCount = 0;

namespace {

// The copy at `copy` may be used as it stands: same size and the same
// modification time, to the nanosecond, as the source.
bool Same_File_Stamp(const std::string& source, const std::string& copy) {
  struct stat a {};
  struct stat b {};
  if (stat(source.c_str(), &a) != 0 || stat(copy.c_str(), &b) != 0) return false;
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

std::string Instance_Path(int n) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%d.so", Selector_Edition().baseName, n);
  return g_selectorFolder + name;
}

bool Instance_Loaded(int n) {
  return n >= 1 && n <= kInstances && g_instances[n].loaded == 1 &&
         g_instances[n].library != nullptr;
}

int Loaded_Rows() {
  int count = 0;
  for (int n = 1; n <= kInstances; ++n) count += Instance_Loaded(n) ? 1 : 0;
  return count;
}

int32_t Load_Instance(int n) {
  if (n < 1 || n > kInstances) return 0;
  InstanceEntry& row = g_instances[n];
  // A loaded row keeps its copy, its state and its adapter.
  if (Instance_Loaded(n)) return 1;
  const std::string path = Instance_Path(n);
  if (n > 1 && row.copiedSinceLoad != 1) {
    const std::string source = Instance_Path(1);
    // A needed copy that fails leaves the row unloaded: the file there is
    // stale or foreign, and loading it would drive the adapter with it.
    if (!Same_File_Stamp(source, path) &&
        !platform::os::CopyFileKeepingTime(source, path, nullptr)) {
      return 0;
    }
    row.copiedSinceLoad = 1;
  }
  row.loaded = 0;
  auto* library = new platform::os::Library;
  if (!library->Load(path, "", nullptr)) {
    delete library;
    return 0;
  }
  row.library = library;
  row.loaded = 1;
  g_loadedCount = static_cast<uint8_t>(Loaded_Rows());
  Broadcast_Dll_Directory(g_apiDllDirectory);
  return 1;
}

void Broadcast_Dll_Directory(const std::string& directory) {
  Trace("F_API_DLL_Directory  %s", directory.c_str());
  using Fn = void (*)(YqdString);
  for (int n = 1; n <= kInstances; ++n) {
    if (!Instance_Loaded(n)) continue;
    g_currentModule = g_instances[n].library;
    const Fn fn = Current_Function<Fn>("F_API_DLL_Directory");
    // Each instance owns the string it is given.
    if (fn != nullptr) fn(YqdString_Make(directory.c_str()));
  }
}

int32_t Sel_CloseInstances(void) {
  Trace("F_CloseInstances");
  for (int n = 1; n <= kInstances; ++n) {
    if (g_currentModule == g_instances[n].library) g_currentModule = nullptr;
    delete g_instances[n].library;  // unloads it
    g_instances[n].library = nullptr;
    g_instances[n].loaded = 0;
  }
  g_loadedCount = 0;
  return 1;
}

int32_t Sel_OpenInstances(uint8_t count) {
  Trace("F_OpenInstances %1.1i", count);
  if (count < 1 || count > kInstances) return -2;
  Sel_CloseInstances();
  int32_t loaded = 0;
  for (int n = 1; n <= count; ++n) loaded += Load_Instance(n);
  g_loadedCount = static_cast<uint8_t>(loaded);
  return loaded;
}

void Sel_API_DLL_Directory(YqdString directory) {
  g_apiDllDirectory = YqdString_Text(directory);
  YqdString_Release(directory);
  Broadcast_Dll_Directory(g_apiDllDirectory);
}

void Sel_APIDLL_Directory(const char* directory) {
  Sel_API_DLL_Directory(YqdString_Make(directory));
}

