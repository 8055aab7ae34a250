// Serial numbers through a gang run on the simulated bench, in the order of
// AUTO PROGRAM's chain: numbering before the run, the serial-number
// preparation, erase, Write SN before the code, the code, the IEEE
// addresses, verification, the end of the run, then the used-list lines.
// Each passed target carries its own consecutive serial number and IEEE
// address; a failed or disabled target gets no line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/adapter/adapter.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "gang/app/gang_edition.h"
#include "gang/app/gang_run.h"
#include "gang/app/gang_serial.h"
#include "gang/engine/tests/gang_bench.h"
#include "gang/tests/gang_run_bench.h"
#include "platform/os/local_time.h"
#include "platform/ui/headless.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/edition/report.h"
#include "programmer/serial/serial_number.h"
#include "programmer/edition/text_printf.h"

namespace gang {
namespace {

using gangtest::Targets;
using programmer::Printf;

constexpr int32_t kSnAt = 0x3E800;
constexpr uint64_t kHighestUsed = 0x00124B00000000FEull;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GangSerialRun : public testing::GangRunBench {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/yqd-gang-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    testing::Reset_Run_State();
  }
  void TearDown() override {
    GangBench::TearDown();
    testing::Reset_Run_State();
    std::filesystem::remove_all(folder_);
  }
  void Begin(const std::vector<std::string>& extra = {}, TargetMask enabled = kAllTargets) {
    Connect(extra, "CC2530F256", enabled);
    Code();
    // The top pages hold the serial number and the IEEE address, not code.
    for (int32_t a = kSnAt; a < 0x40000; ++a) g_code.image.defined[a] = 0;
    g_setup.SerializationEnable = 1;
    g_setup.SNDispFormatIndex = programmer::kSnCount;
    g_setup.SNMemFormatIndex = programmer::kMemHexMswFirst;
    g_setup.SNStartAddress = kSnAt;
    g_setup.SN_increment = 1;
    g_setup.IEEEAddressOption = 5;
    g_setup.Increment_IEEE_Address = 2;
    g_ieeeSnFileName = folder_ + "/used.sn";
    // The used list ends at serial number 99 and IEEE address ..FE.
    std::ofstream(g_ieeeSnFileName, std::ios::binary)
        << Printf("%16.16llX \tF3 \t00099 \t..\r\n", static_cast<unsigned long long>(kHighestUsed));
  }
  // AUTO PROGRAM with the serial numbers numbered before and recorded
  // after it; the run's result.
  int32_t Run() {
    if (Gang_Serial_Before_Auto_Program() != 1) return -1;
    const int32_t passed = run_.AutoProgram();
    Gang_Serial_After_Auto_Program(passed == 1);
    return passed;
  }
  // The used list's lines after the first, as (IEEE, SN).
  std::vector<std::pair<std::string, std::string>> Recorded() const {
    std::vector<std::pair<std::string, std::string>> lines;
    std::istringstream in(ReadFile(g_ieeeSnFileName));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream tokens(line);
      std::string ieee, format, sn;
      tokens >> ieee >> format >> sn;
      lines.emplace_back(ieee, sn);
    }
    return lines;
  }
  static uint64_t FlashIeee(const std::vector<uint8_t>& flash) {
    uint64_t value = 0;
    // Stored least significant byte first.
    for (int i = 7; i >= 0; --i) value = value << 8 | flash[static_cast<size_t>(0x3FFE8 + i)];
    return value;
  }
  std::string folder_;
  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend use_{ui_};
};

