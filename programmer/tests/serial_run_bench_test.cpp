// Serialization in AUTO PROGRAM from the main window on the simulated
// bench: chips programmed one after another each get their own serial
// number, model text and IEEE address in flash, a used-list line and a log
// entry with the serial number read back; a run stopped after the serial
// number reached the chip records it; a run whose next number no longer
// fits stops before it writes anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/flash_data.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/files/preferences.h"
#include "programmer/edition/report.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/serial/serial_number.h"
#include "programmer/tests/procedure_bench.h"
#include "programmer/tests/serial_test_support.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/ports/target_port.h"

namespace programmer {
namespace {

namespace ui = platform::ui;
using testing::ProcedureBench;

constexpr int32_t kSnAt = 0x0100;
constexpr int32_t kModelAt = 0x0110;
// The code lies above the serial number's page.
constexpr int32_t kCodeFrom = 0x1000;
constexpr int32_t kCodeTo = 0x20000;
constexpr uint64_t kFirstIeee = 0x00124B0000C70000ull;

class SerialRunBench : public ProcedureBench {
 protected:
  SerialRunBench() {
    Serial_State_Reset();
    Ieee_Sn_State_Reset();
    Set_Date(2026, 12, 17);
  }
  ~SerialRunBench() override {
    TearDownBench();
    platform::os::SetLocalTime(nullptr);
    Serial_State_Reset();
    Ieee_Sn_State_Reset();
    g_preferences.LogFileEnable = 0;
    g_preferences.LogFileName.clear();
  }

  // A CC2530F256 on the bench, serialization on, and the window open.
  void OpenSerialized() {
    Bench("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC2530F256\n", "CC2530F256");
    const std::string code = CodeFile("code.hex", 1.0, 5, kCodeFrom, kCodeTo);
    Set_Serialized_Setup(kSnAt, kModelAt, "LINE-07", kFirstIeee);
    g_setup.Increment_IEEE_Address = 1;
    g_setup.FlashEraseModeIndex = 1;
    g_ieeeSnFileName = Path("used.sn");
    Open(code);
    g_ieeeSnFileName = Path("used.sn");
    g_preferences.LogFileEnable = 1;
    g_preferences.NewLogFileEveryDay = 1;
    g_preferences.LogFileName = Path("line");
    Serial_Prepare_Next();
  }

  sim::cc::CcChip& NewChip() {
    sim::TargetPort& port = bench_->adapter(0).Part<sim::TargetPort>();
    port.Attach(std::make_unique<sim::cc::CcChip>(*sim::cc::FindChip("CC2530F256")));
    return *port.chip();
  }

  static std::vector<uint8_t> FlashAt(sim::cc::CcChip& chip, int32_t addr, int32_t n) {
    const std::vector<uint8_t>& flash = chip.Flash().main;
    return std::vector<uint8_t>(flash.begin() + addr, flash.begin() + addr + n);
  }

  static uint64_t IeeeInFlash(sim::cc::CcChip& chip) {
    const std::vector<uint8_t> bytes = FlashAt(chip, Code_Ieee_Location(0), 8);
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | bytes[Tgt_Ieee_Lsb_First() ? 7 - i : i];
    return value;
  }

