// The operation exports of a loaded library without an adapter: the open
// fails and says why, and no gang export answers a mask of targets that
// were never reached.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apilib/tests/api_library.h"
#include "engine/device/device_table.h"
#include "platform/usb/bench.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/adapter/adapter_supply.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"
#include "sim/ports/gang_port.h"
#include "sim/ports/target_port.h"

namespace {

TEST(OperationExports, WithoutAnAdapterNothingIsOpenedOrPassed) {
  struct Case {
    const char* name;
    bool mode;  // takes a mode argument
  };
  for (const ApiBuild* build : {&kGangBuild, &kSingleBuild}) {
    ApiLibrary lib(Bin_Path(build->file));
    ASSERT_NE(lib.handle(), nullptr) << dlerror();
    for (const Case& c : {Case{"F_Open_Target_Device", false}, Case{"F_AutoProgram", true},
                          Case{"F_Memory_Erase", true}, Case{"F_Verify_Lock_Bits", false},
                          Case{"F_Write_Lock_Bits", false}}) {
      SCOPED_TRACE(std::string(build->file) + " " + c.name);
      lib.Report();
      const int32_t r = c.mode ? lib.Call<int32_t, int32_t>(c.name, 1) : lib.Call<int32_t>(c.name);
      EXPECT_EQ(r, 0);
      EXPECT_NE(lib.Report().find("Programming adapter is not present."), std::string::npos);
    }
    if (build->gang) {
      EXPECT_EQ(lib.Call<int32_t>("F_Get_Targets_Result"), 0);
      EXPECT_EQ(lib.Call<int32_t>("F_Get_Active_Targets_Mask"), 0);
    }
  }
}

// A gang adapter with six CC2530F256 targets, target 4 absent.
std::shared_ptr<sim::Bench> Six_Targets_Fourth_Absent() {
  std::string text = "adapter serial=20040018 type=5 hw=2 firmware=gang vtarget=3300\n";
  for (int p = 1; p <= 6; ++p) {
    text += "target port=" + std::to_string(p) + " chip=CC2530F256";
    text += p == 4 ? " faults=absent\n" : "\n";
  }
  std::string error;
  auto bench = sim::Bench::Parse(text, &error);
  EXPECT_TRUE(bench) << error;
  return bench;
}

// Through the loaded gang library, on the bench: six targets opened,
// programmed and closed; the masks name exactly the targets reached.
TEST(OperationExports, GangLibraryProgramsSixTargets) {
  auto bench = Six_Targets_Fourth_Absent();
  ASSERT_TRUE(bench);
  platform::usb::ScopedBench scoped(bench);
  ApiLibrary lib(Bin_Path(kGangBuild.file));
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  ASSERT_EQ((lib.Call<int32_t, int32_t>("F_Check_YQD_access", 1)), 20040018);
  ASSERT_EQ(lib.Call<int32_t>("F_Initialization"), 1) << lib.Report();
  ASSERT_EQ((lib.Call<int32_t, int32_t, int32_t>("F_SetConfig", 1,
                                                  Devtable_Find_By_Name("CC2530F256"))),
            1);
  lib.Report();
  EXPECT_EQ(lib.Call<int32_t>("F_Open_Target_Device"), 0x37) << lib.Report();
  EXPECT_EQ(lib.Call<int32_t>("F_Get_Active_Targets_Mask"), 0x37);
  // The data buffer (target 1's bytes of the gang buffer) to every open
  // target's flash.
  for (int32_t a = 0; a < 0x800; ++a) {
    lib.Call<int32_t, int32_t, int32_t, int32_t>("F_Put_Byte_to_Gang_Buffer", 1, a, (a * 7) & 0xFF);
  }
  EXPECT_EQ((lib.Call<int32_t, int32_t, int32_t>("F_Copy_Buffer_to_Flash", 0, 0x800)), 0x37)
      << lib.Report();
  auto& gang = bench->adapter(0).Part<sim::GangPort>();
  for (int p : {1, 2, 3, 5, 6}) {
    EXPECT_EQ(gang.Debug(p).chip()->Flash().main[0x123], (0x123 * 7) & 0xFF) << p;
  }
  EXPECT_EQ(lib.Call<int32_t>("F_Close_Target_Device"), 0x37);
  // A closed target takes no copy: 0, not a mask.
  EXPECT_EQ((lib.Call<int32_t, int32_t, int32_t>("F_Copy_Buffer_to_Flash", 0, 0x800)), 0);
  EXPECT_EQ(lib.Call<int32_t>("F_Memory_Erase", 1), 0x37) << lib.Report();
  EXPECT_EQ(lib.Call<int32_t>("F_Memory_Blank_Check"), 0x37) << lib.Report();
  EXPECT_EQ(gang.Debug(1).chip()->Flash().main[0x123], 0xFF);
  EXPECT_FALSE(bench->adapter(0).Part<sim::AdapterHardware>().supply.on());
  EXPECT_TRUE(bench->Breaches().empty());
}

// The gang library's MCU data copy answers -1 whatever it copied; the
// copied words are read per target, -1 for a target not reached.
TEST(OperationExports, GangMcuDataCopyAnswersMinusOne) {
  auto bench = Six_Targets_Fourth_Absent();
  ASSERT_TRUE(bench);
  platform::usb::ScopedBench scoped(bench);
  ApiLibrary lib(Bin_Path(kGangBuild.file));
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  ASSERT_EQ((lib.Call<int32_t, int32_t>("F_Check_YQD_access", 1)), 20040018);
  ASSERT_EQ(lib.Call<int32_t>("F_Initialization"), 1) << lib.Report();
  ASSERT_EQ(lib.Call<int32_t>("F_Open_Target_Device"), 0x37) << lib.Report();
  for (int32_t type : {1, 2, 3}) {
    SCOPED_TRACE("type " + std::to_string(type));
    EXPECT_EQ((lib.Call<int32_t, int32_t>("F_Copy_MCU_Data_to_Buffer", type)), -1);
  }
  ASSERT_EQ((lib.Call<int32_t, int32_t>("F_Copy_MCU_Data_to_Buffer", 1)), -1);
  for (int32_t t = 1; t <= 6; ++t) {
    const int32_t word = lib.Call<int32_t, int32_t>("F_Get_MCU_Data_from_Buffer", t);
    if (t == 4) {
      EXPECT_EQ(word, -1);
    } else {
      EXPECT_EQ(word >> 8, 0xA5) << t;  // the chip id in the high byte
    }
  }
}

// Both builds loaded, on the bench: code put byte by byte into the code
// buffer is programmed by Auto Program; a supply index beyond the levels
// takes the highest; the IEEE address at the end of a newer chip's flash
// leaves its lock bytes as they were; a flash copy with no device selected
// writes the chip that was found.
TEST(OperationExports, AutoProgramOfBufferedCodeEndToEnd) {
  constexpr int32_t kCodeBytes = 0x1800;
  constexpr int32_t kFlashEnd = 0x3FFFF;
  constexpr int32_t kIeeeAt = kFlashEnd - 23;
  for (const ApiBuild* build : {&kGangBuild, &kSingleBuild}) {
    SCOPED_TRACE(build->file);
    const int ports = build->gang ? 6 : 1;
    std::string text = build->gang ? "adapter serial=20040018 type=5 hw=2 firmware=gang\n"
                                   : "adapter serial=20040018 type=5 hw=2\n";
    for (int p = 1; p <= ports; ++p)
      text += "target port=" + std::to_string(p) + " chip=CC2530F256\n";
    std::string error;
    auto bench = sim::Bench::Parse(text, &error);
    ASSERT_TRUE(bench) << error;
    platform::usb::ScopedBench scoped(bench);
    auto chip = [&](int port) {
      return build->gang ? bench->adapter(0).Part<sim::GangPort>().Debug(port).chip()
                         : bench->adapter(0).Part<sim::TargetPort>().chip();
    };
    ApiLibrary lib(Bin_Path(build->file));
    ASSERT_NE(lib.handle(), nullptr) << dlerror();
    ASSERT_EQ((lib.Call<int32_t, int32_t>("F_Check_YQD_access", 1)), 20040018);
    ASSERT_EQ(lib.Call<int32_t>("F_Initialization"), 1) << lib.Report();
    auto set = [&](int32_t index, int32_t value) {
      ASSERT_EQ((lib.Call<int32_t, int32_t, int32_t>("F_SetConfig", index, value)), 1) << index;
    };
    set(1, Devtable_Find_By_Name("CC2530F256"));
    set(2, 1);   // supply from the adapter
    set(19, 9);  // beyond the highest level
    ASSERT_EQ(lib.Call<int32_t>("F_Clr_Code_Buffer"), 1);
    for (int32_t a = 0; a < kCodeBytes; ++a) {
      ASSERT_EQ((lib.Call<int32_t, int32_t, int32_t>("F_Put_Byte_to_Code_Buffer", a,
                                                     (a * 13 + 5) & 0xFF)),
                1);
    }
    lib.Report();
    const int32_t all = build->gang ? 0x3F : 1;
    EXPECT_EQ((lib.Call<int32_t, int32_t>("F_AutoProgram", 1)), all) << lib.Report();
    for (int p = 1; p <= ports; ++p) {
      const std::vector<uint8_t>& flash = chip(p)->Flash().main;
      for (int32_t a : {0, 0x7FF, 0x800, kCodeBytes - 1}) {
        EXPECT_EQ(flash[a], (a * 13 + 5) & 0xFF) << p << " " << a;
      }
      EXPECT_EQ(flash[kCodeBytes], 0xFF) << p;
    }
    const auto& supply = bench->adapter(0).Part<sim::AdapterHardware>().supply;
    EXPECT_EQ(supply.levelMv(), 2100 + 200 * 7);

    // A new IEEE address at flash end - 23: the lock bytes after it stay.
    for (int p = 1; p <= ports; ++p) {
      // Lock bytes as a chip may hold them: some pages locked, debug open.
      std::vector<uint8_t>& flash = chip(p)->Flash().main;
      for (int32_t a = kFlashEnd - 15; a <= kFlashEnd; ++a) flash[a] = a == kFlashEnd ? 0xFF : 0xF0;
    }
    set(17, 1);
    const uint32_t low = 0x00ABCDEF;
    const uint32_t high = 0x00124B00;
    for (int t = 1; t <= ports; ++t) {
      if (build->gang) {
        lib.Call<int32_t, int32_t, uint32_t, uint32_t>("F_Put_IEEEAddr64_to_Gang_Buffer", t, low,
                                                       high + t);
      } else {
        lib.Call<int32_t, uint32_t, uint32_t>("F_Put_IEEEAddr64_to_Buffer", low, high + t);
      }
    }
    EXPECT_EQ(lib.Call<int32_t>("F_Write_IEEE_Address"), all) << lib.Report();
    for (int p = 1; p <= ports; ++p) {
      const std::vector<uint8_t>& flash = chip(p)->Flash().main;
      EXPECT_EQ(flash[kIeeeAt], 0xEF) << p;  // least significant byte first
      EXPECT_EQ(flash[kIeeeAt + 7], 0x00) << p;
      EXPECT_EQ(flash[kIeeeAt + 4], static_cast<uint8_t>(high + p)) << p;
      for (int32_t a = kFlashEnd - 15; a <= kFlashEnd; ++a) {
        EXPECT_EQ(flash[a], a == kFlashEnd ? 0xFF : 0xF0) << p << " " << a;
      }
    }

    // No device selected: the open finds the chip and a copy writes it.
    set(1, 0);
    lib.Report();
    ASSERT_EQ(lib.Call<int32_t>("F_Open_Target_Device"), all) << lib.Report();
    for (int32_t a = 0; a < 0x800; ++a) {
      if (build->gang) {
        lib.Call<int32_t, int32_t, int32_t, int32_t>("F_Put_Byte_to_Gang_Buffer", 1, 0x10000 + a,
                                                     a & 0xFF);
      } else {
        lib.Call<int32_t, int32_t, int32_t>("F_Put_Byte_to_Buffer", 0x10000 + a, a & 0xFF);
      }
    }
    EXPECT_EQ(lib.Call<int32_t>("F_Memory_Erase", 1), all) << lib.Report();
    EXPECT_EQ(lib.Call<int32_t>("F_Open_Target_Device"), all) << lib.Report();
    EXPECT_EQ((lib.Call<int32_t, int32_t, int32_t>("F_Copy_Buffer_to_Flash", 0x10000, 0x800)), all)
        << lib.Report();
    for (int p = 1; p <= ports; ++p) {
      EXPECT_EQ(chip(p)->Flash().main[0x10123], 0x23) << p;
    }
    lib.Call<int32_t>("F_Close_Target_Device");
    EXPECT_TRUE(bench->Breaches().empty());
  }
}

}  // namespace
