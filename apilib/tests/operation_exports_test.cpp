// The operation exports of a loaded library without an adapter: the open
// fails and says why, and no gang export answers a mask of targets that
// were never reached.
#include <gtest/gtest.h>

#include "apilib/tests/api_library.h"
#include "engine/device/device_table.h"
#include "platform/usb/bench.h"
#include "sim/adapter_hardware.h"
#include "sim/bench.h"
#include "sim/cc/chip.h"
#include "sim/gang_port.h"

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

// Through the loaded gang library, on the bench: six targets opened,
// programmed and closed; the masks name exactly the targets reached.
TEST(OperationExports, GangLibraryProgramsSixTargets) {
  std::string text = "adapter serial=20040018 type=5 hw=2 firmware=gang vtarget=3300\n";
  for (int p = 1; p <= 6; ++p) {
    text += "target port=" + std::to_string(p) + " chip=CC2530F256";
    text += p == 4 ? " faults=absent\n" : "\n";
  }
  std::string error;
  auto bench = sim::Bench::Parse(text, &error);
  ASSERT_TRUE(bench) << error;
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

}  // namespace
