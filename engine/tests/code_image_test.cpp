#include "engine/code/code_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/checksum/checksum_banks.h"
#include "engine/device/device_table.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"

namespace {

class CodeImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Setup_Reset_Defaults();
    g_code.serialCount = 0;
    Use(3);  // CC1110F32: 32 KB, 1 KB pages, older generation
  }
  void TearDown() override {
    Engine_Set_Edition(kSingleEdition);
    Setup_Reset_Defaults();
    Checksum_Select_Algorithm();  // the banks some tests enabled, off again
    g_code.serialCount = 0;
    Code_Clear_Main_Image();
  }

  static void Use(int32_t device) {
    g_setup.SelectedProcessorIndex = device;
    Devtable_Select();
    Code_Clear_Main_Image();
  }

  static void Put(int32_t addr, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
      Code_Image_Put(g_code.image, addr, b);
      ++addr;
    }
  }

  static void PutRange(int32_t first, int32_t last, uint8_t value) {
    for (int32_t a = first; a <= last; ++a) Put(a, {value});
  }

  static int32_t Count(const uint8_t* mask) {
    int32_t n = 0;
    for (int32_t a = 0; a < kImageSize; ++a) n += mask[a] ? 1 : 0;
    return n;
  }
};

TEST_F(CodeImageTest, ClearedImagesAreErased) {
  Put(0x100, {1, 2});
  g_code.loaded = 1;
  Code_Clear_Main_Image();
  EXPECT_EQ(g_code.loaded, 0);
  EXPECT_EQ(Code_Count_Defined(0), 0);
  EXPECT_EQ(g_code.image.data[0x100], 0xFF);
  EXPECT_EQ(g_code.pageCount, 32);
  EXPECT_EQ(g_code.pages[31].start, 0x7C00);
  EXPECT_EQ(g_code.pages[31].end, 0x7FFF);
}

TEST_F(CodeImageTest, PageTableFollowsTheDevice) {
  struct Case {
    int32_t device, count, firstStart, lastEnd;
  } cases[] = {
      {0, 256, 0, 0x7FFF},       // CC1010: 128-byte pages
      {26, 128, 0, 0x3FFFF},     // CC2530F256
      {39, 32, 0x8000, 0xFFFF},  // CC8520: pages from 0x8000 on
  };
  // Back and forth: each device's table is laid out again after another's.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      Use(c.device);
      EXPECT_EQ(Code_Page_Count(), c.count);
      EXPECT_EQ(g_code.pageCount, c.count);
      EXPECT_EQ(g_code.pages[0].start, c.firstStart);
      EXPECT_EQ(g_code.pages[c.count - 1].end, c.lastEnd);
      const int32_t size = g_code.pages[0].size;
      for (int32_t k = 0; k < c.count; ++k) {
        ASSERT_EQ(g_code.pages[k].start, c.firstStart + k * size) << c.device << " page " << k;
        ASSERT_EQ(g_code.pages[k].end, g_code.pages[k].start + size - 1);
      }
    }
  }
  // Without a named target the table covers the whole space.
  g_targetName[0] = 0;
  g_targetFamily = kFamilyDebug;
  g_pageSize = 2048;
  EXPECT_EQ(Code_Page_Count(), 128);
  g_pageSize = 0;
  EXPECT_EQ(Code_Page_Count(), 0);
}

