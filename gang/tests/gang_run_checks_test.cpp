// The gang run's checks and extras on the gang bench, through the window:
// the IEEE/SN list that is too short for the enabled targets, used-list
// lines only for the targets that passed, the device-mismatch question,
// targets that do not answer, retained data kept over a chip erase and the
// application start after a run.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "gang/app/gang_serial.h"
#include "gang/app/gang_sn_dialog.h"
#include "gang/tests/gang_window_bench.h"
#include "platform/ui/types.h"
#include "programmer/run/frame.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/edition/report.h"
#include "programmer/show/result_sound.h"
#include "programmer/serial/serial_number.h"
#include "programmer/files/setup_file.h"
#include "programmer/edition/text_printf.h"

namespace gang {
namespace {

namespace ui = platform::ui;

class GangChecks : public testing::GangWindowBench {
 protected:
  void Targets(const std::vector<std::string>& lines, TargetMask enabled) {
    std::string text;
    for (size_t p = 0; p < lines.size(); ++p) {
      text += "target port=" + std::to_string(p + 1) + " " + lines[p] + "\n";
    }
    GangBench(text);
    Enable(enabled);
    code_ = CodeFile("code.hex", 0.3, 7, 0, 0x20000);
  }
  // Serial numbers as counts, two bytes (low byte first) at 0x30000.
  static void CountedSerialNumbers() {
    g_setup.SerializationEnable = 1;
    g_setup.SNDispFormatIndex = programmer::kSnCount;
    g_setup.SNMemFormatIndex = programmer::kMemHexMswFirst;
    g_setup.SNStartAddress = 0x30000;
    g_setup.SN_increment = 1;
  }
  // The used-list lines recorded in this run.
  static size_t UsedLines() {
    const std::string used = programmer::Report_Used_Entries();
    size_t lines = 0;
    for (size_t at = used.find("\r\n"); at != std::string::npos; at = used.find("\r\n", at + 2)) {
      ++lines;
    }
    return lines;
  }
  std::string code_;
};

TEST_F(GangChecks, AListShorterThanTheEnabledTargetsStopsBeforeAnyChip) {
  Targets(std::vector<std::string>(4, "chip=CC2530F256"), 0x0F);
  for (int p = 1; p <= 4; ++p) Flash(p)[0x10] = 0x00;
  const std::string list = Path("list.txt");
  std::ofstream(list, std::ios::binary)
      << "#IEEE_LIST\n00124B0000000011\n00124B0000000012\n00124B0000000013\n";
  OpenGang(code_);
  g_setup.IEEEAddressOption = 6;
  ASSERT_EQ(programmer::Ieee_Sn_List_Read(list), 3);
  const int before = bench_->adapter(0).counters().transfersOut;
  ui_.AnswerMessageBox(ui::IDOK, "The IEEE Address / SN list is empty.");
  Press(ids::kAutoProgram);
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
  ASSERT_FALSE(ui_.MessageBoxes().empty());
  EXPECT_NE(ui_.MessageBoxes().back().text.find("\r\nProcedure terminated.\r\n"),
            std::string::npos);
  EXPECT_EQ(ui_.MessageBoxes().back().caption, "Empty IEEE/SN list");
  EXPECT_EQ(programmer::Result_Calls().lastSound, programmer::kSoundFailed);
  // No target was touched.
  EXPECT_EQ(bench_->adapter(0).counters().transfersOut, before);
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(Flash(p)[0x10], 0x00);
}

TEST_F(GangChecks, UsedListLinesOnlyForTargetsThatPassed) {
  Targets(
      {"chip=CC2530F256", "chip=CC2530F256", "chip=CC2530F256 faults=locked", "chip=CC2530F256"},
      0x0F);
  g_setup.UnblockDebugEn = 0;
  OpenGang(code_);
  g_setup.IEEEAddressOption = 5;
  Press(ids::kAutoProgram);
  ASSERT_EQ(Shown(0), ids::kBannerPass) << LastReport();
  EXPECT_EQ(Gang_Shown().overall, 3);
  EXPECT_EQ(UsedLines(), 3u) << programmer::Report_Used_Entries();
}

TEST_F(GangChecks, AnotherChipAsksAndNoEndsTheRun) {
  Targets({"chip=CC2531F256", "chip=CC2531F256"}, 0x03);
  OpenGang(code_);
  ui_.AnswerMessageBox(ui::IDNO, "The target device type does not match selection:");
  Press(ids::kAutoProgram);
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
  EXPECT_EQ(Shown(0), ids::kBannerFail);
  EXPECT_EQ(LastReport().find("Erasing memory"), std::string::npos) << LastReport();
}

TEST_F(GangChecks, TargetsThatDoNotAnswer) {
  Targets({"chip=CC2530F256 faults=absent", "chip=CC2530F256 faults=absent"}, 0x03);
  OpenGang(code_);
  ui_.AnswerMessageBox(ui::IDOK, "Target device is not responding!!! ");
  Press(ids::kAutoProgram);
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
  EXPECT_EQ(Shown(0), ids::kBannerFail);
  EXPECT_NE(LastReport().find("  Target device is not responding.\r\n"), std::string::npos);
  // With no target connected the enabled targets' Connect lamps show the
  // no-entry sign; the disabled ones stay off.
  for (int t = 1; t <= 6; ++t) {
    EXPECT_EQ(Shown(ids::kRowConnect, t), t <= 2 ? ids::kPicLocked : ids::kPicOff) << t;
    EXPECT_EQ(Shown(ids::kRowEraseBlank, t), ids::kPicOff) << t;
  }
  EXPECT_EQ(programmer::Result_Calls().lastSound, programmer::kSoundFailed);
}

TEST_F(GangChecks, RetainedDataSurviveTheChipErase) {
  Targets({"chip=CC2530F256", "chip=CC2530F256"}, 0x03);
  for (int p = 1; p <= 2; ++p) {
    for (int i = 0; i < 16; ++i) Flash(p)[0x30000 + i] = static_cast<uint8_t>(p * 16 + i);
  }
  g_setup.RetainFlashDataEn = 1;
  g_setup.RetainStartAddr = 0x30000;
  g_setup.RetainStopAddr = 0x307FF;
  OpenGang(code_);
  Press(ids::kAutoProgram);
  EXPECT_EQ(Shown(0), ids::kBannerPass) << LastReport();
  for (int p = 1; p <= 2; ++p) {
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(Flash(p)[0x30000 + i], p * 16 + i) << p << " " << i;
    }
    ExpectInOrder(LastReport(), {"Reading Retain Data.................", "Erasing memory",
                                 "Restoring Retain Data................."});
  }
}

TEST_F(GangChecks, TheApplicationStartsAfterARun) {
  Targets({"chip=CC2530F256"}, 0x01);
  g_setup.ApplicationStartEnable = 1;
  g_setup.ApplProgramRunTime = 1;
  OpenGang(code_);
  Press(ids::kAutoProgram);
  EXPECT_EQ(Shown(0), ids::kBannerPass) << LastReport();
  ExpectInOrder(
      LastReport(),
      {" -------- D O N E --- ( run time =", " --- Resetting Target device --- \r\n",
       " --- Start application program ---\r\n", " --- Stop application program ---\r\n"});
}

// A code file larger than the selected device's flash: the gang's own
// warning when the file is read.
TEST_F(GangChecks, ACodeFileLargerThanTheDeviceGetsTheGangWarning) {
  Targets({"chip=CC2530F256"}, 0x01);
  g_setup.SelectedProcessorIndex = programmer::testing::DeviceIndex("CC2530F64");
  ASSERT_GT(Devtable_Select(), 0);
  ui_.AnswerMessageBox(ui::IDOK,
                       "Code size exceeds FLASH memory\r\navailable on the selected device.\r\n\r\n"
                       "Check the code file or change device.\r\n\r\n"
                       "Excess data will be ignored.");
  OpenGang(code_);
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

// A run locks the gang window's Total field, RESET button and its menu
// commands, and gives them back; the IEEE buttons follow the settings by
// the gang's codes (Read IEEE is 13, Write IEEE 14).
TEST_F(GangChecks, ARunLocksTheGangControlsAndGivesThemBack) {
  Targets({"chip=CC2530F256"}, 0x01);
  g_setup.SerializationEnable = 1;
  g_setup.IEEEAddressOption = 0;
  OpenGang(code_);
  using platform::ui::MenuState;
  ASSERT_TRUE(ui_.Click(Dlg(), ids::kAutoProgram));
  EXPECT_FALSE(Dlg().IsEnabled(ids::kTotal));
  EXPECT_FALSE(Dlg().IsEnabled(ids::kReset));
  for (int menu : {ids::kMenuAbout, ids::kMenuSerialReport, ids::kMenuPendingView,
                   ids::kMenuPendingList, ids::kMenuMcuList, ids::kMenuLockSetup}) {
    EXPECT_EQ(Dlg().GetMenuState(menu), MenuState::kGrayed) << menu;
  }
  ASSERT_TRUE(ui_.PumpUntil([] { return !programmer::Procedure_Busy(); }, 600000));
  EXPECT_TRUE(Dlg().IsEnabled(ids::kTotal));
  EXPECT_TRUE(Dlg().IsEnabled(ids::kReset));
  EXPECT_EQ(Dlg().GetMenuState(ids::kMenuPendingView), MenuState::kEnabled);
  EXPECT_TRUE(Dlg().IsEnabled(ids::kReadIeee));
  EXPECT_FALSE(Dlg().IsEnabled(ids::kWriteIeee));
}

// A run stopped in the write after the serial numbers went out: the
// stopped run writes no log entry and plays no sound, and every target
// that took part keeps its values (its used-list line), so no later
// target gets them.
TEST_F(GangChecks, AStoppedRunRecordsTheTargetsThatGotTheirValues) {
  Targets({"chip=CC2530F256", "chip=CC2530F256", "chip=CC2530F256"}, 0x05);
  code_ = CodeFile("code.hex", 1.0, 9, 0, 0x20000);
  OpenGang(code_);
  CountedSerialNumbers();
  programmer::Result_Calls_Reset();
  ASSERT_TRUE(ui_.Click(Dlg(), ids::kAutoProgram));
  ASSERT_TRUE(RunGuiUntil(
      [] {
        return programmer::Report_Text().find("Flash programming") != std::string::npos &&
               programmer::Progress_Value() >= 30;
      },
      60000));
  ASSERT_TRUE(programmer::Procedure_Busy());
  ASSERT_TRUE(ui_.Click(Dlg(), ids::kAutoProgram));
  ASSERT_TRUE(ui_.PumpUntil([] { return !programmer::Procedure_Busy(); }, 600000));
  const std::string report = programmer::Report_Text();
  EXPECT_EQ(report.find("D O N E"), std::string::npos) << report;
  EXPECT_EQ(programmer::Result_Calls().logs, 0);
  EXPECT_EQ(programmer::Result_Calls().sounds, 0);
  EXPECT_EQ(programmer::g_codeValid.load(), 0);
  // Targets 1 and 3 took part and carry their own serial numbers; target
  // 2 did not.
  const int32_t size = g_gangSerial.snMemSize;
  ASSERT_GT(size, 0);
  for (int p : {1, 3}) {
    for (int32_t i = 0; i < size; ++i) {
      EXPECT_EQ(Flash(p)[0x30000 + i], g_gangSerial.snWriteBytes[Gang_Index(i, p - 1)]) << p << " " << i;
    }
  }
  EXPECT_NE(std::memcmp(&Flash(1)[0x30000], &Flash(3)[0x30000], static_cast<size_t>(size)), 0);
  EXPECT_EQ(Flash(2)[0x30000], 0xFF);
  EXPECT_EQ(UsedLines(), 2u) << programmer::Report_Used_Entries();
}

// The gang window's Balance counts down from its Total by the targets
// that passed, never below 0; the serial-number fields then show each
// enabled target's next serial number, and a number typed into a field is
// the one its target gets.
TEST_F(GangChecks, TheBalanceAndTheSerialFieldsFollowTheRuns) {
  Targets({"chip=CC2530F256", "chip=CC2530F256", "chip=CC2530F256"}, 0x07);
  CountedSerialNumbers();
  g_setup.SNExistWarnEn = 0;
  OpenGang(code_);
  ASSERT_TRUE(ui_.Type(Dlg(), ids::kTotal, "5"));
  Press(ids::kAutoProgram);
  ASSERT_EQ(Shown(0), ids::kBannerPass) << LastReport();
  EXPECT_EQ(Dlg().Text(ids::kBalance), "2");
  // Each target carries its own count; the fields show the next three.
  const uint32_t first = static_cast<uint32_t>(Flash(1)[0x30000] | Flash(1)[0x30001] << 8);
  for (int p = 2; p <= 3; ++p) {
    EXPECT_EQ(Flash(p)[0x30000] | Flash(p)[0x30001] << 8, static_cast<int>(first) + p - 1) << p;
  }
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(Dlg().Text(ids::kSerialField[static_cast<size_t>(t)]),
              programmer::Printf("%5.5u", first + 3 + static_cast<uint32_t>(t)))
        << t + 1;
  }
  // A hand edit of target 2's field: target 2 gets it, and the Balance
  // stops at 0.
  ASSERT_TRUE(ui_.Type(Dlg(), ids::kSerialField[1], "00777"));
  Press(ids::kAutoProgram);
  ASSERT_EQ(Shown(0), ids::kBannerPass) << LastReport();
  EXPECT_EQ(Flash(2)[0x30000], 0x09);
  EXPECT_EQ(Flash(2)[0x30001], 0x03);
  EXPECT_EQ(Dlg().Text(ids::kBalance), "0");
  EXPECT_NE(programmer::Report_Used_Entries().find("00777"), std::string::npos);
}

// Read SN puts each enabled target's label into its result field and
// opens the serial-number editor on what the targets carry.
TEST_F(GangChecks, ReadSnShowsTheLabelsAndOpensTheEditor) {
  Targets({"chip=CC2530F256", "chip=CC2530F256", "chip=CC2530F256"}, 0x05);
  Flash(1)[0x30000] = 42;
  Flash(1)[0x30001] = 0;
  Flash(3)[0x30000] = 43;
  Flash(3)[0x30001] = 0;
  CountedSerialNumbers();
  OpenGang(code_);
  std::vector<std::string> shown;
  ui_.OnModal(sn_editor_ids::kDialog, [&](ui::Dialog& d) {
    for (int id : sn_editor_ids::kTargetSn) shown.push_back(d.Text(id));
    d.EndDialog(ui::IDCANCEL);
  });
  Press(ids::kReadSn);
  EXPECT_NE(LastReport().find("Reading Target Label................."), std::string::npos)
      << LastReport();
  const std::vector<std::string> labels = {"00042", "", "00043"};
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(Dlg().Text(ids::kResultField[static_cast<size_t>(t)]), labels[t]) << t + 1;
  }
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0], "00042");
  EXPECT_EQ(shown[2], "00043");
}

