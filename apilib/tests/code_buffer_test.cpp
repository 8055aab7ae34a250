// The code buffer through the exports of both builds.
#include <gtest/gtest.h>

#include "apilib/tests/api_library.h"

namespace {

// The library is a member, so every test loads it afresh for its build and starts with an empty
// code buffer.
class CodeBufferTest : public testing::TestWithParam<const ApiBuild*> {
 protected:
  // The load is checked here and not in the constructor, because an ASSERT needs a void function.
  // A failure also keeps the test body from calling into a null handle.
  void SetUp() override { ASSERT_NE(lib_.handle(), nullptr) << dlerror(); }
  int32_t Put(int32_t address, int32_t byte) {
    return lib_.Call<int32_t, int32_t, int32_t>("F_Put_Byte_to_Code_Buffer", address, byte);
  }
  int32_t Get(int32_t address) { return lib_.Call<int32_t, int32_t>("F_Get_Byte_from_Code_Buffer", address); }
  ApiLibrary lib_{Bin_Path(GetParam()->file)};
};

// The space is 0x40000 bytes, so 0x3FFFF is the last good address. Just the low byte is kept:
// 0x1AB comes back as 0xAB. Reads answer -1 for a byte not in use, a value that no stored byte can
// have.
TEST_P(CodeBufferTest, BytesInUseAndOutsideTheSpace) {
  EXPECT_EQ(Put(0x3FFFF, 0x1AB), 1);
  EXPECT_EQ(Get(0x3FFFF), 0xAB);
  EXPECT_EQ(Get(0x3FFFE), -1) << "not in use";
  EXPECT_EQ(Put(0x40000, 1), 0);
  EXPECT_EQ(Put(-1, 1), 0);
  EXPECT_EQ(Get(0x40000), -1);
  EXPECT_EQ(Get(-1), -1);
  EXPECT_EQ(lib_.Call<int32_t>("F_Clr_Code_Buffer"), 1);
  EXPECT_EQ(Get(0x3FFFF), -1);
}

// Words are little-endian and an unused half counts as 0xFF: 0x12, 0x34 give 0x3412, the lone 0x56
// gives 0xFF56, and the lone 0x00 at an odd address gives 0x00FF. The sum is 0x13467, so it is not
// cut to 16 bits.
TEST_P(CodeBufferTest, ChecksumCountsWordsWithAByteInUse) {
  // An empty buffer sums to 0, so words without a byte in use are left out and not added as
  // 0xFFFF.
  EXPECT_EQ(lib_.Call<int32_t>("F_Get_CodeCS", 1), 0);
  Put(0, 0x12);
  Put(1, 0x34);
  Put(0x3FFFE, 0x56);  // its partner counts as 0xFF
  Put(0x1001, 0x00);   // and here the low byte
  EXPECT_EQ(lib_.Call<int32_t>("F_Get_CodeCS", 1), 0x3412 + 0xFF56 + 0x00FF);
  // The buffer is still filled here: the 0 comes from the argument alone.
  EXPECT_EQ(lib_.Call<int32_t>("F_Get_CodeCS", 2), 0);
  EXPECT_EQ(lib_.Call<int32_t>("F_Get_CodeCS", 0), 0);
}

// The parameters are pointers, so the suffix is taken from the build's gang flag to give readable
// test names.
INSTANTIATE_TEST_SUITE_P(Builds, CodeBufferTest, testing::Values(&kGangBuild, &kSingleBuild),
                         [](const auto& info) { return info.param->gang ? "Gang" : "Single"; });

}  // namespace