// Clearing, counting, summing and copying an image work over the span it
// holds; each must agree with the same work over the whole image, however
// the stores fall (odd and even ends, both ends of the image, one byte).
TEST_F(CodeImageTest, WorkOverTheHeldSpanAgreesWithTheWholeImage) {
  const std::vector<std::vector<int32_t>> layouts = {
      {},
      {0},
      {kTopAddress},
      {0x101},
      {0x100, 0x3001},
      {0x0, 0x1, kTopAddress - 1, kTopAddress},
      {0x7FFF, 0x8000, 0x12345},
  };
  auto whole_sum = [](const CodeImage& image) {
    return Code_Word_Sum(image.data, image.defined, 0, kTopAddress);
  };
  auto whole_count = [](const CodeImage& image) {
    int32_t n = 0;
    for (int32_t a = 0; a < kImageSize; ++a) n += image.defined[a] ? 1 : 0;
    return n;
  };
  std::unique_ptr<CodeImage> copy = Code_Image_New();
  for (const std::vector<int32_t>& stores : layouts) {
    Code_Clear_Main_Image();
    for (int32_t a : stores) Code_Image_Put(g_code.image, a, static_cast<uint8_t>(a * 7 + 1));
    EXPECT_EQ(Code_Count_Defined(0), whole_count(g_code.image));
    EXPECT_EQ(Code_Checksum_Main(0), whole_sum(g_code.image));
    Code_Image_Copy(*copy, g_code.image);
    EXPECT_EQ(std::memcmp(copy->data, g_code.image.data, kImageSize), 0);
    EXPECT_EQ(std::memcmp(copy->defined, g_code.image.defined, kImageSize), 0);
    Code_Clear_Main_Image();
    EXPECT_EQ(whole_count(g_code.image), 0);
    for (int32_t a : stores) EXPECT_EQ(g_code.image.data[a], 0xFF) << a;
  }
  // A copy of an empty image empties the copy.
  Code_Image_Copy(*copy, g_code.image);
  EXPECT_EQ(whole_count(*copy), 0);
  EXPECT_EQ(copy->data[kTopAddress], 0xFF);
}

TEST_F(CodeImageTest, WordSumCountsHalfWordsWithErasedPartner) {
  Use(26);
  Put(0x7FFE, {0x12});
  Put(0x8001, {0x34});
  ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  ASSERT_EQ(Code_Word_Sum_Verify_Mask(), 1);
  uint32_t expected = (0x12 + 0xFF00) + (0x34 * 256 + 0xFF);
  EXPECT_EQ(g_code.expectedSum, expected);
  EXPECT_EQ(Code_Word_Sum_Range(0x7FFE, 4), expected);
  EXPECT_EQ(Code_Word_Sum_Range(0x8000, 2), 0x34u * 256 + 0xFF);
  Put(0x7FFF, {0x56});
  EXPECT_EQ(Code_Checksum_Main(0), (0x12u + 0x56 * 256) + (0x34 * 256 + 0xFF));
}

TEST_F(CodeImageTest, EraseModes) {
  // Code only in page 3 of a 32 KB chip.
  PutRange(0xC10, 0xC1F, 0x55);
  struct Case {
    int32_t mode;
    int32_t erasedPages;
    int32_t firstErased;
  } cases[] = {{0, 0, -1}, {1, 32, 0}, {2, 1, 3}};
  for (const Case& c : cases) {
    g_setup.FlashEraseModeIndex = c.mode;
    ASSERT_EQ(Code_Build_Masks(1, 0), 1);
    int32_t erased = 0, first = -1;
    for (int32_t k = 0; k < g_code.pageCount; ++k) {
      if (g_code.pages[k].erase) {
        ++erased;
        if (first < 0) first = k;
      }
      EXPECT_EQ(g_code.pages[k].write, k == 3 ? 1 : 0);
      EXPECT_EQ(g_code.pages[k].verify, k == 3 ? 1 : 0);
    }
    EXPECT_EQ(erased, c.erasedPages) << "mode " << c.mode;
    EXPECT_EQ(first, c.firstErased);
    EXPECT_EQ(Count(g_code.writeMask), 16);
  }
}