// Write SN (serial numbers from a list) connects, writes each enabled
// target's own number from the list and records the targets whose number
// read back good.
TEST_F(GangChecks, WriteSnWritesEachTargetsListNumber) {
  Targets({"chip=CC2530F256", "chip=CC2530F256", "chip=CC2530F256"}, 0x05);
  g_setup.SerializationEnable = 1;
  g_setup.SNDispFormatIndex = programmer::kSnFromFile;
  g_setup.SNMemFormatIndex = programmer::kMemAscii;
  g_setup.Custom_SN_size = 6;
  g_setup.SNStartAddress = 0x30000;
  g_setup.SNExistWarnEn = 0;
  const std::string list = Path("list.txt");
  std::ofstream(list, std::ios::binary)
      << "#IEEE_SN_LIST\r\n00124B0000000001 SN0001\r\n00124B0000000002 SN0002\r\n"
         "00124B0000000003 SN0003\r\n";
  OpenGang(code_);
  ASSERT_EQ(Dlg().OpenIeeeSnListFile(list), 3);
  EXPECT_EQ(Dlg().Text(ids::kSerialField[0]), "SN0001");
  EXPECT_EQ(Dlg().Text(ids::kSerialField[2]), "SN0002");
  programmer::g_app.writtenSinceErase = 0;
  Press(ids::kWriteSn);
  const std::string report = LastReport();
  EXPECT_NE(report.find("   Writing SN:  p1  SN0001"), std::string::npos) << report;
  EXPECT_NE(report.find("   Writing SN:  p3  SN0002"), std::string::npos) << report;
  EXPECT_EQ(std::string(Flash(1).begin() + 0x30000, Flash(1).begin() + 0x30006), "SN0001");
  EXPECT_EQ(std::string(Flash(3).begin() + 0x30000, Flash(3).begin() + 0x30006), "SN0002");
  EXPECT_EQ(Flash(2)[0x30000], 0xFF);
  const std::string used = programmer::Report_Used_Entries();
  EXPECT_NE(used.find("SN0001"), std::string::npos) << used;
  EXPECT_NE(used.find("SN0002"), std::string::npos) << used;
  // The next targets get the list's next number.
  EXPECT_EQ(Dlg().Text(ids::kSerialField[0]), "SN0003");
}