  std::vector<std::vector<std::string>> UsedFileLines() {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(Read_File(g_ieeeSnFileName));
    for (std::string line; std::getline(in, line);) lines.push_back(List_Tokens(line));
    return lines;
  }
};

TEST_F(SerialRunBench, ThreeChipsInARowGetConsecutiveNumbersAddressesAndRecords) {
  OpenSerialized();
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("chip " + std::to_string(k + 1));
    sim::cc::CcChip& chip = NewChip();
    Press(ids::kAutoProgram);
    ASSERT_NE(LastReport().find(" -------- D O N E ---"), std::string::npos) << LastReport();
    const std::string sn = "261217000" + std::to_string(k);
    EXPECT_EQ(FlashAt(chip, kSnAt, 5),
              (std::vector<uint8_t>{0x26, 0x12, 0x17, 0x00, static_cast<uint8_t>(k)}));
    EXPECT_EQ(FlashAt(chip, kModelAt, 7),
              (std::vector<uint8_t>{'L', 'I', 'N', 'E', '-', '0', '7'}));
    EXPECT_EQ(IeeeInFlash(chip), kFirstIeee + static_cast<uint64_t>(k));
    // The log entry names the serial number as read back from the chip.
    EXPECT_EQ(Current_Serial().readText, sn);
    EXPECT_EQ(Result_Calls().lastLogResult, 1);
    // The window offers the next chip's values.
    EXPECT_EQ(Dlg().Text(ids::kSnField), "261217000" + std::to_string(k + 1));
  }
  const auto lines = UsedFileLines();
  ASSERT_EQ(lines.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(lines[k][0], Hex64_To_Text(false, kFirstIeee + k));
    EXPECT_EQ(lines[k][2], "261217000" + std::to_string(k));
  }
  const std::string log = Read_File(Path("line-2026-12-17.txt"));
  size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t found = log.find("261217000" + std::to_string(k), at);
    ASSERT_NE(found, std::string::npos) << k << "\n" << log;
    at = found;
  }
  EXPECT_EQ(log.find("2612170003"), std::string::npos) << log;
}

// A chip that already carries a serial number goes through the editor,
// where the operator keeps the chip's own number; the next chip's values
// start as new ones again.
// The serial number goes to the chip with the code: the write's line is
// followed by one naming the number, done, and the serial lamp passes.
TEST_F(SerialRunBench, TheWriteSaysTheSerialNumberItCarried) {
  OpenSerialized();
  NewChip();
  Press(ids::kAutoProgram);
  ASSERT_NE(LastReport().find(" -------- D O N E ---"), std::string::npos) << LastReport();
  ExpectInOrder(LastReport(), {"Flash programming ....................\t done\r\n",
                               "Writing SN - 2612170000 ", "...\t done\r\n", "Verifying"});
  EXPECT_EQ(LampShown(lamp::kSerial), ids::kPicPass);
}

TEST_F(SerialRunBench, AChipWithASerialNumberGoesThroughTheEditor) {
  OpenSerialized();
  ui_.OnModal(231, [&](ui::Dialog& d) {
    EXPECT_EQ(d.Text(serial_ids::kTargetSn), "2612160042");
    ui_.Click(d, serial_ids::kSnTargetRadio);
    ui_.Click(d, serial_ids::kEditOk);
  });
  sim::cc::CcChip& chip = NewChip();
  const std::vector<uint8_t> old = {0x26, 0x12, 0x16, 0x00, 0x42};
  std::copy(old.begin(), old.end(), chip.Flash().main.begin() + kSnAt);
  Press(ids::kAutoProgram);
  ASSERT_NE(LastReport().find(" -------- D O N E ---"), std::string::npos) << LastReport();
  EXPECT_EQ(ui_.ModalsRun(), std::vector<int>{231});
  EXPECT_EQ(FlashAt(chip, kSnAt, 5), old);
  EXPECT_EQ(UsedFileLines().at(0).at(2), "2612160042");
  EXPECT_EQ(Current_Serial().snSource, 2);
  EXPECT_EQ(Current_Serial().ieeeSource, 2);
  EXPECT_EQ(UsedFileLines().size(), 1u);

  // Cancelled: the run ends as declined, the chip keeps what it had and
  // nothing is recorded.
  ui_.OnModal(231, [&](ui::Dialog& d) { ui_.Click(d, serial_ids::kEditCancel); });
  sim::cc::CcChip& next = NewChip();
  std::copy(old.begin(), old.end(), next.Flash().main.begin() + kSnAt);
  Press(ids::kAutoProgram);
  EXPECT_NE(LastReport().find("TERMINATED"), std::string::npos) << LastReport();
  EXPECT_EQ(FlashAt(next, kSnAt, 5), old);
  EXPECT_EQ(UsedFileLines().size(), 1u);
}

