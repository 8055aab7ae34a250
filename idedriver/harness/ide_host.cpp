/*
 * Loads a driver plug-in and carries calls both ways between it and a test. Calls to the plug-in
 * go from the IdeHost methods through Call into the table that Load found; calls from it arrive
 * through the exported tables at free functions, which look up the current IdeHost and record what
 * they were given in its public members. Load must succeed before an entry is called, because Call
 * does not check the table. DecodeCodeFile serves downloads by turning a code file into segments.
 */
#include "idedriver/harness/ide_host.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <string>

#include "engine/code/code_file.h"
#include "engine/code/code_image.h"
#include "platform/ui/backend.h"

namespace idehost {

namespace {

// The table functions get no host argument, so this process-wide pointer is how they reach one. It
// names the host constructed last.
std::atomic<IdeHost*> g_current{nullptr};

void* WindowLayer() { return &platform::ui::CurrentBackend(); }

int32_t DecodeApplication(const char* fileName, ide::DcSegmentSink sink, void* context) {
  IdeHost* host = IdeHost::Current();
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> segments;
  if (!DecodeCodeFile(fileName, &segments)) return 0;
  // Kept before the sink runs, so decoded holds the full set even when the sink refuses a segment.
  // Without a current host the segments are still delivered.
  if (host != nullptr) host->decoded = segments;
  // The sink's byte pointers refer to the local vectors, which are gone when this function
  // returns. Any answer other than 1 ends the download with 0.
  for (const auto& [address, bytes] : segments)
    if (sink(context, address, bytes.data(), static_cast<uint32_t>(bytes.size())) != 1) return 0;
  return 1;
}

void NotifyStop(const ide::DcLocation* location) {
  if (IdeHost* host = IdeHost::Current()) host->stops.push_back(*location);
}

void LogMessage(const char* text) {
  if (IdeHost* host = IdeHost::Current()) host->log.emplace_back(text);
}

int32_t InstallMenuPart(const ide::DcMenuPart* part) {
  IdeHost* host = IdeHost::Current();
  if (host == nullptr || part == nullptr) return 0;
  InstalledMenu menu;
  menu.name = part->name;
  menu.menuId = part->menuId;
  menu.caption = part->caption;
  for (int32_t i = 0; i < part->itemCount; ++i) {
    // The copied item still holds the plug-in's own text pointer. texts keeps a copy at the same
    // index, with a null text turned into an empty one, and stays readable after an unload.
    menu.items.push_back(part->items[i]);
    menu.texts.emplace_back(part->items[i].text != nullptr ? part->items[i].text : "");
  }
  // Points into the plug-in's code, so it may be called only while the plug-in is loaded.
  menu.onCommand = part->onCommand;
  host->menus.push_back(menu);
  return 1;
}

void RemoveMenuPart(const char* name) {
  IdeHost* host = IdeHost::Current();
  if (host == nullptr) return;
  // Removes the first match only; a part installed twice under one name needs two removals. The
  // return right after erase matters, as erase invalidates the iterator.
  for (auto it = host->menus.begin(); it != host->menus.end(); ++it) {
    if (it->name == name) {
      host->menus.erase(it);
      return;
    }
  }
}

int32_t RegisterCategory(const char* key, const char* label) {
  IdeHost* host = IdeHost::Current();
  if (host == nullptr) return 0;
  host->categories.push_back({key, label});
  return 1;
}

void UnregisterCategory(const char* key) {
  IdeHost* host = IdeHost::Current();
  if (host == nullptr) return;
  for (auto it = host->categories.begin(); it != host->categories.end(); ++it) {
    if (it->key == key) {
      host->categories.erase(it);
      return;
    }
  }
}

int32_t RegisterMacro(const char* name, int32_t argumentCount) {
  IdeHost* host = IdeHost::Current();
  if (host == nullptr) return 0;
  host->macros.emplace_back(name, argumentCount);
  return 1;
}

}  // namespace

}  // namespace idehost