// Every erase mode, with and without a retained range: the retained bytes
// are never written or verified, and what is erased follows the mode.
TEST_F(CodeImageTest, MasksInEachEraseModeWithRetainedRange) {
  PutRange(0x0400, 0x0BFF, 0x3C);  // pages 1 and 2
  g_setup.EraseDefMainMemEn1 = 1;
  g_setup.EraseFlashStart1 = 0x0800;
  g_setup.EraseFlashStop1 = 0x0FFF;
  g_setup.RetainStartAddr = 0x0A00;
  g_setup.RetainStopAddr = 0x0AFF;
  struct Case {
    int32_t mode, retain;
    int32_t written, erased;
    std::vector<int32_t> erasedPages;
  } cases[] = {
      {0, 0, 0x800, 0, {}},         {0, 1, 0x700, 0, {}},         {1, 0, 0x800, 0x8000, {}},
      {1, 1, 0x700, 0x8000, {}},    {2, 0, 0x800, 0x800, {1, 2}}, {2, 1, 0x700, 0x700, {1, 2}},
      {3, 0, 0x400, 0x800, {2, 3}}, {3, 1, 0x300, 0x800, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " retain " << c.retain);
    g_setup.FlashEraseModeIndex = c.mode;
    g_setup.RetainFlashDataEn = c.retain;
    ASSERT_EQ(Code_Build_Masks(1, 0), 1);
    EXPECT_EQ(Count(g_code.writeMask), c.written);
    EXPECT_EQ(Count(g_code.verifyMask), c.written);
    EXPECT_EQ(Count(g_code.eraseMask), c.erased);
    EXPECT_EQ(g_code.writeMask[0x0A00] | g_code.verifyMask[0x0AFF], c.retain ? 0 : 1);
    if (c.mode >= 2) {
      std::vector<int32_t> pages;
      for (int32_t k = 0; k < g_code.pageCount; ++k) {
        if (g_code.pages[k].erase) pages.push_back(k);
      }
      EXPECT_EQ(pages, c.erasedPages);
    }
  }
}

TEST_F(CodeImageTest, UserEraseRangesLimitWriteVerifyAndErase) {
  PutRange(0x0F00, 0x20FF, 0xA5);
  g_setup.FlashEraseModeIndex = 3;
  g_setup.EraseDefMainMemEn1 = 1;
  g_setup.EraseFlashStart1 = 0x1000;
  g_setup.EraseFlashStop1 = 0x1FFF;
  g_setup.EraseDefMainMemEn2 = 0;  // a disabled range counts for nothing
  g_setup.EraseFlashStart2 = 0x0000;
  g_setup.EraseFlashStop2 = 0x3FFFF;
  ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  EXPECT_EQ(Count(g_code.writeMask), 0x1000);
  EXPECT_EQ(Count(g_code.verifyMask), 0x1000);
  EXPECT_EQ(Count(g_code.eraseMask), 0x1000);
  EXPECT_TRUE(g_code.writeMask[0x1000] && g_code.writeMask[0x1FFF]);
  EXPECT_FALSE(g_code.writeMask[0x0FFF] || g_code.writeMask[0x2000]);
  for (int32_t k = 0; k < g_code.pageCount; ++k) EXPECT_EQ(g_code.pages[k].erase, k >= 4 && k <= 7);
}

TEST_F(CodeImageTest, CodeOutsideTheFlashIsNeitherWrittenNorChecked) {
  PutRange(0x7FF0, 0x800F, 0x11);
  ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  EXPECT_EQ(Count(g_code.writeMask), 16);
  int32_t end = 0;
  EXPECT_EQ(Code_Check_In_Selected_Flash(&end), 626);
  EXPECT_EQ(end, 0x7FFF);
  EXPECT_EQ(Code_Check_Write_In_Flash(&end), 626);
  Code_Clear_Main_Image();
  PutRange(0x7FF0, 0x7FFF, 0x11);
  EXPECT_EQ(Code_Check_In_Selected_Flash(nullptr), 1);
  Code_Build_Write_Image(0, 0);
  EXPECT_EQ(Code_Check_Write_In_Flash(nullptr), 1);
}