// The operator stops the run after the page with the serial number was
// written: that chip keeps its number, and the next chip gets the next one.
TEST_F(SerialRunBench, AStopAfterTheSerialNumberWasWrittenRecordsTheChip) {
  OpenSerialized();
  sim::cc::CcChip& chip = NewChip();
  ASSERT_TRUE(ui_.Click(Dlg(), ids::kAutoProgram));
  // The serial number's page is the first one written; the code above it
  // takes most of the write.
  ASSERT_TRUE(RunGuiUntil(
      [] {
        return Report_Text().find("Flash programming") != std::string::npos &&
               Progress_Value() >= 20;
      },
      60000));
  ASSERT_TRUE(Procedure_Busy());
  ASSERT_TRUE(ui_.Click(Dlg(), ids::kAutoProgram));
  ASSERT_TRUE(ui_.PumpUntil([] { return !Procedure_Busy(); }, 600000));
  ASSERT_EQ(Result_Calls().logs, 0);
  ASSERT_EQ(FlashAt(chip, kSnAt, 5), (std::vector<uint8_t>{0x26, 0x12, 0x17, 0x00, 0x00}));
  EXPECT_EQ(FlashAt(chip, kCodeTo - 4, 4), std::vector<uint8_t>(4, 0xFF));
  ASSERT_EQ(UsedFileLines().size(), 1u);
  EXPECT_EQ(UsedFileLines()[0][2], "2612170000");

  NewChip();
  Press(ids::kAutoProgram);
  ASSERT_NE(LastReport().find(" -------- D O N E ---"), std::string::npos) << LastReport();
  EXPECT_EQ(Current_Serial().readText, "2612170001");
  ASSERT_EQ(UsedFileLines().size(), 2u);
}

// The used list already holds the last count the format can take: the run
// says so and stops before the chip is touched.
TEST_F(SerialRunBench, ARunWhoseNextNumberNoLongerFitsStops) {
  OpenSerialized();
  Write_File(g_ieeeSnFileName, Hex64_To_Text(false, kFirstIeee) + " \tF5 \t2612179999 \tnn\r\n");
  Report_Set_Used_Entries("");
  Serial_Prepare_Next();
  ASSERT_EQ(Sn_Next_Number(), -1);
  sim::cc::CcChip& chip = NewChip();
  Press(ids::kAutoProgram);
  EXPECT_NE(LastReport().find("FAILED"), std::string::npos) << LastReport();
  EXPECT_EQ(FlashAt(chip, kSnAt, 5), std::vector<uint8_t>(5, 0xFF));
  EXPECT_EQ(FlashAt(chip, kCodeFrom, 4), std::vector<uint8_t>(4, 0xFF));
  EXPECT_EQ(UsedFileLines().size(), 1u);
  EXPECT_EQ(LampShown(lamp::kAuto), ids::kPicFail);
}

// The status of each used-list line tells what the chip held before the
// write: a blank chip gets a new number ('.'), a chip whose own number was
// replaced by a new one is marked overwritten ('o'). The read-back after
// the write does not count as what the chip held.
TEST_F(SerialRunBench, TheUsedListRecordsWhatEachChipHeldBeforeTheWrite) {
  OpenSerialized();
  ui_.OnModal(231, [&](ui::Dialog& d) {
    ui_.Click(d, serial_ids::kSnNewRadio);
    ui_.Click(d, serial_ids::kEditOk);
  });
  const std::vector<uint8_t> none;
  const std::vector<uint8_t> own = {0x26, 0x12, 0x16, 0x00, 0x42};
  struct Case {
    const std::vector<uint8_t>& held;
    const char* status;
  } cases[] = {{none, ".."}, {none, ".."}, {own, ".o"}, {none, ".."}};
  size_t k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("chip " + std::to_string(++k));
    sim::cc::CcChip& chip = NewChip();
    std::copy(c.held.begin(), c.held.end(), chip.Flash().main.begin() + kSnAt);
    Press(ids::kAutoProgram);
    ASSERT_NE(LastReport().find(" -------- D O N E ---"), std::string::npos) << LastReport();
    const auto lines = UsedFileLines();
    ASSERT_EQ(lines.size(), k);
    EXPECT_EQ(lines.back().at(3), c.status);
  }
}

