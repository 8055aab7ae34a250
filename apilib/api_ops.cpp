/*
 * Carries out the library's numbered operations and its direct target calls through the access
 * table of the gang or the single build. A one-step operation selects the device, clears the
 * tally, sets its plan, then goes through Open (supply up and measured), the step with its Connect
 * (debug entry) and Finish (results, supply off, closing line). The direct calls work on the
 * target as an open left it. They share the run's connected flag, which a reset or supply change
 * clears, so the next Connect knows to enter again.
 */
#include "apilib/api_ops.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "apilib/api_buffers.h"
#include "apilib/api_device.h"
#include "apilib/api_gang_access.h"
#include "apilib/api_single_access.h"
#include "apilib/api_state.h"
#include "apilib/report.h"
#include "engine/adapter/supply.h"
#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/power.h"
#include "engine/target/target_state.h"
#include "engine/util/timing.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/gang_state.h"
#include "gang/engine/transfer.h"
#include "job/run.h"
#include "protocol/opcodes.h"

// The state of each target at the last entry: 1 open, 2 blocked by its debug lock, 0 not
// connected. Open clears it and Connect fills it in, also when the entry failed.
uint8_t g_apiDebugState[6] = {};

namespace {

#if defined(YQD_API_GANG)
// Only the starting value; Api_Ops_Use can change it while the library runs, so code here asks
// g_gang and not the build flag.
bool g_gang = true;
#else
bool g_gang = false;
#endif

// A flag ORed onto a step's result for Finish. It lies above the 0x3FFF step mask, so 0x4001 reads
// as a whole auto program whose last step gave 1.
constexpr int32_t kWholeAutoProgram = 0x4000;
constexpr int32_t kTerminatedByUser = 15;
constexpr int32_t kTerminated = 31;
// Open's own result for a low supply, kept apart from 0 so a caller can tell it from a missing
// adapter.
constexpr int32_t kSupplyLow = 32;
constexpr int32_t kPiece = 1024;

const job::Access& A() {
  return Api_Access();
}
int32_t Targets() {
  return A().targets;
}

void Say(const char* text) {
  Api_Report_Append(text);
}
void Done(bool ok) {
  Say(ok ? "...\t done\r\n" : "...\t failed\r\n");
}
void OkLine(bool ok) {
  Say(ok ? "...\t OK\r\n" : "...\t failed\r\n");
}

// ---- the library's run -------------------------------------------------------

// The library's words: both builds word their steps alike; the gang's
// lines about one target name it.
constexpr job::Texts kGangTexts = {"...\t done\r\n",
                                   "...\t OK\r\n",
                                   "...\t failed\r\n",
                                   "All memory Blank checking..........",
                                   true,
                                   "Warning"};
constexpr job::Texts kSingleTexts = {"...\t done\r\n",
                                     "...\t OK\r\n",
                                     "...\t failed\r\n",
                                     "All memory Blank checking..........",
                                     false,
                                     "Warning"};
// Three of these are read here: doneNeedsPassedTarget in Finish, lockFailsTarget at the end of
// Auto_Program and lockWriteIgnoresSetup in Write_Lock_Bits. The single build leaves those three
// at their defaults.
constexpr job::Rules kGangRules = {.verifyDropsDiffering = true,
                                   .doneNeedsPassedTarget = true,
                                   .lockOnlyPassed = true,
                                   .lockSwitchOnlyAtOne = true,
                                   .lockWriteIgnoresSetup = true,
                                   .lockFailsTarget = true};
constexpr job::Rules kSingleRules = {
    .verifyAgain = true, .lockOnlyPassed = true, .lockSwitchOnlyAtOne = true};

// What the run says goes into the report; a question is put there as its
// box, and the library goes on as if it were answered yes.
class ReportObserver final : public job::Observer {
 public:
  void Line(std::string_view text) override { Api_Report_Append(text); }
  job::Answer Ask(const job::Question& question) override {
    Api_Report_Box(question.caption, question.text);
    return question.answers == job::Answers::kYesNo ? job::Answer::kYes : job::Answer::kOk;
  }
};

ReportObserver g_observer;

int32_t Connect();
int32_t Form_Results(bool lockStep);
void Build_Masks_For_Target();
void Power(int32_t on);
void Reset_Pulse();
void Vcc_Toggle();
void Reset_Assert();

// Binds the shared run to this library: the step ladder lives in the base class and calls back
// here for connecting, masks, supply and reset. The flags below outlast a single call, so direct
// exports can go on with a target an earlier operation entered.
class ApiRun final : public job::Run {
 public:
  ApiRun()
      : job::Run(g_gang ? kApiGangAccess : kApiSingleAccess, g_observer,
                 g_gang ? kGangTexts : kSingleTexts, g_gang ? kGangRules : kSingleRules) {
    ieeeRead = g_apiIeeeRead;
    ieeeToWrite = g_apiIeeeToWrite;
  }