TEST_F(CodeImageTest, RetainedRange) {
  struct Case {
    int32_t start, stop, size;
  } cases[] = {
      {0x1000, 0x17FF, 2048}, {0x1000, 0x1800, 0},   {0x1000, 0x1000, 1},
      {0x1000, 0x0FFF, 0},    {0x40000, 0x40000, 0}, {0x3FFFF, 0x3FFFF, 1},
      // Settings stored as given: the widest bounds, and negative ones.
      {0, INT32_MAX, 0},      {INT32_MIN, 0, 0},     {-16, -1, 0},
  };
  for (const Case& c : cases) {
    g_setup.RetainStartAddr = c.start;
    g_setup.RetainStopAddr = c.stop;
    EXPECT_EQ(Code_Retain_Size(), c.size) << std::hex << c.start << ".." << c.stop;
  }
  PutRange(0x1000, 0x10FF, 0x22);
  g_setup.RetainFlashDataEn = 1;
  g_setup.RetainStartAddr = 0x1080;
  g_setup.RetainStopAddr = 0x117F;
  EXPECT_EQ(Code_Check_Retain_Code(), 623);
  ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  EXPECT_EQ(Count(g_code.writeMask), 0x80);
  EXPECT_FALSE(g_code.writeImage.defined[0x1080]);
  // Without the check the retained code stays in the image but not in the masks.
  ASSERT_EQ(Code_Build_Masks(0, 0), 1);
  EXPECT_TRUE(g_code.writeImage.defined[0x1080]);
  EXPECT_EQ(Count(g_code.writeMask), 0x100);
}

TEST_F(CodeImageTest, RetainOverlapChecks) {
  g_setup.RetainFlashDataEn = 1;
  g_setup.RetainStartAddr = 0x7000;
  g_setup.RetainStopAddr = 0x73FF;
  EXPECT_EQ(Code_Check_Retain_Overlap(), 1);
  g_setup.IEEEAddressOption = 4;
  g_setup.IEEEAddr_Sel = 1;
  g_setup.IEEEAddrLocation = 0x6FF9;  // last byte at 0x7000
  EXPECT_EQ(Code_Check_Retain_Overlap(), 620);
  g_setup.IEEEAddrLocation = 0x6FF8;
  EXPECT_EQ(Code_Check_Retain_Overlap(), 1);
  g_setup.SerializationEnable = 1;
  g_code.serialCount = 4;
  g_setup.SNStartAddress = 0x73FF;
  EXPECT_EQ(Code_Check_Retain_Overlap(), 621);
  g_setup.SNStartAddress = 0x100;
  g_setup.ModelTextEnable = 1;
  g_setup.ModelTextSize = 8;
  g_setup.ModelTextStartAddr = 0x6FF9;
  EXPECT_EQ(Code_Check_Retain_Overlap(), 622);
  g_setup.RetainFlashDataEn = 0;
  EXPECT_EQ(Code_Check_Retain_Overlap(), 1);
}

