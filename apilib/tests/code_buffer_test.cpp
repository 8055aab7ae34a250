// The code buffer through the exports of both builds.
#include <gtest/gtest.h>

#include "apilib/tests/api_library.h"

namespace {

class CodeBufferTest : public testing::TestWithParam<const ApiBuild*> {
 protected:
  void SetUp() override { ASSERT_NE(lib_.handle(), nullptr) << dlerror(); }
  int32_t Put(int32_t address, int32_t byte) {
    return lib_.Call<int32_t, int32_t, int32_t>("F_Put_Byte_to_Code_Buffer", address, byte);
  }
  int32_t Get(int32_t address) { return lib_.Call<int32_t, int32_t>("F_Get_Byte_from_Code_Buffer", address); }
  ApiLibrary lib_{Bin_Path(GetParam()->file)};
};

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

TEST_P(CodeBufferTest, ChecksumCountsWordsWithAByteInUse) {
  EXPECT_EQ(lib_.Call<int32_t>("F_Get_CodeCS", 1), 0);
  Put(0, 0x12);
  Put(1, 0x34);
  Put(0x3FFFE, 0x56);  // its partner counts as 0xFF
  Put(0x1001, 0x00);   // and here the low byte
  EXPECT_EQ(lib_.Call<int32_t>("F_Get_CodeCS", 1), 0x3412 + 0xFF56 + 0x00FF);
  EXPECT_EQ(lib_.Call<int32_t>("F_Get_CodeCS", 2), 0);
  EXPECT_EQ(lib_.Call<int32_t>("F_Get_CodeCS", 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, CodeBufferTest, testing::Values(&kGangBuild, &kSingleBuild),
                         [](const auto& info) { return info.param->gang ? "Gang" : "Single"; });

}  // namespace
