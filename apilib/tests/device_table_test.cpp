// The library's device table: its rows against the engine's, the engine's
// look-ups limited to them, and F_Get_Device_Info through both builds.
#include "engine/device/device_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "apilib/api_device.h"
#include "apilib/include/yqd_api_common.h"
#include "apilib/tests/api_in_process.h"
#include "apilib/tests/api_library.h"
#include "engine/setup/setup_keys.h"

namespace {

// The library keeps its own table beside the engine's, so a change to one must be made in the
// other. Row 0 is left out: it stands for no device.
TEST(ApiDeviceTable, RowsOneToTwentySixAreTheEnginesRecords) {
  for (int32_t i = 1; i < kApiDeviceRows; ++i) {
    const ApiDeviceRow& row = kApiDeviceTable[i];
    const DeviceRecord& r = g_deviceTable[i];
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(row.name, r.name);
    EXPECT_EQ(r.family, kFamilyDebug);
    EXPECT_EQ(row.flashStart, r.flashStart);
    EXPECT_EQ(row.flashSize, r.flashSize);
    EXPECT_EQ(row.xdataAddr, r.ramStart);
    EXPECT_EQ(row.ramSize, r.ramSize);
    EXPECT_EQ(row.flashWordSize, r.flashWordSize);
    EXPECT_EQ(row.pageSize, r.pageSize);
    // The two tables name some fields differently: spareSize is matched with lockUnit, and
    // breakpoints, below, with reserved.
    EXPECT_EQ(row.spareSize, r.lockUnit);
    EXPECT_EQ(row.breakpoints, r.reserved);
    EXPECT_EQ(row.newGeneration, r.newGeneration);
    EXPECT_EQ(row.chipId, r.chipId);
    EXPECT_STREQ(row.baseName, r.matchName);
  }
  // The index equals the row count, so the array holds one row more than the count says. Its flash
  // size of 0 marks the end.
  EXPECT_EQ(kApiDeviceTable[kApiDeviceRows].flashSize, 0) << "the end row";
}

using ApiDeviceScope = ApiInProcess;

// An index below 0 or above 26 falls back to row 0 when it is used, but the setting itself is not
// corrected. Code that needs a table row must go through Api_Device_Row and not index with the
// setting.
TEST_F(ApiDeviceScope, AnIndexOutsideTheRowsIsUsedAsRowZeroAndKept) {
  struct Case {
    int32_t index;
    int32_t row;
    int32_t flashEnd;
    const char* name;
  };
  for (const Case& c : {Case{0, 0, 0x1FFF, ".---."}, Case{6, 6, 0x1FFFF, "CC2430F128"},
                        Case{26, 26, 0x3FFFF, "CC2530F256"}, Case{27, 0, 0x1FFF, ".---."},
                        Case{40, 0, 0x1FFF, ".---."}, Case{-3, 0, 0x1FFF, ".---."}}) {
    g_setup.SelectedProcessorIndex = c.index;
    EXPECT_EQ(Api_Device_Row(), c.row) << c.index;
    Api_Select_Device();
    EXPECT_EQ(g_flashEnd, c.flashEnd) << c.index;
    EXPECT_STREQ(g_targetName, c.name) << c.index;
    EXPECT_EQ(g_setup.SelectedProcessorIndex, c.index) << "the setting keeps what was stored";
  }
  EXPECT_EQ(Devtable_Record(27), nullptr);
  // This reads what the last case of the loop, index -3, left selected; a case added after it with
  // a real device would change the page size.
  EXPECT_EQ(g_pageSize, 2) << "row 0's page size";
}

// In 0xA512 the chip id is 0xA5 and the revision 0x12. A chip can be found and still not match:
// with row 6 selected, found is 1 and g_chipMatch is 0, yet the flash end moves from 0x1FFFF to
// the detected 0x3FFFF.
TEST_F(ApiDeviceScope, ChipsAreMatchedAgainstTheLibrarysRowsOnly) {
  struct Case {
    int32_t selected;
    int32_t id;  // chip id << 8 | revision
    int32_t ram, flash;
    int32_t found;
    int32_t match;
    int32_t flashEnd;
  };
  for (const Case& c : {
           Case{0, 0xA512, 8192, 0x40000, 1, 1, 0x3FFFF},   // no device: the detected one
           Case{40, 0xA512, 8192, 0x20000, 1, 1, 0x1FFFF},  // stands for no device too
           Case{6, 0xA512, 8192, 0x40000, 1, 0, 0x3FFFF},   // another device than selected
           Case{26, 0xA512, 8192, 0x40000, 1, 1, 0x3FFFF},  // the selected one
           Case{0, 0xB500, 8192, 0x40000, 0, 0, 0x1FFF},    // a chip the library does not know
           Case{0, 0x8D00, 8192, 0x40000, 0, 0, 0x1FFF},
       }) {
    g_setup.SelectedProcessorIndex = c.selected;
    // The match overwrites the flash end, so the device is selected again to start each case from
    // its own row.
    Api_Select_Device();
    EXPECT_EQ(Devtable_Match_Chip(c.id, c.ram, c.flash), c.found) << std::hex << c.id;
    EXPECT_EQ(g_chipMatch, c.match) << c.selected << " " << std::hex << c.id;
    // The flash end follows the size passed in: 0x20000 gives 0x1FFFF. For a chip that is not
    // found it is not checked.
    if (c.found) {
      EXPECT_EQ(g_flashEnd, c.flashEnd) << c.selected;
    }
  }
}

class DeviceInfoTest : public testing::TestWithParam<const ApiBuild*> {
 protected:
  void SetUp() override { ASSERT_NE(lib_.handle(), nullptr) << dlerror(); }
  int32_t Info(int32_t index) { return lib_.Call<int32_t, int32_t>("F_Get_Device_Info", index); }
  int32_t Set(int32_t index, int32_t value) {
    return lib_.Call<int32_t, int32_t, int32_t>("F_SetConfig", index, value);
  }
  int32_t Get(int32_t index) { return lib_.Call<int32_t, int32_t>("F_GetConfig", index); }
  ApiLibrary lib_{Bin_Path(GetParam()->file)};
};

// Low indexes give the characters of the name, with 0 after its end: in CC2430F128 index 9 is '8'
// and index 10 is 0. Index 21 is the last flash address. Index 27 as a device is answered from the
// end row, so its flash end is 0 - 1 = -1, while 28, 40 and -1 are answered from row 0.
TEST_P(DeviceInfoTest, FieldsOfTheSelectedRow) {
  struct Case {
    int32_t device;
    int32_t index;
    int32_t value;
  };
  for (const Case& c : {
           Case{6, 21, 0x1FFFF}, Case{6, 26, -1},     Case{6, -1, -1},       Case{6, 0, 'C'},
           Case{6, 9, '8'},      Case{6, 10, 0},      Case{6, 19, 0},        Case{6, 20, 0},
           Case{6, 22, 2048},    Case{6, 23, 0x85},   Case{6, 24, 4},        Case{6, 25, 8192},
           Case{19, 9, 'B'},     Case{19, 6, '-'},    Case{26, 21, 0x3FFFF}, Case{26, 23, 0xA5},
           Case{1, 22, 1024},    Case{1, 25, 1024},   Case{0, 0, '.'},       Case{0, 4, '.'},
           Case{0, 5, 0},        Case{0, 21, 0x1FFF}, Case{0, 22, 2},        Case{0, 23, 1},
           Case{0, 24, 1024},    Case{0, 25, 0},      Case{40, 0, '.'},      Case{40, 21, 0x1FFF},
           Case{-1, 24, 1024},   Case{27, 0, 0},      Case{27, 21, -1},      Case{27, 23, 0},
           Case{28, 23, 1},
       }) {
    // Storing succeeds even for device numbers without a row; the fallback happens when the
    // information is asked for.
    ASSERT_EQ(Set(1, c.device), 1);
    EXPECT_EQ(Info(c.index), c.value) << "device " << c.device << " index " << c.index;
  }
}

TEST_P(DeviceInfoTest, DeviceAndSupplyIndexesAreAnsweredAsStored) {
  EXPECT_EQ(Set(1, 40), 1);
  EXPECT_EQ(Set(19, 9), 1);
  EXPECT_EQ(Info(21), 0x1FFF) << "used as row 0";
  EXPECT_EQ(Get(1), 40);
  EXPECT_EQ(Get(19), 9);
  // The block starts zeroed, so the values below can only come from the call. Its fields count
  // from 0 and the configuration indexes from 1, so index 19 is f[18].
  ApiSetupBlock block{};
  lib_.Call<int32_t, ApiSetupBlock*>("F_GetSetup", &block);
  EXPECT_EQ(block.f[0], 40);
  EXPECT_EQ(block.f[18], 9);
}

INSTANTIATE_TEST_SUITE_P(Builds, DeviceInfoTest, testing::Values(&kGangBuild, &kSingleBuild),
                         [](const auto& info) { return info.param->gang ? "Gang" : "Single"; });

}  // namespace