TEST_F(CodeImageTest, SerialAndModelPlacement) {
  PutRange(0x1000, 0x101F, 0x00);
  g_setup.SerializationEnable = 1;
  g_setup.SNStartAddress = 0x1000;
  g_code.serialCount = 4;
  std::memcpy(g_code.serialBytes, "\x01\x02\x03\x04", 4);
  g_setup.ModelTextEnable = 1;
  g_setup.ModelTextSize = 3;
  g_setup.ModelTextStartAddr = 0x2000;
  std::memcpy(g_code.modelBytes, "ABC", 3);
  // Code under the serial number is reported unless it is to be removed.
  EXPECT_EQ(Code_Build_Write_Image(1, 1), 624);
  g_setup.SNStartAddress = 0x0F00;
  g_setup.ModelTextStartAddr = 0x101E;
  EXPECT_EQ(Code_Build_Write_Image(1, 1), 625);
  g_setup.ModelTextStartAddr = 0x2000;
  ASSERT_EQ(Code_Build_Write_Image(1, 1), 1);
  EXPECT_EQ(g_code.writeImage.data[0x0F03], 0x04);
  EXPECT_EQ(g_code.writeImage.data[0x2002], 'C');
  EXPECT_FALSE(g_code.writeImage.defined[0x2003]);
  // Erased bytes under the serial number are no conflict.
  Code_Clear_Main_Image();
  PutRange(0x0F00, 0x0F03, 0xFF);
  EXPECT_EQ(Code_Build_Write_Image(1, 1), 1);
  // Removal drops the code under the serial number instead of reporting it.
  PutRange(0x0F00, 0x0F0F, 0x00);
  g_setup.RemoveCodefromSNlocationEn = 1;
  ASSERT_EQ(Code_Build_Write_Image(0, 1), 1);
  EXPECT_FALSE(g_code.writeImage.defined[0x0F00]);
  EXPECT_FALSE(g_code.writeImage.defined[0x0F03]);
  EXPECT_TRUE(g_code.writeImage.defined[0x0F04]);
  ASSERT_EQ(Code_Build_Write_Image(1, 1), 1);
  EXPECT_EQ(g_code.writeImage.data[0x0F00], 0x01);
  EXPECT_EQ(g_code.writeImage.data[0x0F04], 0x00);
}

// Serial number, model text and IEEE address placed at the top of the
// address space stay inside the images.
TEST_F(CodeImageTest, PlacementsNearTheTopStayInsideTheImage) {
  Use(26);
  Put(0, {0x02, 0x00});  // the first bytes of code: the bytes behind the image's data
  g_setup.SerializationEnable = 1;
  g_code.serialCount = kSerialBytesMax;
  std::memset(g_code.serialBytes, 0x5A, sizeof g_code.serialBytes);
  g_setup.SNStartAddress = 0x3FFFC;
  g_setup.ModelTextEnable = 1;
  g_setup.ModelTextSize = 32;
  std::memset(g_code.modelBytes, 0x4D, sizeof g_code.modelBytes);
  g_setup.ModelTextStartAddr = 0x3FFFE;
  g_setup.IEEEAddressOption = 5;
  g_setup.IEEEAddr_Sel = 1;
  g_setup.IEEEAddrLocation = 0x3FFFD;
  g_setup.RetainFlashDataEn = 1;
  g_setup.RetainStartAddr = 0x3FFF0;
  g_setup.RetainStopAddr = 0x3FFFF;
  ASSERT_EQ(Code_Build_Masks(1, 1), 1);
  EXPECT_EQ(g_code.writeImage.defined[0], 1);
  EXPECT_EQ(g_code.writeImage.defined[1], 1);
  EXPECT_EQ(g_code.writeImage.data[0], 0x02);
  EXPECT_EQ(g_code.writeMask[0], 1);
  g_setup.RetainFlashDataEn = 0;
  ASSERT_EQ(Code_Build_Masks(1, 1), 1);
  EXPECT_EQ(g_code.writeImage.data[0x3FFFD], 0x5A);
  EXPECT_EQ(g_code.writeImage.data[0x3FFFE], 0x4D);
  EXPECT_EQ(g_code.writeImage.data[0x3FFFF], 0x4D);
  EXPECT_EQ(g_code.writeImage.defined[0], 1);
  EXPECT_EQ(g_code.writeImage.defined[2], 0);
  EXPECT_EQ(Code_Check_Retain_Overlap(), 1);
  EXPECT_EQ(Code_Check_Sn_Model_Overlap(), 1);
}

