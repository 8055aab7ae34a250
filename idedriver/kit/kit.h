// The driver kit's stand-in: answers the host's driver-API entries, keeps
// the driver singleton, the connect state, the run and download state,
// the stop request, the register block and the breakpoint system, and
// calls the driver's operations (platform/hosts/ide/dp_driver.h).
#pragma once

#include <array>
#include <cstdint>

#include "platform/hosts/ide/dp_driver.h"
#include "platform/hosts/ide/driver_api.h"

namespace idekit {

// The kit's driver interface: the operations behind the host's entries.
// The host-version kits differ in the number of slots and in which slot
// each table entry answers.
enum KitOp : int8_t {
  kOpCheckOption = 4,
  kOpSetBreakpoint = 5,
  kOpClearBreakpoint = 6,
  kOpReadMemory = 7,
  kOpWriteMemory = 8,
  kOpGetCounters = 9,
  kOpGetDefaultPair = 10,
  kOpConnect = 11,
  kOpDownload = 12,
  kOpEntry15 = 13,
  kOpRunTo = 14,
  kOpReset = 15,
  kOpGo = 16,
  kOpStep = 17,
  kOpSetBreakpointList = 18,
  kOpStop = 19,
  kOpGetLocation = 20,
  kOpSetLocation = 21,
  kKitOps = 38,  // the 7.50 kit's slots
};

// Entries 0..5 of every table are these; the others name a kit slot.
enum FixedEntry : int8_t {
  kEntryRevision = -1,
  kEntryRevision2 = -2,
  kEntryStart = -3,
  kEntrySetArguments = -4,
  kEntryInitialize = -5,
  kEntryShutdown = -6,
};

inline constexpr int kMaxEntries = ide::kDriverApi3Entries;

// What differs between the host versions' kits.
struct KitProfile {
  int apiVersion = 3;  // 3: KernelApi_3 and PluginApi_3; 2: KernelApi_2
  int entryCount = ide::kDriverApi3Entries;
  int slots = kKitOps;
  ide::DrvResult revision = 2;
  ide::DrvResult revision2 = 2;
  // What each table entry answers: a FixedEntry or a kit slot.
  std::array<int8_t, kMaxEntries> entries{};
};

// The 7.50 kit: entries 6..29 are slots 4..27, 30 and 31 slots 31 and 32,
// 32..34 slots 28..30.
KitProfile Profile750();
// The 7.40 and 7.20 kits (kit_profiles_v2.cpp).
KitProfile Profile740();
KitProfile Profile720();

using DriverFactory = ide::DpDriver* (*)();

// Set once by the plug-in before the host's first call.
void Configure(const KitProfile& profile, DriverFactory factory);

// The entry table, filled on the first call.
const void* const* EntryTable();

// The driver singleton, created when needed.
ide::DpDriver& Driver();

// The GUI module exports.
int32_t StartGuiModule();
int32_t ShutDownGuiModule();

// The command target of a driver's menu part: the driver's message map.
int32_t (*MenuCommandTarget())(int32_t);

// The default answer of kit slot `slot` without an operation of its own.
ide::DrvResult SlotDefault(int slot);

}  // namespace idekit
