// The checks each setting gets where an operation uses it, the lock bytes
// and the masks, driven in this process.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "apilib/api_buffers.h"
#include "apilib/tests/api_in_process.h"
#include "engine/code/code_image.h"

namespace {

// Row numbers for Select, which stores them in SelectedProcessorIndex. The fixture restores that
// index and record 0 after a test but no other g_setup field, so a test has to set the fields it
// depends on.
constexpr int32_t kCc2430F128 = 6;
constexpr int32_t kCc2530F32 = 23;
constexpr int32_t kCc2530F64 = 24;
constexpr int32_t kCc2530F256 = 26;

using ApiChecks = ApiInProcess;

// Checks where the eight-byte IEEE address goes and whether the place is accepted (1) or refused
// (16). With IEEEAddr_Sel 0 it follows from the flash end: 0x3FFFF - 23 gives 0x3FFE8, whose last
// byte 0x3FFEF sits just below the lock bytes. With 1 the stored location is returned unchanged,
// even when it is refused.
TEST_F(ApiChecks, IeeeLocationInsideTheFlashAndClearOfTheLockBytes) {
  struct Case {
    int32_t device;
    int32_t select;  // IEEEAddr_Sel
    int32_t location;
    int32_t first;
    int32_t check;
  };
  // clang-format off
  const Case cases[] = {
      Case{kCc2530F256, 0, 0, 0x3FFE8, 1},         // newer chips: end - 23
      Case{kCc2530F32, 0, 0, 0x7FE8, 1},
      Case{kCc2430F128, 0, 0, 0x1FFF8, 1},         // older chips: end - 7
      Case{kCc2530F256, 1, 0x3FFE8, 0x3FFE8, 1},
      Case{kCc2530F256, 1, 0x3FFE9, 0x3FFE9, 16},  // its last byte is the first lock byte
      Case{kCc2530F256, 1, 0x3FFF8, 0x3FFF8, 16},  // end - 7 on a newer chip
      Case{kCc2530F256, 1, 0x40000, 0x40000, 16},
      Case{kCc2430F128, 1, 0x1FFF8, 0x1FFF8, 1},   // no lock bytes in the flash
      Case{kCc2430F128, 1, 0x1FFF9, 0x1FFF9, 16},
      Case{kCc2430F128, 1, -8, -8, 16},
      Case{kCc2430F128, 1, INT_MAX, INT_MAX, 16},
      Case{40, 0, 0, 0x1FF8, 1},                   // row 0's 8 KB
  };
  // clang-format on
  for (const Case& c : cases) {
    Select(c.device);
    g_setup.IEEEAddr_Sel = c.select;
    g_setup.IEEEAddrLocation = c.location;
    EXPECT_EQ(Api_Ieee_Location(), c.first) << c.device << " " << std::hex << c.location;
    EXPECT_EQ(Api_Ieee_Location_Check(), c.check) << c.device << " " << std::hex << c.location;
    // Argument 1 asks for the address's last byte, seven past the first. For INT_MAX that sum
    // would overflow, so the expected value stops at INT_MAX; comparing with INT_MAX - 7 keeps the
    // test's own addition in range.
    EXPECT_EQ(Code_Ieee_Location(1), c.first > INT_MAX - 7 ? INT_MAX : c.first + 7);
  }
}

TEST_F(ApiChecks, RetainedRangeBoundsVccIndexAndRunTime) {
  struct Retain {
    int32_t start, stop, size;
  };
  // The size is stop - start + 1, and 0 stands for a refused range. 0x1000..0x17FF gives 2048 and
  // is accepted; one byte more gives 0. The rows with INT_MIN and INT_MAX have lengths that do not
  // fit in a signed 32-bit value.
  for (const Retain& c :
       {Retain{0x1000, 0x17FF, 2048}, Retain{0x1000, 0x1800, 0}, Retain{0x3FFFF, 0x3FFFF, 1},
        Retain{0x40000, 0x40000, 0}, Retain{-1, 10, 0}, Retain{-100, -50, 0}, Retain{0, -1, 0},
        Retain{10, 9, 0}, Retain{0, INT_MAX, 0}, Retain{INT_MIN, 0, 0}}) {
    g_setup.RetainStartAddr = c.start;
    g_setup.RetainStopAddr = c.stop;
    EXPECT_EQ(Api_Retain_Size(), c.size) << c.start << ".." << c.stop;
  }

  struct Vcc {
    int32_t setting, index, code;
  };
  // The setting is clamped to 0..7 on use: 9 gives index 7 and code 0x00, -1 gives index 0 and
  // code 0x3F.
  for (const Vcc& c : {Vcc{0, 0, 0x3F}, Vcc{5, 5, 0x0C}, Vcc{7, 7, 0x00}, Vcc{9, 7, 0x00},
                       Vcc{-1, 0, 0x3F}, Vcc{INT_MIN, 0, 0x3F}, Vcc{INT_MAX, 7, 0x00}}) {
    g_setup.VccIndex = c.setting;
    EXPECT_EQ(Api_Vcc_Index(), c.index) << c.setting;
    EXPECT_EQ(Api_Vcc_Code(), c.code) << c.setting;
    EXPECT_EQ(g_setup.VccIndex, c.setting) << "the setting keeps what was stored";
  }

  for (const auto& [setting, seconds] :
       {std::pair{0, 0}, {1, 1}, {120, 120}, {121, 120}, {-5, 0}, {INT_MAX, 120}}) {
    g_setup.ApplProgramRunTime = setting;
    EXPECT_EQ(Api_Run_Time_Seconds(), seconds) << setting;
  }
}

TEST_F(ApiChecks, LockBytesFromTheCodeOrTheSettings) {
  struct Case {
    const char* what;
    int32_t device;
    int32_t fromCode;
    int32_t protection;  // FlashLockProtectionBits
    int32_t codeOffset;  // from the lock location; -1 none
    uint8_t codeByte;
    int32_t result;
    uint8_t first, last;
    int32_t zeroBits;
  };
  // zeroBits counts cleared bits, which are the locked ones. From the settings, 0x0F gives 4 and
  // three zero bytes give 8 each, 28 in all; a debug lock set there (last byte 0x7F) leaves the
  // count at 28 but turns the result to 0. The same 0x7F taken from the code counts as 1, and the
  // result stays 1.
  for (const Case& c : {
           Case{"start values: nothing locked", kCc2530F64, 1, 0, -1, 0, 1, 0xFF, 0xFF, 0},
           Case{"a page byte from the code", kCc2530F64, 1, 0, 0, 0xF0, 1, 0xF0, 0xFF, 4},
           Case{"the debug lock from the code", kCc2530F64, 1, 1, 15, 0x7F, 1, 0xFF, 0x7F, 1},
           Case{"settings, debug open", kCc2530F64, 0, 1, -1, 0, 1, 0x0F, 0xFF, 4 + 8 * 3},
           Case{"settings, debug locked", kCc2530F64, 0, 0, -1, 0, 0, 0x0F, 0x7F, 4 + 8 * 3},
           Case{"older chips have none", kCc2430F128, 0, 0, -1, 0, 1, 0xFF, 0xFF, 0},
       }) {
    SCOPED_TRACE(c.what);
    Select(c.device);
    Code_Clear_Main_Image();
    g_setup.LockBitsFromCodeEnable = c.fromCode;
    g_setup.FlashLockProtectionBits = c.protection;
    g_setup.LockBitsPage7_0 = 0x0F;  // bytes 1..3 of the 64 KB chip stay 0 (locked)
    g_setup.LockBitsPage15_8 = g_setup.LockBitsPage23_16 = g_setup.LockBitsPage31_24 = 0;
    // If this setting were used, bytes[4] would be 0 and the loop over bytes 4..14 would fail.
    g_setup.LockBitsPage39_32 = 0x00;  // beyond the chip's four bytes: not used
    if (c.codeOffset >= 0) {
      Code_Image_Put(g_code.image, g_lockLocation + c.codeOffset, c.codeByte);
    }
    uint8_t bytes[16];
    int32_t zeroBits = -1;
    EXPECT_EQ(Api_Lock_Bytes(bytes, &zeroBits), c.result);
    EXPECT_EQ(bytes[0], c.first);
    EXPECT_EQ(bytes[15], c.last);
    EXPECT_EQ(zeroBits, c.zeroBits);
    for (int k = 4; k < 15; ++k) EXPECT_EQ(bytes[k], 0xFF) << k;
  }
}

TEST_F(ApiChecks, MasksLeaveOutTheIeeeLocationAndTheRetainedRange) {
  Select(kCc2530F32);
  Code_Clear_Main_Image();
  for (int32_t a : {0x0000, 0x0001, 0x7000, 0x70FF, 0x7FE8, 0x7FEF, 0x7FF0, 0x9000}) {
    Code_Image_Put(g_code.image, a, 0x11);
  }
  g_setup.IEEEAddressOption = 5;
  g_setup.IEEEAddr_Sel = 0;
  g_setup.RetainFlashDataEn = 1;
  g_setup.RetainStartAddr = 0x7000;
  g_setup.RetainStopAddr = 0x70FF;
  g_setup.FlashEraseModeIndex = 1;
  g_setup.SerializationEnable = 0;
  g_setup.ModelTextEnable = 0;
  struct Case {
    int32_t autoProgram;
    int32_t retainStart;
    int32_t written;  // 0x7000 and 0x70FF
  };
  // The retained range stays out of the masks when the argument is 1 and the range is valid. The
  // third row's start of -0x100 makes the range invalid, so nothing is retained and both bytes are
  // written.
  for (const Case& c : {Case{1, 0x7000, 0}, Case{0, 0x7000, 1}, Case{1, -0x100, 1}}) {
    g_setup.RetainStartAddr = c.retainStart;
    EXPECT_EQ(Api_Build_Masks(c.autoProgram), 1);
    EXPECT_EQ(g_code.writeMask[0x0000], 1);
    EXPECT_EQ(g_code.writeMask[0x0001], 1);
    EXPECT_EQ(g_code.writeMask[0x7000], c.written) << c.autoProgram << " " << c.retainStart;
    EXPECT_EQ(g_code.verifyMask[0x70FF], c.written) << c.autoProgram << " " << c.retainStart;
    EXPECT_EQ(g_code.writeMask[0x7FE8], 0) << "the IEEE location";
    EXPECT_EQ(g_code.writeMask[0x7FEF], 0) << "the IEEE location";
    EXPECT_EQ(g_code.writeMask[0x7FF0], 0) << "the lock bytes";
    EXPECT_EQ(g_code.writeMask[0x9000], 0) << "beyond the flash";
    EXPECT_EQ(g_code.eraseMask[0x7FFF], 1);
    EXPECT_EQ(g_code.eraseMask[0x8000], 0);
  }

  // Device 40 stands for row 0: its 8 KB limit the masks.
  Select(40);
  // writeMask[0x7000] was 1 after the loop's last case, so this also shows that a new build clears
  // entries left by the one before.
  EXPECT_EQ(Api_Build_Masks(0), 1);
  EXPECT_EQ(g_code.writeMask[0x0001], 1);
  EXPECT_EQ(g_code.writeMask[0x7000], 0);
  EXPECT_EQ(g_code.eraseMask[0x1FFF], 1);
  EXPECT_EQ(g_code.eraseMask[0x2000], 0);

  Select(kCc2530F32);
  g_setup.FlashReadModeIndex = 2;
  // With the same read mode, argument 0 is expected to leave byte 0 out, and argument 1 to carry
  // the mask up to the last flash byte, 0x7FFF.
  Api_Build_Read_Mask(0);
  EXPECT_EQ(g_code.readMask[0], 0);
  Api_Build_Read_Mask(1);
  EXPECT_EQ(g_code.readMask[0x7FFF], 1);
  EXPECT_EQ(g_code.readMask[0x8000], 0);
}

}  // namespace