  // The targets are entered and identified; the next step goes on
  // without entering again.
  bool connected = false;
  // The first connection since the open was tried (its failure and the
  // chip's mismatch are told once).
  bool triedConnect = false;
  bool autoProgram = false;
  double startMs = 0;
  // The global qualifier is needed: a plain Connect() would name this override and call itself
  // without end.
  int32_t Connect() override { return ::Connect(); }
  void ForgetConnection() override { connected = false; }
  void ExpectedSum() override { Api_Expected_Sum(); }
  int32_t IeeeLocationCheck() override { return Api_Ieee_Location_Check(); }
  void MasksForTarget() override { Build_Masks_For_Target(); }
  // The application's start: the library's supply and reset; its soft
  // reset is only said.
  void SupplyOn() override { Power(1); }
  void ToggleSupply() override { Vcc_Toggle(); }
  void ResetPulse() override { Reset_Pulse(); }
  int32_t ApplicationSeconds() const override { return Api_Run_Time_Seconds(); }
  void LetApplicationRun(double totalMs) override {
    // The clock decides the end and is looked at between delays of 200 ms, so the wait can overrun
    // by about one delay. A total of zero returns at once.
    const double until = Clock_Ms() + totalMs;
    while (Clock_Ms() < until) Delay_Ms(200);
  }
  void SwitchOff() override {
    Targets().releasePins();
    Reset_Assert();
    Power(0);
  }
  job::TargetMask PassedSoFar() override {
    // Forming the results also rewrites g_apiTargetResult. The lock step is left out, since this
    // asks who may go on to it. With targets 0 and 2 passed the mask is binary 101, which is 5.
    if (Form_Results(false) == 0) return 0;
    job::TargetMask passed = 0;
    for (int32_t t = 0; t < TargetCount(); ++t) {
      if (g_apiTargetResult[t] == 1) passed |= 1 << t;
    }
    return passed;
  }
};

// Each loaded copy of the library has its own run, made at its first use
// (the library may learn its build while it is initialized).
ApiRun& The_Run() {
  static ApiRun run;
  return run;
}

// ---- adapter, supply and reset ---------------------------------------------

void Reset_Assert() {
  // A chip in reset has left its debug session, so what was known about it is dropped before the
  // line goes active. Were connected left set, the next Connect would return 1 without entering
  // the chip.
  The_Run().connected = false;
  g_ramRoutine = 0;
  g_targetInitialised = 0;
  Link_Add_Command({protocol::ADP_RESET_ACTIVE});
  Link_Flush(1);
  Delay_Ms(1);
}

void Power(int32_t on) {
  // The value is added to an "off" opcode below to make the "on" one, so anything but 0 or 1 would
  // send a different command. An even number therefore means off.
  on &= 1;
  The_Run().connected = false;
  g_ramRoutine = 0;
  Reset_Assert();
  // The supply level the setting stands for, an index beyond the levels
  // taking the nearest.
  g_setup.Vcc_in_mV = 2200 + 200 * Api_Vcc_Index();
  Adapter_Set_Vcc();
  // One supply follows the request and the other is forced off in the same command list, so a
  // change of PowerFromPODEnable between two calls cannot leave both switched on.
  if (g_setup.PowerFromPODEnable == 1) {
    Link_Add_Command(
        {static_cast<uint8_t>(protocol::ADP_SUPPLY_OFF + on), protocol::ADP_SUPPLY2_OFF});
  } else {
    Link_Add_Command(
        {protocol::ADP_SUPPLY_OFF, static_cast<uint8_t>(protocol::ADP_SUPPLY2_OFF + on)});
  }
  Link_Flush(1);
  g_targetSupplyOn = on;
  Delay_Ms(10);
}

void Reset_Release() {
  Link_Add_Command({protocol::ADP_RESET_RELEASED});
  Link_Flush(1);
}

void Reset_Pulse() {
  // Reset_Assert has cleared the connected flag, so a step that follows the pulse enters the chip
  // again.
  Reset_Assert();
  Tgt_Reset_Delay(0);
  Reset_Release();
}

void Vcc_Toggle() {
  Reset_Assert();
  // Power asserts the reset line as well and does not release it, so the chip stays in reset while
  // the supply is away and while it returns. Only the release at the end lets the program start.
  Power(0);
  Delay_Ms(g_setup.VccAsResetOffTime);
  Power(1);
  Reset_Release();
}

// Supply off and every line released.
void Shut_Down() {
  A().releasePins();
  Power(0);
  Reset_Assert();
}

// The target supply in 10 mV units, -1 when the adapter did not answer.
int32_t Measure_Supply() {
  return Adapter_Measure_Vcc() == 1 ? g_targetVoltage10mV : -1;
}

// ---- open, connect and finish ------------------------------------------------

int32_t Open() {
  Say("=====================================\r\n");
  // The flag stays 0 until the supply has been measured as good, so after a failed open the direct
  // calls that start with Begin refuse to work. Open gives 1 when ready, 0 without an adapter or
  // valid firmware, and 32 for a low supply.
  TargetActiveFlag = 0;
  // An open switches both features off in the stored settings themselves, whatever the caller had
  // put there.
  g_setup.SerializationEnable = 0;
  g_setup.ModelTextEnable = 0;
  The_Run().tally.Clear();
  for (int32_t t = 0; t < kApiTargets; ++t) {
    g_apiDebugState[t] = 0;
    g_apiTargetResult[t] = 0;
  }
  if (g_link.openFlag == 0) {
    Api_Report_Box("Error",
                   "Programming adapter is not present.\r\n\r\n"
                   "Check cable or connection setup.\r\n");
    return 0;
  }
  if (A().checkFirmware() != 1) {
    Api_Report_Box("Error",
                   "The programming adapter's firmware is not valid and could not be loaded.\r\n");
    return 0;
  }
  OpenTargetsMask = kAllTargets;
  A().initPort();
  // The enabled targets start out active. Later steps may drop some, which is why the results are
  // formed from both masks.
  A().setActive(A().enabled());
  The_Run().startMs = Clock_Ms();
  Reset_Assert();
  Power(1);
  Delay_Ms(100);
  int32_t supply = -1;
  // Up to five tries, ending at the first reading above 200, that is 2.00 V in 10 mV units. A
  // reading of exactly 200 is still too low, and the -1 of an unanswered measurement counts as low
  // and is tried again.
  for (int i = 0; i < 5 && supply <= 200; ++i) supply = Measure_Supply();
  The_Run().triedConnect = false;
  if (supply > 200) {
    // The time is taken afresh so the reported run leaves out the supply's settling. The earlier
    // value serves an auto program that fails here and still passes through Finish.
    The_Run().startMs = Clock_Ms();
    TargetActiveFlag = 1;
    return 1;
  }
  Say("Error!: Target's DC Voltage is below 2.0 V\r\n");
  // A supply that does not come up may be a short: it is not left on.
  Shut_Down();
  A().setActive(0);
  return kSupplyLow;
}

void Not_Connected_Report(bool blocked) {
  if (blocked) {
    Api_Report_Box("Error",
                   "Debug Communication is blocked (debug protection bit is clear) !!! \r\n\r\n"
                   "Access to the target device via SoC debug interface is denied.\r\n\r\n");
    return;
  }
  Say("  Target device is not responding.\r\n");
  Api_Report_Box("Error",
                 "Target device is not responding!!! \r\n\r\n"
                 "Please check the connection between the adapter and target device.");
}

int32_t Connect() {
  Measure_Supply();
  // A target that is still entered is not entered twice: the answer is 1 with no report line. The
  // supply is measured before this test, so its reading is renewed either way.
  if (The_Run().connected) return 1;
  Say("SoC communication initialization.");
  uint8_t states[6] = {};
  const int32_t entered = A().enter(states);
  // The states start at zero, so a target the entry does not fill in reads as not connected. They
  // are copied before the result is looked at, which lets the caller see why a failed entry
  // failed.
  for (int32_t t = 0; t < kApiTargets; ++t) g_apiDebugState[t] = states[t];
  OkLine(entered == 1);
  bool blocked = false;
  bool connected = false;
  for (int32_t t = 0; t < Targets(); ++t) {
    blocked |= states[t] == 2;
    connected |= states[t] == 1;
  }
  if (entered != 1) {
    // The box about the debug lock appears only when a target is blocked and none is open; a
    // mixture gets the general message. Since Open clears triedConnect, a later step that fails to
    // enter does so without another box.
    if (!The_Run().triedConnect) Not_Connected_Report(blocked && !connected);
    The_Run().triedConnect = true;
    return 0;
  }
  // This must follow the entry and not precede it: the gang entry switches the supply on through
  // Power, which clears the flag.
  The_Run().connected = true;
  if (The_Run().triedConnect) return 1;
  The_Run().triedConnect = true;
  // A wrong chip type is only a warning. Connect still gives 1 and the run goes on, with the masks
  // to be rebuilt for the chip that was found.
  if (The_Run().autoProgram && g_chipMatch == 0) {
    std::string text = "The target microcontroller type does not match selection:\r\n\r\n";
    text += "Selected device type: ";
    text += g_selectedDevice.name;
    text += "\r\n\r\nTarget device type:     ";
    text += g_targetName;
    text += "\r\n";
    Api_Report_Box("Warning", text);
  }
  return 1;
}

// Each target's result; the number of passed targets, with 16 when a
// target passed all but the lock bits. lockStep false leaves the lock step
// out.
int32_t Form_Results(bool lockStep) {
  const job::Outcome out = The_Run().tally.Form(Targets(), A().enabled(), A().active(), lockStep);
  std::copy(out.result.begin(), out.result.end(), g_apiTargetResult);
  // Three passed targets give 3, or 3 | 16 = 19 when another one failed at the lock bits alone.
  // With nobody passed the result is 0, even if the lock bits were the only failure.
  return out.passed == 0 ? 0 : out.passed | (out.lockOnly ? 16 : 0);
}

int32_t Finish(int32_t code) {
  // The flag and the step's result are taken apart again: 0x4020 is an auto program whose open
  // gave 32, and that ends with the plain failure line.
  const bool whole = (code & kWholeAutoProgram) != 0;
  const int32_t step = code & 0x3FFF;
  Delay_Ms(20);
  // The lock step counts only if it ran in this operation; otherwise a target would be judged by a
  // step it was never given.
  const int32_t passed = Form_Results(The_Run().lockStepRan);
  // The supply is left on in one case: a whole auto program whose steps gave 1, with
  // ApplicationStartEnable at 3. Any other ending, a failed one included, switches the target off
  // before the closing line.
  const bool keep = step == 1 && g_setup.ApplicationStartEnable == 3 && whole;
  if (!keep) Shut_Down();
  const double runMs = std::min(Clock_Ms() - The_Run().startMs, 999999.0);
  int32_t result = 0;
  // Under the gang rules a step result of 1 is not enough: if the tally shows no passed target,
  // the run is reported as failed.
  if (step == 1 && (!The_Run().Rule().doneNeedsPassedTarget || passed != 0)) {
    The_Run().SayEnd(job::End::kDone, runMs);
    result = 1;
    if (whole) The_Run().StartApplication();
  } else {
    The_Run().SayEnd(step == kTerminatedByUser ? job::End::kTerminatedByUser
                     : step == kTerminated     ? job::End::kTerminated
                                               : job::End::kFailed,
                     0);
  }
  // Forgotten here so the next operation does not inherit it. Auto_Program therefore reads
  // lockStepRan before it calls Finish.
  The_Run().lockStepRan = false;
  OpenTargetsMask = 0;
  return result;
}

// ---- masks ------------------------------------------------------------------

// Before the open: the selected device's masks and page flags.
void Build_Masks() {
  Api_Build_Masks(The_Run().autoProgram ? 1 : 0);
  Code_Update_Page_Flags();
}

// After the connect: the same masks over the map of the chip found, which
// selecting the device again would replace.
void Build_Masks_For_Target() {
  Code_Build_Masks(The_Run().autoProgram ? 1 : 0, 0);
  Code_Update_Page_Flags();
}

// ---- operations -----------------------------------------------------------------

bool Ieee_In_Retain() {
  if (g_setup.RetainFlashDataEn != 1 || Api_Retain_Size() <= 0) return false;
  // Only options 3 to 6 make an overlap count; with the others the retained range is not compared
  // with the IEEE location.
  if (g_setup.IEEEAddressOption < 3 || g_setup.IEEEAddressOption > 6) return false;
  const int32_t first = Api_Ieee_Location();
  // Two closed ranges meet when each starts no later than the other ends. With a retained range
  // from 0x1000, an address at 0x0FF8 ends at 0x0FFF and is clear of it, while one at 0x0FFA ends
  // at 0x1001 and is not.
  return first <= g_setup.RetainStopAddr && first + 7 >= g_setup.RetainStartAddr;
}

bool Code_In_Retain() {
  if (g_setup.RetainFlashDataEn != 1 || Api_Retain_Size() <= 0) return false;
  // The size check above has already refused reversed or out-of-range bounds, so the index stays
  // inside the code buffer and the loop covers at most 2048 bytes.
  for (int32_t a = g_setup.RetainStartAddr; a <= g_setup.RetainStopAddr; ++a) {
    if (g_code.image.defined[a]) return true;
  }
  return false;
}

uint16_t Auto_Program_Plan() {
  using namespace job;
  uint16_t plan = kStepOpen | kStepErase | kStepBlank | kStepWrite | kStepVerify;
  // Options 1 and 2 read and write the address, 3 reads and verifies it without writing, and 4
  // upwards does all three. With 0 none of these steps enters the plan.
  const int32_t option = g_setup.IEEEAddressOption;
  if (option != 0) plan |= kStepIeeeRead;
  if (option != 0 && option != 3) plan |= kStepIeeeWrite;
  if (option >= 3) plan |= kStepIeeeVerify;
  if (g_setup.LockSecurityBitsEnable == 1) plan |= kStepLock;
  return plan;
}

int32_t Auto_Program() {
  Say(" == Auto Program ===\r\n");
  The_Run().autoProgram = true;
  The_Run().tally.SetPlan(Auto_Program_Plan());
  Build_Masks();
  int32_t result = 0;
  // This check and the next one come before Open, so a refused run has erased and written nothing.
  // Both end through Finish with the "terminated by user" wording, and both must clear
  // autoProgram, or later operations would build their masks as an auto program does.
  if (Ieee_In_Retain()) {
    Say("The IEEE address, Serial Number or Model Data location\r\n");
    Say("is specified in the selected Retain Data space.\r\n");
    Say("Please disable serialization first..\r\n");
    Api_Report_Box("Error",
                   "The IEEE address, Serial Number or Model Data location\r\n"
                   "is specified in the selected Retain Data space.\r\n\r\n"
                   "Please disable serialization first..\r\n\r\n");
    Finish(kTerminatedByUser);
    The_Run().autoProgram = false;
    return 0;
  }
  if (Code_In_Retain()) {
    Say("Code data is located in the Retain Data space.\r\n");
    Say("Code data from the Retain Data space will be removed.\r\n");
    Api_Report_Box("Error",
                   "Code data is located in the Retain Data space.\r\n"
                   "Code data from the Retain Data space will be removed.\r\n\r\n");
    Finish(kTerminatedByUser);
    The_Run().autoProgram = false;
    return 0;
  }
  result = Open();
  if (result == 1) {
    The_Run().tally.Pass(job::kStepOpen, A().active());
    result = The_Run().Ladder();
  }
  // The finish forgets the lock step; a target that failed it stays failed
  // in the results the caller reads, where the rules say so.
  const bool lockStep = The_Run().lockStepRan && The_Run().Rule().lockFailsTarget;
  // A failed open comes through here too, so the closing line is given in any case. Finish reduces
  // the code to 1 or 0, and the caller of an auto program does not see the 32 of a low supply.
  result = Finish(result | kWholeAutoProgram);
  // The results are formed a second time because Finish has cleared lockStepRan. In the gang build
  // this takes the pass away from a target that failed its lock bits; in the single build the lock
  // step is left out.
  if (result == 1) result = Form_Results(lockStep) != 0 ? 1 : 0;
  The_Run().autoProgram = false;
  return result;
}

// Open, one step, finish: operations 3 to 7.
int32_t Open_Step_Finish(uint16_t step, int32_t (*run)()) {
  The_Run().tally.SetPlan(job::kStepOpen | step);
  const int32_t opened = Open();
  // The open's own 0 or 32 goes back to the caller without Finish. Open has already shut the
  // target down if the supply was low.
  if (opened != 1) return opened;
  The_Run().tally.Pass(job::kStepOpen, A().active());
  return Finish(run());
}

int32_t Verify_Lock_Bits() {
  The_Run().tally.SetPlan(job::kStepOpen | job::kStepLockRead);
  if (Open() != 1) return 0;
  The_Run().tally.Pass(job::kStepOpen, A().active());
  int32_t result = 0;
  if (Connect() == 1) {
    std::array<uint8_t, job::kMaxTargets> bytes{};
    The_Run().ReportLockBits(bytes);
    // Copied for the targets of this build only; the remaining entries of g_apiLockBitsRead keep
    // their old values.
    for (int32_t t = 0; t < Targets(); ++t) g_apiLockBitsRead[t] = bytes[static_cast<size_t>(t)];
    The_Run().tally.Pass(job::kStepLockRead, A().active());
    result = 1;
  }
  return Finish(result);
}

int32_t Write_Ieee() {
  const int32_t saved = g_setup.IEEEAddressOption;
  // The manual option replaces the auto program's for the length of this operation. The function
  // has no early return, so the saved option comes back after a failed open as well; a new return
  // in between would leave the manual one in the settings.
  g_setup.IEEEAddressOption = g_setup.ManualIEEEAddressOption;
  The_Run().tally.SetPlan(job::kStepOpen | job::kStepIeeeWrite);
  int32_t result = 0;
  if (Open() == 1) {
    The_Run().tally.Pass(job::kStepOpen, A().active());
    result = Finish(The_Run().WriteIeee(1));
  }
  g_setup.IEEEAddressOption = saved;
  return result;
}

int32_t Read_Ieee() {
  The_Run().tally.SetPlan(job::kStepOpen | job::kStepIeeeRead);
  if (Open() != 1) return 0;
  The_Run().tally.Pass(job::kStepOpen, A().active());
  const int32_t r = The_Run().ReadIeee(1);
  // Bit 0 alone decides how the run is closed, while the caller gets the whole result: a 4 would
  // end as failed and still be returned as 4.
  Finish(r & 1);
  return r;
}

int32_t Write_Lock_Bits() {
  // The gang build writes whenever it is asked; the single build needs LockSecurityBitsEnable at
  // 1. Without it the target is still opened and entered, nothing is written, and the plan leaves
  // the lock step out so its absence is no failure.
  const bool writes = The_Run().Rule().lockWriteIgnoresSetup || g_setup.LockSecurityBitsEnable == 1;
  The_Run().tally.SetPlan(job::kStepOpen | (writes ? job::kStepLock : 0));
  if (Open() != 1) return 0;
  The_Run().tally.Pass(job::kStepOpen, A().active());
  if (Connect() != 1) {
    Finish(0);
    return 0;
  }
  const int32_t r = writes ? The_Run().WriteLock() : 1;
  return Finish(r);
}

int32_t Open_Target() {
  The_Run().tally.SetPlan(job::kStepOpen);
  const int32_t opened = Open();
  if (opened != 1) return opened;
  // No Finish follows: the target stays powered and entered for the direct calls until the finish
  // operation or Api_Close_Target ends the session. A failed entry also leaves the supply on.
  const int32_t r = Connect();
  if (r == 1) The_Run().tally.Pass(job::kStepOpen, A().active());
  Form_Results(false);
  return r;
}

}  // namespace