namespace {

TEST(GangBuffers, TargetNumbersAndIeeeAddresses) {
  ApiLibrary lib(Bin_Path(kGangBuild.file));
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  auto put = lib.Get<int32_t(int32_t, int32_t, int32_t)>("F_Put_Byte_to_Gang_Buffer");
  EXPECT_EQ(put(1, 0x100, 0x5A), 1);
  EXPECT_EQ(put(6, 0x3FFFF, 0x5A), 1);
  EXPECT_EQ(put(7, 0x100, 0x5A), 0);
  EXPECT_EQ(put(0, 0x100, 0x5A), 0);
  EXPECT_EQ(put(1, 0x40000, 0x5A), 0);

  // The low half of the address is passed first and the high half second, but the getter returns
  // both joined in one 64-bit value.
  auto putIeee = lib.Get<int32_t(int32_t, uint32_t, uint32_t)>("F_Put_IEEEAddr64_to_Gang_Buffer");
  auto getIeee = lib.Get<uint64_t(int32_t)>("F_Get_IEEEAddr64_from_Gang_Buffer");
  EXPECT_EQ(putIeee(3, 0x89ABCDEFu, 0x01234567u), 1);
  EXPECT_EQ(getIeee(3), 0x0123456789ABCDEFull);
  // Target 2 was never written, so 0 shows that each number has its own address. A refused number
  // also reads as 0, which a caller cannot tell from an unset one.
  EXPECT_EQ(getIeee(2), 0u);
  EXPECT_EQ(putIeee(7, 1, 1), 0);
  EXPECT_EQ(getIeee(7), 0u);

  // Target numbers outside 1..6 have no lock bits and no MCU data.
  for (int32_t target : {0, 7, -1}) {
    EXPECT_EQ(lib.Call<int32_t>("F_Get_Lock_Bits", target), -1) << target;
    EXPECT_EQ(lib.Call<int32_t>("F_Get_MCU_Data_from_Buffer", target), -1) << target;
  }
}

TEST(SingleBuffers, IeeeAddressAndLockBits) {
  ApiLibrary lib(Bin_Path(kSingleBuild.file));
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  EXPECT_EQ(lib.Call<int32_t>("F_Get_Lock_Bits"), 1);
  EXPECT_EQ((lib.Call<int32_t, uint32_t, uint32_t>("F_Put_IEEEAddr64_to_Buffer", 1u, 2u)), 1);
  EXPECT_EQ(lib.Call<uint64_t>("F_Get_IEEEAddr64_from_Buffer"), 0u) << "only a read replaces it";
  EXPECT_EQ((lib.Call<int32_t, int32_t, int32_t>("F_Put_Byte_to_Buffer", 0x40000, 1)), 0);
  EXPECT_EQ((lib.Call<int32_t, int32_t, int32_t>("F_Put_Byte_to_Buffer", 0x3FFFF, 1)), 1);
  // The return type is an unsigned byte, so an address outside the space reads as 0 here, where
  // the code buffer's getter answers -1.
  EXPECT_EQ(lib.Call<uint8_t>("F_Get_Byte_from_Buffer", 0x40000), 0);
}

TEST(DirectExports, RangesOutsideTheSpaceFailWithoutATarget) {
  struct Case {
    const char* name;
    int32_t start, size;
  };
  ApiLibrary lib(Bin_Path(kGangBuild.file));
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  // Several ranges start inside and end just past the space: 0xF0 + 0x11 is 0x101, and 0xFFFF + 2
  // is 0x10001. With 0x7FFFFFFF and 2, start plus size does not fit in 32 bits, so a plain sum
  // could wrap and look small.
  for (const Case& c : {Case{"F_Copy_Buffer_to_Flash", 0x3FFFF, 2}, Case{"F_Copy_Buffer_to_Flash", 0, 1},
                        Case{"F_Copy_Gang_Buffer_to_Flash", -1, 4},
                        Case{"F_Copy_Gang_Buffer_to_Flash", 0x3FFF0, 0x20},
                        Case{"F_Copy_Buffer_to_XRAM", 0xFFFF, 2}, Case{"F_Copy_Buffer_to_XRAM", 0, 0},
                        Case{"F_Copy_Buffer_to_direct_RAM", 0xF0, 0x11},
                        Case{"F_Copy_XRAM_to_Gang_Buffer", 0x7FFFFFFF, 2}}) {
    // Text from earlier calls is dropped first, so that the report read below belongs to this case
    // alone.
    lib.Report();
    EXPECT_EQ((lib.Call<int32_t, int32_t, int32_t>(c.name, c.start, c.size)), 0) << c.name;
    const std::string text = lib.Report();
    EXPECT_TRUE(text.ends_with("...\t failed\r\n")) << c.name << ": " << text;
    // No target is connected, so the call would fail in any case. The missing text is what proves
    // that the range was refused before the target was looked at.
    EXPECT_EQ(text.find("not Active"), std::string::npos) << c.name << " reached the target check";
  }
}

}  // namespace
