// The erase and verify modes of AUTO PROGRAM and every single-step
// procedure from the main window on the simulated bench, each checked by
// what reached the chip.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/boot/boot_family.h"
#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "platform/ui/types.h"
#include "programmer/edition/pending.h"
#include "programmer/files/code_file_read.h"
#include "programmer/run/steps.h"
#include "programmer/serial/serial_number.h"
#include "programmer/single/procedures_single.h"
#include "programmer/tests/procedure_bench.h"
#include "programmer/window/views.h"
#include "sim/cc/cc85xx.h"
#include "sim/cc/chip.h"
#include "sim/ports/spi_port.h"
#include "sim/ports/target_port.h"

namespace programmer {
namespace {

namespace ui = platform::ui;
using testing::ProcedureBench;

constexpr uint64_t kFactoryIeee = 0x00124B0001020304ull;
constexpr int32_t kCodeEnd = 0x4000;

class StepsBench : public ProcedureBench {
 protected:
  // A CC2530F32 with its factory IEEE address and a code file over the
  // first 16 KB, the window open.
  void Start() {
    Bench(
        "adapter serial=20041234 type=8 vtarget=3300\n"
        "target chip=CC2530F32 ieee=0x00124B0001020304\n",
        "CC2530F32");
    code_ = CodeFile("code.hex", 1.0, 5, 0, kCodeEnd);
    Open(code_);
  }
  std::vector<uint8_t>& Flash() {
    return bench_->adapter(0).Part<sim::TargetPort>().chip()->Flash().main;
  }
  void Fill(int32_t from, int32_t to, uint8_t value) {
    std::fill(Flash().begin() + from, Flash().begin() + to, value);
  }
  void ExpectCode() {
    for (int32_t a = 0; a < kCodeEnd; ++a) ASSERT_EQ(Flash()[a], Expected(a)) << "at " << a;
  }
  // Keeps [from, to] across an erase.
  void Retain(int32_t from, int32_t to) {
    g_setup.RetainFlashDataEn = 1;
    g_setup.RetainStartAddr = from;
    g_setup.RetainStopAddr = to;
  }
  void ExpectRange(int32_t from, int32_t to, uint8_t value) {
    for (int32_t a = from; a < to; ++a) ASSERT_EQ(Flash()[a], value) << "at " << a;
  }
  bool Done() { return LastReport().find(" -------- D O N E ---") != std::string::npos; }
  bool Failed() {
    return LastReport().find(" --------------- FAILED !!! ---") != std::string::npos;
  }

