// The debugger drivers' binding to the debug hardware-interface library
// (ccYQDhil.so): the library is loaded from the driver's own folder, and
// every call looks its export up by name, so that a library that lacks one
// function still serves the others.
//
// Results of the binding functions: 4 when the library is not loaded, 5
// when the export is missing, else 1 when the library answered 1 and 0
// otherwise, except where a function says more. The binding takes no lock:
// a driver that calls it from two threads holds its own lock around each
// call.
#pragma once

#include <cstdint>
#include <string>

#include "debuglib/include/ccYQDhil.h"

namespace hilclient {

inline constexpr int kNotLoaded = HIL_LIBRARY_NOT_LOADED;  // 4
inline constexpr int kMissing = HIL_FUNCTION_MISSING;      // 5
inline constexpr const char* kLibraryName = "ccYQDhil.so";
// The longest path the binding loads from (folder and name).
inline constexpr size_t kMaxPath = 512;

// The real path of the shared object that holds `address` (a function or
// object of the caller's own module), or "" when it cannot be found.
std::string ModuleFileOf(const void* address);

class HilBinding {
 public:
  HilBinding() = default;
  HilBinding(const HilBinding&) = delete;
  HilBinding& operator=(const HilBinding&) = delete;
  ~HilBinding();

  // Loads ccYQDhil.so from the folder of `moduleFile` (the driver's own
  // file) unless a library is loaded already. A path of the library longer
  // than kMaxPath characters is never cut short: the load fails. Returns
  // whether a library is loaded.
  bool LoadBeside(const std::string& moduleFile);
  // Loads the library file at `path` (tests: a stand-in library).
  bool LoadFile(const std::string& path);
  void Unload();
  bool Loaded() const { return handle_ != nullptr; }
  // The file loaded, or "".
  const std::string& Path() const { return path_; }

  // F_DLLTypeVer: writes the library's value into `*value`, answers 1.
  int DLLTypeVer(int* value);
  // F_InitYQD: the library's result unchanged (1, 2 or 0), or 4 / 5.
  int InitYQD(const char* serial);
  // F_get_Vcc: the supply in mV when the library answered 1, else -1; 4 /
  // 5 as every binding function.
  int GetVcc();

  int CloseYQD();
  int SetYqdCfg(const int* cfg);
  int SetVcc(int millivolts);
  int GetTargetDevice(TargetDeviceInfo* info);
  int CloseTargetCall();  // F_close_target's own result
  int EraseMassMemory();
  int WriteDirect(int address, const char* buffer, int count);
  int ReadDirect(int address, char* buffer, int count);
  int WriteIdirect(int address, const char* buffer, int count);
  int ReadIdirect(int address, char* buffer, int count);
  int WriteFlash(int address, const char* buffer, int count);
  int ReadFlash(int address, char* buffer, int count);
  int WriteXdata(int address, const char* buffer, int count);
  int ReadXdata(int address, char* buffer, int count);
  int SetPC(int pc);
  int GetPC(int* pc);
  int ReadConfig(char* config);
  int ReadStatus(char* status);
  int SetHwBreakpoints(const HwBreakpointSlot* table);
  int HaltCPU();
  int ResumeCPU();
  int SingleStep();
  int GetChipID(char* id, char* revision);
  int CpuDebugInit();
  // F_device_info: the library's value unchanged (a field's value), or 4
  // / 5; a caller tells those apart with Loaded() and HasExport().
  int DeviceInfo(int index, int field);

  // Whether the loaded library exports `name`.
  bool HasExport(const char* name) const;

  // Compositions on the binding functions.
  // F_close_target; answers 1 whatever the library said.
  int CloseTarget();
  // F_CPU_debug_init, then F_Rd_MCU_Status; answers 1.
  int ResetDebug();
  // F_Rd_MCU_Status: when it answered 1, bit 5 of the status (1: halted);
  // otherwise the binding result 0, 4 or 5.
  int Halted();

 private:
  void* Find(const char* name) const;
  template <class Fn, class... Args>
  int Call(const char* name, Args... args);

  void* handle_ = nullptr;
  std::string path_;
};

}  // namespace hilclient
