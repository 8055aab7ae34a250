// The report text of both builds: what an append keeps, and the two ways a
// caller fetches it.
#include <gtest/gtest.h>

#include "apilib/tests/api_library.h"

namespace {

// Each test constructs its own ApiLibrary, once per build. lib_.Report() hands over the whole
// report and empties it, so tests call it first to drop earlier text; Char(0) empties it too, but
// into a snapshot that the higher indexes then read.
class ReportTest : public testing::TestWithParam<const ApiBuild*> {
 protected:
  void SetUp() override { ASSERT_NE(lib_.handle(), nullptr) << dlerror(); }
  uint8_t Char(int32_t index) { return lib_.Call<uint8_t>("F_GetReportMessageChar", index); }
  // Type texts, as many as fill `count` characters or more.
  std::string Append_Type_Texts(size_t count) {
    std::string sent;
    // Only whole texts are appended, so the result can overshoot: for 3000 the gang text of 46
    // characters goes in 66 times, 3036 in all, the single one of 50 exactly 60 times.
    while (sent.size() < count) {
      lib_.Call<int32_t>("F_DLLTypeVer");
      sent += GetParam()->gang ? "Tervanx-CC API DLL\r\n  Software version 1.6-1\r\n"
                               : "USB-Quelvane-CC API DLL\r\n  Software version 1.61\r\n";
    }
    return sent;
  }
  ApiLibrary lib_{Bin_Path(GetParam()->file)};
};

TEST_P(ReportTest, IndexesOutsideTheSnapshotAnswerZeroAndKeepTheReport) {
  lib_.Report();
  const std::string sent = Append_Type_Texts(1);
  for (int32_t index : {-1, 2000, 5000}) EXPECT_EQ(Char(index), 0) << index;
  EXPECT_EQ(lib_.Report(), sent);
}

TEST_P(ReportTest, CharactersComeFromTheSnapshotUntilZero) {
  lib_.Report();
  EXPECT_EQ(Char(0), 0);  // empty report
  EXPECT_EQ(lib_.Report(), "");

  const std::string sent = Append_Type_Texts(1);
  std::string fetched;
  for (int32_t i = 0;; ++i) {
    const uint8_t c = Char(i);
    if (c == 0) break;
    fetched += static_cast<char>(c);
  }
  EXPECT_EQ(fetched, sent);
  EXPECT_EQ(lib_.Report(), "");  // index 0 emptied the report
}

TEST_P(ReportTest, LongReportKeepsItsTail) {
  lib_.Report();
  const std::string sent = Append_Type_Texts(3000);
  // The oldest characters go first: of the gang build's 3036, the first 1040 are dropped and 1996
  // remain.
  EXPECT_EQ(lib_.Report(), sent.substr(sent.size() - 1996));

  Append_Type_Texts(3000);
  // Index 0 must be read before the others because it takes the snapshot; the 1996 kept characters
  // then fill positions 0 to 1995.
  EXPECT_NE(Char(0), 0);
  EXPECT_NE(Char(1995), 0);
  EXPECT_EQ(Char(1996), 0);
  EXPECT_EQ(Char(1998), 0);
  EXPECT_EQ(Char(1999), 0);  // the last position is inside the snapshot
}

TEST_P(ReportTest, ADispatchedOperationStartsFromAnEmptyReport) {
  lib_.Call<int32_t>("F_DispSetup");
  lib_.Call<int32_t>("F_Memory_Blank_Check");
  EXPECT_EQ(lib_.Report().find("DeviceTypeIndex"), std::string::npos);
}

TEST_P(ReportTest, ReportMessageFillsAtMost1999Bytes) {
  Append_Type_Texts(3000);
  // The marker lands at index 1999, one past the bytes the call may fill, so an overrun would
  // replace it.
  std::string buffer(1999, '\x7F');
  buffer.push_back('#');
  lib_.Call<int32_t, char*>("F_ReportMessage", buffer.data());
  EXPECT_EQ(buffer[1996], '\0');
  EXPECT_EQ(buffer.back(), '#');
}

INSTANTIATE_TEST_SUITE_P(Builds, ReportTest, testing::Values(&kGangBuild, &kSingleBuild),
                         [](const auto& info) { return info.param->gang ? "Gang" : "Single"; });

}  // namespace
