// One run of the single programmer, from its procedure's start to its end:
// the job's run (job/run.h) over the one target (and, while a master and
// slave pair is programmed, the slave as target 1), watching itself: what
// it says goes to the report, what it asks to the programmer's boxes
// (answered by themselves while nobody watches), its lamps, banner and
// fields to the main window by role.
//
// The worker hands every procedure a fresh one (the edition's run
// factory); the GUI thread's compare makes its own. The steps are its
// members and the frame (frame.h) takes it, so nothing of one run reaches
// the next. Its steps
// drive the one-target engine the single programmer's way (the target
// connected once per run, the boot family's master and slave, the lamps of
// the single window), and AUTO PROGRAM climbs the job's ladder with the
// rungs only this edition has (its code file, the serial number, the code
// reaching the flash).
//
// What deliberately outlives a run is kept where it lives on: the pass
// mark g_codeValid (a script's IF DONE reads it after the run; a code file
// read sets it too), the oversize question g_codeQuestions (asked once
// for each code file read, not once a run), the serial-number series
// (Current_Serial(): its numbers go on from chip to chip), the flash
// written since the last erase (g_writtenSinceErase) and the result the
// last procedure ended with (Last_Run_Result()).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "job/run.h"

namespace programmer {

class SingleRun final : private job::Observer, public job::Run {
 public:
  SingleRun();

  // The run a procedure of this edition was handed.
  static SingleRun& Of(job::Run& run);

  // The target supply settled: the run's clock starts now (and again when
  // a code file was asked for after the start).
  void StartClock(double nowMs) {
    startMs_ = nowMs;
    clockStarted_ = true;
  }
  // The run has ended: a later end of the same run has no run time.
  void StopClock() { clockStarted_ = false; }
  bool ClockStarted() const { return clockStarted_; }
  // The run time in ms at `nowMs`, less the time paused in boxes, capped
  // at `capMs`; 0 for a run whose clock never started.
  uint32_t RunTimeMs(double nowMs, double pausedMs, uint32_t capMs) const;

  // ---- the frame (frame.cpp)
  // The start of a run (the fields cleaned, the report begun, the adapter
  // checked, the pins set, the target supply on and settled): 1 ready, 0
  // failed, 15 cancelled by the user (or the firmware check's result).
  int32_t Start();
  int32_t InitAdapter();
  // Connects the target once per run: 1, 0 or an engine error number.
  int32_t Connect() override;
  // The next step connects again (after an erase).
  void ForgetConnection() override;
  // The end of a run (pins released, supply off, the result line with the
  // run time, the optional reset or application start, the banner); bit
  // kAllowStart of `result` allows the reset or application start of the
  // setup. Returns 1.
  int32_t Finish(int32_t result);

  // ---- the steps (steps.cpp). Each connects the target on the run's
  // first use, calls the engine, reports its line and sets its lamp.
  // Result: 1 success, 15 the user declined to go on, 16 or 32 only the
  // master or only the slave of a pair succeeded, else a failure (an
  // engine error number from 500 up carries its text). The erase, blank
  // check, write, verification, IEEE and read steps are the job's, over
  // this edition's rows, rules and hooks.
  // The serial number prepared for this chip (and, `write` 1, written).
  int32_t SerialNumber(int32_t write);
  // The chip's serial number and model text read.
  int32_t ReadLabel();
  // The same after a write: the chip then holds what was written, so the
  // serial number's status and source keep what it held before.
  int32_t ReadBackLabel();
  // Connects and, `report` 1, reports the lock bits.
  int32_t ConnectAndReportLockBits(int32_t report);

  // AUTO PROGRAM's rungs as the single programmer climbs them.
  int32_t Climb(job::Rung rung) override;

  bool targetIdentified = false;  // the first connection showed its results
  bool accessBlocked = false;     // the target's debug access is locked
  bool autoProgram = false;       // AUTO PROGRAM runs its steps
  bool snPrepared = false;        // the serial-number step prepared an SN
  // What reached the chip, for an AUTO PROGRAM that is stopped on the way.
  bool writeRan = false;
  bool writeEnded = false;
  bool ieeeWritten = false;
  // A master and slave pair is programmed (as AUTO PROGRAM found at its
  // start).
  bool pair = false;
  // Every rung of AUTO PROGRAM passed: the ladder went on to its lock bits.
  bool rungsPassed = false;

 private:
  // The ladder reaches its lock bits only when every rung passed: the one
  // target passed.
  job::TargetMask PassedSoFar() override { return 1; }
  // The lamps redrawn and the label read back before the lock bits.
  void LadderEnd() override;
  // The code file of AUTO PROGRAM: read again when the setup asks for it,
  // or asked for when none is loaded.
  int32_t CodeFileForRun();
  // The connection itself, and what its first one in a run shows.
  int32_t InitCommunication();
  int32_t ShowTargetResult(int32_t result) const;
  // The oversize question, once for a code file read.
  bool TakeSizeQuestion() override;
  // Before an erase: the progress bar from 0, the target connected afresh
  // for an erase of all memory, the flash written since the last erase
  // forgotten.
  bool EraseStarts(int32_t all) override;
  void Unreached(job::LampRole role, int32_t code) override;
  // A read begins with the target's label.
  void ReadStarts() override;
  // The parts of the job's write and verification that are this
  // edition's: a code file asked for when none is loaded, the boot-command
  // family's master and slave, the debug family's flash routine and clock,
  // the wait after a write, the serial number said after it, the sums and
  // their lamp.
  bool CodeAtHand() override;
  bool BootFamily() const override;
  bool ReadyToWrite() override;
  void FlashWritten() override;
  void WriteEnded(job::TargetMask written) override;
  void ExpectedSum() override;
  void ShowSums(bool verified) override;

  // ---- its IEEE address (steps.cpp)
  // The address to write is the IEEE field's (with option 4 the text read
  // before the erase), shown back as parsed; a pair's slave gets the
  // master's id.
  void ChooseIeee(int32_t form) override;
  // The address written shown as the one read (a pair's word is not).
  void ShowIeeeWritten() override;
  // A pair's slave gets its pairing word in the IEEE step.
  bool WritesPairing() const override;
  // The line names the address written, or the slave's pairing word.
  std::string IeeeWriteLine(bool combined) const override;
  // A pair's master shows its id, its slave its ids and pairing word.
  std::string IeeeFieldText(int target, uint64_t value) const override;

  // What the run says goes to the report, what it asks to the boxes.
  void Line(std::string_view text) override;
  job::Answer Ask(const job::Question& question) override;
  void Lamp(job::LampRole role, job::TargetMask targets, job::LampState state) override;
  void Banner(job::BannerState state) override;
  void Field(job::FieldRole role, int target, std::string_view text) override;
  void Progress(int32_t percent) override;
  bool Unattended() const override;

  // The application's start on the target (frame.cpp).
  void SupplyOn() override;
  void ToggleSupply() override;
  void ResetPulse() override;
  bool SoftReset() override;
  bool Stopping() const override;
  void SwitchOff() override;

  double startMs_ = 0;
  bool clockStarted_ = false;
  // The IEEE addresses read (target 0; a pair's slave's is its ids).
  std::array<uint64_t, job::kMaxTargets> ieeeReadValues_{};
};

// The single programmer's run for a procedure (the edition's run factory).
std::unique_ptr<job::Run> New_Single_Run();

}  // namespace programmer