TEST_F(CodeImageTest, IeeeLocation) {
  Use(26);
  EXPECT_EQ(Code_Ieee_Location(0), 0x3FFE8);
  EXPECT_EQ(Code_Ieee_Location(1), 0x3FFEF);
  Use(6);
  EXPECT_EQ(Code_Ieee_Location(0), 0x1FFF8);
  g_setup.IEEEAddr_Sel = 1;
  g_setup.IEEEAddrLocation = 0x1234;
  EXPECT_EQ(Code_Ieee_Location(1), 0x123B);
  // The IEEE location is never written from the code file.
  PutRange(0x1230, 0x123F, 0x00);
  g_setup.IEEEAddressOption = 3;
  Code_Build_Write_Image(0, 0);
  EXPECT_TRUE(g_code.writeImage.defined[0x1233]);
  EXPECT_FALSE(g_code.writeImage.defined[0x1234]);
  EXPECT_FALSE(g_code.writeImage.defined[0x123B]);
  EXPECT_TRUE(g_code.writeImage.defined[0x123C]);
}

TEST_F(CodeImageTest, ReadMask) {
  struct Case {
    int32_t mode, all, count;
  } cases[] = {{0, 0, 0x8000}, {1, 0, 0x8000}, {2, 0, 0},
               {2, 1, 0x8000}, {3, 0, 0x1200}, {3, 1, 0x8000}};
  g_setup.ReadDefMainMemEn1 = 1;
  g_setup.ReadStartAddr1 = 0x7F00;
  g_setup.ReadStopAddr1 = 0x8FFF;  // reaches past the flash: read as asked
  g_setup.ReadDefMainMemEn3 = 1;
  g_setup.ReadStartAddr3 = 0x10;
  g_setup.ReadStopAddr3 = 0x10F;
  for (const Case& c : cases) {
    g_setup.FlashReadModeIndex = c.mode;
    Code_Build_Read_Mask(c.all);
    EXPECT_EQ(Count(g_code.readMask), c.count) << c.mode << "/" << c.all;
  }
}

TEST_F(CodeImageTest, LockBytes) {
  uint8_t bytes[16];
  int32_t count = -1;
  // Older chips have no lock bytes.
  EXPECT_EQ(Code_Build_Lock_Bytes(&count, bytes), 1);
  EXPECT_EQ(count, 0);
  for (uint8_t b : bytes) EXPECT_EQ(b, 0xFF);

  Use(24);  // CC2530F64: 4 groups
  g_setup.LockBitsFromCodeEnable = 0;
  g_setup.LockBitsPage7_0 = 0xFE;
  g_setup.LockBitsPage31_24 = 0x7F;
  g_setup.LockBitsPage39_32 = 0x00;  // beyond the groups: not used
  g_setup.FlashLockProtectionBits = 31;
  EXPECT_EQ(Code_Build_Lock_Bytes(&count, bytes), 1);
  EXPECT_EQ(bytes[0], 0xFE);
  EXPECT_EQ(bytes[3], 0x7F);
  EXPECT_EQ(bytes[4], 0xFF);
  EXPECT_EQ(bytes[15], 0xFF);
  EXPECT_EQ(count, 2);
  g_setup.FlashLockProtectionBits = 30;  // lock the debug interface
  EXPECT_EQ(Code_Build_Lock_Bytes(&count, bytes), 0);
  EXPECT_EQ(bytes[15], 0x7F);
  EXPECT_EQ(count, 2);

  // From the code: the bytes at the lock location, which the write image drops.
  g_setup.LockBitsFromCodeEnable = 1;
  Put(0xFFF0, {0x0F});
  Put(0xFFFF, {0x7E});
  EXPECT_EQ(Code_Build_Lock_Bytes(&count, bytes), 1);
  EXPECT_EQ(bytes[0], 0x0F);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[15], 0x7E);
  EXPECT_EQ(count, 6);
  Code_Build_Write_Image(0, 0);
  EXPECT_FALSE(g_code.writeImage.defined[0xFFF0]);
  EXPECT_FALSE(g_code.writeImage.defined[0xFFF3]);
  EXPECT_TRUE(g_code.writeImage.defined[0xFFFF]);  // past the 4 groups
}

