// How a gang run ends and what it leaves behind, through the window on the
// six-target bench: the production log marks a target passed only where
// its Over All lamp does, an AUTO PROGRAM that stops at its questions
// records nothing and leaves its own report, WRITE FLASH checks the code
// before writing, and the connect lines and clock range tell what the
// targets really did.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "gang/tests/gang_window_bench.h"
#include "platform/ui/types.h"
#include "programmer/run/frame.h"
#include "programmer/files/preferences.h"
#include "programmer/edition/report.h"
#include "programmer/serial/serial_number.h"

namespace gang {
namespace {

namespace ui = platform::ui;

// Serial numbers as counts at `at`.
void CountedSerialNumbers(int32_t at) {
  g_setup.SerializationEnable = 1;
  g_setup.SNDispFormatIndex = programmer::kSnCount;
  g_setup.SNMemFormatIndex = programmer::kMemHexMswFirst;
  g_setup.SNStartAddress = at;
  g_setup.SN_increment = 1;
  // The code stays where the serial number goes.
  g_setup.RemoveCodefromSNlocationEn = 0;
}

class GangRunEnds : public testing::GangWindowBench {
 protected:
  // Six targets of `chip` (`extra[p - 1]`, when given, adds keys to port
  // p's line or names its own chip), and a code file over the lower half
  // of the flash (`fraction` of its bytes defined).
  void Six(const std::string& chip = "CC2530F256", const std::vector<std::string>& extra = {},
           double fraction = 0.3) {
    std::string lines;
    for (int p = 1; p <= 6; ++p) {
      const std::string keys = static_cast<size_t>(p - 1) < extra.size() ? extra[p - 1] : "";
      lines += "target port=" + std::to_string(p);
      if (keys.find("chip=") == std::string::npos) lines += " chip=" + chip;
      lines += " " + keys + "\n";
    }
    GangBench(lines);
    code_ = CodeFile("code.hex", fraction, 5, 0, 0x20000);
    programmer::g_preferences.LogFileEnable = 1;
    programmer::g_preferences.LogFileName = Path("gang-log.txt");
  }

  // The production log's entries, in order: true for a PASS.
  std::vector<bool> LogEntries() const {
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      if (entry.path().filename().string().rfind("gang-log", 0) != 0) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      log += text.str();
    }
    std::vector<bool> entries;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
      if (line.find("PASS") != std::string::npos) entries.push_back(true);
      if (line.find("FAILED !!!!") != std::string::npos) entries.push_back(false);
    }
    return entries;
  }

  std::string code_;
};

// A chain that ends before the erase leaves every per-target row at its
// start value: the log says failed for each target all the same.
TEST_F(GangRunEnds, AChainEndedEarlyLogsNoPass) {
  Six("CC2531F256");
  OpenGang(code_);
  ui_.AnswerMessageBox(ui::IDNO, "The target device type does not match selection:");
  Press(ids::kAutoProgram);
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
  ASSERT_EQ(Shown(0), ids::kBannerFail) << LastReport();
  EXPECT_EQ(LogEntries(), std::vector<bool>(6, false));
  EXPECT_EQ(programmer::Result_Calls().lastLogResult, 0);
  for (int t = 1; t <= 6; ++t) EXPECT_EQ(Shown(ids::kRowOverAll, t), ids::kPicFailed) << t;
}

// A start that fails after a run that passed: its entries say failed, not
// the pass bits the earlier run left in the rows.
TEST_F(GangRunEnds, AFailedStartAfterAPassLogsFailed) {
  Six();
  OpenGang(code_);
  Press(ids::kAutoProgram);
  ASSERT_EQ(Shown(0), ids::kBannerPass) << LastReport();
  ASSERT_EQ(LogEntries(), std::vector<bool>(6, true));
  g_adapterType = 4;
  ui_.AnswerMessageBox(ui::IDOK, "Connected programming adapter is not supported.");
  Press(ids::kAutoProgram);
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
  std::vector<bool> expected(6, true);
  expected.insert(expected.end(), 6, false);
  EXPECT_EQ(LogEntries(), expected);
  EXPECT_EQ(programmer::g_codeValid.load(), 0);
}

// A question before the start answered No ends AUTO PROGRAM there: no log
// entry, no used-list line, and the report a script saves is this run's.
struct EarlyExit {
  const char* name;
  void (*setup)();
  const char* question;
  const char* reportLine;
};

class GangEarlyExit : public GangRunEnds, public ::testing::WithParamInterface<EarlyExit> {};

TEST_P(GangEarlyExit, RecordsNothingAndKeepsItsReport) {
  const EarlyExit& c = GetParam();
  Six("CC2530F256", {}, 1.0);
  g_setup.IEEEAddressOption = 5;
  c.setup();
  OpenGang(code_);
  const std::vector<uint8_t> before = Flash(1);
  ui_.AnswerMessageBox(ui::IDNO, c.question);
  Press(ids::kAutoProgram);
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
  EXPECT_TRUE(LogEntries().empty());
  EXPECT_EQ(programmer::Result_Calls().logs, 0);
  EXPECT_EQ(programmer::Report_Used_Entries().find("\r\n"), std::string::npos)
      << programmer::Report_Used_Entries();
  EXPECT_NE(LastReport().find(c.reportLine), std::string::npos) << LastReport();
  EXPECT_EQ(Flash(1), before);
  EXPECT_EQ(programmer::g_codeValid.load(), 0);
  for (int t = 1; t <= 6; ++t) EXPECT_EQ(Shown(ids::kRowConnect, t), ids::kPicOff) << t;
}

