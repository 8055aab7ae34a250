// The plug-in's driver-API exports: DriverApi_3 (host 7.50, 35 entries)
// and DriverApi_2 (hosts 7.40 and 7.20, 32 and 30 entries) answer a table
// of entry points; IfStartGuiModule and IfShutDownGuiModule start and stop
// the GUI part. Every entry answers a 16-bit result: 0 success, -1 failure
// or not supported, -2 the first fault inside the driver (every later
// entry then answers -1).
#pragma once

#include <cstdint>

#include "platform/hosts/ide/location.h"

namespace ide {

using DrvResult = int16_t;

inline constexpr DrvResult kDrvOk = 0;
inline constexpr DrvResult kDrvFailed = -1;
inline constexpr DrvResult kDrvFault = -2;
// Memory access while the target runs (or CODE outside a download).
inline constexpr DrvResult kDrvBusy = 10;

// The entries' signatures, by role.
using DrvFnVoid = DrvResult (*)();
using DrvFnSetArguments = DrvResult (*)(int32_t argc, const char* const* argv);
using DrvFnCheckOption = DrvResult (*)(int32_t value);
using DrvFnSetBreakpoint = DrvResult (*)(const DcBreakpointRecord* breakpoint, int32_t* handle);
using DrvFnClearBreakpoint = DrvResult (*)(int32_t handle);
using DrvFnReadMemory = DrvResult (*)(int32_t zone, uint32_t address, uint32_t count,
                                      uint8_t* buffer);
using DrvFnWriteMemory = DrvResult (*)(int32_t zone, uint32_t address, uint32_t count,
                                       const uint8_t* buffer);
using DrvFnPair = DrvResult (*)(DcPair* pair);
using DrvFnDownload = DrvResult (*)(const char* fileName);
using DrvFnRunTo = DrvResult (*)(const DcLocation* stop);  // null: no stop location
using DrvFnMode = DrvResult (*)(int32_t mode);
using DrvFnBreakpointList = DrvResult (*)(int32_t count, const DcBreakpointRecord* list);
using DrvFnGetLocation = DrvResult (*)(DcLocation* location);
using DrvFnSetLocation = DrvResult (*)(const DcLocation* location);

// The entries of DriverApi_3 (7.50).
enum DrvEntry3 : int {
  kDrvApi_Revision = 0,
  kDrvApi_Revision2 = 1,
  kDrvApi_Start = 2,
  kDrvApi_SetArguments = 3,
  kDrvApi_Initialize = 4,
  kDrvApi_Shutdown = 5,
  kDrvApi_CheckOption = 6,
  kDrvApi_SetBreakpoint = 7,
  kDrvApi_ClearBreakpoint = 8,
  kDrvApi_ReadMemory = 9,
  kDrvApi_WriteMemory = 10,
  kDrvApi_GetCounters = 11,
  kDrvApi_GetDefaultPair = 12,
  kDrvApi_Connect = 13,
  kDrvApi_Download = 14,
  kDrvApi_Entry15 = 15,
  kDrvApi_RunTo = 16,
  kDrvApi_Reset = 17,
  kDrvApi_Go = 18,
  kDrvApi_Step = 19,
  kDrvApi_SetBreakpointList = 20,
  kDrvApi_Stop = 21,
  kDrvApi_GetLocation = 22,
  kDrvApi_SetLocation = 23,
  kDrvApi_Entry24 = 24,  // 24..34: kit defaults
  kDrvApi_Entry34 = 34,
};

inline constexpr int kDriverApi3Entries = 35;
inline constexpr int kDriverApi2Entries740 = 32;
inline constexpr int kDriverApi2Entries720 = 30;

// A driver-API table: the entry points in order, each of the type its
// role gives (cast with Entry<>).
template <int N>
struct DriverApiTable {
  const void* entry[N];

  template <typename Fn>
  Fn Entry(int index) const {
    return reinterpret_cast<Fn>(const_cast<void*>(entry[index]));
  }
};

using DriverApi3Table = DriverApiTable<kDriverApi3Entries>;
// DriverApi_2's table holds 32 slots; the 7.20 build fills the first 30.
using DriverApi2Table = DriverApiTable<kDriverApi2Entries740>;

// The exports' types and names.
using DriverApi3Fn = const DriverApi3Table* (*)();
using DriverApi2Fn = const DriverApi2Table* (*)();
using GuiModuleFn = int32_t (*)();
inline constexpr const char* kDriverApi3Name = "DriverApi_3";
inline constexpr const char* kDriverApi2Name = "DriverApi_2";
inline constexpr const char* kStartGuiModuleName = "IfStartGuiModule";
inline constexpr const char* kShutDownGuiModuleName = "IfShutDownGuiModule";

}  // namespace ide