void Api_Ops_Use(bool gang) {
  // Set before The_Run is called, since a run made at this moment reads the flag in its
  // constructor. Use then switches a run that already existed.
  g_gang = gang;
  The_Run().Use(gang ? kApiGangAccess : kApiSingleAccess, gang ? kGangTexts : kSingleTexts,
                gang ? kGangRules : kSingleRules);
  if (gang) {
    Api_Gang_Init();
  } else {
    Engine_Set_Edition(kSingleLibraryEdition);
  }
}

bool Api_Ops_Gang() {
  return g_gang;
}

const job::Access& Api_Access() {
  return g_gang ? kApiGangAccess : kApiSingleAccess;
}

uint8_t Api_Active_Targets() {
  return TargetActiveFlag != 0 ? A().active() : 0;
}

int32_t Api_Run_Operation(int32_t code) {
  // The finish operation closes what an earlier open began, so the tally gathered since then must
  // survive until its results are formed.
  if (code != kOpFinish) {
    // No step of an earlier operation counts for this one.
    Api_Select_Device();
    The_Run().tally.Clear();
  }
  switch (code) {
    case kOpAutoProgram:
      return Auto_Program();
    case kOpVerifyLockBits:
      return Verify_Lock_Bits();
    case kOpErase:
      Build_Masks();
      // OperationMode is read when the lambda runs, after the open. The lambda captures nothing,
      // which is what lets it be passed as a plain function pointer.
      return Open_Step_Finish(job::kStepErase, [] { return The_Run().Erase(OperationMode); });
    case kOpBlankCheck:
      Build_Masks();
      return Open_Step_Finish(job::kStepBlank, [] { return The_Run().BlankCheck(1); });
    case kOpWrite:
      Build_Masks();
      return Open_Step_Finish(job::kStepWrite, [] { return The_Run().Write(); });
    case kOpVerify:
      Build_Masks();
      return Open_Step_Finish(job::kStepVerify, [] { return The_Run().Verify(); });
    case kOpRead:
      return Open_Step_Finish(job::kStepRead, [] { return The_Run().Read(); });
    case kOpWriteIeee:
      return Write_Ieee();
    case kOpReadIeee:
      return Read_Ieee();
    case kOpWriteLockBits:
      return Write_Lock_Bits();
    case kOpOpenTarget:
      return Open_Target();
    case kOpFinish:
      The_Run().tally.SetPlan(job::kStepOpen);
      return Finish(1);
    default:
      return 0;
  }
}