  std::string code_;
};

TEST_F(StepsBench, EachEraseModeKeepsAndErasesWhatItShould) {
  struct Case {
    int32_t mode;
    bool keepsOutside;  // flash beyond the code's pages survives
    bool keepsInside;   // old bytes in the code's pages beyond the code survive
  };
  // 0 append, 1 all, 2 the pages the code file uses, 3 a user range.
  const Case cases[] = {{0, true, true}, {1, false, false}, {2, true, false}, {3, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Start();
    g_setup.FlashEraseModeIndex = c.mode;
    if (c.mode == 3) {
      // Erase [0, 0x4FFF]; keep 0x1000..0x10FF across the erase.
      g_setup.EraseDefMainMemEn1 = 1;
      g_setup.EraseFlashStart1 = 0;
      g_setup.EraseFlashStop1 = 0x4FFF;
      g_setup.RetainFlashDataEn = 1;
      g_setup.RetainStartAddr = 0x1000;
      g_setup.RetainStopAddr = 0x10FF;
      code_ = CodeFile("user.hex", 1.0, 9, 0x2000, kCodeEnd);
      ASSERT_EQ(ReadCodeFile(CodeRead::kMain, code_), 1);
      Fill(0x1000, 0x1100, 0x5A);
      Fill(0x4800, 0x4900, 0x33);  // in the erased range, beyond the code
    } else if (c.mode == 0) {
      // Appending needs the code's own bytes blank.
      code_ = CodeFile("append.hex", 1.0, 9, 0x2000, kCodeEnd);
      ASSERT_EQ(ReadCodeFile(CodeRead::kMain, code_), 1);
      Fill(0x1000, 0x1100, 0x5A);
    } else {
      // The code's last page holds old bytes beyond the code.
      code_ = CodeFile("short.hex", 1.0, 9, 0x2000, 0x3C00);
      ASSERT_EQ(ReadCodeFile(CodeRead::kMain, code_), 1);
      Fill(0x3E00, 0x3F00, 0x33);
    }
    Fill(0x6000, 0x6800, 0xA5);  // far from the code
    Press(ids::kAutoProgram);
    EXPECT_TRUE(Done()) << LastReport();
    for (int32_t a = 0x2000; a < 0x3C00; ++a) ASSERT_EQ(Flash()[a], Expected(a)) << a;
    ExpectRange(0x6000, 0x6800, c.keepsOutside ? 0xA5 : 0xFF);
    if (c.mode == 0 || c.mode == 3) ExpectRange(0x1000, 0x1100, 0x5A);
    if (c.mode == 3) ExpectRange(0x4800, 0x4900, 0xFF);
    if (c.mode == 1 || c.mode == 2) ExpectRange(0x3E00, 0x3F00, c.keepsInside ? 0x33 : 0xFF);
    // A chip not blank but blank where the code goes.
    if (c.mode == 0) {
      EXPECT_EQ(LampShown(lamp::kBlank), ids::kPicBlank);
    }
    TearDownBench();
  }
}

TEST_F(StepsBench, EachVerifyModeChecksTheChipItsOwnWay) {
  struct Case {
    int32_t mode;
    const char* line;  // the verify step's line, "" for none
  };
  const Case cases[] = {{0, ""},
                        {1, "Verifying Flash Memory ...................\t OK\r\n"},
                        {2, "Verifying check sum .........................\t OK\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Start();
    g_setup.VerifyModeIndex = c.mode;
    Press(ids::kAutoProgram);
    EXPECT_TRUE(Done()) << LastReport();
    ExpectCode();
    const std::string report = LastReport();
    if (c.mode == 0) {
      EXPECT_EQ(report.find("Verifying"), std::string::npos);
      // Nothing compared: once the run has ended the lamp says not done,
      // never still running.
      EXPECT_EQ(LampShown(lamp::kChecksum), ids::kPicNotDone);
    } else {
      EXPECT_NE(report.find(c.line), std::string::npos) << report;
      EXPECT_EQ(LampShown(lamp::kChecksum), ids::kPicPass);
    }
    EXPECT_EQ(LampShown(lamp::kVerify), ids::kPicPass);

    // The same verify as its own procedure finds a byte that changed.
    if (c.mode != 0) {
      Flash()[0x1234] ^= 0x10;
      Press(ids::kVerifyFlash);
      EXPECT_TRUE(Failed()) << LastReport();
      EXPECT_EQ(LampShown(lamp::kVerify), ids::kPicFail);
      EXPECT_EQ(g_codeValid.load(), 0);
    }
    TearDownBench();
  }
}

// A verification that finds a changed byte tries once more, then fails:
// each try's line ends failed with the engine's text, the flash sum field
// shows what the chip holds against the code's sum, the checksum and
// verify lamps fail and the run ends with the engine's number.
TEST_F(StepsBench, AFailedVerificationShowsItsLinesSumsLampsAndNumber) {
  struct Case {
    int32_t mode;
    const char* line;  // each try's line
    int32_t result;    // the run's result: the engine's number
  };
  const Case cases[] = {{1, "Verifying Flash Memory ...................\t failed\r\n", 632},
                        {2, "Verifying check sum .........................\t failed\r\n", 638}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Start();
    g_setup.VerifyModeIndex = c.mode;
    Press(ids::kAutoProgram);
    ASSERT_TRUE(Done()) << LastReport();
    const std::string codeSum = Dlg().Text(ids::kCodeSum);
    Flash()[0x1234] ^= 0x10;
    Press(ids::kVerifyFlash);
    EXPECT_TRUE(Failed()) << LastReport();
    const std::string report = LastReport();
    const std::string failed = std::string(c.line) + Engine_Error_Text(c.result);
    const size_t first = report.find(failed);
    ASSERT_NE(first, std::string::npos) << report;
    EXPECT_NE(report.find(failed, first + failed.size()), std::string::npos) << report;
    EXPECT_EQ(Last_Run_Result(), c.result);
    EXPECT_EQ(Dlg().Text(ids::kCodeSum), codeSum);
    EXPECT_EQ(Dlg().Text(ids::kFlashSum).size(), 10u);
    EXPECT_NE(Dlg().Text(ids::kFlashSum), codeSum);
    EXPECT_EQ(LampShown(lamp::kChecksum), ids::kPicFail);
    EXPECT_EQ(LampShown(lamp::kVerify), ids::kPicFail);
    TearDownBench();
  }
}

// Without a verification the step still ends its (empty) line OK, and
// the sums are not compared.
TEST_F(StepsBench, VerifyFlashWithoutAVerificationSaysOk) {
  Start();
  g_setup.VerifyModeIndex = 0;
  Press(ids::kVerifyFlash);
  EXPECT_TRUE(Done()) << LastReport();
  ExpectInOrder(LastReport(), {"SoC communication initialization....\t OK\r\n...\t OK\r\n",
                               " -------- D O N E ---"});
  EXPECT_EQ(Last_Run_Result(), 1);
  EXPECT_EQ(Dlg().Text(ids::kFlashSum), "");
  EXPECT_EQ(LampShown(lamp::kVerify), ids::kPicPass);
}

// A target that does not answer: the verification's lamp fails and it
// ends with the connection's number; the write's lamp is left not done.
// Neither step says a line of its own.
TEST_F(StepsBench, WriteAndVerifyWithoutATarget) {
  struct Case {
    int command;
    int lamp;
    int shown;
    const char* line;
    int32_t result;
  };
  const Case cases[] = {{ids::kWriteFlash, lamp::kWrite, ids::kPicNotDone, "Flash programming", 0},
                        {ids::kVerifyFlash, lamp::kVerify, ids::kPicFail, "Verifying", 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Bench(
        "adapter serial=20041234 type=8 vtarget=3300\n"
        "target chip=CC2530F32 faults=absent\n",
        "CC2530F32");
    Open(CodeFile("code.hex", 1.0, 5, 0, kCodeEnd));
    ui_.AnswerMessageBox(ui::IDOK);
    Press(c.command);
    EXPECT_TRUE(Failed()) << LastReport();
    EXPECT_EQ(LastReport().find(c.line), std::string::npos) << LastReport();
    EXPECT_EQ(LampShown(c.lamp), c.shown);
    EXPECT_EQ(Last_Run_Result(), c.result);
    TearDownBench();
  }
}

// The write shows the clock its routine measured, and the flash sum field
// is emptied until a verification fills it.
TEST_F(StepsBench, WriteFlashShowsTheClockAndEmptiesTheFlashSum) {
  Start();
  Press(ids::kAutoProgram);
  ASSERT_TRUE(Done()) << LastReport();
  ASSERT_NE(Dlg().Text(ids::kFlashSum), "");
  Fill(0, 0x8000, 0xFF);
  Dlg().SetText(ids::kMcuClock, "");
  ui_.AnswerMessageBox(ui::IDOK, "Please erase flash memory first.");
  Press(ids::kWriteFlash);
  EXPECT_TRUE(Done()) << LastReport();
  ExpectCode();
  EXPECT_EQ(Dlg().Text(ids::kFlashSum), "");
  EXPECT_EQ(Dlg().Text(ids::kMcuClock), " 16.00");
  EXPECT_EQ(LampShown(lamp::kClock), ids::kPicPass);
  EXPECT_EQ(LampShown(lamp::kWrite), ids::kPicPass);
  EXPECT_EQ(g_app.writtenSinceErase & 1, 1);
  EXPECT_EQ(Last_Run_Result(), 1);
}

// A master and slave pair where one chip keeps a stuck bit: both are
// written, the verification by the chips' CRCs fails on that chip alone
// (tried twice), the lamps tell which, both CRC lines are said and the
// run ends with the number of the chip that passed.
TEST_F(StepsBench, APairWithAStuckBitFailsTheVerificationOfThatChipAlone) {
  struct Case {
    int mcu;  // the chip with the stuck bit: 0 master, 1 slave
    int32_t result;
    int failing;  // its verify lamp
    int passing;  // the other's
  };
  const Case cases[] = {{0, 32, lamp::kVerify, lamp::kSlaveVerify},
                        {1, 16, lamp::kSlaveVerify, lamp::kVerify}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mcu);
    // Bit 0 of the code's byte at 0x100 is 0 in both files; it stays 1.
    const std::string stuck = " stuck=0x8100:0x01:0x01";
    Bench(std::string("adapter serial=20041234 type=8 vtarget=3300\n") +
              "target chip=CC8530 id=0x11112222" + (c.mcu == 0 ? stuck : "") + "\n" +
              "target chip=CC8530 mcu=1 id=0x33334444" + (c.mcu == 1 ? stuck : "") + "\n",
          "CC8530");
    g_setup.TwoMCUEnable = 1;
    g_setup.VerifyModeIndex = 1;  // a pair is verified by its sums whatever the mode
    Open(BootCodeFile("master.hex", 0x1000, 7));
    ASSERT_EQ(Read_Code_File_Path(CodeRead::kSlave, BootCodeFile("slave.hex", 0x0800, 13)), 1);
    ui_.AnswerMessageBox(ui::IDOK);
    Press(ids::kAutoProgram);
    EXPECT_TRUE(Failed()) << LastReport();
    const std::string report = LastReport();
    const std::string failed = "Verifying check sum .........................\t failed\r\n";
    const size_t first = report.find(failed);
    ASSERT_NE(first, std::string::npos) << report;
    EXPECT_NE(report.find(failed, first + failed.size()), std::string::npos) << report;
    ExpectInOrder(report, {failed, "... Master CS -> 0x", "... Slave CS   -> 0x",
                           " --------------- FAILED !!! ---"});
    EXPECT_EQ(report.find("Verifying Flash Memory"), std::string::npos) << report;
    for (int id : {lamp::kWrite, lamp::kSlaveWrite, lamp::kConnect, lamp::kSlaveConnect}) {
      EXPECT_EQ(LampShown(id), ids::kPicPass) << id;
    }
    EXPECT_EQ(LampShown(c.failing), ids::kPicFail);
    EXPECT_EQ(LampShown(c.passing), ids::kPicPass);
    EXPECT_EQ(LampShown(lamp::kAuto), ids::kPicFail);
    EXPECT_EQ(LampShown(lamp::kSlaveAuto), ids::kPicFail);
    EXPECT_EQ(Result_Calls().lastLogResult, c.result);
    TearDownBench();
  }
}

TEST_F(StepsBench, EraseBlankCheckWriteAndVerifyOneByOne) {
  Start();
  Fill(0, 0x8000, 0x00);
  ui_.AnswerMessageBox(ui::IDYES, "All memory will be erased");
  Press(ids::kEraseFlash);
  EXPECT_TRUE(Done()) << LastReport();
  ExpectRange(0, 0x7FF0, 0xFF);
  EXPECT_EQ(LampShown(lamp::kErase), ids::kPicPass);
  EXPECT_EQ(g_app.writtenSinceErase, 0);

  Press(ids::kBlankCheck);
  EXPECT_TRUE(Done()) << LastReport();
  EXPECT_EQ(LampShown(lamp::kBlank), ids::kPicPass);

  Press(ids::kWriteFlash);
  EXPECT_TRUE(Done()) << LastReport();
  ExpectCode();
  EXPECT_EQ(LampShown(lamp::kWrite), ids::kPicPass);

  // Writing again without an erase asks first; Cancel leaves the chip.
  ui_.AnswerMessageBox(ui::IDCANCEL, "Please erase flash memory first.");
  Flash()[0x10] = 0x00;
  Press(ids::kWriteFlash);
  EXPECT_EQ(Flash()[0x10], 0x00);
  EXPECT_EQ(g_codeValid.load(), 0);

  // The blank check now fails on the whole chip and where the code goes.
  Press(ids::kBlankCheck);
  EXPECT_TRUE(Failed()) << LastReport();
  EXPECT_EQ(LampShown(lamp::kBlank), ids::kPicFail);

  Flash()[0x10] = static_cast<uint8_t>(Expected(0x10));
  Press(ids::kVerifyFlash);
  EXPECT_TRUE(Done()) << LastReport();

  // NEXT repeats the procedure that ran last.
  EXPECT_EQ(Dlg().RepeatActionCode(), 7);
  Press(ids::kNext);
  EXPECT_TRUE(Done()) << LastReport();
  EXPECT_NE(LastReport().find("Verifying check sum"), std::string::npos);
  EXPECT_TRUE(ui_.ScriptProblems().empty()) << ui_.ScriptProblems()[0];
}

// The erase and the blank check as procedures and as rungs of AUTO
// PROGRAM: each case's lines in order, the lines it never says, its lamp
// and the result the run ended with.
TEST_F(StepsBench, EraseAndBlankCheckSayTheirLinesAndShowTheirLamps) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    int button;
    int eraseAnswer;        // the erase question's answer (0: not asked)
    const char* eraseText;  // ... and what the question says
    std::vector<std::string> lines;
    std::vector<std::string> never;
    int lamp;
    int picture;
    int32_t result;
  };
  // The report evens out the dots of a line: the cases look for its start
  // and its end.
  const std::string allBlank = "All Memory Blank checking";
  const std::string usedBlank = "Used Memory Blank checking";
  const std::string ok = "\t OK\r\n";
  const std::string done = "\t done\r\n";
  const std::string notBlank = "\t failed\r\nFlash segment blank check failed";
  const Case cases[] = {
      {"erase all",
       [this] {
         Fill(0, 0x7FF0, 0x00);
         g_app.writtenSinceErase = 3;
       },
       ids::kEraseFlash,
       ui::IDYES,
       "All memory will be erased",
       {"Erasing memory", done, " -------- D O N E ---"},
       {"Retain Data"},
       lamp::kErase,
       ids::kPicPass,
       1},
      {"erase the code's pages keeping retained data",
       [this] {
         g_setup.FlashEraseModeIndex = 2;
         Retain(0x1000, 0x10FF);
         Fill(0x1000, 0x1100, 0x5A);
       },
       ids::kEraseFlash,
       ui::IDNO,
       "erase all memory contents",
       {"Reading Retain Data", done, "Erasing memory", done, "Restoring Retain Data", done,
        " -------- D O N E ---"},
       {},
       lamp::kErase,
       ids::kPicPass,
       1},
      {"retained data of no size",
       [this] {
         g_setup.FlashEraseModeIndex = 2;
         Retain(0x1100, 0x1000);
       },
       ids::kEraseFlash,
       ui::IDNO,
       "erase all memory contents",
       {"Reading Retain Data",
        "\t failed\r\nRetain data selected, however size of this data are zero.",
        " --------------- FAILED !!! ---"},
       {"Erasing memory"},
       lamp::kErase,
       ids::kPicFail,
       0},
      {"blank check of an erased chip",
       nullptr,
       ids::kBlankCheck,
       0,
       "",
       {allBlank, ok, " -------- D O N E ---"},
       {usedBlank},
       lamp::kBlank,
       ids::kPicPass,
       1},
      {"blank check of a chip blank where the code goes",
       [this] { Fill(0x6000, 0x6001, 0x00); },
       ids::kBlankCheck,
       0,
       "",
       {allBlank, notBlank, usedBlank, ok, " -------- D O N E ---"},
       {},
       lamp::kBlank,
       ids::kPicBlank,
       1},
      {"blank check of a chip not blank where the code goes",
       [this] { Fill(0x10, 0x11, 0x00); },
       ids::kBlankCheck,
       0,
       "",
       {allBlank, notBlank, usedBlank, notBlank, " --------------- FAILED !!! ---"},
       {},
       lamp::kBlank,
       ids::kPicFail,
       630},
      {"AUTO PROGRAM's blank check of a chip blank where the code goes",
       [this] {
         g_setup.FlashEraseModeIndex = 0;
         g_setup.EnableBlankCheck = 1;
         Fill(0x6000, 0x6001, 0x00);
       },
       ids::kAutoProgram,
       0,
       "",
       {"Erasing memory", done, allBlank, notBlank, usedBlank, ok, "Flash programming",
        " -------- D O N E ---"},
       {},
       lamp::kBlank,
       ids::kPicBlank,
       1},
      {"AUTO PROGRAM without its blank check",
       [] { g_setup.EnableBlankCheck = 0; },
       ids::kAutoProgram,
       0,
       "",
       {"Erasing memory", done, "Flash programming", " -------- D O N E ---"},
       {"Blank checking"},
       lamp::kErase,
       ids::kPicPass,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    if (c.prepare) c.prepare();
    if (c.eraseAnswer != 0) ui_.AnswerMessageBox(c.eraseAnswer, c.eraseText);
    Press(c.button);
    const std::string report = LastReport();
    ExpectInOrder(report, c.lines);
    for (const std::string& line : c.never) EXPECT_EQ(report.find(line), std::string::npos) << line;
    EXPECT_EQ(LampShown(c.lamp), c.picture);
    // The retained data's restore shows on the erase lamp alone.
    EXPECT_EQ(LampShown(lamp::kVerify),
              c.button == ids::kAutoProgram ? ids::kPicPass : ids::kPicOff);
    EXPECT_EQ(Last_Run_Result(), c.result);
    if (c.button == ids::kEraseFlash && c.result == 1) {
      EXPECT_EQ(g_app.writtenSinceErase, 0);
      if (g_setup.RetainFlashDataEn == 1) ExpectRange(0x1000, 0x1100, 0x5A);
    }
    EXPECT_TRUE(ui_.ScriptProblems().empty()) << ui_.ScriptProblems()[0];
    TearDownBench();
  }
}

// Without a target the erase leaves its lamp as the connection showed it
// (not done), the blank check fails its own.
TEST_F(StepsBench, EraseAndBlankCheckWithoutATarget) {
  struct Case {
    int button;
    int lamp;
    int picture;
  };
  const Case cases[] = {{ids::kEraseFlash, lamp::kErase, ids::kPicNotDone},
                        {ids::kBlankCheck, lamp::kBlank, ids::kPicFail}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Bench(
        "adapter serial=20041234 type=8 vtarget=3300\n"
        "target chip=CC2530F32 faults=absent\n",
        "CC2530F32");
    Open(CodeFile("code.hex", 1.0, 5, 0, kCodeEnd));
    if (c.button == ids::kEraseFlash) ui_.AnswerMessageBox(ui::IDYES, "All memory will be erased");
    Press(c.button);
    EXPECT_TRUE(Failed()) << LastReport();
    EXPECT_EQ(LampShown(c.lamp), c.picture);
    EXPECT_EQ(LastReport().find("Erasing memory"), std::string::npos) << LastReport();
    EXPECT_EQ(LastReport().find("Blank checking"), std::string::npos) << LastReport();
    TearDownBench();
  }
}

// A master and slave pair: the erase and the blank check show each chip's
// outcome on its own lamp, and a run where one chip alone passed ends with
// 16 (the master) or 32 (the slave).
class PairBench : public ProcedureBench {
 protected:
  void Start(const char* slaveFaults = "") {
    Bench(std::string("adapter serial=20041234 type=8 vtarget=3300\n"
                      "target chip=CC8530 id=0x11112222\n"
                      "target chip=CC8530 mcu=1 id=0x33334444") +
              slaveFaults + "\n",
          "CC8530");
    g_setup.TwoMCUEnable = 1;
    Open(BootCodeFile("master.hex", 0x1000, 7));
  }
  sim::Cc85xx& Mcu(int n) { return *bench_->adapter(0).Part<sim::SpiPort>().mcu(n); }
  bool Done() { return LastReport().find(" -------- D O N E ---") != std::string::npos; }
};

TEST_F(PairBench, EraseAndBlankCheckShowEachChip) {
  struct Case {
    const char* name;
    int button;
    int dirty;  // the MCU whose flash holds a byte (-1: none)
    int master;
    int slave;
    int32_t result;
  };
  const Case cases[] = {
      {"erase", ids::kEraseFlash, 1, ids::kPicPass, ids::kPicPass, 1},
      {"blank", ids::kBlankCheck, -1, ids::kPicPass, ids::kPicPass, 1},
      {"slave not blank", ids::kBlankCheck, 1, ids::kPicPass, ids::kPicFail, 16},
      {"master not blank", ids::kBlankCheck, 0, ids::kPicFail, ids::kPicPass, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    if (c.dirty >= 0) Mcu(c.dirty).Flash()[0x100] = 0x00;
    if (c.button == ids::kEraseFlash) ui_.AnswerMessageBox(ui::IDYES, "All memory will be erased");
    Press(c.button);
    EXPECT_EQ(Done(), c.result == 1) << LastReport();
    const bool erase = c.button == ids::kEraseFlash;
    EXPECT_EQ(LampShown(erase ? lamp::kErase : lamp::kBlank), c.master);
    EXPECT_EQ(LampShown(erase ? lamp::kSlaveErase : lamp::kSlaveBlank), c.slave);
    EXPECT_EQ(Last_Run_Result(), c.result);
    if (erase) {
      EXPECT_EQ(Mcu(c.dirty).Flash()[0x100], 0xFF);
    }
    // The boot family's used memory is never checked.
    EXPECT_EQ(LastReport().find("Used Memory"), std::string::npos) << LastReport();
    TearDownBench();
  }
}

// The slave missing: the erase of all memory goes on with the master, which
// is erased and passes alone.
TEST_F(PairBench, AnEraseWithoutTheSlaveErasesTheMasterAlone) {
  Start(" faults=absent");
  Mcu(0).Flash()[0x100] = 0x00;
  ui_.AnswerMessageBox(ui::IDYES, "All memory will be erased");
  Press(ids::kEraseFlash);
  EXPECT_FALSE(Done()) << LastReport();
  EXPECT_EQ(Mcu(0).Flash()[0x100], 0xFF);
  EXPECT_EQ(LampShown(lamp::kErase), ids::kPicPass);
  EXPECT_EQ(LampShown(lamp::kSlaveErase), ids::kPicFail);
  EXPECT_EQ(Last_Run_Result(), 16);
}

TEST_F(StepsBench, ReadCopyReadsTheWholeFlash) {
  Start();
  // Everything but the lock bytes, which would block the debug access.
  for (int32_t a = 0; a < 0x7FF0; ++a) Flash()[a] = static_cast<uint8_t>(a * 7 + (a >> 8));
  std::memset(g_code.readBack, 0, kImageSize);
  Press(ids::kReadCopy);
  EXPECT_TRUE(Done()) << LastReport();
  for (int32_t a = 0; a < 0x8000; ++a) ASSERT_EQ(g_code.readBack[a], Flash()[a]) << a;
  EXPECT_EQ(LampShown(lamp::kRead), ids::kPicPass);
}

TEST_F(StepsBench, CompareReadsTheFlashFirstWhenAsked) {
  Start();
  for (int32_t a = 0; a < 0x7FF0; ++a) Flash()[a] = static_cast<uint8_t>(a ^ (a >> 8));
  std::memset(g_code.readBack, 0, kImageSize);
  // Either way the compare view opens afterwards.
  int views = 0;
  auto answerView = [&] {
    ui_.OnModal(CompareMemViewDlg::kDialogId, [&](ui::Dialog& d) {
      ++views;
      d.EndDialog(ui::IDOK);
    });
  };
  ui_.AnswerMessageBox(ui::IDYES, "upload data from the target device first");
  answerView();
  OnCompareCodeAndFlash();  // the menu command, on the GUI thread
  EXPECT_TRUE(Done()) << LastReport();
  EXPECT_EQ(views, 1);
  for (int32_t a = 0; a < 0x7FF0; ++a) ASSERT_EQ(g_code.readBack[a], Flash()[a]) << a;

  // No: nothing is read.
  g_code.readBack[5] = 0x42;
  ui_.AnswerMessageBox(ui::IDNO, "upload data from the target device first");
  answerView();
  OnCompareCodeAndFlash();
  EXPECT_EQ(g_code.readBack[5], 0x42);
  EXPECT_EQ(views, 2);
  EXPECT_TRUE(ui_.ScriptProblems().empty()) << ui_.ScriptProblems()[0];
}

// READ / COPY over every way a read goes: the whole flash, the user's read
// space (the bytes outside it left as they were), a code read that loses
// its replies (the read ends failed, nothing asked), an information area
// that cannot be read (asked: yes goes on to the flash, no fails with the
// engine's number; unattended, no without asking) and a locked chip.
TEST_F(StepsBench, ReadCopyReadsFailsAndAsksAsTheChipAnswers) {
  struct Case {
    const char* name;
    const char* faults;  // appended to the target line
    bool userSpace;      // the setup's read space, READ / COPY answered No
    bool infoRead;       // the setup reads the information area
    bool unattended;
    int readErrorAnswer;  // the answer to "Read error !!!" (0: not asked)
    int32_t result;
    int lampPicture;
    int progress;  // the progress bar at the end
    std::vector<std::string> lines;
    const char* absentLine;  // "" none
    bool readsFlash;         // the read-back image holds the flash read
    // A box the connection shows, answered OK ("" none); its lamps and
    // progress bar are the connection's.
    const char* connectBox = "";
  };
  const int kNotAsked = 0;
  const Case cases[] = {
      {"all memory",
       "",
       false,
       false,
       false,
       kNotAsked,
       1,
       ids::kPicPass,
       100,
       {"Reading Flash memory .................", "...\t done\r\n", " -------- D O N E ---"},
       "Read error",
       true},
      {"the user's read space",
       "",
       true,
       false,
       false,
       kNotAsked,
       1,
       ids::kPicPass,
       100,
       {"Reading Flash memory .................", "...\t done\r\n", " -------- D O N E ---"},
       "Read error",
       true},
      {"a code read that loses its replies",
       " lost=6 at=122",
       false,
       false,
       false,
       kNotAsked,
       0,
       ids::kPicFail,
       7,
       {"Reading Flash memory .................", "...\t failed\r\n",
        " --------------- FAILED !!! ---"},
       "Read error",
       false},
      {"an unreadable information area, answered no",
       " lost=1000000 at=120",
       false,
       true,
       false,
       ui::IDNO,
       633,
       ids::kPicFail,
       0,
       {"Reading Flash memory .................", "...\t failed\r\n", "Data read error.",
        " --------------- FAILED !!! ---"},
       "",
       false},
      // Yes goes on to the flash, which the lost replies fail as well.
      {"an unreadable information area, answered yes",
       " lost=1000000 at=120",
       false,
       true,
       false,
       ui::IDYES,
       0,
       ids::kPicFail,
       0,
       {"Reading Flash memory .................", "...\t failed\r\n",
        " --------------- FAILED !!! ---"},
       "Data read error.",
       false},
      {"an unreadable information area, unattended",
       " lost=1000000 at=120",
       false,
       true,
       true,
       kNotAsked,
       633,
       ids::kPicFail,
       0,
       {"Reading Flash memory .................", "...\t failed\r\n",
        " --------------- FAILED !!! ---"},
       "",
       false},
      {"a locked chip",
       " faults=locked",
       false,
       false,
       false,
       kNotAsked,
       0,
       ids::kPicNotDone,
       100,
       {" --------------- FAILED !!! ---"},
       "Reading Flash memory",
       false,
       "Access to target devices is blocked"},
  };
  // A read that passed opens the view of the target's memory.
  int views = 0;
  ui_.OnModal(TargetMemViewDlg::kDialogId, [&views](ui::Dialog& d) {
    ++views;
    d.EndDialog(ui::IDOK);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    views = 0;
    Bench(std::string("adapter serial=20041234 type=8 vtarget=3300\n"
                      "target chip=CC2530F32 ieee=0x00124B0001020304") +
              c.faults + "\n",
          "CC2530F32");
    Open(CodeFile("code.hex", 1.0, 5, 0, kCodeEnd));
    // The first two kilobytes blank (filled by their sums, without a code
    // read), the rest a pattern; the lock bytes left alone.
    Fill(0, 0x800, 0xFF);
    for (int32_t a = 0x800; a < 0x7FF0; ++a) Flash()[a] = static_cast<uint8_t>(a * 7 + (a >> 8));
    std::memset(g_code.readBack, 0x42, kImageSize);
    g_setup.InfoMemoryReadEn = c.infoRead ? 1 : 0;
    g_app.scriptAutoRun = c.unattended ? 1 : 0;
    if (c.userSpace) {
      g_setup.FlashReadModeIndex = 3;
      g_setup.ReadDefMainMemEn1 = 1;
      g_setup.ReadStartAddr1 = 0x1000;
      g_setup.ReadStopAddr1 = 0x17FF;
      ui_.AnswerMessageBox(ui::IDNO, "read all memory");
    }
    if (*c.connectBox != '\0') ui_.AnswerMessageBox(ui::IDOK, c.connectBox);
    if (c.readErrorAnswer != kNotAsked) ui_.AnswerMessageBox(c.readErrorAnswer, "Read error !!!");
    Press(ids::kReadCopy);
    const std::string report = LastReport();
    ExpectInOrder(report, c.lines);
    if (*c.absentLine != '\0') {
      EXPECT_EQ(report.find(c.absentLine), std::string::npos) << report;
    }
    EXPECT_EQ(Last_Run_Result(), c.result);
    EXPECT_EQ(LampShown(lamp::kRead), c.lampPicture);
    EXPECT_EQ(Dlg().Progress(ids::kProgressBar), c.progress);
    EXPECT_EQ(views, c.result == 1 ? 1 : 0);
    const int32_t from = c.userSpace ? 0x1000 : 0;
    const int32_t to = c.userSpace ? 0x1800 : 0x7FF0;
    if (c.readsFlash) {
      for (int32_t a = 0; a < 0x7FF0; ++a) {
        const bool inside = a >= from && a < to;
        ASSERT_EQ(g_code.readBack[a], inside ? Flash()[a] : 0x42) << a;
      }
    }
    for (const auto& box : ui_.MessageBoxes()) {
      if (box.text.find("Read error !!!") == std::string::npos) continue;
      EXPECT_EQ(box.caption, "Warning");
      EXPECT_EQ(box.flags & (ui::MB_ICONWARNING | ui::MB_YESNO), ui::MB_ICONWARNING | ui::MB_YESNO);
    }
    EXPECT_TRUE(ui_.ScriptProblems().empty()) << ui_.ScriptProblems()[0];
    g_app.scriptAutoRun = 0;
    TearDownBench();
  }
}

TEST_F(StepsBench, IeeeAddressReadAndWritten) {
  Start();
  Press(ids::kReadIeee);
  EXPECT_TRUE(Done()) << LastReport();
  EXPECT_EQ(Current_Serial().readIeeeText, "00 12 4B 00 01 02 03 04 ");
  EXPECT_EQ(LampShown(lamp::kIeee), ids::kPicPass);

  // Write IEEE with the manual option: the typed address goes into the
  // IEEE location of the flash, least significant byte first.
  g_setup.ManualIEEEAddressOption = 1;
  g_setup.IEEEAddressOption = 1;
  Dlg().SetText(ids::kIeeeField, "11 22 33 44 55 66 77 88");
  Dlg().Enable(ids::kWriteIeee, true);
  Press(ids::kWriteIeee);
  EXPECT_TRUE(Done()) << LastReport();
  const int32_t at = Code_Ieee_Location(0);
  const uint8_t want[8] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  for (int i = 0; i < 8; ++i) {
    const uint8_t expected = g_setup.IEEEAddrLSBfirst != 0 ? want[i] : want[7 - i];
    EXPECT_EQ(Flash()[at + i], expected) << i;
  }
  EXPECT_EQ(g_setup.IEEEAddressOption, 1);  // the option comes back after the run
}

// Write IEEE writes as its own option says (here with the code's page),
// and the setup's option for AUTO PROGRAM is the same afterwards.
TEST_F(StepsBench, WriteIeeeUsesTheManualOptionAndLeavesTheSetupsOwn) {
  Start();
  g_setup.ManualIEEEAddressOption = 2;
  g_setup.IEEEAddressOption = 1;
  Dlg().SetText(ids::kIeeeField, "11 22 33 44 55 66 77 88");
  Dlg().Enable(ids::kWriteIeee, true);
  Press(ids::kWriteIeee);
  EXPECT_NE(LastReport().find("Writing Code & IEEE address"), std::string::npos) << LastReport();
  EXPECT_EQ(LastReport().find("WR-IEEE"), std::string::npos) << LastReport();
  EXPECT_EQ(g_setup.IEEEAddressOption, 1);
}

TEST_F(StepsBench, WriteIeeeByEveryAutoProgramOption) {
  struct Case {
    int32_t option;
    bool written;  // the IEEE location holds an address afterwards
  };
  // 0 none, 1 and 2 the typed address, 3 the location kept blank, 4 the
  // chip's own address kept, 5 the next address assigned.
  const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {4, true}, {5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    Start();
    const int32_t at = Code_Ieee_Location(0);
    // The chip carries an address from an earlier run, which option 4
    // keeps across the erase.
    for (int i = 0; i < 8; ++i) Flash()[at + i] = static_cast<uint8_t>(0xA0 + i);
    g_setup.IEEEAddressOption = c.option;
    g_setup.ManualIEEEAddressOption = c.option <= 2 ? c.option : 0;
    if (c.option == 1 || c.option == 2) Dlg().SetText(ids::kIeeeField, "01 02 03 04 05 06 07 08");
    Press(ids::kAutoProgram);
    EXPECT_TRUE(Done()) << LastReport();
    uint64_t stored = 0;
    for (int i = 0; i < 8; ++i) {
      const int shift = g_setup.IEEEAddrLSBfirst != 0 ? 8 * i : 8 * (7 - i);
      stored |= static_cast<uint64_t>(Flash()[at + i]) << shift;
    }
    if (!c.written) {
      EXPECT_EQ(stored, ~uint64_t{0});
    } else if (c.option == 4) {
      EXPECT_EQ(Flash()[at], 0xA0);
      EXPECT_EQ(Flash()[at + 7], 0xA7);
    } else if (c.option == 5) {
      // The address assigned to the run; a pass moves the next one on.
      EXPECT_EQ(stored + g_setup.Increment_IEEE_Address, Current_Serial().nextIeee);
    } else {
      EXPECT_EQ(stored, 0x0102030405060708ull);
    }
    // The rest of the code went in as well.
    for (int32_t a = 0; a < kCodeEnd; ++a) {
      if (a < at || a >= at + 8) {
        ASSERT_EQ(Flash()[a], Expected(a)) << a;
      }
    }
    TearDownBench();
  }
}

// READ IEEE and WRITE IEEE as their own procedures, on a debug-interface
// chip and on a master and slave pair: the lines, the lamp, the fields
// and the result each run ends with.
TEST_F(StepsBench, IeeeProceduresReportLampAndResult) {
  struct Case {
    const char* name;
    const char* bench;  // the target lines
    bool pair;
    bool takenLocation;  // the IEEE location holds another address
    int button;
    int32_t result;  // the procedure's result
    int lampPicture;
    // The read IEEE field and the IEEE field afterwards begin so ("":
    // empty).
    const char* readField;
    const char* ieeeField;
    std::vector<std::string> lines;
    const char* absentLine;  // a line the report must not hold ("" none)
  };
  const char* const kDebug = "target chip=CC2530F32 ieee=0x00124B0001020304\n";
  const char* const kPair =
      "target chip=CC8530 id=0x11112222\ntarget chip=CC8530 mcu=1 id=0x33334444\n";
  const char* const kNoSlave =
      "target chip=CC8530 id=0x11112222\ntarget chip=CC8530 mcu=1 id=0x33334444 faults=absent\n";
  const char* const kNoMaster =
      "target chip=CC8530 id=0x11112222 faults=absent\ntarget chip=CC8530 mcu=1 id=0x33334444\n";
  const Case cases[] = {
      {"debug read",
       kDebug,
       false,
       false,
       ids::kReadIeee,
       1,
       ids::kPicPass,
       "00 12 4B 00 01 02 03 04 ",
       "11 22 33 44 55 66 77 88",
       {"Reading IEEE Address", "...\t done\r\n", " -------- D O N E ---"},
       " IEEE Address = "},
      {"debug write",
       kDebug,
       false,
       false,
       ids::kWriteIeee,
       1,
       ids::kPicPass,
       "11 22 33 44 55 66 77 88 ",
       "11 22 33 44 55 66 77 88 ",
       {"WR-IEEE: 1122334455667788", "...\t OK\r\n", " -------- D O N E ---"},
       "Reading IEEE Address"},
      // The location holds another address: the write fails with the
      // engine's number and text, tells why, and reads what is there.
      {"debug write over another address",
       kDebug,
       false,
       true,
       ids::kWriteIeee,
       637,
       ids::kPicFail,
       "A7 A6 A5 A4 A3 A2 A1 A0 ",
       "11 22 33 44 55 66 77 88 ",
       {"WR-IEEE: 1122334455667788", "...\t failed\r\n",
        "Flash not blank in the IEEE address location error.",
        " -- Flash is not blank in the IEEE address location.\r\n", "Reading IEEE Address",
        "...\t done\r\n", " --------------- FAILED !!! ---"},
       ""},
      // A pair's master shows its id in the read field, its slave its ids
      // and pairing word in the IEEE field.
      {"pair read",
       kPair,
       true,
       false,
       ids::kReadIeee,
       1,
       ids::kPicPass,
       "Master ID 1111-2222",
       "Slave 3333-4444 P:",
       {"Reading IEEE Address", "...\t done\r\n", " -------- D O N E ---"},
       ""},
      {"pair write",
       kPair,
       true,
       false,
       ids::kWriteIeee,
       1,
       ids::kPicPass,
       "Master ID 1111-2222",
       "Slave 3333-4444 P:",
       {"  WR Paired-ID to Slave: 1111-2222", "...\t OK\r\n", " -------- D O N E ---"},
       "Reading IEEE Address"},
      // A pair without its slave (or master) is not read nor written: the
      // result is the master's (the slave's) alone.
      {"pair read without the slave",
       kNoSlave,
       true,
       false,
       ids::kReadIeee,
       16,
       ids::kPicFail,
       "????",
       "",
       {" --------------- FAILED !!! ---"},
       "Reading IEEE Address"},
      {"pair read without the master",
       kNoMaster,
       true,
       false,
       ids::kReadIeee,
       32,
       ids::kPicFail,
       "????",
       "Slave 3333-4444 P:",
       {" --------------- FAILED !!! ---"},
       "Reading IEEE Address"},
      {"pair write without the slave",
       kNoSlave,
       true,
       false,
       ids::kWriteIeee,
       16,
       ids::kPicFail,
       "Master ID 1111-2222",
       "",
       {" --------------- FAILED !!! ---"},
       "WR Paired-ID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.pair) {
      Bench(std::string("adapter serial=20041234 type=8 vtarget=3300\n") + c.bench, "CC8530");
      g_setup.TwoMCUEnable = 1;
      Open(BootCodeFile("master.hex", 0x1000, 7));
      ui_.AnswerMessageBox(ui::IDOK);
    } else {
      Bench(std::string("adapter serial=20041234 type=8 vtarget=3300\n") + c.bench, "CC2530F32");
      Open(CodeFile("code.hex", 1.0, 5, 0, kCodeEnd));
    }
    const int32_t at = Code_Ieee_Location(0);
    if (c.takenLocation) {
      for (int i = 0; i < 8; ++i) Flash()[at + i] = static_cast<uint8_t>(0xA0 + i);
      g_setup.IEEEAddrLSBfirst = 1;
    }
    g_setup.ManualIEEEAddressOption = 1;
    Dlg().SetText(ids::kIeeeField, "11 22 33 44 55 66 77 88");
    Dlg().SetText(ids::kReadIeee2, "");
    Dlg().Enable(ids::kWriteIeee, true);
    Press(c.button);
    const std::string report = LastReport();
    ExpectInOrder(report, c.lines);
    if (*c.absentLine != '\0') {
      EXPECT_EQ(report.find(c.absentLine), std::string::npos) << report;
    }
    EXPECT_EQ(Last_Run_Result(), c.result);
    EXPECT_EQ(LampShown(lamp::kIeee), c.lampPicture);
    for (const auto& [id, want] :
         {std::pair{ids::kReadIeee2, c.readField}, {ids::kIeeeField, c.ieeeField}}) {
      const std::string shown = Dlg().Text(id);
      EXPECT_EQ(*want == '\0' ? shown : shown.substr(0, std::strlen(want)), want) << id;
    }
    if (!c.pair) {
      EXPECT_EQ(Current_Serial().readIeeeText, Dlg().Text(ids::kReadIeee2));
    }
    if (c.takenLocation) {
      EXPECT_EQ(Flash()[at], 0xA0);
    }
    if (c.pair && c.button == ids::kWriteIeee && c.result == 1) {
      EXPECT_EQ(g_bootPairingId, 0x11112222u);
    }
    TearDownBench();
  }
}

// A write whose serial number lies over the code asks first: No ends it
// unwritten, its line saying so, and leaves the write lamp as it was.
TEST_F(StepsBench, AWriteDeclinedForTheSerialNumberOverTheCodeLeavesItsLamp) {
  Start();
  g_setup.SerializationEnable = 1;
  g_setup.SNStartAddress = 0x100;  // inside the code
  g_code.serialCount = 8;
  ui_.AnswerMessageBox(ui::IDOK, "Please erase flash memory first.");
  ui_.AnswerMessageBox(ui::IDNO, "overlaps active code space");
  Press(ids::kWriteFlash);
  EXPECT_TRUE(Failed()) << LastReport();
  EXPECT_NE(LastReport().find(" Please check the serialization setup.\r\n"
                              " Writing procedure terminated ............\t failed\r\n"),
            std::string::npos)
      << LastReport();
  EXPECT_NE(LampShown(lamp::kWrite), ids::kPicFail);
  ExpectRange(0, 0x200, 0xFF);
}

TEST_F(StepsBench, LockBitsWrittenAndReported) {
  Start();
  Press(ids::kVerifyLockBits);
  EXPECT_NE(LastReport().find("  Lock Bits = 0xFF\r\n"), std::string::npos) << LastReport();
  g_setup.LockSecurityBitsEnable = 1;
  g_setup.LockBitsFromCodeEnable = 0;
  g_setup.LockBitsPage7_0 = 0xF0;          // pages 0 to 3 protected
  g_setup.FlashLockProtectionBits = 0x1E;  // debug access blocked
  ui_.AnswerMessageBox(ui::IDYES, "Debug Lock");
  Dlg().Enable(ids::kWriteLockBits, true);
  Press(ids::kWriteLockBits);
  EXPECT_TRUE(Done()) << LastReport();
  int32_t count = 0;
  uint8_t lock[16];
  Code_Build_Lock_Bytes(&count, lock);
  EXPECT_EQ(lock[0], 0xF0);
  EXPECT_EQ(lock[15], 0x7F);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Flash()[0x8000 - 16 + i], lock[i]) << i;
  EXPECT_EQ(LampShown(lamp::kLock), ids::kPicPass);

  // The chip now reports its debug access blocked.
  Press(ids::kVerifyLockBits);
  EXPECT_TRUE(Failed()) << LastReport();
}

TEST_F(StepsBench, SerialNumberWrittenAndLabelRead) {
  Start();
  g_setup.SerializationEnable = 1;
  g_setup.SNDispFormatIndex = 7;
  g_setup.SNStartAddress = 0x7000;
  const char sn[] = "SN-000123";
  g_code.serialCount = static_cast<int32_t>(sizeof sn - 1);
  std::memcpy(g_code.serialBytes, sn, sizeof sn - 1);
  Press(ids::kWriteSn);
  EXPECT_TRUE(Done()) << LastReport();
  for (int i = 0; i < g_code.serialCount; ++i) EXPECT_EQ(Flash()[0x7000 + i], sn[i]) << i;
  EXPECT_EQ(LampShown(lamp::kSerial), ids::kPicPass);
  EXPECT_EQ(g_app.writtenSinceErase & 2, 2);

  Press(ids::kReadSn);
  EXPECT_TRUE(Done()) << LastReport();
  EXPECT_NE(LastReport().find("Reading Target Label................."), std::string::npos);
}

}  // namespace
}  // namespace programmer
