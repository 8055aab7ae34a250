// The debug library loaded fresh for each test, its exports by name, and a
// bench of older adapters with CC chips behind them.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debuglib/include/ccYQDhil.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/ports/target_port.h"
#include "testsupport/bench_session.h"

inline std::string Hil_Path() {
  return std::string(YQD_BINARY_DIR) + "/bin/ccYQDhil.so";
}

// HilApi expands this list twice, once to declare a pointer per export and once to look it up. A
// name added here needs a declaration in ccYQDhil.h, since the pointer takes its type from there.
#define HIL_EXPORTS(X) \
  X(F_CPU_debug_init) \
  X(F_CPU_debug_instr) \
  X(F_DLLTypeVer) \
  X(F_GetChipID) \
  X(F_GetPC) \
  X(F_HaltCPU) \
  X(F_InitYQD) \
  X(F_Rd_MCU_Config) \
  X(F_Rd_MCU_Status) \
  X(F_ResumeCPU) \
  X(F_SetHwBreakpoint) \
  X(F_SetPC) \
  X(F_SingleStep) \
  X(F_StepReplace) \
  X(F_Wr_MCU_Config) \
  X(F_closeYQD) \
  X(F_close_target) \
  X(F_device_info) \
  X(F_erase_mass_memory) \
  X(F_get_Vcc) \
  X(F_get_target_device) \
  X(F_read_direct_bytes) \
  X(F_read_flash_memory) \
  X(F_read_idirect_bytes) \
  X(F_read_xdata_memory) \
  X(F_set_Vcc) \
  X(F_set_yqd_cfg) \
  X(F_write_direct_bytes) \
  X(F_write_flash_memory) \
  X(F_write_idirect_bytes) \
  X(F_write_xdata_memory)

// The library's exports, looked up by name as the debugger drivers do.
struct HilApi {
  void* handle = nullptr;
// The :: is needed because the member has the same name as the global function whose type it
// copies.
#define HIL_FN(name) decltype(&::name) name = nullptr;
  HIL_EXPORTS(HIL_FN)
#undef HIL_FN
  int missing = 0;

  // Fails if the library does not open or if a name is not found; missing then holds how many
  // lookups gave null.
  bool Load() {
    handle = dlopen(Hil_Path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
#define HIL_FN(name)                                             \
  name = reinterpret_cast<decltype(name)>(dlsym(handle, #name)); \
  missing += name == nullptr;
    HIL_EXPORTS(HIL_FN)
#undef HIL_FN
    return missing == 0;
  }
  void Unload() {
    if (handle != nullptr) dlclose(handle);
    handle = nullptr;
  }
};

class HilBench : public ::testing::Test, public testsupport::BenchSession {
 protected:
  void SetUp() override { EmptyBench(); }
  void TearDown() override {
    // The library goes first, while the bench still stands, so the breach check also covers what
    // unloading does.
    hil_.Unload();
    CheckBreaches();
    LeaveBench();
  }

  sim::cc::CcChip* Chip(size_t adapter = 0) { return ChipOf(adapter); }

  void LoadLibrary() { ASSERT_TRUE(hil_.Load()) << dlerror(); }

  // The drivers' order up to the identification: open, supply on, identify.
  TargetDeviceInfo OpenAndIdentify(const char* name, int expected = 1) {
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. The expected result applies to the identification alone; open and supply
    // must succeed.
    TargetDeviceInfo info{};
    EXPECT_EQ(hil_.F_InitYQD("*"), 1);
    EXPECT_EQ(hil_.F_set_Vcc(3300), 1);
    std::snprintf(info.name, sizeof info.name, "%s", name);
    EXPECT_EQ(hil_.F_get_target_device(&info), expected);
    return info;
  }

  HilApi hil_;
};