// ---- direct exports -------------------------------------------------------------

void Api_Supply_On() {
  Power(1);
}

int32_t Api_Power_Target(int32_t on) {
  if (on != 0) {
    Power(1);
    Delay_Ms(100);
  } else {
    Power(0);
  }
  if (g_setup.PowerFromPODEnable == 1) {
    Say(on != 0 ? "Power from YQD - ON\r\n" : "Power from YQD - OFF\r\n");
  } else {
    Say(on != 0 ? "External Power - ON\r\n" : "External Power - OFF\r\n");
  }
  return 1;
}

int32_t Api_Reset_Target() {
  Reset_Pulse();
  Say(" --- Reset Target Device ---\r\n");
  return 1;
}

int32_t Api_Close_Target() {
  Delay_Ms(20);
  // From here the calls that start with Begin fail until the next successful open. Unlike Finish,
  // this forms no results and leaves g_apiTargetResult alone.
  TargetActiveFlag = 0;
  Power(0);
  A().releasePins();
  Reset_Assert();
  OpenTargetsMask = 0;
  Say("Target Device is Closed.\r\n");
  return 1;
}

namespace {

// The start of a step on the opened targets: its progress line, or (false)
// that line failed because no target is active.
bool Begin(const char* progress) {
  Say(progress);
  if (TargetActiveFlag != 0) return true;
  Say("...\t failed\r\n");
  Say("Target Device is not Active.\r\n");
  return false;
}

}  // namespace