// Read IEEE shows each enabled target's own address in its read-back
// field; a disabled target's field stays empty.
TEST_F(GangChecks, ReadIeeeFillsTheEnabledTargetsFields) {
  Targets({"chip=CC2530F256 ieee=0x00124B0000000101", "chip=CC2530F256 ieee=0x00124B0000000202",
           "chip=CC2530F256 ieee=0x00124B0000000303"},
          0x05);
  g_setup.SerializationEnable = 1;
  g_setup.IEEEAddressOption = 0;
  OpenGang(code_);
  Press(ids::kReadIeee);
  EXPECT_EQ(Dlg().Text(ids::kIeeeReadField[0]), programmer::Hex64_To_Text(true, 0x00124B0000000101))
      << LastReport();
  EXPECT_EQ(Dlg().Text(ids::kIeeeReadField[1]), "");
  EXPECT_EQ(Dlg().Text(ids::kIeeeReadField[2]),
            programmer::Hex64_To_Text(true, 0x00124B0000000303));
  EXPECT_NE(LastReport().find("Reading IEEE Address................. done"), std::string::npos);
  // The button reads as the single build's after the run.
  EXPECT_EQ(Dlg().Text(ids::kReadIeee), "Read IEEE");
}

// The mark that makes Write SN ask before writing again: the Write SN
// procedure sets it, AUTO PROGRAM's own Write SN step (right after its
// erase) does not.
TEST_F(GangChecks, OnlyTheWriteSnProcedureMarksTheSerialNumbersWritten) {
  Targets({"chip=CC2530F256", "chip=CC2530F256", "chip=CC2530F256"}, 0x05);
  g_setup.SerializationEnable = 1;
  g_setup.SNDispFormatIndex = programmer::kSnFromFile;
  g_setup.SNMemFormatIndex = programmer::kMemAscii;
  g_setup.Custom_SN_size = 6;
  g_setup.SNStartAddress = 0x30000;
  g_setup.SNExistWarnEn = 0;
  const std::string list = Path("list.txt");
  std::ofstream out(list, std::ios::binary);
  out << "#IEEE_SN_LIST\r\n";
  for (int i = 1; i <= 6; ++i)
    out << programmer::Printf("00124B000000000%1.1i SN000%1.1i\r\n", i, i);
  out.close();
  OpenGang(code_);
  g_ieeeSnFileName = Path("used.txt");
  ASSERT_EQ(Dlg().OpenIeeeSnListFile(list), 6);
  programmer::g_app.writtenSinceErase = 0;
  Press(ids::kAutoProgram);
  ASSERT_EQ(Shown(0), ids::kBannerPass) << LastReport();
  EXPECT_EQ(std::string(Flash(3).begin() + 0x30000, Flash(3).begin() + 0x30006), "SN0002");
  EXPECT_EQ(programmer::g_app.writtenSinceErase, 1);
  // New devices in the sockets: Write SN goes ahead without the question,
  // and marks its writing.
  for (int p = 1; p <= 3; ++p) Flash(p).assign(Flash(p).size(), 0xFF);
  Press(ids::kWriteSn);
  EXPECT_EQ(std::string(Flash(3).begin() + 0x30000, Flash(3).begin() + 0x30006), "SN0004")
      << LastReport();
  EXPECT_EQ(programmer::g_app.writtenSinceErase, 3);
  for (const auto& box : ui_.MessageBoxes()) ADD_FAILURE() << box.caption << ": " << box.text;
  // A second Write SN asks first.
  ui_.AnswerMessageBox(ui::IDCANCEL, "Please erase flash memory first.");
  Press(ids::kWriteSn);
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
}

