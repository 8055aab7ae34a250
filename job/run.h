// A programming run over one target or six: the targets' access, what the
// run says and to whom, the edition's words and rules, each target's
// result step by step; and the steps themselves (erase, blank check,
// write, verify, read, IEEE address read, write and check, lock bits,
// retained data), each written once, and the AUTO PROGRAM ladder.
//
// An edition derives its run from this one: it connects the targets its
// own way and climbs the rungs only it has (its code file, its serial
// numbers). Where it drives the targets differently on the wire its
// access has a row for the engine's coarser sequence, and where its result
// differs its rules name the difference. The steps show their lamps, their
// text and their progress through the observer. A pair of targets (a
// master and its slave) is a run over two targets, 0 and 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "job/access.h"
#include "job/observer.h"
#include "job/rules.h"
#include "job/tally.h"
#include "job/texts.h"

namespace job {

// The rungs of AUTO PROGRAM, in their order.
enum class Rung : uint8_t {
  kCodeFile,      // code to write is at hand
  kReadIeee,      // the IEEE addresses before the erase
  kSerial,        // the serial numbers chosen
  kReachesFlash,  // the code reaches the flash
  kErase,
  kBlank,
  kWriteSerial,
  kWrite,
  kWriteIeee,
  kVerify,
  kVerifyIeee,
  kLock,  // after the rungs, when a target passed and the setup locks
};

// How a run ended, for its last line.
enum class End : uint8_t { kDone, kTerminatedByUser, kTerminated, kFailed };

class Run {
 public:
  Run(const Access& access, Observer& observer, const Texts& texts, const Rules& rules)
      : access_(&access), observer_(&observer), texts_(&texts), rules_(&rules) {}
  virtual ~Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Another access, words and rules (a library learns its build when it
  // loads).
  void Use(const Access& access, const Texts& texts, const Rules& rules) {
    access_ = &access;
    texts_ = &texts;
    rules_ = &rules;
  }
  const Access& Targets() const { return *access_; }
  Observer& Watcher() const { return *observer_; }
  const Texts& Words() const { return *texts_; }
  const Rules& Rule() const { return *rules_; }

  // ---- the edition's parts
  // Connects the targets (once until ForgetConnection): 1 when connected.
  virtual int32_t Connect() = 0;
  // The next step connects again (the targets were erased or set running).
  virtual void ForgetConnection() {}
  // Prepares the code image's sum that a verification by sums compares.
  virtual void ExpectedSum() {}
  // 1 when the IEEE address may be written where the setup puts it.
  virtual int32_t IeeeLocationCheck() { return 1; }
  // The write masks over the map of the chip found.
  virtual void MasksForTarget() {}
  // The targets that passed every step so far (AUTO PROGRAM's lock bits go
  // to them).
  virtual TargetMask PassedSoFar() = 0;
  // After the ladder's last rung, before its lock bits.
  virtual void LadderEnd() {}
  // The code to write is at hand (an edition may ask for a file).
  virtual bool CodeAtHand();
  // The selected chip is of the boot-command family: its whole flash is
  // erased, its used memory not blank checked, and a verification checks
  // its sums.
  virtual bool BootFamily() const { return false; }
  // The write went over the targets' flash (whether or not it passed).
  virtual void FlashWritten() {}
  // Before the write's line: the targets' flash routine loaded and their
  // clock shown where the edition does so ahead of the write (the single
  // programmer, for the debug-interface family): false when the clock
  // measured cannot time the write, which then fails.
  virtual bool ReadyToWrite() { return true; }
  // After the write's line, `written` the targets written: the edition's
  // end of the write (the single programmer fills the progress bar and
  // says the serial number that went with the code).
  virtual void WriteEnded(TargetMask /*written*/) {}
  // After a verification (`verified`: every target matched): the edition
  // shows the sums it compared (the single programmer: the flash's sum
  // against the code's, and a pair's two image CRCs).
  virtual void ShowSums(bool /*verified*/) {}
  // The chip keeps an IEEE address of its own, which is read (and shown)
  // even where the setup leaves the address alone.
  virtual bool IeeeOfItsOwn() const { return false; }
  // The addresses an IEEE write writes, into ieeeWritten (form 1: asked
  // for by the procedure). By default the ones to write, or with option 4
  // in AUTO PROGRAM the ones read before the erase.
  virtual void ChooseIeee(int32_t form);
  // After a good IEEE write: the edition shows what was written as read.
  virtual void ShowIeeeWritten() {}
  // The IEEE step writes the master's id to a pair's slave as its pairing
  // word, whatever the setup's IEEE option says (the boot-command family's
  // master and slave pair); else the family writes no IEEE address.
  virtual bool WritesPairing() const { return false; }
  // The IEEE write's line (`combined`: with the page's code).
  virtual std::string IeeeWriteLine(bool combined) const;
  // The read IEEE address's field of target t: the boot-command family's
  // chip id, or the address byte by byte.
  virtual std::string IeeeFieldText(int target, uint64_t value) const;
  // The targets whose IEEE check found another address fail it among the
  // `compared` ones: the targets that still pass.
  virtual TargetMask FailIeee(TargetMask differing, TargetMask compared);
  // The question whether to write code beyond the flash is due (it is
  // asked once for a code file); taking it answers the next one.
  virtual bool TakeSizeQuestion() { return true; }
  // Before an erase, its retained data read: false ends the erase failed
  // (the single programmer connects afresh for an erase of all memory).
  virtual bool EraseStarts(int32_t /*mode*/) { return true; }
  // Before a read, its lamp lit: the edition's own reads that go first
  // (the single programmer reads the target's label).
  virtual void ReadStarts() {}
  // The step of `role` could not reach the targets (the connection gave
  // `code`): the edition shows it. By default an erase fails the enabled
  // targets' lamps while AUTO PROGRAM climbs; else the connection's lamps
  // tell.
  virtual void Unreached(LampRole role, int32_t code);

  // ---- steps, each written once for every edition: 1 passed, else
  // failed. An edition's own part of a step is a row of its access, a rule,
  // a text or one of the hooks above; the lock write alone may be wrapped
  // (the gang programmer reports its lock bits around it).
  // mode 1 erases the whole flash whatever the setup says.
  int32_t Erase(int32_t mode = 0);
  // form 1 (the BLANK CHECK procedure): all memory first, the used memory
  // when it is not all blank; form 0 (AUTO PROGRAM): the used memory.
  int32_t BlankCheck(int32_t form);
  int32_t Write();
  // The image against the chip's flash and the serial number or model
  // text against the code, each with its question: 1 to write, else the
  // write's result (15 when the user declined).
  int32_t ImageChecks();
  int32_t Verify();
  // all: 1 all memory, 0 the setup's read space, -1 as the setup's read
  // mode says.
  int32_t Read(int32_t all = -1);
  // form: bit 0 report the read (asked for by the procedure), bit 1
  // verify against what was written.
  int32_t ReadIeee(int32_t form);
  // form 1: written even when the setup leaves the address alone.
  int32_t WriteIeee(int32_t form);
  // The lock bits (nothing while the setup's switch is off, unless the
  // edition's rule writes them anyway): 1 written, else the failure.
  virtual int32_t WriteLock();
  // The lock bytes of the targets taking part, one line each.
  int32_t ReportLockBits(std::array<uint8_t, kMaxTargets>& bytes);
  int32_t ReadRetain();
  // The targets that hold their retained bytes again; the row's number
  // into *result.
  TargetMask RestoreRetain(int32_t* result);

  // AUTO PROGRAM's rungs, then its lock bits: the first rung that fails
  // ends the ladder with its result.
  int32_t Ladder();
  // One rung: the run's step for it; an edition climbs the rungs only it
  // has (code file, serial numbers...), which the run passes by.
  virtual int32_t Climb(Rung rung);

  // The run's last line.
  void SayEnd(End end, double runMs);
  // After a passed AUTO PROGRAM: the targets' application started as the
  // setup says (ApplicationStartEnable 0 not at all, 2 the supply toggled,
  // 3 a soft reset, else a reset pulse) and, for the setup's run time,
  // left running before the targets are switched off.
  void StartApplication();

  // ---- state
  Tally tally;
  // The IEEE addresses read from each target, and the ones to write.
  uint64_t* ieeeRead = nullptr;
  const uint64_t* ieeeToWrite = nullptr;
  // What the IEEE step wrote, which its check compares with.
  std::array<uint64_t, kMaxTargets> ieeeWritten{};
  // The lock bits were written in this run.
  bool lockStepRan = false;
  // The serial number or model text overlapping the code was accepted for
  // this run's write.
  bool overlapAccepted = false;
  // IEEE addresses were sent to the targets in this run (set before the
  // write, so that a stopped write counts).
  bool ieeeSent = false;

 protected:
  // ---- the edition's ways of starting the application
  virtual void SupplyOn() {}
  virtual void ToggleSupply() {}
  virtual void ResetPulse() {}
  virtual bool SoftReset() { return true; }
  // The time the application runs, in seconds (0: it is left running).
  virtual int32_t ApplicationSeconds() const;
  // The run is being stopped: the application's time ends early.
  virtual bool Stopping() const { return false; }
  // Lets the application run for `totalMs`, showing the progress.
  virtual void LetApplicationRun(double totalMs);
  // Pins released, reset held, supply off.
  virtual void SwitchOff() {}

  void Say(const char* text) const;
  void Done(bool ok) const { Say(ok ? texts_->done : texts_->failed); }
  // The same, a failure going on with the text of the engine's error number
  // `code` where the edition's words carry them.
  void Done(bool ok, int32_t code) const;
  void Ok(bool ok) const { Say(ok ? texts_->ok : texts_->failed); }
  void Ok(bool ok, int32_t code) const;
  // A failed step's result: the engine's number `code` its row gave where
  // the edition's rules keep it, else 0.
  int32_t Failure(int32_t code) const;
  // The step text of a step's part, where the edition shows its parts.
  void PartText(const char* text) const;
  Answer Box(const char* caption, const char* text, Answers answers = Answers::kOk) const;
  // " Target n:" or " ", as the edition begins a line about one target.
  void SayAboutTarget(int target, const char* rest) const;
  // The line that tells why an IEEE address write failed (its result 16,
  // 18, 20 or 22).
  void SayIeeeError(int32_t code) const;
  int32_t TargetCount() const { return access_->targets; }
  // The setup's lock switch asks for the lock bits.
  bool LockSwitchOn() const;
  // The role's lamp of each target in `targets`, one by one; LampRow sets
  // the role's whole row by the window's rule for a row.
  void LampEach(LampRole role, TargetMask targets, LampState state) const;
  void LampRow(LampRole role, LampState state) const;
  void StepText(const char* text) const;

 private:
  // One verification by the setup's mode: 1 when every target matched,
  // else the failure; the targets that matched into *ok.
  int32_t VerifyOnce(TargetMask* ok);
  TargetMask ComparePieces(TargetMask targets);
  TargetMask UsedBlank(TargetMask targets, int32_t known, int32_t* code);
  TargetMask AllBlank(int32_t* code);
  // The write's pages, up to the first that fails: 1, 0 or 2 (beyond the
  // flash); the targets written into *ok.
  int32_t WritePages(TargetMask* ok);
  bool ImageBeyondFlash() const;
  // An image beyond the flash is not written: 1 when it fits.
  int32_t ImageFits() const;
  int32_t WriteTerminated(const char* line, int32_t result);
  TargetMask Retained() const;
  bool IeeeReadSkipped(int32_t form) const;
  // A read that failed with `r` or a target not connected: the IEEE lamp,
  // the edition's mark in the read field; the step's result.
  int32_t IeeeUnread(int32_t r);
  // The engine's text after a failed step's line, where the edition's words
  // carry them.
  void SayEngineError(bool ok, int32_t code) const;
  int32_t CheckIeee(int32_t r, const uint64_t* values);
  // What the read reads before the flash (the information area, the IEEE
  // address): 1 to go on, else the failure.
  int32_t ReadFirst();
  // The flash piece by piece over the read mask: 1, or the failure.
  int32_t ReadPieces();
  // The question after a part that could not be read: true goes on.
  bool ReadErrorAccepted() const;

  // AUTO PROGRAM's ladder is being climbed.
  bool climbing_ = false;

  const Access* access_;
  Observer* observer_;
  const Texts* texts_;
  const Rules* rules_;
};

}  // namespace job