// Without a readable clock no serial number with the date is formed: the
// run fails before the chip is written, and says why.
TEST_F(SerialRunBench, AnUnreadableClockGivesNoDatedSerialNumber) {
  OpenSerialized();
  platform::os::LocalTime unreadable;
  unreadable.valid = false;
  platform::os::SetLocalTime(&unreadable);
  for (int32_t format : {kSnYear, kSnYearMonth, kSnYearDay, kSnDate}) {
    SCOPED_TRACE(format);
    g_setup.SNDispFormatIndex = format;
    g_setup.SNMemFormatIndex = kMemAscii;
    Report_Set_Used_Entries("");
    Serial_Prepare_Next();
    sim::cc::CcChip& chip = NewChip();
    ::testing::internal::CaptureStderr();
    Press(ids::kAutoProgram);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(LastReport().find("FAILED"), std::string::npos) << LastReport();
    EXPECT_NE(err.find("The date cannot be read from the system clock"), std::string::npos) << err;
    EXPECT_EQ(FlashAt(chip, kSnAt, 10), std::vector<uint8_t>(10, 0xFF));
    EXPECT_TRUE(UsedFileLines().empty());
  }
  // With the clock back the same setup programs the chip.
  Set_Date(2026, 12, 17);
  Report_Set_Used_Entries("");
  Serial_Prepare_Next();
  sim::cc::CcChip& chip = NewChip();
  Press(ids::kAutoProgram);
  ASSERT_NE(LastReport().find(" -------- D O N E ---"), std::string::npos) << LastReport();
  EXPECT_EQ(FlashAt(chip, kSnAt, 10),
            (std::vector<uint8_t>{'2', '6', '1', '2', '1', '7', '0', '0', '0', '0'}));
}

// A used list named by a setup (or a project) may name any file: it is
// taken when it is missing or reads as a used list; any other file is left
// as it is, and the run that would append to it fails with the open error.
TEST_F(SerialRunBench, AUsedListNamedByASetupIsTakenOnlyWhenItReadsAsOne) {
  OpenSerialized();
  std::filesystem::create_directory(Path("folder.sn"));
  const std::string used = Hex64_To_Text(false, kFirstIeee + 7) + " \tF5 \t2612170007 \t..\r\n";
  struct Case {
    const char* name;
    const char* text;  // nullptr: no such file
    bool taken;
  } cases[] = {{"missing.sn", nullptr, true},
               {"old.sn", used.c_str(), true},
               {"notes.txt", "Things to buy\r\nmilk\r\n", false},
               {"short.sn", "00124B \tF5 \t1\r\n", false},
               {"folder.sn", nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_ieeeSnFileName = Path(c.name);
    g_setup.g_ieeeSnFileNameGiven = 1;  // as the setup's IEEE_SN_FileName line marks it
    if (c.text != nullptr) Write_File(g_ieeeSnFileName, c.text);
    const std::string before = c.text != nullptr ? c.text : "";
    Report_Set_Used_Entries("");
    Serial_Prepare_Next();
    sim::cc::CcChip& chip = NewChip();
    if (!c.taken) ui_.AnswerMessageBox(ui::IDOK, "Open File or Read File Error");
    const size_t boxes = ui_.MessageBoxes().size();
    ::testing::internal::CaptureStderr();
    Press(ids::kAutoProgram);
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.taken) {
      ASSERT_NE(LastReport().find(" -------- D O N E ---"), std::string::npos) << LastReport();
      EXPECT_EQ(UsedFileLines().size(), c.text != nullptr ? 2u : 1u);
      continue;
    }
    EXPECT_NE(LastReport().find("FAILED"), std::string::npos) << LastReport();
    ASSERT_EQ(ui_.MessageBoxes().size(), boxes + 1);
    EXPECT_EQ(ui_.MessageBoxes().back().text,
              "Open File or Read File Error\r\n\r\n" + g_ieeeSnFileName);
    EXPECT_NE(err.find(g_ieeeSnFileName + " not used"), std::string::npos) << err;
    EXPECT_EQ(FlashAt(chip, kSnAt, 5), std::vector<uint8_t>(5, 0xFF));
    if (c.text != nullptr) {
      EXPECT_EQ(Read_File(g_ieeeSnFileName), before);
    }
  }
}

}  // namespace
}  // namespace programmer
