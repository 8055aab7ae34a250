/*
 * Opens the debug library with dlopen and forwards the debugger's calls to its exports. LoadBeside
 * builds a path and passes it to LoadFile, which sets the handle that Find depends on; Unload
 * clears it, and the destructor runs Unload. Calls with a 1 or 0 answer come from YQD_BIND on top
 * of the Call template, while those that pass a value through repeat its two checks by hand. No
 * function pointer is kept between calls, so one library can be unloaded and another loaded
 * without stale pointers.
 */
#include "debuglib/client/hil_binding.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace hilclient {

std::string ModuleFileOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "";
  // Resolves relative names and symbolic links, so that the folder taken from the result is where
  // the file really lies. With a null second argument realpath allocates the string, hence the
  // free after the copy.
  char* real = realpath(info.dli_fname, nullptr);
  if (real == nullptr) return "";
  std::string file(real);
  free(real);
  return file;
}

HilBinding::~HilBinding() { Unload(); }

bool HilBinding::LoadBeside(const std::string& moduleFile) {
  if (Loaded()) return true;
  const size_t slash = moduleFile.rfind('/');
  // A bare "driver.so" gives "./ccYQDhil.so". The slash matters: dlopen searches the system's
  // library folders for a name without one.
  const std::string folder = slash == std::string::npos ? "." : moduleFile.substr(0, slash);
  return LoadFile(folder + "/" + kLibraryName);
}

bool HilBinding::LoadFile(const std::string& path) {
  if (Loaded()) return true;
  // A path cut to the buffer would name another file: it is never loaded.
  if (path.size() > kMaxPath) return false;
  // RTLD_NOW makes a library with unresolved functions fail here and not in the middle of a debug
  // session; RTLD_LOCAL keeps its names out of the lookups of other modules.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ != nullptr) path_ = path;
  return Loaded();
}

void HilBinding::Unload() {
  if (handle_ != nullptr) dlclose(handle_);
  // A null handle makes a second Unload, or the destructor after one, do nothing.
  handle_ = nullptr;
  path_.clear();
}

void* HilBinding::Find(const char* name) const {
  return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

bool HilBinding::HasExport(const char* name) const { return Find(name) != nullptr; }

// Looks the export up, calls it and answers 1 for a library result of 1,
// else 0; 4 and 5 as the binding's own.
template <class Fn, class... Args>
int HilBinding::Call(const char* name, Args... args) {
  // Checked before the lookup, because Find answers null both without a library and for a missing
  // export.
  if (!Loaded()) return kNotLoaded;
  auto fn = reinterpret_cast<Fn*>(Find(name));
  if (fn == nullptr) return kMissing;
  return fn(args...) == 1 ? 1 : 0;
}

// On 4 or 5 `*value` keeps what the caller had in it.
int HilBinding::DLLTypeVer(int* value) {
  if (!Loaded()) return kNotLoaded;
  auto fn = reinterpret_cast<decltype(F_DLLTypeVer)*>(Find("F_DLLTypeVer"));
  if (fn == nullptr) return kMissing;
  *value = fn();
  return 1;
}

int HilBinding::InitYQD(const char* serial) {
  if (!Loaded()) return kNotLoaded;
  auto fn = reinterpret_cast<decltype(F_InitYQD)*>(Find("F_InitYQD"));
  if (fn == nullptr) return kMissing;
  return fn(serial);
}

int HilBinding::GetVcc() {
  if (!Loaded()) return kNotLoaded;
  auto fn = reinterpret_cast<decltype(F_get_Vcc)*>(Find("F_get_Vcc"));
  if (fn == nullptr) return kMissing;
  int millivolts = 0;
  return fn(&millivolts) == 1 ? millivolts : -1;
}

int HilBinding::DeviceInfo(int index, int field) {
  if (!Loaded()) return kNotLoaded;
  auto fn = reinterpret_cast<decltype(F_device_info)*>(Find("F_device_info"));
  if (fn == nullptr) return kMissing;
  return fn(index, field);
}

// Defines one forwarding method. decltype takes the signature from the library's header, so the
// cast follows any change there, and #name turns the same identifier into the string for dlsym.
// SetPC, for example, becomes Call<decltype(F_SetPC)>("F_SetPC", pc); __VA_OPT__ drops the comma
// when there are no arguments.
#define YQD_BIND(method, name, params, ...) \
  int HilBinding::method params { return Call<decltype(name)>(#name __VA_OPT__(, ) __VA_ARGS__); }

YQD_BIND(CloseYQD, F_closeYQD, ())
YQD_BIND(SetYqdCfg, F_set_yqd_cfg, (const int* cfg), cfg)
YQD_BIND(SetVcc, F_set_Vcc, (int millivolts), millivolts)
YQD_BIND(GetTargetDevice, F_get_target_device, (TargetDeviceInfo * info), info)
YQD_BIND(CloseTargetCall, F_close_target, ())
YQD_BIND(EraseMassMemory, F_erase_mass_memory, ())
YQD_BIND(WriteDirect, F_write_direct_bytes, (int address, const char* buffer, int count),
         address, buffer, count)
YQD_BIND(ReadDirect, F_read_direct_bytes, (int address, char* buffer, int count),
         address, buffer, count)
YQD_BIND(WriteIdirect, F_write_idirect_bytes, (int address, const char* buffer, int count),
         address, buffer, count)
YQD_BIND(ReadIdirect, F_read_idirect_bytes, (int address, char* buffer, int count),
         address, buffer, count)
YQD_BIND(WriteFlash, F_write_flash_memory, (int address, const char* buffer, int count),
         address, buffer, count)
YQD_BIND(ReadFlash, F_read_flash_memory, (int address, char* buffer, int count),
         address, buffer, count)
YQD_BIND(WriteXdata, F_write_xdata_memory, (int address, const char* buffer, int count),
         address, buffer, count)
YQD_BIND(ReadXdata, F_read_xdata_memory, (int address, char* buffer, int count),
         address, buffer, count)
YQD_BIND(SetPC, F_SetPC, (int pc), pc)
YQD_BIND(GetPC, F_GetPC, (int* pc), pc)
YQD_BIND(ReadConfig, F_Rd_MCU_Config, (char* config), config)
YQD_BIND(ReadStatus, F_Rd_MCU_Status, (char* status), status)
YQD_BIND(SetHwBreakpoints, F_SetHwBreakpoint, (const HwBreakpointSlot* table), table)
YQD_BIND(HaltCPU, F_HaltCPU, ())
YQD_BIND(ResumeCPU, F_ResumeCPU, ())
YQD_BIND(SingleStep, F_SingleStep, ())
YQD_BIND(GetChipID, F_GetChipID, (char* id, char* revision), id, revision)
YQD_BIND(CpuDebugInit, F_CPU_debug_init, ())

#undef YQD_BIND

int HilBinding::CloseTarget() {
  CloseTargetCall();
  return 1;
}

int HilBinding::ResetDebug() {
  CpuDebugInit();
  // Only receives the byte; neither it nor the two results reach the caller.
  char status = 0;
  ReadStatus(&status);
  return 1;
}

int HilBinding::Halted() {
  char status = 0;
  const int result = ReadStatus(&status);
  if (result != 1) return result;
  // A status of 0x20 gives 1.
  return (static_cast<uint8_t>(status) >> 5) & 1;
}

}  // namespace hilclient
