// A whole debugging session as the IDE drives it: the plug-in connects,
// downloads the test program compiled by sdcc, runs to a hardware
// breakpoint, shows the program's memory, steps, runs on and to the end.
#include <cstring>
#include <string>

#include "debuglib/tests/program/program_fixture.h"
#include "idedriver/tests/ide_fixture.h"

namespace idetest {
namespace {

using programtest::Expected;

std::string ProgramFile(const char* chip, const char* file) {
  return std::string(YQD_BINARY_DIR) + "/tests/program/" + chip + "/" + file;
}

class ProgramSession : public IdeSession, public ::testing::WithParamInterface<const char*> {
 protected:
  void ExpectResults(const std::map<std::string, int>& sym, int passes) {
    const Expected e;
    EXPECT_EQ(Read1(ide::kZoneXdata, sym.at("_crc_result")) |
                  Read1(ide::kZoneXdata, sym.at("_crc_result") + 1) << 8,
              e.crc);
    uint8_t array[SESSION_ARRAY_SIZE];
    ASSERT_EQ(host_->ReadMemory(ide::kZoneIdata, SESSION_ARRAY_ADDRESS, SESSION_ARRAY_SIZE, array),
              0);
    EXPECT_EQ(std::memcmp(array, e.array, SESSION_ARRAY_SIZE), 0);
    EXPECT_EQ(Read1(ide::kZoneSfr, SESSION_SFR), e.sfr);
    EXPECT_EQ(Read1(ide::kZoneXdata, sym.at("_passes")), passes);
  }
};

TEST_P(ProgramSession, ConnectsDownloadsBreaksStepsAndRunsToTheEnd) {
  const std::string hex = ProgramFile("CC2530F256", "session.ihx");
  const std::map<std::string, int> sym = ReadMap(ProgramFile("CC2530F256", "session.map"));
  if (!std::filesystem::exists(hex)) GTEST_SKIP() << "no test program (sdcc missing)";
  for (const char* name : {"_checkpoint", "_crc_result", "_passes", "_done"})
    ASSERT_TRUE(sym.count(name)) << name;
  const int checkpoint = sym.at("_checkpoint");

  AddTarget({});
  // Old contents: the connect erases the chip.
  FillFirstPage(0x5A);
  Begin({}, PluginFile(GetParam()));
  ASSERT_EQ(host_->StartGui(), 1);
  ASSERT_EQ(host_->Connect(), 0);
  EXPECT_TRUE(BoxTexts().empty());
  for (uint8_t b : Chip()->Flash().main) ASSERT_EQ(b, 0xFF);

  // Download through entry 14: CODE reads back as the file.
  ASSERT_EQ(host_->Download(hex), 0);
  ASSERT_FALSE(host_->decoded.empty());
  for (const auto& [address, bytes] : host_->decoded) {
    std::vector<uint8_t> back(bytes.size());
    ASSERT_EQ(host_->ReadMemory(ide::kZoneCode, address, static_cast<uint32_t>(back.size()),
                                back.data()),
              0);
    EXPECT_EQ(back, bytes) << "segment at " << address;
  }
  // Outside a download CODE is not written.
  const uint8_t byte = 0;
  EXPECT_EQ(host_->WriteMemory(ide::kZoneCode, 0x100, 1, &byte), ide::kDrvBusy);

  // Run to the breakpoint at checkpoint().
  ASSERT_EQ(host_->Reset(), 0);
  int32_t handle = 0;
  ASSERT_EQ(host_->SetCodeBreakpoint(static_cast<uint32_t>(checkpoint), &handle), 0);
  ASSERT_EQ(host_->Go(), 0);
  ASSERT_EQ(host_->stops.size(), 1u);
  EXPECT_EQ(host_->stops.back().kind, 3);
  EXPECT_EQ(host_->stops.back().address, checkpoint);
  EXPECT_EQ(Pc(), checkpoint);
  ExpectResults(sym, 0);

  // A step moves the PC; the next go stops there again one pass later.
  ASSERT_EQ(host_->Step(), 0);
  EXPECT_NE(Pc(), checkpoint);
  ASSERT_EQ(host_->Go(), 0);
  EXPECT_EQ(Pc(), checkpoint);
  EXPECT_EQ(Read1(ide::kZoneXdata, sym.at("_passes")), 1);

  // Without the breakpoint, to the end.
  ASSERT_EQ(host_->ClearBreakpoint(handle), 0);
  ASSERT_EQ(host_->Go(), 0);
  EXPECT_EQ(Read1(ide::kZoneXdata, sym.at("_done")), SESSION_DONE);
  ExpectResults(sym, SESSION_PASSES);
  EXPECT_EQ(host_->stops.size(), 2u);

  host_->ShutDownGui();
  EXPECT_EQ(host_->Shutdown(), 0);
  started_ = false;
  EXPECT_TRUE(BoxTexts().empty());
}

// A reset clears the target's breakpoints; the driver arms them again.
TEST_P(ProgramSession, BreakpointStillHitsAfterAReset) {
  const std::string hex = ProgramFile("CC2530F256", "session.ihx");
  const std::map<std::string, int> sym = ReadMap(ProgramFile("CC2530F256", "session.map"));
  if (!std::filesystem::exists(hex)) GTEST_SKIP() << "no test program (sdcc missing)";
  const int checkpoint = sym.at("_checkpoint");
  AddTarget({});
  Begin({}, PluginFile(GetParam()));
  ASSERT_EQ(host_->Connect(), 0);
  ASSERT_EQ(host_->Download(hex), 0);
  ASSERT_EQ(host_->Reset(), 0);
  int32_t handle = 0;
  ASSERT_EQ(host_->SetCodeBreakpoint(static_cast<uint32_t>(checkpoint), &handle), 0);
  ASSERT_EQ(host_->Go(), 0);
  ASSERT_EQ(host_->Step(), 0);
  ASSERT_EQ(host_->Go(), 0);
  EXPECT_EQ(Read1(ide::kZoneXdata, sym.at("_passes")), 1);

  ASSERT_EQ(host_->Reset(), 0);
  ide::DcLocation location;
  ASSERT_EQ(host_->GetLocation(&location), 0);
  EXPECT_EQ(location.address, 0);
  ASSERT_EQ(host_->Go(), 0);
  EXPECT_EQ(Pc(), checkpoint);
  EXPECT_EQ(Read1(ide::kZoneXdata, sym.at("_passes")), 0);
  EXPECT_EQ(host_->stops.size(), 3u);
}

// The same session through each host version's build.
INSTANTIATE_TEST_SUITE_P(Builds, ProgramSession,
                         ::testing::Values("cc8051_yqd_7v50", "cc8051_yqd_7v40", "cc8051_yqd_7v20"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(11);
                         });

}  // namespace
}  // namespace idetest