TEST_F(CodeImageTest, BootImageCrc) {
  Use(39);
  struct Case {
    uint32_t size;
    int32_t result;
    uint32_t expected;
  } cases[] = {
      {0x100, 1, 0xDEADBEEF}, {31740, 1, 0x01020304},
      {31741, 0, 0},          {0xFFFFFFF0u, 0, 0},  // far too large, not a step back
      {0x80000000u, 0, 0},
  };
  for (const Case& c : cases) {
    Code_Clear_Main_Image();
    Put(0x801C,
        {uint8_t(c.size >> 24), uint8_t(c.size >> 16), uint8_t(c.size >> 8), uint8_t(c.size)});
    Put(0x8000 + 0x100, {0xDE, 0xAD, 0xBE, 0xEF});
    Put(0x8000 + 31740, {1, 2, 3, 4});
    g_code.expectedSum = 77;
    EXPECT_EQ(Code_Boot_Image_Crc(0), c.result) << c.size;
    EXPECT_EQ(g_code.expectedSum, c.expected);
    EXPECT_EQ(Code_Checksum_Main(0), c.expected);
  }
  // The boot family always erases the whole chip.
  g_setup.FlashEraseModeIndex = 2;
  Code_Build_Masks(1, 0);
  EXPECT_EQ(g_setup.FlashEraseModeIndex, 1);
}

TEST_F(CodeImageTest, ChecksumBanksCheckValues) {
  Put(0x100, {'1', '2', '3', '4', '5', '6', '7', '8', '9'});
  g_setup.CS1_Enable = 1;
  g_setup.CS1_StartAddress = 0x100;
  g_setup.CS1_EndAddress = 0x108;
  struct Case {
    int32_t type, init, invert;
    uint32_t result;
  } cases[] = {
      {7, 1, 1, 0xCBF43926},  // CRC-32
      {5, 1, 0, 0x29B1},      // CRC-16, 0x1021, all ones
      {1, 0, 0, 0x1DD},       // byte sum
  };
  for (const Case& c : cases) {
    g_setup.CS_type_index = c.type;
    g_setup.CS_Init_index = c.init;
    g_setup.CS_Result_index = c.invert;
    Code_Compute_Checksums();
    EXPECT_EQ(g_checksumBanks[0].status, kChecksumDone);
    EXPECT_EQ(g_checksumBanks[0].result, c.result) << c.type;
  }
  // A 16-bit sum over an odd range takes one byte too many.
  g_setup.CS_type_index = 3;
  Code_Compute_Checksums();
  EXPECT_EQ(g_checksumBanks[0].status, kChecksumOverload);
  std::string report;
  EXPECT_TRUE(Checksum_Report_Text(report));
  EXPECT_EQ(report, "-- CS1  overload error\r\n");
}

TEST_F(CodeImageTest, ChecksumResultPlacedIntoTheWriteImage) {
  PutRange(0x0000, 0x00FF, 0x01);
  g_setup.CS_type_index = 2;
  g_setup.CS1_Enable = 3;
  g_setup.CS1_StartAddress = 0;
  g_setup.CS1_EndAddress = 0xFF;
  g_setup.CS1_ResultAddress = 0x200;
  Code_Compute_Checksums();
  ASSERT_EQ(Code_Build_Write_Image(1, 0), 1);
  EXPECT_EQ(g_code.writeImage.data[0x200], 0x00);
  EXPECT_EQ(g_code.writeImage.data[0x201], 0x01);
  EXPECT_TRUE(g_code.writeImage.defined[0x203]);
  EXPECT_FALSE(g_code.image.defined[0x200]);
  // Over code: refused unless overwriting is allowed.
  g_setup.CS1_ResultAddress = 0xFE;
  Code_Compute_Checksums();
  EXPECT_EQ(Code_Build_Write_Image(1, 0), 0);
  EXPECT_EQ(g_code.writeImage.data[0xFE], 0x01);
  g_setup.CS_code_overwrite_en = 1;
  EXPECT_EQ(Code_Build_Write_Image(1, 0), 1);
  EXPECT_EQ(g_code.writeImage.data[0xFF], 0x01);
  EXPECT_EQ(g_code.writeImage.data[0x100], 0x00);
}