int32_t Api_Segment_Erase(int32_t address) {
  if (!Begin("Erasing segment memory ..........")) return 0;
  // The address is tested only after the entry, because the flash bounds then belong to the chip
  // that was found and may differ from those of the selected device.
  int32_t r = Connect();
  // An address outside the chip's flash names no page of it.
  if (r == 1 && (address < g_flashStart || address > g_flashEnd)) r = 0;
  if (r == 1) r = A().erasePage(address);
  // Cleared whether or not the erase worked, so the step after it enters the target again.
  The_Run().connected = false;
  Done(r == 1);
  return r;
}

int32_t Api_Sectors_Blank_Check(int32_t start, int32_t stop) {
  if (!Begin("Blank checking segment .............")) return 0;
  uint8_t blank = 0;
  // Both ends are included, so 0x0400 to 0x07FF is 1024 bytes. A range of a single byte is
  // refused, and the longest one accepted is 0x3FFFE bytes. A refused range is reported as not
  // blank.
  if (start < stop && stop - start + 1 < 0x3FFFF && Connect() == 1) {
    A().blankRange(start, stop - start + 1, &blank);
    // The answer is a mask and not a flag: 3 means targets 0 and 1 are blank. Targets that are not
    // enabled are removed, and one blank target is enough for the "done" line.
    blank &= A().enabled();
  }
  Done(blank != 0);
  return blank;
}