// The host's exports, found by the driver kit in the process.
extern "C" {
__attribute__((visibility("default"))) ide::KernelApi3 KernelApi_3{
    3, &idehost::WindowLayer, &idehost::DecodeApplication, &idehost::NotifyStop,
    &idehost::LogMessage};
__attribute__((visibility("default"))) ide::PluginApi3 PluginApi_3{
    3, &idehost::InstallMenuPart, &idehost::RemoveMenuPart, &idehost::RegisterCategory,
    &idehost::UnregisterCategory, &idehost::RegisterMacro};
// Must follow the two tables it is built from, since globals in one source file are initialized in
// the order of their definitions.
__attribute__((visibility("default"))) ide::KernelApi2 KernelApi_2{2, KernelApi_3, PluginApi_3};
__attribute__((visibility("default"))) int32_t IfCompareStubFrameworkGeneration(
    const char* module, int32_t generation) {
  idehost::IdeHost* host = idehost::IdeHost::Current();
  if (module == nullptr || module[0] == '\0') return 0;
  // Clearing generationMatches makes a matching plug-in fail the check; with no current host only
  // the name and number count.
  if (host != nullptr && !host->generationMatches) return 0;
  return generation == ide::kFrameworkGeneration ? 1 : 0;
}
}

namespace idehost {

IdeHost* IdeHost::Current() { return g_current.load(); }

IdeHost::IdeHost() { g_current.store(this); }

IdeHost::~IdeHost() {
  // Unloading comes first, while this host is still the current one, so that code the plug-in runs
  // as it is closed can still reach it.
  Unload();
  IdeHost* self = this;
  // Clears the pointer only if it still names this host: with A made, then B, destroying A leaves
  // B current.
  g_current.compare_exchange_strong(self, nullptr);
}

bool IdeHost::Load(const std::string& path, std::string* error) {
  Unload();
  // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL keeps the
  // plug-in's symbols from libraries loaded afterwards.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    if (error != nullptr) *error = dlerror();
    return false;
  }
  // The newer interface wins when both are exported. With neither, table_ stays null and the check
  // below refuses the file.
  if (auto api3 = reinterpret_cast<ide::DriverApi3Fn>(dlsym(handle_, ide::kDriverApi3Name))) {
    table_ = api3()->entry;
    apiVersion_ = 3;
  } else if (auto api2 =
                 reinterpret_cast<ide::DriverApi2Fn>(dlsym(handle_, ide::kDriverApi2Name))) {
    table_ = api2()->entry;
    apiVersion_ = 2;
  }
  startGui_ = reinterpret_cast<GuiFn>(dlsym(handle_, ide::kStartGuiModuleName));
  shutDownGui_ = reinterpret_cast<GuiFn>(dlsym(handle_, ide::kShutDownGuiModuleName));
  if (table_ == nullptr || startGui_ == nullptr || shutDownGui_ == nullptr) {
    if (error != nullptr) *error = "not a driver plug-in: " + path;
    Unload();
    return false;
  }
  return true;
}

// Can be called repeatedly, as the handle is null after the first time. The recorded menus,
// categories and logs are not cleared.
void IdeHost::Unload() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  table_ = nullptr;
  apiVersion_ = 0;
  startGui_ = shutDownGui_ = nullptr;
}

const void* IdeHost::EntryAddress(int index) const { return table_[index]; }

// Fn must be the entry's exact signature: the table holds untyped pointers, so the compiler cannot
// catch a mismatch.
template <typename Fn, typename... Args>
int IdeHost::Call(int entry, Args... args) {
  return reinterpret_cast<Fn>(const_cast<void*>(table_[entry]))(args...);
}

int IdeHost::Revision() { return Call<ide::DrvFnVoid>(ide::kDrvApi_Revision); }
int IdeHost::Revision2() { return Call<ide::DrvFnVoid>(ide::kDrvApi_Revision2); }
int IdeHost::Start() { return Call<ide::DrvFnVoid>(ide::kDrvApi_Start); }

int IdeHost::SetArguments(const std::vector<std::string>& arguments) {
  // The pointers borrow from the caller's strings and hold only for this call; the array has no
  // null at its end.
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  return SetArgumentsRaw(static_cast<int32_t>(argv.size()), argv.data());
}

int IdeHost::SetArgumentsRaw(int32_t argc, const char* const* argv) {
  return Call<ide::DrvFnSetArguments>(ide::kDrvApi_SetArguments, argc, argv);
}

int IdeHost::Initialize() { return Call<ide::DrvFnVoid>(ide::kDrvApi_Initialize); }
int IdeHost::Shutdown() { return Call<ide::DrvFnVoid>(ide::kDrvApi_Shutdown); }
int IdeHost::CheckOption(int32_t value) {
  return Call<ide::DrvFnCheckOption>(ide::kDrvApi_CheckOption, value);
}

int IdeHost::SetBreakpoint(const ide::DcBreakpointRecord& breakpoint, int32_t* handle) {
  return Call<ide::DrvFnSetBreakpoint>(ide::kDrvApi_SetBreakpoint, &breakpoint, handle);
}

