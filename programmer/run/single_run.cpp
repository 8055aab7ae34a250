#include "programmer/run/single_run.h"

#include <algorithm>
#include <string>

#include "engine/adapter/adapter.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "engine/target/power.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "job/single_rows.h"
#include "programmer/run/frame.h"
#include "programmer/run/run_text.h"

namespace programmer {

namespace {

// While a master and slave pair is programmed the run reaches two targets: the master
// (target 0) and the slave (target 1). An engine result speaks for both: 1 both passed,
// 16 the master alone, 32 the slave alone.
uint8_t Targets() {
  return Pair_Mode() ? 3 : 1;
}

uint8_t Passed(int32_t r) {
  if (!Pair_Mode()) return r == kResultOk ? job::single::Active() : 0;
  if (job::single::Active() == 0) return 0;
  return static_cast<uint8_t>((r == 1 || r == 16 ? 1 : 0) | (r == 1 || r == 32 ? 2 : 0));
}

// The single programmer's target as the job reaches it: the engine's
// one-target rows, with the programmer's firmware check, pins, entry and
// IEEE read.
int32_t CheckFirmware() {
  return Adapter_Check_Firmware() == kResultOk ? 1 : 0;
}

void InitPort() {
  Adapter_Init_Port();
}

void ReleasePins() {
  Adapter_Release_Pins(g_setup.ReleaseIOstate);
}

int32_t IeeeRead(uint64_t values[6]) {
  std::fill(values, values + 6, 0);
  if (Tgt_Read_Ieee_Address() != kResultOk) return 4;
  values[0] = g_targetIeeeAddress;
  return 1;
}

// Written means read back as written (or, for a debug lock, the chip
// reporting itself locked); a failed link keeps the engine's number.
int32_t WriteLock(uint8_t* ok) {
  const int32_t r = Tgt_Write_Lock_Bits();
  const bool written = r == kResultOk && g_lockVerified == 1;
  *ok = written ? Passed(kResultOk) : 0;
  return written || r >= 500 ? r : 0;
}

// The engine's own sequences, each result kept as the engine's number with
// the targets it passed.
int32_t Outcome(int32_t r, uint8_t* ok) {
  *ok = Passed(r);
  return r;
}

int32_t EraseAll(uint8_t* ok) {
  return Outcome(Tgt_Erase_All(), ok);
}

int32_t ErasePages(uint8_t* ok) {
  return Outcome(Tgt_Erase_Pages(), ok);
}

int32_t BlankAll(uint8_t* blank) {
  return Outcome(Tgt_Blank_Check(), blank);
}

int32_t BlankUsed(int32_t known, uint8_t* blank) {
  return Outcome(Tgt_Blank_Check_Used(known), blank);
}

int32_t RetainRead() {
  return Tgt_Read_Retain_Data();
}

int32_t RetainRestore(uint8_t* ok) {
  return Outcome(Tgt_Restore_Retain_Data(), ok);
}

uint8_t Active() {
  return job::single::Active() != 0 ? Targets() : 0;
}

uint8_t Enabled() {
  return Targets();
}

constexpr job::Access SingleProgrammerAccess() {
  job::Access a =
      job::single::Table({CheckFirmware, InitPort, ReleasePins, job::single::Enter, IeeeRead,
                          WriteLock, EraseAll, RetainRead, RetainRestore, Active, Enabled});
  a.erasePages = ErasePages;
  a.blankAll = BlankAll;
  a.blankUsed = BlankUsed;
  return a;
}

const job::Access kSingleProgrammerAccess = SingleProgrammerAccess();

// The single programmer's words: a step's line ends "...\t done" or
// "...\t OK", its lines about the target begin with a blank.
constexpr job::Texts kSingleTexts = {.done = "...\t done\r\n",
                                     .ok = "...\t OK\r\n",
                                     .failed = "...\t failed\r\n",
                                     .allBlank = "All Memory Blank checking..........",
                                     .namesTarget = false,
                                     .readErrorCaption = "Warning",
                                     .overlapTerminated = " Writing procedure terminated .........",
                                     .lockBits = "Writing Lock bits .......................",
                                     .engineErrorTexts = true,
                                     .showsParts = true};
// Its lock bits are written at lock switch 1 only, shown as they are
// written, and AUTO PROGRAM ends with their result; AUTO PROGRAM checks
// blank as the setup says, every blank check all memory first, the
// progress bar full only when it passed; its image is checked with
// questions before a write, and a write declined for the serial values
// over the code leaves its lamp; the retained data's restore shows on the
// erase lamp; a failed step ends with the engine's number.
constexpr job::Rules kSingleRules = {.lockSwitchOnlyAtOne = true,
                                     .lockStepShown = true,
                                     .blankRungBySetup = true,
                                     .imageChecksAsk = true,
                                     .overlapKeepsWriteLamp = true,
                                     .lockEndsLadder = true,
                                     .blankAllFirst = true,
                                     .blankProgressOnPass = true,
                                     .restoreShownAsErase = true,
                                     .engineErrorResult = true};

}  // namespace

SingleRun::SingleRun() : job::Run(kSingleProgrammerAccess, *this, kSingleTexts, kSingleRules) {}

SingleRun& SingleRun::Of(job::Run& run) {
  return dynamic_cast<SingleRun&>(run);
}

std::unique_ptr<job::Run> New_Single_Run() {
  return std::make_unique<SingleRun>();
}

uint32_t SingleRun::RunTimeMs(double nowMs, double pausedMs, uint32_t capMs) const {
  if (!clockStarted_) return 0;
  const int64_t whole = static_cast<int64_t>(nowMs - startMs_ - pausedMs);
  const uint32_t ms = static_cast<uint32_t>(whole);
  return whole < 0 || ms > capMs ? capMs : ms;
}

// ---- what the run says, asks and shows -------------------------------------

void SingleRun::Line(std::string_view text) {
  programmer::Say(text);
}

job::Answer SingleRun::Ask(const job::Question& question) {
  return programmer::Ask(question);
}

// Target 0 is the target (or a pair's master), target 1 a pair's slave,
// whose lamps are left alone while no pair is programmed. A whole row's
// lamp is the master's alone, but for a row set running: a pair's slave
// gets its lamp by its target.
void SingleRun::Lamp(job::LampRole role, job::TargetMask targets, job::LampState state) {
  // The window has no picture for erased or written: it shows passed.
  if (state == job::LampState::kWritten) state = job::LampState::kPassed;
  if ((targets & 1) != 0) Set_Lamp(role, kMasterTarget, state);
  if (targets == job::kEveryTarget && state != job::LampState::kRunning) return;
  if ((targets & 2) != 0 && Pair_Mode()) Set_Lamp(role, kSlaveTarget, state);
}

// A step that could not reach the target: the blank check fails its lamp;
// the erase shows a pair's lamps by the connection's number and the one
// target's failed unless the connection showed it not done, and ends as
// an erase ends (the progress bar full, the next step connecting again).
void SingleRun::Unreached(job::LampRole role, int32_t code) {
  if (role == job::LampRole::kBlank) {
    Set_Lamp(role, job::LampState::kFailed);
    return;
  }
  if (Pair_Mode()) {
    Pair_Lamps(role, code);
  } else if (Lamp_Shown(role) != job::LampState::kNotDone) {
    Set_Lamp(role, job::LampState::kFailed);
  }
  programmer::Progress(100);
  ForgetConnection();
}

bool SingleRun::BootFamily() const {
  return Boot_Device();
}

bool SingleRun::Unattended() const {
  return Answers_Automatically();
}

bool SingleRun::TakeSizeQuestion() {
  return Take_Size_Question();
}

void SingleRun::Banner(job::BannerState state) {
  Set_Banner(state);
}

void SingleRun::Field(job::FieldRole role, int /*target*/, std::string_view text) {
  Set_Field(role, std::string(text));
}

void SingleRun::Progress(int32_t percent) {
  programmer::Progress(percent);
}

}  // namespace programmer