TEST_F(GangSerialRun, SixTargetsGetConsecutiveValuesAndSixLines) {
  Begin();
  ASSERT_EQ(Run(), 1) << run_.report << programmer::Report_Text();
  EXPECT_EQ(run_.overall, 6);
  const auto lines = Recorded();
  ASSERT_EQ(lines.size(), 6u);
  for (int t = 0; t < kGangTargets; ++t) {
    SCOPED_TRACE(t + 1);
    const uint64_t ieee = kHighestUsed + 2 * static_cast<uint64_t>(t + 1);
    EXPECT_EQ(lines[t].second, Printf("%5.5i", 100 + t));
    EXPECT_EQ(lines[t].first, Printf("%16.16llX", static_cast<unsigned long long>(ieee)));
    // The chip carries its own serial number (count low byte first) and
    // IEEE address, and the code around them.
    EXPECT_EQ(Flash(t + 1)[kSnAt], 100 + t);
    EXPECT_EQ(Flash(t + 1)[kSnAt + 1], 0);
    EXPECT_EQ(FlashIeee(Flash(t + 1)), ieee);
  }
  // The next run goes on from there.
  EXPECT_EQ(g_gangSerial.nextText[0], "00106");
  EXPECT_EQ(g_gangSerial.nextIeee[0], kHighestUsed + 14);
  EXPECT_TRUE(ui_.MessageBoxes().empty());
}

TEST_F(GangSerialRun, ALockedTargetGetsNoLine) {
  g_setup.UnblockDebugEn = 0;
  Begin({"", "", "faults=locked"});
  ASSERT_EQ(Run(), 1) << run_.report;
  EXPECT_EQ(g_gangState.overall[2], 0);
  const auto lines = Recorded();
  ASSERT_EQ(lines.size(), 5u);
  for (const auto& [ieee, sn] : lines) EXPECT_NE(sn, "00102");
  EXPECT_EQ(lines[2].second, "00103");
}

TEST_F(GangSerialRun, DisabledTargetsAreSkippedInTheNumbering) {
  Begin({}, 0x3F & ~0x12);  // targets 2 and 5 off
  const std::vector<uint8_t> before2 = Flash(2);
  ASSERT_EQ(Run(), 1) << run_.report;
  const auto lines = Recorded();
  ASSERT_EQ(lines.size(), 4u);
  const char* sns[4] = {"00100", "00101", "00102", "00103"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[i].second, sns[i]) << i;
  EXPECT_EQ(Flash(3)[kSnAt], 101);
  EXPECT_EQ(Flash(6)[kSnAt], 103);
  EXPECT_EQ(Flash(2), before2);
  EXPECT_EQ(g_gangSerial.nextText[0], "00104");
}

// A list with three entries left cannot serve four targets: the run stops
// before any target is touched.
TEST_F(GangSerialRun, AShortListStopsTheRunBeforeAnyTarget) {
  Begin({}, 0x0F);
  g_setup.SNDispFormatIndex = programmer::kSnFromFile;
  g_setup.SNMemFormatIndex = programmer::kMemAscii;
  g_setup.IEEEAddressOption = 6;
  g_setup.Custom_SN_size = 6;
  g_ieeeSnDataFile = folder_ + "/list.txt";
  std::ofstream(g_ieeeSnDataFile, std::ios::binary)
      << "#IEEE_SN_LIST\r\n00124B0000000A01 LN0001\r\n00124B0000000A02 LN0002\r\n"
         "00124B0000000A03 LN0003\r\n";
  ASSERT_EQ(Read_Ieee_Sn_Data_File_Gang(1), 3);
  const int transfers = adapter_->counters().transfersOut;
  ui_.AnswerMessageBox(platform::ui::IDOK, "The IEEE Address / SN list is empty.");
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(adapter_->counters().transfersOut, transfers);
  EXPECT_EQ(Recorded().size(), 0u);
}

// A used list named by the setup that does not read as one stops the run
// before any target is touched and keeps the file as it was.
TEST_F(GangSerialRun, AUsedListNamedByTheSetupThatIsNotOneStopsTheRun) {
  Begin();
  g_ieeeSnFileName = folder_ + "/notes.txt";
  g_setup.g_ieeeSnFileNameGiven = 1;
  const std::string notes = "Things to buy\r\nmilk\r\n";
  std::ofstream(g_ieeeSnFileName, std::ios::binary) << notes;
  const int transfers = adapter_->counters().transfersOut;
  ui_.AnswerMessageBox(platform::ui::IDOK, "Open File or Read File Error");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), -1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(g_ieeeSnFileName + " not used"), std::string::npos) << err;
  EXPECT_EQ(adapter_->counters().transfersOut, transfers);
  EXPECT_EQ(ReadFile(g_ieeeSnFileName), notes);
}

}  // namespace
}  // namespace gang