// A setup loaded from the menu numbers the next values for the targets it
// enables at once: the fields show them before any run.
TEST_F(GangChecks, ALoadedSetupNumbersTheNextValuesAtOnce) {
  Targets({"chip=CC2530F256", "chip=CC2530F256", "chip=CC2530F256", "chip=CC2530F256"}, 0x0F);
  CountedSerialNumbers();
  OpenGang(code_);
  const std::string first = Dlg().Text(ids::kSerialField[0]);
  ASSERT_FALSE(first.empty());
  const uint32_t count = g_gangSerial.nextCount[0];
  EXPECT_EQ(g_gangSerial.nextCount[3], count + 3);
  // The same setup with targets 2 and 3 off.
  Enable(0x09);
  const std::string path = Path("two.cfg");
  ASSERT_EQ(programmer::WriteSetupFile(path, 0x01), 1);
  Enable(0x0F);
  ui_.AnswerFileDialog(path);
  ui_.AnswerMessageBox(ui::IDNO, "lock current Setup");
  ASSERT_TRUE(ui_.Menu(Dlg(), ids::kMenuLoadSetup));
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
  EXPECT_EQ(g_gangState.enable[1], 0);
  // Target 4 is the second enabled one now.
  EXPECT_EQ(g_gangSerial.nextCount[3], count + 1);
  EXPECT_EQ(Dlg().Text(ids::kSerialField[0]), first);
  EXPECT_EQ(Dlg().Text(ids::kSerialField[3]), g_gangSerial.nextText[3]);
  EXPECT_NE(Dlg().Text(ids::kSerialField[3]), first);
}

}  // namespace
}  // namespace gang
