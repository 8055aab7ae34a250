// One table of faults run through every edition of the programming job on
// the simulated bench: the single-target programmer's window, the gang
// programmer's window, and the two API libraries (single target and gang)
// loaded as a caller loads them. The single-target editions meet each fault
// on their one target; the gang editions on targets 2 and 5, with four
// good targets beside them. Each cell says which targets passed and what
// the edition's report says of it; where an edition has a rule of its own,
// the cell names the rule, and where it departs from the others with no
// rule of its own, the cell says so.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apilib/tests/api_library.h"
#include "engine/code/code_file.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/setup/setup_line.h"
#include "engine/target/target_state.h"
#include "gang/app/gang_edition.h"
#include "gang/app/gang_ids.h"
#include "gang/app/gang_serial.h"
#include "gang/app/gang_setup.h"
#include "gang/app/gang_window.h"
#include "gang/engine/gang_state.h"
#include "platform/ui/types.h"
#include "programmer/edition/edition.h"
#include "programmer/run/frame.h"
#include "programmer/run/steps.h"
#include "programmer/tests/procedure_bench.h"
#include "sim/adapter/adapter.h"
#include "sim/cc/chip.h"

namespace job {
namespace {

namespace ui = platform::ui;

enum Edition { kSingle, kGang, kSingleLibrary, kGangLibrary, kEditions };
const char* const kEditionNames[kEditions] = {"single programmer", "gang programmer",
                                              "single library", "gang library"};

// The device every edition selects, and the code: two runs of bytes, the
// second above 32 KB (beyond a smaller chip's flash).
constexpr const char* kDevice = "CC2530F64";
constexpr int32_t kRuns[][2] = {{0x0000, 0x0800}, {0x8000, 0x8400}};
// A byte whose bit 0 is 0: a flash bit stuck at 1 there spoils it.
constexpr int32_t kStuckAt = 0x100;

// Targets (bit t: target t + 1).
constexpr uint8_t kSingleTarget = 0x01;
constexpr uint8_t kAllSix = 0x3F;
constexpr uint8_t kGoodOfSix = 0x2D;  // all but targets 2 and 5

// The setup a case runs with, beside what every case shares (the whole
// flash erased, the supply from the adapter).
struct Settings {
  int32_t verifyMode = 2;  // 0 none, 1 read back, 2 checksum
  int32_t unblock = 0;     // a debug-locked chip may be erased to unlock it
  bool lockBits = false;   // lock bits written after the code (not from the code)
};

// A message box a window shows, and the user's answer.
struct Answer {
  int answer;
  const char* text;  // part of the box's text
};

// What an edition must do with a case: the targets that pass, lines of its
// report in this order, the window's banner and the boxes it shows (the
// libraries have neither).
struct Cell {
  uint8_t passed = 0;
  std::vector<std::string> lines;
  int banner = 0;
  std::vector<Answer> boxes;
  // The edition's own rule, where it fails other targets than another
  // edition by it.
  const char* rule = nullptr;
  // A difference from the other editions that no rule of the edition's
  // own gives: the cell keeps what the edition does, to be settled.
  const char* departs = nullptr;
};

struct FaultCase {
  const char* name = nullptr;
  std::string faulty = "";  // keys of a faulty target's line ("chip=" names another chip)
  Settings settings = {};
  bool lostReplies = false;  // the adapter stops answering once the run is under way
  // Whether a target that passes must hold the code: not when nothing
  // checks what was written.
  bool passedHoldsCode = true;
  Cell cells[kEditions];
};

// The report lines that end a run.
const std::string kDone = " -------- D O N E --- ( run time =";
const std::string kFailed = " --------------- FAILED !!! -----------------\r\n";

// What an edition did.
struct Outcome {
  uint8_t passed = 0;
  std::string report;
  int banner = 0;
};

std::string Hex(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// The 16 lock bytes at the end of a 64 KB flash stuck erased: no lock
// write takes.
std::string StuckLockBytes() {
  std::string list;
  for (int32_t a = 0xFFF0; a < 0x10000; ++a) {
    list += (list.empty() ? "" : ",") + Hex(a) + ":0xFF:0xFF";
  }
  return "stuck=" + list;
}

class FaultTableByEdition : public programmer::testing::ProcedureBench {
 protected:
  // The code file every edition loads; the image stays for the checks.
  std::string WriteCode() {
    Code_Clear_Main_Image();
    for (const auto& run : kRuns) {
      for (int32_t a = run[0]; a < run[1]; ++a) {
        Code_Image_Put(g_code.image, a, static_cast<uint8_t>(a * 7 + 3));
      }
    }
    Code_Image_Put(g_code.image, kStuckAt, 0x5A);
    image_.assign(g_code.image.data, g_code.image.data + kImageSize);
    defined_.assign(g_code.image.defined, g_code.image.defined + kImageSize);
    const std::string path = Path("code.hex");
    EXPECT_EQ(Code_Write_Main_File(kCodeFileIntelHex, path.c_str()), 1);
    Code_Clear_Main_Image();
    g_code.loaded = 0;
    return path;
  }

  // The target lines: the ports of `faulty` carry the case's keys.
  static std::string TargetLines(const FaultCase& c, int ports, uint8_t faulty) {
    std::string text;
    for (int p = 1; p <= ports; ++p) {
      const std::string keys = (faulty >> (p - 1)) & 1 ? c.faulty : "";
      text += "target port=" + std::to_string(p);
      if (keys.find("chip=") == std::string::npos) text += std::string(" chip=") + kDevice;
      text += " " + keys + "\n";
    }
    return text;
  }

  // Lost replies from a point well into the run on, more than the link
  // retries.
  void StrikeReplies() {
    sim::Adapter& adapter = bench_->adapter(0);
    sim::AdapterFaults faults;
    faults.lostReplies = 1000;
    faults.afterTransfers = adapter.counters().transfersOut + 60;
    adapter.SetFaults(faults);
  }

  // The programmers' setup for a case.
  static void ApplySettings(const Settings& s) {
    g_setup.PowerFromPODEnable = 1;
    g_setup.Vcc_in_mV = 3300;
    g_setup.FlashEraseModeIndex = 1;
    g_setup.VerifyModeIndex = s.verifyMode;
    g_setup.UnblockDebugEn = s.unblock;
    if (s.lockBits) {
      g_setup.LockSecurityBitsEnable = 1;
      g_setup.LockBitsFromCodeEnable = 0;
      g_setup.FlashLockProtectionBits = 0x1E;
    }
  }

  // The user answers the boxes the window shows in this run, in order.
  void Answer(const Cell& cell) {
    problems_ = ui_.ScriptProblems().size();
    for (const job::Answer& a : cell.boxes) ui_.AnswerMessageBox(a.answer, a.text);
  }
  // Every box came as the cell says, and no other.
  void ExpectBoxesAnswered() {
    EXPECT_EQ(ui_.PendingAnswers(), 0u);
    const std::vector<std::string> problems = ui_.ScriptProblems();
    for (size_t i = problems_; i < problems.size(); ++i) ADD_FAILURE() << problems[i];
  }

  Outcome RunSingleProgrammer(const FaultCase& c) {
    Outcome out;
    Bench("adapter serial=20041234 type=8 vtarget=3300\n" + TargetLines(c, 1, kSingleTarget),
          kDevice);
    ApplySettings(c.settings);
    const std::string code = WriteCode();
    Open(code);
    if (HasFatalFailure()) return out;
    if (c.lostReplies) StrikeReplies();
    Answer(c.cells[kSingle]);
    ProcedureBench::Press(programmer::ids::kAutoProgram);
    ExpectBoxesAnswered();
    out.passed = LampShown(programmer::lamp::kAuto) == programmer::ids::kPicPass ? 1 : 0;
    out.report = LastReport();
    out.banner = Banner();
    return out;
  }

  Outcome RunGangProgrammer(const FaultCase& c) {
    Outcome out;
    gang::Gang_Edition_Install();
    Bench("adapter serial=20041234 type=8 firmware=gang vtarget=3300\n" +
              TargetLines(c, 6, kAllSix & ~kGoodOfSix),
          kDevice);
    ApplySettings(c.settings);
    g_setup.TargetsEnableMask = kAllTargets;
    gang::Gang_Enable_Flags_From_Mask();
    const std::string code = WriteCode();
    programmer::g_commandLine = "-cf " + code;
    programmer::WriteSetupFile(programmer::Config_Ini_Path(),
                               programmer::kSetupFlagsBase | programmer::kSetupConfigIni);
    ui_.OnModal(programmer::StartUp2View::kDialogId, [](ui::Dialog& d) { d.EndDialog(ui::IDOK); });
    gangWindow_ = std::make_unique<gang::GangWindow>(gang::kTervanxEdition);
    ui_.Open(*gangWindow_);
    ui_.Pump();
    EXPECT_EQ(g_link.openFlag, 1);
    if (c.lostReplies) StrikeReplies();
    Answer(c.cells[kGang]);
    programmer::Result_Calls_Reset();
    EXPECT_TRUE(ui_.Click(*gangWindow_, gang::ids::kAutoProgram));
    EXPECT_TRUE(ui_.PumpUntil([] { return !programmer::Procedure_Busy(); }, 600000));
    ExpectBoxesAnswered();
    for (int t = 0; t < 6; ++t) {
      const int lamp = gang::ids::Lamp_Control(gang::ids::kRowOverAll + t);
      if (gangWindow_->PictureOf(lamp) == gang::ids::kPicPassed) out.passed |= 1 << t;
    }
    out.report = LastReport();
    out.banner = gangWindow_->PictureOf(gang::ids::Lamp_Control(0));
    return out;
  }

  // Closes the gang window and its run state, for the next case.
  void TearDownGang() {
    programmer::Procedure_Shutdown();
    gangWindow_.reset();
    programmer::g_app.mainDialog = nullptr;
    TearDownBench();
    gang::Gang_Serial_Reset();
    g_targetLineBits.activeMask = 0x3F;
    g_gangRun = GangRunState{};
    g_setup.TargetsEnableMask = kAllTargets;
    programmer::g_app.writtenSinceErase = 3;
  }

  Outcome RunLibrary(const ApiBuild& build, const FaultCase& c) {
    Outcome out;
    const std::string adapter =
        build.gang ? "adapter serial=20040018 type=5 hw=2 firmware=gang vtarget=3300\n"
                   : "adapter serial=20040018 type=5 hw=2 vtarget=3300\n";
    const std::string code = WriteCode();
    EXPECT_TRUE(ParseBench(adapter + (build.gang ? TargetLines(c, 6, kAllSix & ~kGoodOfSix)
                                                 : TargetLines(c, 1, kSingleTarget))));
    ApiLibrary lib(Bin_Path(build.file));
    EXPECT_NE(lib.handle(), nullptr) << dlerror();
    if (lib.handle() == nullptr) return out;
    EXPECT_EQ((lib.Call<int32_t, int32_t>("F_Check_YQD_access", 1)), 20040018);
    EXPECT_EQ(lib.Call<int32_t>("F_Initialization"), 1) << lib.Report();
    const auto set = [&lib](int32_t index, int32_t value) {
      EXPECT_EQ((lib.Call<int32_t, int32_t, int32_t>("F_SetConfig", index, value)), 1) << index;
    };
    set(1, Devtable_Find_By_Name(kDevice));
    set(2, 1);   // the supply from the adapter
    set(10, 1);  // the whole flash erased
    set(13, c.settings.unblock);
    set(15, c.settings.verifyMode);
    if (c.settings.lockBits) {
      set(14, 1);
      set(52, 0);  // not from the code
      set(12, 0x1E);
      // No page locked, as the programmers' setup has it.
      for (int32_t index = 53; index <= 68; ++index) set(index, 0xFF);
    }
    EXPECT_EQ((lib.Call<int32_t, int32_t, const char*>("F_ReadCodeFile", 0, code.c_str())), 1)
        << lib.Report();
    lib.Report();
    if (c.lostReplies) StrikeReplies();
    const int32_t result = lib.Call<int32_t, int32_t>("F_AutoProgram", 1);
    out.report = lib.Report();
    out.passed = build.gang ? static_cast<uint8_t>(result) : (result == 1 ? 1 : 0);
    return out;
  }

  // Lets the library's bench go, for the next case.
  void TearDownLibrary() {
    LeaveBench();
    CheckBreaches();
    DropBench();
  }

  // The targets that pass hold the code; the edition's report carries the
  // cell's lines.
  void Check(const FaultCase& c, Edition e, const Outcome& out) {
    const Cell& cell = c.cells[e];
    SCOPED_TRACE(std::string(kEditionNames[e]) +
                 (cell.rule ? std::string(", its own rule: ") + cell.rule : "") +
                 (cell.departs ? std::string(", departing: ") + cell.departs : ""));
    EXPECT_EQ(Hex(out.passed), Hex(cell.passed)) << out.report;
    EXPECT_EQ(out.banner, cell.banner);
    ExpectInOrder(out.report, cell.lines);
    if (!c.passedHoldsCode) return;
    for (int p = 1; p <= 6; ++p) {
      if (((out.passed >> (p - 1)) & 1) == 0) continue;
      const std::vector<uint8_t>& flash = Flash(p);
      int32_t wrong = 0;
      for (int32_t a = 0; a < kImageSize; ++a) {
        if (defined_[a] && (a >= static_cast<int32_t>(flash.size()) || flash[a] != image_[a])) {
          ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0) << "target " << p << " passed without the code";
    }
  }

  std::unique_ptr<gang::GangWindow> gangWindow_;
  size_t problems_ = 0;
};

// The report lines the editions write, as each writes them.
namespace single {  // the single-target programmer
const std::string kConnectFailed = "SoC communication initialization....\t failed\r\n";
const std::string kWritten = "Flash programming ....................\t done\r\n";
const std::string kSumsOk = "Verifying check sum .........................\t OK\r\n";
}  // namespace single
namespace gangwin {  // the gang programmer
const std::string kTarget2Failed = "   Target # 2 ..... failed\r\n";
const std::string kTarget5Failed = "   Target # 5 ..... failed\r\n";
const std::string kWritten = "Flash programming ................. done\r\n";
const std::string kSumsDone = "Verifying check sum ...................... done\r\n";
}  // namespace gangwin
namespace library {  // both libraries
const std::string kConnectOk = "SoC communication initialization....\t OK\r\n";
const std::string kConnectFailed = "SoC communication initialization....\t failed\r\n";
const std::string kWritten = "Flash programming ....................\t done\r\n";
const std::string kNotWritten = "Flash programming ....................\t failed\r\n";
const std::string kSumsOk = "Verifying check sum .........................\t OK\r\n";
}  // namespace library

constexpr int kSinglePassed = programmer::ids::kBannerPassed;
constexpr int kSingleFailed = programmer::ids::kBannerFailed;
constexpr int kSingleTerminated = programmer::ids::kBannerIdle;
constexpr int kGangPassed = gang::ids::kBannerPass;
constexpr int kGangPassFail = gang::ids::kBannerPassFail;
constexpr int kGangFailed = gang::ids::kBannerFail;

// A cell of a window edition: its targets, report lines, banner and boxes.
Cell Window(uint8_t passed, std::vector<std::string> lines, int banner,
            std::vector<Answer> boxes = {}) {
  return Cell{passed, std::move(lines), banner, std::move(boxes), nullptr, nullptr};
}
// A cell of a library: its targets and report lines.
Cell Library(uint8_t passed, std::vector<std::string> lines) {
  return Cell{passed, std::move(lines), 0, {}, nullptr, nullptr};
}
// A cell that follows a rule of the edition's own.
Cell Own(const char* rule, Cell cell) {
  cell.rule = rule;
  return cell;
}
// A cell that departs from the other editions.
Cell Departs(const char* what, Cell cell) {
  cell.departs = what;
  return cell;
}

// The rules and differences the cells name.
constexpr const char* kLockStepFails = "a target that failed its lock step fails";
constexpr const char* kLockOutsideVerdict =
    "one target, no results per target: the run is judged by its steps up to the verification";
constexpr const char* kLockReadBack = "a lock write that does not read back fails the run";
constexpr const char* kWriteSums = "the flash sums checked after the write, verification or not";

// The table: one row a fault, one cell an edition (single programmer, gang
// programmer, single library, gang library).
std::vector<FaultCase> Cases() {
  std::vector<FaultCase> cases;
  cases.push_back(
      {.name = "absent target",
       .faulty = "faults=absent",
       .cells = {
           Window(
               0,
               {single::kConnectFailed, "  Target Microcontroller is not responding.\r\n", kFailed},
               kSingleFailed, {{ui::IDOK, "Target Microcontroller is not responding!!! "}}),
           Window(kGoodOfSix,
                  {gangwin::kTarget2Failed, gangwin::kTarget5Failed, gangwin::kSumsDone, kDone},
                  kGangPassed),
           Library(0, {library::kConnectFailed, "  Target device is not responding.\r\n",
                       "Target device is not responding!!! ", kFailed}),
           // The gang library names no target in its report: its mask does.
           Library(kGoodOfSix, {library::kConnectOk, library::kSumsOk, kDone}),
       }});
  cases.push_back(
      {.name = "debug-locked chip",
       .faulty = "faults=locked",
       .cells = {
           Window(0,
                  {single::kConnectFailed, "Access to target blocked - debug is disabled.\r\n",
                   kFailed},
                  kSingleFailed, {{ui::IDOK, " Access to target devices is blocked !!! "}}),
           Window(kGoodOfSix,
                  {gangwin::kTarget2Failed, gangwin::kTarget5Failed, gangwin::kSumsDone, kDone},
                  kGangPassed),
           Library(
               0, {library::kConnectFailed,
                   "Debug Communication is blocked (debug protection bit is clear) !!! ", kFailed}),
           Library(kGoodOfSix, {library::kConnectOk, library::kSumsOk, kDone}),
       }});
  cases.push_back(
      {.name = "debug-locked chip, unlocking allowed",
       .faulty = "faults=locked",
       .settings = {.unblock = 1},
       .cells = {
           Window(kSingleTarget, {single::kWritten, single::kSumsOk, kDone}, kSinglePassed),
           Window(kAllSix, {gangwin::kWritten, gangwin::kSumsDone, kDone}, kGangPassed),
           Library(kSingleTarget, {library::kWritten, library::kSumsOk, kDone}),
           Library(kAllSix, {library::kWritten, library::kSumsOk, kDone}),
       }});
  // Nothing checks what the programmers wrote: their faulty targets pass.
  cases.push_back(
      {.name = "stuck flash bit, no verification",
       .faulty = "stuck=0x100:0x01:0x01",
       .settings = {.verifyMode = 0},
       .passedHoldsCode = false,
       .cells = {
           Window(kSingleTarget, {single::kWritten, "...\t OK\r\n", kDone}, kSinglePassed),
           Window(kAllSix, {gangwin::kWritten, kDone}, kGangPassed),
           Departs(kWriteSums, Library(0, {library::kNotWritten, kFailed})),
           Departs(kWriteSums, Library(kGoodOfSix, {library::kNotWritten, kDone})),
       }});
  cases.push_back(
      {.name = "stuck flash bit, verified by read-back",
       .faulty = "stuck=0x100:0x01:0x01",
       .settings = {.verifyMode = 1},
       .cells = {
           Window(0,
                  {single::kWritten, "Verifying Flash Memory ...................\t failed\r\n",
                   "Flash verify error.", kFailed},
                  kSingleFailed),
           // The gang programmer's verification passes while a target holds
           // the code, the gang library's fails when one does not: both keep
           // the targets that hold it.
           Window(kGoodOfSix,
                  {gangwin::kWritten, "Verifying Flash Memory ................ failed\r\n", kDone},
                  kGangPassed),
           Library(0, {library::kNotWritten, kFailed}),
           Library(kGoodOfSix,
                   {library::kNotWritten, "Verifying Flash Memory ...................\t failed\r\n",
                    kFailed}),
       }});
  cases.push_back(
      {.name = "stuck flash bit, verified by checksum",
       .faulty = "stuck=0x100:0x01:0x01",
       .settings = {.verifyMode = 2},
       .cells = {
           Window(0,
                  {single::kWritten, "Verifying check sum .........................\t failed\r\n",
                   "Flash check sum verify error.", kFailed},
                  kSingleFailed),
           Window(
               kGoodOfSix,
               {gangwin::kWritten, "Verifying check sum ...................... failed\r\n", kDone},
               kGangPassed),
           Library(0, {library::kNotWritten, kFailed}),
           Library(kGoodOfSix,
                   {library::kNotWritten,
                    "Verifying check sum .........................\t failed\r\n", kFailed}),
       }});
  // The link is the adapter's: every target of a gang loses it.
  cases.push_back(
      {.name = "lost replies beyond the retry budget",
       .lostReplies = true,
       .cells = {
           Window(0, {"Used Memory Blank checking....\t failed\r\n", "Data read error.", kFailed},
                  kSingleFailed),
           Window(0, {"Reading IEEE Address................. failed\r\n", kFailed}, kGangFailed,
                  {{ui::IDOK, "Read error!!"}}),
           Library(0, {"Used Memory Blank checking....\t failed\r\n", kFailed}),
           Library(0, {"Used Memory Blank checking....\t failed\r\n", kFailed}),
       }});
  cases.push_back(
      {.name = "lock-bit write fails",
       .faulty = StuckLockBytes(),
       .settings = {.lockBits = true},
       .cells = {
           Departs(kLockReadBack,
                   Window(0,
                          {single::kSumsOk,
                           "Writing Lock bits ..........................\t failed\r\n", kFailed},
                          kSingleFailed)),
           // Passed, but not every target: the banner says so.
           Own(kLockStepFails,
               Window(kGoodOfSix,
                      {gangwin::kSumsDone, "Writing Lock bits ................ failed\r\n", kDone},
                      kGangPassFail)),
           Own(kLockOutsideVerdict,
               Library(kSingleTarget,
                       {library::kSumsOk, "Writing Lock bits ...................\t failed\r\n",
                        kDone})),
           Own(kLockStepFails,
               Library(kGoodOfSix, {library::kSumsOk,
                                    "Writing Lock bits ...................\t failed\r\n", kDone})),
       }});
  // The single programmer asks: the user goes on with the other chip, but
  // not with a part of the code, and so ends the run. A gang drops a target
  // whose flash differs from the first target's.
  cases.push_back(
      {.name = "wrong, smaller chip",
       .faulty = "chip=CC2530F32",
       .cells = {
           Window(0,
                  {" WARNING!! Code size (including Serial Number\r\n",
                   "  Writing procedure terminated ............\t failed\r\n",
                   "  ---------- TERMINATED BY USER ------------\r\n"},
                  kSingleTerminated,
                  {{ui::IDYES, "The target microcontroller type does not match selection:"},
                   {ui::IDNO, "exceeds the Target Microcontroller Flash Memory space."}}),
           Window(kGoodOfSix,
                  {gangwin::kTarget2Failed, gangwin::kTarget5Failed, gangwin::kSumsDone, kDone},
                  kGangPassed),
           Library(0, {"Target device type:     CC2530F32",
                       " WARNING!! Code size is exceeding the Target\r\n", library::kNotWritten,
                       kFailed}),
           Library(kGoodOfSix, {library::kWritten, library::kSumsOk, kDone}),
       }});
  return cases;
}

TEST_F(FaultTableByEdition, SingleProgrammer) {
  for (const FaultCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Outcome out = RunSingleProgrammer(c);
    Check(c, kSingle, out);
    TearDownBench();
  }
}

TEST_F(FaultTableByEdition, GangProgrammer) {
  const SetupKeyTables keyTables = Setup_Key_Tables();
  const DeviceRecord record0 = g_deviceTable[0];
  for (const FaultCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Outcome out = RunGangProgrammer(c);
    Check(c, kGang, out);
    TearDownGang();
  }
  // The single-target edition back, as the other tests start from it.
  Engine_Set_Edition(kSingleEdition);
  Setup_Set_Key_Tables(keyTables);
  Devtable_Replace_Record0(record0);
  programmer::Edition_Install(nullptr);
  Setup_Reset_Defaults();
}

TEST_F(FaultTableByEdition, SingleLibrary) {
  for (const FaultCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Outcome out = RunLibrary(kSingleBuild, c);
    Check(c, kSingleLibrary, out);
    TearDownLibrary();
  }
}

TEST_F(FaultTableByEdition, GangLibrary) {
  for (const FaultCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Outcome out = RunLibrary(kGangBuild, c);
    Check(c, kGangLibrary, out);
    TearDownLibrary();
  }
}

}  // namespace
}  // namespace job