int32_t Api_Copy_To_Flash(int32_t start, int32_t size, bool perTarget) {
  if (!Begin(perTarget ? "Writing Gang data to flash ........"
                       : "Writing data to memory ............."))
    return 0;
  int32_t r = Connect();
  if (r == 1) {
    if (perTarget) {
      r = Tgt_Dbg_Write_Flash_Each(start, start, g_apiGangWrite, size, kGangAccess) == 1 ? 1 : 0;
    } else {
      // Shared data is taken from the buffer at the flash address itself: a write to 0x100 begins
      // with element 0x100, not with element 0.
      r = A().writeFlash(start, g_apiDataBuffer + start, size);
    }
  }
  Done(r == 1);
  return r;
}

int32_t Api_Copy_Flash_To_Buffer(int32_t start, int32_t size) {
  if (!Begin("Reading data from memory .........")) return 0;
  int32_t r = Connect();
  for (int32_t done = 0; r == 1 && done < size;) {
    // A read of 2500 bytes goes out as 1024, 1024 and 452. The first piece that fails ends the
    // loop, and the caller's buffer is filled only after the last one succeeded.
    const int32_t n = std::min(kPiece, size - done);
    r = A().readPiece(start + done, n) == 1 ? 1 : 0;
    done += n;
  }
  if (r == 1) {
    for (int32_t a = start; a < start + size; ++a) {
      if (g_gang) {
        for (int32_t t = 0; t < kApiTargets; ++t) {
          const bool on = (A().active() & (1 << t)) != 0;
          // The gang buffer keeps the targets of one address side by side: with six targets,
          // address 2 of target 3 is at 2 * 6 + 3 = 15. An inactive target gets 0 so that an older
          // value is not taken for its data.
          g_apiGangRead[a * kApiTargets + t] = on ? A().readBack(t, a) : 0;
        }
      } else {
        g_apiReadBuffer[a] = A().readBack(0, a);
      }
    }
  }
  Done(r == 1);
  return r;
}

