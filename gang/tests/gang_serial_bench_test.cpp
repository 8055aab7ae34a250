// Gang serial numbers on the simulated gang bench: labels read and decoded
// per target (never past the flash end), each target's serial number
// written and read back on its own, a read-back that fails for the gang,
// and the label verification of the Write SN/Model procedure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/adapter/adapter.h"
#include "gang/app/gang_edition.h"
#include "gang/app/gang_run.h"
#include "gang/app/gang_serial.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/tests/gang_bench.h"
#include "gang/tests/gang_run_bench.h"
#include "platform/os/local_time.h"
#include "platform/ui/headless.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/edition/report.h"
#include "programmer/serial/serial_number.h"
#include "programmer/edition/text_printf.h"
#include "protocol/gang_opcodes.h"

namespace gang {
namespace {

using gangtest::Targets;

std::string ReadWhole(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

class GangSerialBench : public testing::GangRunBench {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/yqd-gang-serial-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    g_ieeeSnFileName = folder_ + "/used.sn";
    testing::Reset_Run_State();
  }
  void TearDown() override {
    GangBench::TearDown();
    testing::Reset_Run_State();
    std::filesystem::remove_all(folder_);
  }
  // Six targets of `part`, connected as a run's first step leaves them;
  // serial numbers as five-digit counts, two bytes at `snAt`.
  void Begin(const std::vector<std::string>& extra = {}, const char* part = "CC2530F256",
             int32_t snAt = 0x1000) {
    g_ieeeSnFileName = folder_ + "/used.sn";
    Connect(extra, part);
    g_setup.SerializationEnable = 1;
    g_setup.SNDispFormatIndex = programmer::kSnCount;
    g_setup.SNMemFormatIndex = programmer::kMemHexMswFirst;
    g_setup.SNStartAddress = snAt;
    g_setup.SNExistWarnEn = 1;
    ASSERT_EQ(run_.Start(), 1) << run_.report;
    ASSERT_EQ(run_.Connect(), 1) << run_.report;
  }
  void SetTexts(uint32_t first) {
    for (int t = 0; t < kGangTargets; ++t)
      g_gangSerial.snText[t] = programmer::Printf("%5.5u", first + static_cast<uint32_t>(t));
  }
  std::string Report() const { return programmer::Report_Text(); }
  std::string folder_;
  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend use_{ui_};
};

TEST_F(GangSerialBench, LabelsAreDecodedPerTargetAndBlankOnesAreNotFlagged) {
  Begin();
  // Targets 1 and 4 carry serial numbers 42 and 513; the others are blank.
  Flash(1)[0x1000] = 0x2A;
  Flash(1)[0x1001] = 0x00;
  Flash(4)[0x1000] = 0x01;
  Flash(4)[0x1001] = 0x02;
  EXPECT_EQ(Label_Read_Gang(), 33);
  for (int t = 0; t < kGangTargets; ++t) {
    SCOPED_TRACE(t + 1);
    const bool carries = t == 0 || t == 3;
    EXPECT_EQ(g_gangSerial.labelText[t], t == 0 ? "00042" : t == 3 ? "00513" : "");
    EXPECT_EQ((g_gangSerial.snFlags[t] & 8) != 0, carries);
    EXPECT_EQ(g_gangSerial.snState[t], carries ? kFromTarget : 0);
  }
}

struct EndCase {
  const char* name;
  const char* part;
  int32_t snAt;
  const char* label;  // what target 2 carries at snAt, decoded
};

class LabelNearTheFlashEnd : public GangSerialBench,
                             public ::testing::WithParamInterface<EndCase> {};

// The location's last bytes lie at the end of the flash: the read stops
// there, and the image of six targets is never overrun.
TEST_P(LabelNearTheFlashEnd, ReadsOnlyUpToTheFlashEnd) {
  const EndCase& c = GetParam();
  Begin({}, c.part, c.snAt);
  Flash(2)[static_cast<size_t>(c.snAt)] = 0x07;
  Flash(2)[static_cast<size_t>(c.snAt) + 1] = 0x00;
  EXPECT_EQ(Label_Read_Gang(), 33) << Report();
  EXPECT_EQ(g_gangSerial.labelText[1], c.label);
  EXPECT_EQ(g_gangSerial.labelText[0], "");
}

INSTANTIATE_TEST_SUITE_P(Gang, LabelNearTheFlashEnd,
                         ::testing::Values(EndCase{"SmallFlash", "CC2530F32", 0x7FF0, "00007"},
                                           EndCase{"LastBytes", "CC2530F32", 0x7FFE, "00007"},
                                           EndCase{"TopOfTheSpace", "CC2530F256", 0x3FFE0,
                                                   "00007"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GangSerialBench, ALocationPastTheFlashIsNotRead) {
  Begin({}, "CC2530F32", 0x9000);
  EXPECT_EQ(Label_Read_Gang(), 1);
  for (const std::string& label : g_gangSerial.labelText) EXPECT_EQ(label, "");
}

TEST_F(GangSerialBench, EachTargetGetsItsOwnSerialNumberAndAStuckBitFailsItAlone) {
  // Target 4's count 103 (0x67) ends in a 1 that its flash cannot keep.
  Begin({"", "", "", "stuck=0x1000:0x01:0x00"});
  SetTexts(100);
  ASSERT_EQ(Gang_Sn_Encode_Targets(), 1);
  EXPECT_EQ(Gang_Write_Sn(), 1) << Report();
  for (int t = 0; t < kGangTargets; ++t) {
    SCOPED_TRACE(t + 1);
    const uint8_t count = static_cast<uint8_t>(100 + t);
    EXPECT_EQ(Flash(t + 1)[0x1000], t == 3 ? (count & 0xFE) : count);
    EXPECT_EQ(Flash(t + 1)[0x1001], 0x00);
    EXPECT_EQ(g_gangState.serial[t], t == 3 ? 0 : 1);
    EXPECT_EQ(g_gangSerial.snWritten[t], t == 3 ? 0 : 1);
  }
  // The field: the serial number and dots up to 27 characters, then the
  // step's suffix.
  const std::string dots(22, '.');
  EXPECT_NE(Report().find("   Writing SN:  p4  00103" + dots + "...\t failed\r\n"),
            std::string::npos)
      << Report();
  EXPECT_NE(Report().find("   Writing SN:  p1  00100" + dots + "...\t done\r\n"),
            std::string::npos);
}

TEST_F(GangSerialBench, DisabledTargetsAreLeftAlone) {
  Begin();
  // Targets 2 and 5 off, as the run's start selects them.
  g_gangState.enable[1] = g_gangState.enable[4] = 0;
  Adapter_Set_Target_Mask(Gang_Lines_Of_Targets(0x3F & ~0x12));
  SetTexts(200);
  Gang_Sn_Encode_Targets();
  EXPECT_EQ(Gang_Write_Sn(), 1);
  EXPECT_EQ(Flash(2)[0x1000], 0xFF);
  EXPECT_EQ(Flash(5)[0x1000], 0xFF);
  EXPECT_EQ(Flash(3)[0x1000], 202);
  EXPECT_EQ(Report().find("p2 "), std::string::npos);
}

TEST_F(GangSerialBench, AReadBackThatFailsFailsEveryActiveTarget) {
  Begin();
  checkBreaches_ = false;
  SetTexts(300);
  Gang_Sn_Encode_Targets();
  // Every reply from the first code read on is lost.
  sim::AdapterFaults faults;
  faults.lostReplies = 1000000;
  faults.afterTransfers = adapter_->counters().transfersOut;
  faults.atCommand = protocol::GANG_CODE_READ;
  adapter_->SetFaults(faults);
  EXPECT_EQ(Gang_Write_Sn(), 0);
  for (int t = 0; t < kGangTargets; ++t) {
    EXPECT_EQ(g_gangState.serial[t], 0) << t + 1;
    EXPECT_EQ(g_gangSerial.snWritten[t], 0) << t + 1;
  }
}

TEST_F(GangSerialBench, WriteSnModelVerifiesEachTargetsLabel) {
  // Target 2's flash keeps bit 3 of the model's first byte set: blank it
  // reads 0xFF, but 'G' (0x47) reads back as 'O'.
  Begin({"", "stuck=0x1100:0x08:0x08"});
  g_setup.ModelTextEnable = 1;
  g_setup.ModelTextStartAddr = 0x1100;
  g_setup.ModelTextSize = 8;
  g_setup.ModelDataType = 0;
  programmer::Model_Text_To_Bytes(false, 32, "GANG-01", g_code.modelBytes);
  SetTexts(400);
  g_setup.SN_increment = 1;
  EXPECT_EQ(Gang_Sn_Prepare(true), 0) << Report();
  EXPECT_TRUE(ui_.ModalsRun().empty());  // blank targets: no conflict
  for (int t = 0; t < kGangTargets; ++t) {
    SCOPED_TRACE(t + 1);
    EXPECT_EQ(g_gangState.serial[t], t == 1 ? 0 : 1);
    EXPECT_EQ(g_gangSerial.labelText[t], programmer::Printf("%5.5i", 400 + t));
    const std::string line =
        programmer::Printf("   Label verification  -  p%1.1i .............", t + 1);
    EXPECT_NE(Report().find(line + (t == 1 ? "...\t failed" : "...\t done")), std::string::npos)
        << Report();
  }
  // The five verified serial numbers are recorded at once; target 2's is
  // not, and the next numbers follow the highest one recorded.
  const std::string used = ReadWhole(g_ieeeSnFileName);
  for (int t = 0; t < kGangTargets; ++t) {
    EXPECT_EQ(used.find(programmer::Printf("\tF3 \t%5.5i", 400 + t)) != std::string::npos, t != 1)
        << used;
  }
  EXPECT_EQ(g_gangSerial.nextText[0], "00406");
}

TEST_F(GangSerialBench, AFoundLabelOpensTheEditorAndCancelEndsWith15) {
  Begin();
  Flash(3)[0x1000] = 0x05;
  Flash(3)[0x1001] = 0x00;
  SetTexts(500);
  ui_.OnModal(222, [&](platform::ui::Dialog& d) { ui_.Click(d, 1468); });
  EXPECT_EQ(Gang_Sn_Prepare(true), 15);
  EXPECT_EQ(ui_.ModalsRun(), std::vector<int>{222});
  EXPECT_EQ(Flash(1)[0x1000], 0xFF);  // nothing written
}

// A target that already carries another IEEE address needs a choice
// before AUTO PROGRAM writes the numbered ones; keeping the targets' own
// addresses marks them kept (4) for the used list.
TEST_F(GangSerialBench, ACarriedIeeeAddressOpensTheEditor) {
  Begin();
  g_setup.IEEEAddressOption = 5;
  SetTexts(600);
  for (int t = 0; t < kGangTargets; ++t) {
    g_gangSerial.nextIeee[t] = 0x00124B0000002000ull + static_cast<uint64_t>(t);
    g_gangSerial.ieeeWrite[t] = g_gangSerial.nextIeee[t];
    g_gangDebug.ieeeRead[t] = ~0ull;
  }
  g_gangDebug.ieeeRead[1] = 0x00124B0000000777ull;
  ui_.OnModal(222, [&](platform::ui::Dialog& d) {
    EXPECT_TRUE(d.IsChecked(1740));   // target 2: "New IEEE addr."
    EXPECT_FALSE(d.IsChecked(1673));  // no serial-number conflict: no choice shown
    ui_.Click(d, 1724);               // target 2: "Target's IEEE addr."
    ui_.Click(d, 98);
  });
  EXPECT_EQ(Gang_Sn_Prepare(false), 1);
  EXPECT_EQ(ui_.ModalsRun(), std::vector<int>{222});
  EXPECT_EQ(g_gangSerial.ieeeWrite[1], 0x00124B0000000777ull);
  EXPECT_EQ(g_gangSerial.ieeeFlags[1], 4);
  EXPECT_EQ(g_gangSerial.ieeeWrite[0], 0x00124B0000002000ull);
  EXPECT_EQ(g_gangSerial.ieeeFlags[0], 1);
  // Blank chips with the numbered addresses need no choice.
  g_gangDebug.ieeeRead[1] = ~0ull;
  g_gangSerial.ieeeWrite[1] = g_gangSerial.nextIeee[1];
  EXPECT_EQ(Gang_Sn_Prepare(false), 1);
  EXPECT_EQ(ui_.ModalsRun().size(), 1u);
}

}  // namespace
}  // namespace gang
