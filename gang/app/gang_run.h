// The gang run over the gang engine: the start of a run (adapter checks,
// target selection, supply with its prompts), the connection once per
// run, the label read, the end of a run with its over-all results, banner
// and application start, and the AUTO PROGRAM run.
//
// The report goes to the programmer's report and into `report` (what this
// run said); the lamps into `lamps`, which are shown in the gang window
// when one is open. Both, and the over-all result, outlive the run: the
// worker hands each procedure a fresh run over what the edition keeps
// (Gang_Shown()). Boxes go through the programmer's boxes (answered by
// themselves while a script runs). The run is the job's run (job/run.h)
// over the gang's targets (gang_access.h), and watches itself: what it
// says goes to the report, what it asks to the programmer's boxes, the
// lamps and fields to the gang window. Its steps are the job's, with the
// gang programmer's rules; it adds its connection, its rungs (code file,
// serial numbers, Write SN, labels) and the parts of a step only it has
// (its code file asked for, its window's IEEE addresses, its serial
// results).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/util/timing.h"
#include "gang/app/gang_lamps.h"
#include "gang/engine/gang_state.h"
#include "job/run.h"

namespace gang {

// Per-target IEEE addresses read back (the values to write are
// g_gangSerial.ieeeWrite).
extern std::array<uint64_t, kGangTargets> g_gangIeeeRead;

// Read-target marks of the last flash read: 1 when the target's line was
// active (its part of the read-back image holds data).
extern std::array<uint8_t, kGangTargets> g_gangReadTargets;

// What outlives a gang run: the lamps the window shows, what the last run
// said, its over-all result.
struct GangShown {
  GangLamps lamps;
  std::string report;
  int32_t overall = 0;  // Gang_Overall_Results of the last run end
};

// What the gang edition keeps of its runs (the procedures' runs show and
// leave their lamps, report and result here).
GangShown& Gang_Shown();

// The observer comes first: it is whole before the run is handed it.
class GangRun final : private job::Observer, public job::Run {
  // A run of its own keeps what it shows itself (first: the references
  // below bind to it).
  std::unique_ptr<GangShown> own_;

 public:
  // A run that keeps what it shows itself.
  GangRun();
  // A run that shows itself in `kept` (the edition's).
  explicit GangRun(GangShown& kept);

  // The run a procedure of this edition was handed.
  static GangRun& Of(job::Run& run);

  GangLamps& lamps;
  std::string& report;
  int32_t& overall;  // Gang_Overall_Results of the last run end

  // The start of a run: the per-target serial fields cleaned, the report
  // begun, then the adapter and targets prepared. 1 ready, 0 not ready (a
  // check failed), 15 the user declined (or the firmware check's result).
  int32_t Start();
  int32_t InitAdapter();
  // Connects the enabled targets once per run: 1 when any connected.
  int32_t Connect() override;

  // Fails (before any erase) when the write image holds no byte inside
  // the chips' flash.
  int32_t WriteReachesFlash();
  // Label read; `editor` opens the serial-number editor afterwards.
  int32_t ReadLabels(int32_t editor);
  // The lock bits after the gang's connection (a boot-command chip has
  // none).
  int32_t WriteLock() override;
  int32_t ReportLockBits();
  // Reads all memory (all 1) or the user read space into the per-target
  // read-back image.
  int32_t ReadFlash(int32_t all);

  // Ends a run: `code` is the chain's result, | 0x4000 when the
  // application start applies. 1 when the run passed.
  int32_t Finish(int32_t code);
  int32_t AutoProgram();

  // Shows the lamps in the gang window (nothing without one).
  void Show();
  // Sets the row of `role`'s lamps of every target to `state` by the group
  // rule and shows them.
  void Row(job::LampRole role, job::LampState state);
  // The serial-number and numbered IEEE entry fields of the enabled
  // targets show what the run writes (the editor may have chosen it).
  void ShowSerialFields();

  bool Identified() const { return identified_; }
  // IEEE addresses were sent to the targets in this run (set before the
  // write, so that a stopped write counts).
  bool IeeeSent() const { return ieeeSent; }
  // The last AUTO PROGRAM ended before its start (a question about the
  // serialization or retained ranges answered No): no target was touched.
  bool EndedEarly() const { return endedEarly_; }

  // The run clock: started when the supply has settled, again (without
  // starting it) when the code file is chosen during the run; stopped at
  // the run's end or a failed start.
  void StartClock() {
    startMs_ = Clock_Ms();
    clockStarted_ = true;
  }
  void RestartClock() { startMs_ = Clock_Ms(); }
  void StopClock() { clockStarted_ = false; }

 private:
  // The ladder's rungs as the gang climbs them.
  int32_t Climb(job::Rung rung) override;
  job::TargetMask PassedSoFar() override;
  void LadderEnd() override;
  void ForgetConnection() override { identified_ = false; }
  // The steps' parts the gang programmer has its own way.
  bool CodeAtHand() override;
  bool BootFamily() const override;
  bool TakeSizeQuestion() override;
  void ExpectedSum() override;
  void FlashWritten() override;
  bool Unattended() const override;
  bool IeeeOfItsOwn() const override;
  void ChooseIeee(int32_t form) override;
  void ShowIeeeWritten() override;
  job::TargetMask FailIeee(job::TargetMask differing, job::TargetMask compared) override;
  // What the run says goes to the report and into `report`.
  void Line(std::string_view text) override;
  job::Answer Ask(const job::Question& question) override;
  void Lamp(job::LampRole role, job::TargetMask targets, job::LampState state) override;
  void Field(job::FieldRole role, int target, std::string_view text) override;
  void Banner(job::BannerState state) override;
  void Progress(int32_t percent) override;
  int32_t Box(const std::string& text, const std::string& caption, uint32_t type);
  void Status(const std::string& text);
  int32_t EndEarly();
  // The start's wait for the target supply, with its prompts.
  int32_t AwaitSupply();
  // The lamps and boxes of a connection that failed.
  void ConnectFailed(bool anyConnected);
  // The first connection of a run: the connect lamps, the chips against
  // the selection. 0 when the user declined a chip that does not match.
  int32_t FirstConnect();
  // The lamps of the steps after the connection go off for target t.
  void LaterLampsOff(int t);
  // The code file of an AUTO PROGRAM run: reloaded when "Reload Code File"
  // is checked, asked for when none is loaded.
  int32_t CodeFileForRun();
  // The application's start on the gang's targets.
  void SupplyOn() override;
  void ToggleSupply() override;
  void ResetPulse() override;
  bool SoftReset() override;
  bool Stopping() const override;
  void SwitchOff() override;
  bool identified_ = false;
  bool endedEarly_ = false;
  double startMs_ = 0;
  bool clockStarted_ = false;
};

// The gang programmer's run for a procedure (the edition's run factory):
// a fresh run over Gang_Shown().
std::unique_ptr<job::Run> New_Gang_Run();

}  // namespace gang