int IdeHost::SetCodeBreakpoint(uint32_t address, int32_t* handle) {
  ide::DcBreakpointRecord record;
  record.type = 0;
  record.words[0] = 3;
  record.words[2] = static_cast<int32_t>(address);
  return SetBreakpoint(record, handle);
}

int IdeHost::ClearBreakpoint(int32_t handle) {
  return Call<ide::DrvFnClearBreakpoint>(ide::kDrvApi_ClearBreakpoint, handle);
}

int IdeHost::ReadMemory(int32_t zone, uint32_t address, uint32_t count, uint8_t* buffer) {
  return Call<ide::DrvFnReadMemory>(ide::kDrvApi_ReadMemory, zone, address, count, buffer);
}

int IdeHost::WriteMemory(int32_t zone, uint32_t address, uint32_t count, const uint8_t* buffer) {
  return Call<ide::DrvFnWriteMemory>(ide::kDrvApi_WriteMemory, zone, address, count, buffer);
}

int IdeHost::GetCounters(ide::DcPair* pair) {
  return Call<ide::DrvFnPair>(ide::kDrvApi_GetCounters, pair);
}
int IdeHost::GetDefaultPair(ide::DcPair* pair) {
  return Call<ide::DrvFnPair>(ide::kDrvApi_GetDefaultPair, pair);
}
int IdeHost::Connect() { return Call<ide::DrvFnVoid>(ide::kDrvApi_Connect); }
int IdeHost::Download(const std::string& file) {
  return Call<ide::DrvFnDownload>(ide::kDrvApi_Download, file.c_str());
}
int IdeHost::Reset() { return Call<ide::DrvFnVoid>(ide::kDrvApi_Reset); }
int IdeHost::Go(int32_t mode) { return Call<ide::DrvFnMode>(ide::kDrvApi_Go, mode); }
int IdeHost::Step(int32_t mode) { return Call<ide::DrvFnMode>(ide::kDrvApi_Step, mode); }
int IdeHost::Stop() { return Call<ide::DrvFnVoid>(ide::kDrvApi_Stop); }
int IdeHost::GetLocation(ide::DcLocation* location) {
  return Call<ide::DrvFnGetLocation>(ide::kDrvApi_GetLocation, location);
}
int IdeHost::SetLocation(const ide::DcLocation& location) {
  return Call<ide::DrvFnSetLocation>(ide::kDrvApi_SetLocation, &location);
}
int IdeHost::CallPlain(int index) { return Call<ide::DrvFnVoid>(index); }

int IdeHost::StartGui() { return startGui_(); }
int IdeHost::ShutDownGui() { return shutDownGui_(); }

bool IdeHost::MenuCommand(int32_t command) {
  for (const InstalledMenu& menu : menus) {
    for (const ide::DcMenuItem& item : menu.items) {
      // An item whose menu has no handler is passed over and the search goes on; the first one
      // with a handler decides the answer.
      if (item.command == command && menu.onCommand != nullptr)
        return menu.onCommand(command) != 0;
    }
  }
  return false;
}

bool DecodeCodeFile(const std::string& path,
                    std::vector<std::pair<uint32_t, std::vector<uint8_t>>>* segments) {
  // The last dot of the whole path counts, so "a.b/file" yields "b/file" as the extension.
  const size_t dot = path.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  // Other extensions (sdcc's ".ihx") are read as S-records or Intel HEX,
  // chosen line by line.
  int32_t format = Code_File_Type(ext.c_str());
  if (format == kCodeFileUnknown) format = kCodeFileDetect;
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Reads into the engine's global image, so calls must not overlap. On failure segments is left
  // untouched.
  if (Code_Read_File(kImageMain, format, path.c_str(), name.c_str()) != 1) return false;
  segments->clear();
  // Each unbroken run of defined bytes becomes one segment: bytes 0 to 2 and 5 to 6 give a segment
  // of 3 at 0 and one of 2 at 5. An image with none defined gives an empty list and still true.
  for (int32_t a = 0; a < kImageSize;) {
    if (!g_code.image.defined[a]) {
      ++a;
      continue;
    }
    const int32_t start = a;
    while (a < kImageSize && g_code.image.defined[a]) ++a;
    segments->emplace_back(static_cast<uint32_t>(start),
                           std::vector<uint8_t>(g_code.image.data + start, g_code.image.data + a));
  }
  return true;
}

}  // namespace idehost