// ---- memory copies -------------------------------------------------------------

int32_t Api_Write_Memory(bool xdata, int32_t start, int32_t size, bool perTarget,
                         const char* progress) {
  Say(progress);
  int32_t r = Connect();
  if (r == 1) {
    // Separate data per target exists only in the gang build; the single build ignores perTarget
    // and sends the shared buffer.
    if (g_gang && perTarget) {
      r = xdata ? Tgt_Gang_Write_Xdata_Per_Target(start, start, g_apiGangWrite, size)
                : Tgt_Gang_Write_Data_Per_Target_Flush(start, start, g_apiGangWrite, size);
    } else if (g_gang) {
      r = xdata ? Tgt_Dbg_Write_Xdata_Gang(start, g_apiDataBuffer + start, size)
                : Tgt_Dbg_Write_Data_Gang(start, g_apiDataBuffer + start, size);
      // The gang's shared write to direct RAM gets its own flush here, before success is reported.
      if (!xdata && r != 0) Link_Flush(1);
    } else {
      r = xdata ? Tgt_Dbg_Write_Xdata(start, g_apiDataBuffer + start, size)
                : Tgt_Dbg_Write_Data_Flush(start, g_apiDataBuffer + start, size);
    }
    r = r != 0 ? 1 : 0;
  }
  Done(r == 1);
  return r;
}