INSTANTIATE_TEST_SUITE_P(
    Gang, GangEarlyExit,
    ::testing::Values(EarlyExit{"SerialNumberInTheCode", [] { CountedSerialNumbers(0x100); },
                                "Check Sum, Serial Number or Model Text location",
                                " in the active code space.\r\n"},
                      EarlyExit{"CodeInTheRetainedRange",
                                [] {
                                  g_setup.RetainFlashDataEn = 1;
                                  g_setup.RetainStartAddr = 0x1000;
                                  g_setup.RetainStopAddr = 0x17FF;
                                },
                                "Code data is located in the Retain Data space.",
                                "Code data from the Retain Data space will be removed.\r\n"}),
    [](const ::testing::TestParamInfo<EarlyExit>& info) { return info.param.name; });

// WRITE FLASH runs the write step's checks: a serial number inside the
// code asks before anything is written, and No writes nothing.
TEST_F(GangRunEnds, WriteFlashAsksAboutASerialNumberInTheCode) {
  Six("CC2530F256", {}, 1.0);
  CountedSerialNumbers(0x100);
  OpenGang(code_);
  programmer::g_app.writtenSinceErase = 0;
  const std::vector<uint8_t> before = Flash(1);
  ui_.AnswerMessageBox(ui::IDNO, "Serial Number or Model Text location\r\n");
  Press(ids::kWriteFlash);
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
  EXPECT_EQ(Shown(0), ids::kBannerFail) << LastReport();
  EXPECT_NE(LastReport().find(" Writing procedure terminated ........."), std::string::npos)
      << LastReport();
  EXPECT_EQ(LastReport().find("Flash programming"), std::string::npos) << LastReport();
  EXPECT_EQ(Flash(1), before);
  for (int t = 1; t <= 6; ++t) EXPECT_EQ(Shown(ids::kRowProgramVerify, t), ids::kPicFailed) << t;
}

// With no code loaded WRITE FLASH asks for a code file; with still none it
// fails, never "done".
TEST_F(GangRunEnds, WriteFlashWithoutCodeAsksForItThenFails) {
  Six();
  OpenGang("");
  ASSERT_EQ(g_code.loaded, 0);
  programmer::g_app.writtenSinceErase = 0;
  ui_.AnswerFileDialog(std::nullopt);
  Press(ids::kWriteFlash);
  EXPECT_EQ(ui_.FileDialogs().size(), 1u);
  EXPECT_EQ(Shown(0), ids::kBannerFail) << LastReport();
  EXPECT_EQ(LastReport().find("Flash programming"), std::string::npos) << LastReport();
  EXPECT_EQ(programmer::g_codeValid.load(), 0);
}

// A target with another memory size than the first one answers, but is
// dropped from the lines: its connect line says failed and it is not
// programmed.
TEST_F(GangRunEnds, ADroppedTargetsConnectLineSaysFailed) {
  Six("CC2530F256", {"", "", "chip=CC2530F128"});
  OpenGang(code_);
  Press(ids::kAutoProgram);
  ASSERT_EQ(Shown(0), ids::kBannerPass) << LastReport();
  // Every connection of the run says so, the first one included.
  for (int t = 1; t <= 6; ++t) {
    const std::string line = "   Target # " + std::to_string(t) + " .....";
    EXPECT_NE(LastReport().find(line + (t == 3 ? " failed\r\n" : " done\r\n")),
              std::string::npos)
        << t << LastReport();
    EXPECT_EQ(LastReport().find(line + (t == 3 ? " done\r\n" : " failed\r\n")),
              std::string::npos)
        << t << LastReport();
  }
  EXPECT_EQ(g_gangState.overall[2], 0);
  EXPECT_EQ(Shown(ids::kRowOverAll, 3), ids::kPicFailed);
}

// The clock range shows the clocks measured, also those out of range that
// are flashed with the substitute timing.
TEST_F(GangRunEnds, TheClockRangeShowsTheMeasuredClocks) {
  Six("CC2530F256", {"", "clock=9000", "", "", "clock=40000"});
  OpenGang(code_);
  Press(ids::kAutoProgram);
  double lo = 0;
  double hi = 0;
  const std::string range = Dlg().Text(ids::kMcuFreq);
  ASSERT_EQ(std::sscanf(range.c_str(), "%lf to %lf", &lo, &hi), 2) << range;
  EXPECT_NEAR(lo, 9.0, 0.2) << range;
  EXPECT_NEAR(hi, 40.0, 0.5) << range;
}

}  // namespace
}  // namespace gang
