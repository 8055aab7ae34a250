#include "programmer/run/single_run.h"

#include <algorithm>
#include <string>

#include "engine/adapter/adapter.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/power.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "job/single_rows.h"
#include "programmer/run/frame.h"
#include "programmer/show/run_text.h"

namespace programmer {

namespace {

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
  *ok = written ? 1 : 0;
  return written || r >= 500 ? r : 0;
}

const job::Access kSingleProgrammerAccess = job::single::Table(
    {CheckFirmware, InitPort, ReleasePins, job::single::Enter, IeeeRead, WriteLock});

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
                                     .engineErrorTexts = true};
// Its lock bits are written at lock switch 1 only, shown as they are
// written, and AUTO PROGRAM ends with their result; its image is checked
// with questions before a write, and a write declined for the serial
// values over the code leaves its lamp.
constexpr job::Rules kSingleRules = {.lockSwitchOnlyAtOne = true,
                                     .lockStepShown = true,
                                     .imageChecksAsk = true,
                                     .overlapKeepsWriteLamp = true,
                                     .lockEndsLadder = true};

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
// lamp is the master's alone: a pair's slave gets its lamp by its target.
void SingleRun::Lamp(job::LampRole role, job::TargetMask targets, job::LampState state) {
  if ((targets & 1) != 0) Set_Lamp(role, kMasterTarget, state);
  if (targets == job::kEveryTarget) return;
  if ((targets & 2) != 0 && Pair_Mode()) Set_Lamp(role, kSlaveTarget, state);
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