int32_t Api_Read_Memory(bool xdata, int32_t start, int32_t size) {
  Say(xdata ? "Reading data from XRAM ........." : "Reading data from direct RAM .........");
  int32_t r = Connect();
  if (r == 1 && g_gang) {
    // The gang read goes into a zeroed scratch buffer with one byte per target and address, so 16
    // bytes take 96 with six targets. Only a successful read is moved on to g_apiGangRead, at the
    // place its address gives.
    std::string buffer(static_cast<size_t>(size) * kApiTargets, '\0');
    auto* out = reinterpret_cast<uint8_t*>(buffer.data());
    r = xdata ? Tgt_Dbg_Read_Xdata_Gang(start, out, size)
              : Tgt_Dbg_Read_Data_Gang(start, out, size);
    for (int32_t i = 0; r == 1 && i < size; ++i) {
      for (int32_t t = 0; t < kApiTargets; ++t) {
        const bool on = (A().active() & (1 << t)) != 0;
        g_apiGangRead[(start + i) * kApiTargets + t] = on ? out[i * kApiTargets + t] : 0;
      }
    }
  } else if (r == 1) {
    r = xdata ? Tgt_Dbg_Read_Xdata(start, g_apiReadBuffer + start, size)
              : Tgt_Dbg_Read_Data(start, g_apiReadBuffer + start, size);
  }
  r = r == 1 ? 1 : 0;
  Done(r == 1);
  return r;
}

int32_t Api_Read_Memory_Byte(bool xdata, int32_t address) {
  Say(xdata ? "Read byte from XRAM ........." : "Reading byte from direct RAM .........");
  // A byte is never negative, so -1 stays distinct from a stored 0 and covers a failed entry too.
  int32_t value = -1;
  if (Connect() == 1)
    value = xdata ? Tgt_Dbg_Read_Xdata_Byte(address) : Tgt_Dbg_Read_Data_Byte(address);
  Done(value >= 0);
  return value;
}

int32_t Api_Set_Pc_And_Run(int32_t bankFlag, int32_t address) {
  Say("Setting PC and RUN .........");
  const int32_t r = Connect();
  if (r == 1) {
    Tgt_Dbg_Run_From(bankFlag, address);
    Link_Flush(1);
    // The targets run their own code now: the next step enters again.
    The_Run().connected = false;
  }
  Done(r == 1);
  return r;
}

int32_t Api_Mcu_Data(int32_t type) {
  if (type != 1 && type != 2) return 0;
  if (Connect() != 1) return 0;
  // Targets that take no part keep -1. A wrong type or a failed entry returns before this line and
  // leaves the former values in place.
  std::fill(g_apiMcuData, g_apiMcuData + kApiTargets, -1);
  if (g_gang) {
    GangByteRecord status{};
    if (type == 2 && Tgt_Dbg_Read_Status_Gang(status) != 1) return 0;
    for (int32_t t = 0; t < kApiTargets; ++t) {
      if (!(A().active() & (1 << t))) continue;
      g_apiMcuData[t] =
          type == 1 ? static_cast<int32_t>(g_gangDebug.chipId[t] << 8 | g_gangDebug.version[t])
                    : status[t];
    }
    return 1;
  }
  if (type == 1) {
    // The chip id sits above the revision byte: id 0xA5 with revision 1 gives 0xA501.
    g_apiMcuData[0] = g_targetChipId << 8 | g_targetRevision;
  } else {
    const int32_t status = Tgt_Dbg_Read_Status_Checked();
    if (status < 0) return 0;
    g_apiMcuData[0] = status & 0xFF;
  }
  return 1;
}