// Where the editions part: serial numbers written per target leave their
// range erased in the shared write and out of its masks, and the gang
// program numbers the erase modes its own way and keeps its setting for a
// boot-family target. The gang library builds as the single-target
// programmer does.
TEST_F(CodeImageTest, TheEditionDecidesSerialBytesAndEraseModes) {
  struct Case {
    const EngineEdition* edition;
    bool serialBlank;
    // The erase mask over the code's byte and over a user range without
    // code, for FlashEraseModeIndex 2 and 3.
    uint8_t mode2Code, mode2Range, mode3Code, mode3Range;
    int32_t bootSetting;  // FlashEraseModeIndex 4 after a boot-family build
  };
  const Case cases[] = {
      {&kSingleEdition, false, 1, 0, 0, 1, 1},
      {&kGangProgramEdition, true, 0, 0, 1, 0, 4},
      {&kGangLibraryEdition, false, 1, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition->name);
    Engine_Set_Edition(*c.edition);
    Use(26);
    Code_Compute_Checksums();  // no checksum result of an earlier test placed
    Put(0x100, {0x11, 0x22});
    g_setup.SerializationEnable = 1;
    g_setup.SNStartAddress = 0x200;
    g_code.serialCount = 3;
    std::memset(g_code.serialBytes, 0x5A, sizeof g_code.serialBytes);
    ASSERT_EQ(Code_Build_Write_Image(1, 0), 1);
    EXPECT_EQ(g_code.writeImage.data[0x201], c.serialBlank ? 0xFF : 0x5A);
    EXPECT_EQ(g_code.writeImage.defined[0x201], 1);
    EXPECT_EQ(g_code.writeImage.data[0x203], 0xFF) << "past the serial number";
    ASSERT_EQ(Code_Build_Masks(1, 0), 1);
    EXPECT_EQ(g_code.writeImage.data[0x202], c.serialBlank ? 0xFF : 0x5A);
    EXPECT_EQ(g_code.writeMask[0x202], c.serialBlank ? 0 : 1);
    EXPECT_EQ(g_code.verifyMask[0x200], c.serialBlank ? 0 : 1);
    EXPECT_EQ(g_code.writeMask[0x101], 1);
    // Without the check the serial number is not placed at all.
    ASSERT_EQ(Code_Build_Masks(0, 0), 1);
    EXPECT_EQ(g_code.writeImage.defined[0x201], 0);
    EXPECT_EQ(g_code.writeMask[0x201], 0);

    g_setup.SerializationEnable = 0;
    g_setup.EraseDefMainMemEn1 = 1;
    g_setup.EraseFlashStart1 = 0x8000;
    g_setup.EraseFlashStop1 = 0x87FF;
    g_setup.FlashEraseModeIndex = 2;
    ASSERT_EQ(Code_Build_Masks(1, 0), 1);
    EXPECT_EQ(g_code.eraseMask[0x100], c.mode2Code);
    EXPECT_EQ(g_code.eraseMask[0x8000], c.mode2Range);
    g_setup.FlashEraseModeIndex = 3;
    ASSERT_EQ(Code_Build_Masks(1, 0), 1);
    EXPECT_EQ(g_code.eraseMask[0x100], c.mode3Code);
    EXPECT_EQ(g_code.eraseMask[0x8000], c.mode3Range);
    EXPECT_EQ(g_setup.FlashEraseModeIndex, 3);

    // A boot-family target is erased whole.
    Use(39);
    Put(0x8100, {0x33});
    g_setup.FlashEraseModeIndex = 4;
    ASSERT_EQ(Code_Build_Masks(1, 0), 1);
    EXPECT_EQ(g_code.eraseMask[0x9000], 1);
    EXPECT_EQ(g_setup.FlashEraseModeIndex, c.bootSetting);
    Setup_Reset_Defaults();
  }
}

}  // namespace
