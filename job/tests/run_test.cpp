// The job's steps and ladder on a scripted access: which calls reach the
// targets, what the run says, each target's outcome, and what each named
// rule changes.
#include "job/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/util/errors.h"

namespace {

using job::TargetMask;

// The targets behind the fake access: which of them fail which call.
struct Targets {
  // Only Enabled() reads this, as (1 << count) - 1. The count given to Fake or FakeRun goes into
  // the access's own field and does not change this one, so a test whose result depends on the
  // enabled mask of a one-target run sets both.
  int count = 6;
  // Bit t stands for target t + 1, here and in the other masks: 0x3F is targets 1 to 6, and 0x04
  // is target 3 alone.
  TargetMask active = 0x3F;
  TargetMask eraseFails = 0;
  TargetMask notBlank = 0;
  TargetMask writeFails = 0;
  TargetMask differs = 0;  // their flash sums and read-back differ
  int differsOnce = 0;     // they differ in the first this many checks only
  TargetMask lockFails = 0;
  int readFails = 0;  // the first this many flash reads fail
  // The recorded calls in the order they were made. The tests compare the whole list, so an extra,
  // missing or swapped call fails them.
  std::vector<std::string> calls;
  std::vector<TargetMask> narrowed;  // each setActive
};

// Global because the access's rows are plain functions and lambdas without captures, which have
// nowhere else to find the case's state. It carries over from one case to the next unless SetUp
// puts it back.
Targets g_t;

TargetMask Active() {
  return g_t.active;
}
// Narrowing takes effect at once: the rows mask their answers with g_t.active, so a target dropped
// here is missing from the masks they give afterwards. Each call adds an entry, so a test can tell
// that the targets were narrowed exactly once.
void SetActive(uint8_t m) {
  g_t.narrowed.push_back(m);
  g_t.active = m;
}
TargetMask Differing() {
  if (g_t.differsOnce == 0) return g_t.differs;
  --g_t.differsOnce;
  return g_t.differs;
}
// Records the call and hands back r, so a row can log itself and give its result in one return
// statement. Lambdas that replace rows in the tests use it too, which puts their names in the same
// ordered list.
int32_t Note(const char* call, int32_t r) {
  g_t.calls.push_back(call);
  return r;
}
int32_t One() {
  return 1;
}
void Nothing() {}
// Reports success without writing to the byte it is given, so that byte keeps whatever the caller
// put there.
int32_t Enter(uint8_t*) {
  return 1;
}
// The result is 0 as soon as any bit of eraseFails is set, while the mask still tells the targets
// apart. With eraseFails at 0x3F the mask is 0 and so is the result, which is the case that ends
// the ladder at its first rung.
int32_t MassErase(uint8_t* ok) {
  *ok = static_cast<uint8_t>(g_t.active & ~g_t.eraseFails);
  return Note("erase", g_t.eraseFails == 0 ? 1 : 0);
}
int32_t ErasePage(int32_t) {
  return Note("erase page", 1);
}
// Returns 1 even when targets are not blank; only the mask tells. With notBlank at 0x10 it gives
// 0x3F & ~0x10 = 0x2F, so the step under test has to find out for itself that target 5 is missing.
int32_t BlankRange(int32_t, int32_t, uint8_t* blank) {
  *blank = static_cast<uint8_t>(g_t.active & ~g_t.notBlank);
  return Note("blank", 1);
}
// As in the blank check, a target's failure shows in the mask and the call itself succeeds:
// writeFails at 0x04 gives 0x3B and 1. That is how the tests separate one failing target from a
// failing step.
int32_t WriteRange(int32_t, int32_t, uint8_t* ok) {
  *ok = static_cast<uint8_t>(g_t.active & ~g_t.writeFails);
  return Note("write", 1);
}
// The result is 1 only when the mask equals the active targets. It is compared with g_t.active and
// not with 0x3F, so a target already dropped does not make the check fail.
int32_t VerifySums(uint8_t* ok) {
  *ok = static_cast<uint8_t>(g_t.active & ~Differing());
  return Note("sums", *ok == g_t.active ? 1 : 0);
}
int32_t VerifyPiece(int32_t, int32_t, uint8_t* ok) {
  *ok = static_cast<uint8_t>(g_t.active & ~Differing());
  return Note("compare", *ok == g_t.active ? 1 : 0);
}
// The counter is tested before it is lowered. With readFails at 1 the first read sees 1 and gives
// 4, the second sees 0 and gives 1, and from there the counter goes below zero and reads keep
// succeeding.
int32_t ReadPiece(int32_t, int32_t) {
  return Note("read", g_t.readFails-- > 0 ? 4 : 1);
}
uint8_t ReadBack(int32_t, int32_t) {
  return 0xFF;
}
int32_t ReadCode(int32_t, uint8_t*, int32_t) {
  return 1;
}
// Gives each target a different byte, 0xF0 for target 1 up to 0xF5 for target 6, so a reported
// line shows which target its value came from. All six are filled whatever the active targets are.
int32_t ReadLock(uint8_t bytes[6]) {
  for (int t = 0; t < 6; ++t) bytes[t] = static_cast<uint8_t>(0xF0 + t);
  return Note("read lock", 1);
}
// Returns 1 only when no active target failed. With lockFails at 0x20 and all six active the mask
// is 0x1F and the result 0, yet the five others still count as locked.
int32_t WriteLock(uint8_t* ok) {
  *ok = static_cast<uint8_t>(g_t.active & ~g_t.lockFails);
  return Note("lock", *ok == g_t.active ? 1 : 0);
}
// Target t + 1 reads back 0x1000 + t, so target 1 has 0x1000 and target 6 has 0x1005. Tests that
// compare addresses build their expected values from the same sum.
int32_t IeeeRead(uint64_t values[6]) {
  for (int t = 0; t < 6; ++t) values[t] = 0x1000 + static_cast<uint64_t>(t);
  return Note("read ieee", 1);
}
int32_t IeeeWrite(const uint64_t*, bool) {
  return Note("write ieee", 1);
}
// Says that every active target got its bytes back. It makes no note, so a restore leaves no trace
// in the list of calls; tests that care about the restore put their own row here.
int32_t RetainRestore(uint8_t* ok) {
  *ok = g_t.active;
  return 1;
}
int32_t WriteFlash(int32_t, const uint8_t*, int32_t) {
  return 1;
}
uint8_t NoTargets() {
  return 0;
}
// Built from the count and not from the active mask, so a target can be enabled and still take no
// part: with count 6 and active 0x1F, target 6 is enabled only. Count 1 gives 0x01.
uint8_t Enabled() {
  return static_cast<uint8_t>((1 << g_t.count) - 1);
}

// The rows are matched to job::Access by position, so their order here must follow that type's.
// There is one static table behind all the references returned, so tests take a copy before they
// replace a row; a row changed in the shared table would stay changed for later tests.
const job::Access& Fake(int count) {
  static job::Access access = {6,          Active,        SetActive,   One,       Nothing,
                               Nothing,    Enter,         MassErase,   ErasePage, BlankRange,
                               WriteRange, VerifySums,    VerifyPiece, ReadPiece, ReadBack,
                               ReadCode,   ReadLock,      WriteLock,   IeeeRead,  IeeeWrite,
                               One,        RetainRestore, WriteFlash,  NoTargets, Enabled,
                               Nothing};
  // Set on each call because the static table is built only on the first. A later call with
  // another count therefore also changes what earlier references see.
  access.targets = count;
  return access;
}

// Stands in for the user's side of a run and keeps what it is told. Steps call it while they work,
// and the tests read its members after the step has returned.
class Recorder final : public job::Observer {
 public:
  // The texts are joined with nothing between them, so line ends appear only where the run itself
  // sends them, and expected strings must spell out each \r\n.
  std::string said;
  int asked = 0;
  // Each lamp call: role, targets, state.
  struct LampCall {
    job::LampRole role;
    TargetMask targets;
    job::LampState state;
    bool operator==(const LampCall&) const = default;
  };
  // Kept in call order, which Shown relies on to find the state a lamp was left in.
  std::vector<LampCall> lamps;
  void Line(std::string_view text) override { said += text; }
  // Gives the same answer to each question and counts it. For a read that asks after an error this
  // answer means stop: with readErrorAsks on, a run over two pages ends after the first failed
  // read.
  job::Answer Ask(const job::Question&) override {
    ++asked;
    return job::Answer::kOk;
  }
  void Lamp(job::LampRole role, TargetMask targets, job::LampState state) override {
    lamps.push_back({role, targets, state});
  }
  // The last text of the first target's read IEEE field, the progress
  // shown, and the step texts.
  std::string readIeee;
  std::vector<int32_t> progress;
  std::vector<std::string> stepTexts;
  void Progress(int32_t percent) override { progress.push_back(percent); }
  // The read IEEE field is overwritten, so only its last text for the first target remains, while
  // step texts pile up in order whatever target they name. Other fields are ignored.
  void Field(job::FieldRole role, int target, std::string_view text) override {
    if (role == job::FieldRole::kReadIeee && target == 0) readIeee = text;
    if (role == job::FieldRole::kStepText) stepTexts.emplace_back(text);
  }
  // The last state each target's lamp of `role` was given (kOff: none).
  std::array<job::LampState, 6> Shown(job::LampRole role) const {
    std::array<job::LampState, 6> shown{};
    // Later calls overwrite earlier ones for the targets in their mask. A call for 0x3F with
    // kPassed followed by one for 0x02 with kFailed gives passed for five targets and failed for
    // target 2.
    for (const LampCall& c : lamps) {
      for (int t = 0; t < 6; ++t) {
        if (c.role == role && (c.targets & (1 << t)) != 0) shown[static_cast<size_t>(t)] = c.state;
      }
    }
    return shown;
  }
};

// The values go to the fields by position. The first three are the endings a step puts after its
// own words, which is why many expected strings below are written in two pieces, the step's words
// and then one of these. Tests that need other words copy this and change the copy.
constexpr job::Texts kTexts = {"...\t done\r\n",
                               "...\t OK\r\n",
                               "...\t failed\r\n",
                               "All memory Blank checking..........",
                               true,
                               "Warning"};

// The run under test, with the parts an edition supplies replaced by ones that record the call or
// give a value the test has set. The steps themselves are the base class's, so the tests exercise
// the real order of work against the fake access.
class FakeRun final : public job::Run {
 public:
  FakeRun(Recorder& recorder, const job::Rules& rules, int count)
      : job::Run(Fake(count), recorder, kTexts, rules) {
    // Done in the body because the two arrays are members of this class and come into being only
    // after the base has been constructed.
    ieeeRead = read;
    ieeeToWrite = toWrite;
  }
  // A test sets `connected` to 0 or to an engine number to have the step find no connection.
  int32_t Connect() override { return connected; }
  // Works out the targets that have passed up to now from the tally. Targets() here is the base
  // class's method for the access, not the struct at the top, which has no enabled row.
  TargetMask PassedSoFar() override {
    // The last argument is false where Outcome() passes lockStepRan, so this result is formed as
    // if the lock step had not run. The ladder needs it before the lock bits are written, to
    // choose who gets them.
    const job::Outcome out = tally.Form(TargetCount(), Targets().enabled(), g_t.active, false);
    TargetMask passed = 0;
    for (int t = 0; t < job::kMaxTargets; ++t) {
      // Only a result of exactly 1 counts as passed. With target 2 failing its write the mask
      // comes out as 0x3D.
      if (out.result[static_cast<size_t>(t)] == 1) passed |= 1 << t;
    }
    return passed;
  }
  // The application's start, recorded.
  std::vector<std::string> started;
  void SupplyOn() override { started.push_back("supply on"); }
  void ToggleSupply() override { started.push_back("toggle"); }
  void ResetPulse() override { started.push_back("reset"); }
  // Reports failure, so the soft reset case can show that the line ends in failed and the
  // application is still announced as started.
  bool SoftReset() override {
    started.push_back("soft reset");
    return false;
  }
  // The time is recorded in whole milliseconds: a setup of 2 seconds appears as "run 2000".
  void LetApplicationRun(double totalMs) override {
    started.push_back("run " + std::to_string(static_cast<int>(totalMs)));
  }
  void SwitchOff() override { started.push_back("off"); }
  // The write's and verification's parts of an edition, recorded.
  bool ReadyToWrite() override {
    parts.push_back("ready");
    return readyToWrite;
  }
  // The mask is written as a decimal number, so "ended 1" means target 1 alone.
  void WriteEnded(TargetMask written) override {
    parts.push_back("ended " + std::to_string(written));
  }
  void ShowSums(bool verified) override {
    parts.push_back(verified ? "sums verified" : "sums differ");
  }
  bool Stopping() const override { return stopping; }
  // The final result, which also takes in the lock step if it ran. The return type is written
  // job::Outcome because the method has the same name as the type.
  job::Outcome Outcome() const {
    return tally.Form(TargetCount(), Targets().enabled(), g_t.active, lockStepRan);
  }
  uint64_t read[6] = {};
  uint64_t toWrite[6] = {};
  int32_t connected = 1;  // what Connect gives
  bool readyToWrite = true;
  bool stopping = false;
  std::vector<std::string> parts;
};

// The IEEE steps are in the plan although SetUp turns the IEEE option off; the expected call lists
// therefore hold no IEEE calls, and a target can pass without them.
constexpr uint16_t kPlan = job::kStepErase | job::kStepBlank | job::kStepWrite | job::kStepVerify |
                           job::kStepIeeeRead | job::kStepIeeeWrite | job::kStepLock;

class JobRun : public ::testing::Test {
 protected:
  // The test framework runs this once before each test, not before each case of a table. Loops
  // over cases call it again by hand, before the case's own changes; called after them it would
  // wipe them out.
  void SetUp() override {
    g_t = Targets{};
    // The setup is a global too. It starts from the defaults and then the switches that decide
    // which rows are called are pinned, so a change of default does not move the expected call
    // lists.
    g_setup = Setup_Defaults();
    // At 1 the erase goes through the mass erase row; tests that want the page erase set 2.
    g_setup.FlashEraseModeIndex = 1;
    // At 2 the verification compares sums, at 1 it compares the contents piece by piece, and at 0
    // there is nothing to verify. The tests use all three.
    g_setup.VerifyModeIndex = 2;
    g_setup.IEEEAddressOption = 0;
    g_setup.LockSecurityBitsEnable = 1;
    g_setup.RetainFlashDataEn = 0;
    Code_Clear_Write_Image();
    // Cleared over the whole image before the page's part is marked below, so a test that marked a
    // longer stretch leaves nothing behind for the next case.
    std::fill(g_code.verifyMask, g_code.verifyMask + kImageSize, 0);
    g_code.loaded = 1;
    g_code.pageCount = 1;
    // One page of code, from 0 to 0x3FF, which is 0x400 bytes. It is small enough for one call of
    // the read, write or compare row, so each such step shows up once in the call list.
    g_code.pages[0] = {0, 0x3FF, 0x400, 1, 0, 0, 1, 1, 1};
    // Marks the same 0x400 bytes as the page. A test that makes the page longer has to lengthen
    // this mark as well.
    std::fill(g_code.verifyMask, g_code.verifyMask + 0x400, 1);
    // With a start of 0 this makes a flash of 0x8000 bytes, 32 times the page, which the expected
    // read progress depends on. The start is not set here; the progress test sets it itself.
    g_flashEnd = 0x7FFF;
  }
};

// The ladder climbs while the rungs pass; a step that fails as a whole
// ends it there, a target that fails a step fails only itself.
TEST_F(JobRun, LadderStopsAtTheFirstFailingStepAndFailsOnlyTheFailingTargets) {
  struct Case {
    const char* name;
    void (*fault)();
    int32_t result;
    std::vector<std::string> calls;
    std::array<int32_t, 6> outcome;
  };
  // "sums" appears twice in a full run: the write step ends with one check and the verification
  // makes the other. A target that is not blank stops the run for all six, while a target that
  // fails its write or its lock bits leaves the result at 1 and loses only its own place in the
  // outcome.
  const std::vector<Case> cases = {
      {"no fault",
       [] {},
       1,
       {"erase", "blank", "write", "sums", "sums", "lock"},
       {1, 1, 1, 1, 1, 1}},
      {"erase fails", [] { g_t.eraseFails = 0x3F; }, 0, {"erase"}, {0, 0, 0, 0, 0, 0}},
      {"one target not blank fails the run",
       [] { g_t.notBlank = 0x10; },
       0,
       {"erase", "blank"},
       {0, 0, 0, 0, 0, 0}},
      {"target 3 fails its write",
       [] { g_t.writeFails = 0x04; },
       1,
       {"erase", "blank", "write", "sums", "sums", "lock"},
       {1, 1, 0, 1, 1, 1}},
      {"target 6 fails its lock bits",
       [] { g_t.lockFails = 0x20; },
       1,
       {"erase", "blank", "write", "sums", "sums", "lock"},
       {1, 1, 1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.fault();
    Recorder recorder;
    job::Rules rules;
    // With this rule the ladder asks PassedSoFar before the lock step, so target 3, having failed
    // its write, is not locked.
    rules.lockOnlyPassed = true;
    FakeRun run(recorder, rules, 6);
    // The plan has to be set before the ladder runs, since the outcome is formed from the tally.
    run.tally.SetPlan(kPlan);
    EXPECT_EQ(run.Ladder(), c.result);
    EXPECT_EQ(g_t.calls, c.calls);
    const job::Outcome out = run.Outcome();
    for (int t = 0; t < 6; ++t) EXPECT_EQ(out.result[static_cast<size_t>(t)], c.outcome[t]) << t;
  }
}

// Target 2 fails its write and is left out of the locking, and target 1 passes everything up to
// the lock bits and fails there. That leaves four targets passed.
TEST_F(JobRun, TheLockBitsGoOnlyToTargetsThatPassedAndNotBeingLockedIsTold) {
  g_t.writeFails = 0x02;
  g_t.lockFails = 0x01;
  Recorder recorder;
  job::Rules rules;
  rules.lockOnlyPassed = true;
  FakeRun run(recorder, rules, 6);
  run.tally.SetPlan(kPlan);
  ASSERT_EQ(run.Ladder(), 1);
  // 0x3F without target 2's bit, 0x02, is 0x3D. The list must hold this one entry: a step that
  // widened the targets again would add a second.
  EXPECT_EQ(g_t.narrowed, std::vector<TargetMask>{0x3D});
  const job::Outcome out = run.Outcome();
  EXPECT_EQ(out.passed, 4);
  EXPECT_TRUE(out.lockOnly);
  EXPECT_NE(recorder.said.find("Writing Lock bits ...................\t failed\r\n"),
            std::string::npos);
}

// Each named rule, on and off, changes what it names and nothing else.
TEST_F(JobRun, EachRuleChangesWhatItSays) {
  struct Case {
    const char* name;
    void (*setRule)(job::Rules&);
    void (*arrange)();
    int32_t (*act)(FakeRun&);
    std::vector<std::string> callsOff;
    std::vector<std::string> callsOn;
  };
  // Each case gives the calls expected from the same arrangement with the rule off and with it on.
  // Some show what the plain behaviour is: a lock switch of 2 counts as on without its rule, and
  // the blank check runs even when EnableBlankCheck is 0.
  const std::vector<Case> cases = {
      {"a failed verification runs once more",
       [](job::Rules& r) { r.verifyAgain = true; },
       [] {
         g_t.differs = 0x01;
         g_t.differsOnce = 1;
       },
       [](FakeRun& run) { return run.Verify(); },
       {"sums"},
       {"sums", "sums"}},
      {"a target that differs leaves the comparison",
       [](job::Rules& r) { r.verifyDropsDiffering = true; },
       [] {
         g_setup.VerifyModeIndex = 1;
         // The page is made 0x800 bytes long so that the comparison takes two calls. One piece
         // would not do, as a target can only be seen to be left out at the piece after the one
         // where it differed.
         g_code.pages[0] = {0, 0x7FF, 0x800, 1, 0, 0, 1, 1, 1};
         std::fill(g_code.verifyMask, g_code.verifyMask + 0x800, 1);
         g_t.differs = 0x02;
         g_t.differsOnce = 1;
       },
       [](FakeRun& run) { return run.Verify(); },
       {"compare", "compare"},
       {"compare", "compare"}},
      {"the lock switch counts only at 1",
       [](job::Rules& r) { r.lockSwitchOnlyAtOne = true; },
       [] { g_setup.LockSecurityBitsEnable = 2; },
       [](FakeRun& run) { return run.Ladder(); },
       {"erase", "blank", "write", "sums", "sums", "lock"},
       {"erase", "blank", "write", "sums", "sums"}},
      {"the write's sums are left to the verification",
       [](job::Rules& r) { r.writeLeavesSums = true; },
       [] {},
       [](FakeRun& run) { return run.Write(); },
       {"write", "sums"},
       {"write"}},
      {"a piece that cannot be read asks, and no ends the read",
       [](job::Rules& r) { r.readErrorAsks = true; },
       [] {
         // Two pages give the step two reads. The first fails: without the rule the second page is
         // read all the same, with it the question is asked and the recorder's answer ends the
         // read.
         g_code.pageCount = 2;
         g_code.pages[1] = {0x400, 0x7FF, 0x400, 1, 0, 0, 1, 1, 1};
         g_t.readFails = 1;
       },
       [](FakeRun& run) { return run.Read(1); },
       {"read", "read"},
       {"read"}},
      {"the lock step writes even while the setup's switch is off",
       [](job::Rules& r) { r.lockWriteIgnoresSetup = true; },
       [] { g_setup.LockSecurityBitsEnable = 0; },
       [](FakeRun& run) { return run.WriteLock(); },
       {},
       {"lock"}},
      {"AUTO PROGRAM checks blank only when the setup asks",
       [](job::Rules& r) { r.blankRungBySetup = true; },
       [] { g_setup.EnableBlankCheck = 0; },
       [](FakeRun& run) { return run.Ladder(); },
       {"erase", "blank", "write", "sums", "sums", "lock"},
       {"erase", "write", "sums", "sums", "lock"}},
  };
  for (const Case& c : cases) {
    // Off comes first, then on, each from a fresh state, so the two call lists differ only by the
    // rule.
    for (bool on : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (on ? " (on)" : " (off)"));
      SetUp();
      c.arrange();
      job::Rules rules;
      if (on) c.setRule(rules);
      Recorder recorder;
      FakeRun run(recorder, rules, 6);
      run.tally.SetPlan(kPlan);
      // The result is not looked at here; these cases are judged by the calls alone.
      c.act(run);
      EXPECT_EQ(g_t.calls, on ? c.callsOn : c.callsOff);
      // For this case the two call lists are the same, and only the narrowing shows the rule at
      // work. The case is found by the word "leaves" in its name, so a renamed case must keep that
      // word and no other case may use it.
      if (std::string(c.name).find("leaves") != std::string::npos) {
        // Dropped: the second piece is compared without target 2.
        EXPECT_EQ(g_t.narrowed, on ? std::vector<TargetMask>{0x3D} : std::vector<TargetMask>{});
      }
    }
  }
}

// The single programmer's rules for its erase and blank check: what the
// step says, shows and returns with the rule off and on.
TEST_F(JobRun, TheEraseAndBlankRulesOfTheSingleProgrammer) {
  using S = job::LampState;
  constexpr S P = S::kPassed;
  constexpr S F = S::kFailed;
  constexpr S O = S::kOff;
  struct Case {
    const char* name;
    // Takes the texts as well, because in one case the rule returns the engine's number and a
    // separate switch in the texts makes the run say it.
    void (*setRule)(job::Rules&, job::Texts&);
    // Gets the test's own copy of the access, so rows can be replaced for one case without
    // touching the shared table.
    void (*arrange)(job::Access&);
    int32_t (*act)(FakeRun&);
    job::LampRole role;
    std::string saidOff, saidOn;
    std::array<S, 6> shownOff, shownOn;
    int32_t resultOff, resultOn;
  };
  // Where the off and on columns are equal, the case shows that the rule changes the words and
  // leaves the lamps or the result alone. In the first case target 2 fails both ways, and only the
  // line about all memory is added.
  const std::vector<Case> cases = {
      {"AUTO PROGRAM's blank check checks all memory first",
       [](job::Rules& r, job::Texts&) { r.blankAllFirst = true; },
       [](job::Access&) { g_t.notBlank = 0x02; },
       [](FakeRun& run) { return run.BlankCheck(0); },
       job::LampRole::kBlank,
       "Used Memory Blank checking....\t failed\r\n",
       "All memory Blank checking.........."
       "...\t failed\r\n"
       "Used Memory Blank checking....\t failed\r\n",
       {P, F, P, P, P, P},
       {P, F, P, P, P, P},
       0,
       0},
      {"a target blank where the code goes shows partly in AUTO PROGRAM",
       [](job::Rules& r, job::Texts&) { r.blankAllFirst = true; },
       [](job::Access& a) {
         // Target 3 is not blank over the whole flash (0x3F & ~0x04 = 0x3B), while the used part,
         // checked by the ordinary row, is blank for all. That pair is what makes a target partly
         // blank, and the step still returns 1.
         a.blankAll = [](uint8_t* blank) -> int32_t {
           *blank = static_cast<uint8_t>(g_t.active & ~0x04);
           return Note("blank walk", 1);
         };
       },
       [](FakeRun& run) { return run.BlankCheck(0); },
       job::LampRole::kBlank,
       "Used Memory Blank checking....\t OK\r\n",
       "All memory Blank checking.........."
       "...\t failed\r\n"
       "Used Memory Blank checking....\t OK\r\n",
       {P, P, P, P, P, P},
       {P, P, S::kPartly, P, P, P},
       1,
       1},
      {"the restore ends done and shows on the erase lamp alone",
       [](job::Rules& r, job::Texts&) { r.restoreShownAsErase = true; },
       [](job::Access& a) {
         g_setup.RetainFlashDataEn = 1;
         // Target 1 is left out (0x3E) and the row returns 0, so the step fails with the rule off
         // and on. What changes is the ending of the line, and whether the verify lamp is touched
         // at all.
         a.retainRestore = [](uint8_t* ok) {
           *ok = static_cast<uint8_t>(g_t.active & ~0x01);
           return 0;
         };
       },
       [](FakeRun& run) { return run.Erase(0); },
       job::LampRole::kVerify,
       "Restoring Retain Data................."
       "...\t OK\r\n",
       "Restoring Retain Data................."
       "...\t failed\r\n",
       {F, P, P, P, P, P},
       {O, O, O, O, O, O},
       0,
       0},
      {"a failed erase returns the engine's number",
       [](job::Rules& r, job::Texts&) { r.engineErrorResult = true; },
       [](job::Access& a) {
         // Fails as a whole with an engine number and no target erased. Without the rule the step
         // turns that number into 0; with it the number reaches the caller.
         a.massErase = [](uint8_t* ok) -> int32_t {
           *ok = 0;
           return kErrEraseFailed;
         };
       },
       [](FakeRun& run) { return run.Erase(1); },
       job::LampRole::kErase,
       "Erasing memory ............................"
       "...\t failed\r\n",
       "Erasing memory ............................"
       "...\t failed\r\n",
       {F, F, F, F, F, F},
       {F, F, F, F, F, F},
       0,
       kErrEraseFailed},
      {"a failed blank check returns the engine's number, with its text",
       [](job::Rules& r, job::Texts& t) {
         // Two separate switches: this one decides what the step returns, the next one whether the
         // number's text follows the failed line.
         r.engineErrorResult = true;
         t.engineErrorTexts = true;
       },
       [](job::Access& a) {
         // A whole flash check that fails goes on to look at the used memory. Making all targets
         // fail there too keeps them shown as failed and not as partly blank.
         g_t.notBlank = 0x3F;
         a.blankAll = [](uint8_t* blank) -> int32_t {
           *blank = 0;
           return kErrBlankCheck;
         };
       },
       [](FakeRun& run) { return run.BlankCheck(1); },
       job::LampRole::kBlank,
       "All memory Blank checking.........."
       "...\t failed\r\n",
       "All memory Blank checking.........."
       "...\t failed\r\nFlash segment blank check failed",
       {F, F, F, F, F, F},
       {F, F, F, F, F, F},
       0,
       kErrBlankCheck},
  };
  for (const Case& c : cases) {
    for (bool on : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (on ? " (on)" : " (off)"));
      SetUp();
      g_code.pages[0].erase = 1;
      job::Rules rules;
      job::Texts texts = kTexts;
      if (on) c.setRule(rules, texts);
      Recorder recorder;
      // Built with the plain access and texts. Use() then puts the case's own in their place, once
      // arrange has finished with the copy.
      FakeRun run(recorder, rules, 6);
      job::Access access = Fake(6);
      c.arrange(access);
      run.Use(access, texts, rules);
      EXPECT_EQ(c.act(run), on ? c.resultOn : c.resultOff);
      // Looks for the expected words anywhere in what was said, so lines before or after them do
      // not matter.
      EXPECT_NE(recorder.said.find(on ? c.saidOn : c.saidOff), std::string::npos)
          << "[" << recorder.said << "]";
      EXPECT_EQ(recorder.Shown(c.role), on ? c.shownOn : c.shownOff);
    }
  }
}

// The single programmer's rules and rows for its read: what the step says,
// shows and returns with the rule off and on.
TEST_F(JobRun, TheReadRulesOfTheSingleProgrammer) {
  using S = job::LampState;
  constexpr S P = S::kPassed;
  constexpr S F = S::kFailed;
  constexpr S O = S::kOff;
  struct Case {
    const char* name;
    void (*setRule)(job::Rules&);
    void (*arrange)(job::Access&);
    const char* endOff;  // the read's line ends so
    const char* endOn;
    std::array<S, 6> shownOff, shownOn;
    int32_t resultOff, resultOn;
    // How many questions the read puts to the user, which separates an error that asks from one
    // that ends the read straight away.
    int askedOff, askedOn;
  };
  // The lamp cases show that the read works the same without its lamp. A failing row leads to 0
  // unless engineErrorResult is on, when its own number is returned.
  const std::vector<Case> cases = {
      {"the read lights its lamp",
       [](job::Rules& r) { r.readLampShown = true; },
       [](job::Access&) {},
       "...\t done\r\n",
       "...\t done\r\n",
       {O, O, O, O, O, O},
       {P, P, P, P, P, P},
       1,
       1,
       0,
       0},
      {"a failed read lights its lamp failed",
       [](job::Rules& r) { r.readLampShown = true; },
       [](job::Access&) { g_t.readFails = 1; },
       "...\t failed\r\n",
       "...\t failed\r\n",
       {O, O, O, O, O, O},
       {F, F, F, F, F, F},
       0,
       0,
       1,
       1},
      // A row's number other than 4 ends the read without asking.
      {"a row's failure ends the read with the engine's number",
       [](job::Rules& r) { r.engineErrorResult = true; },
       [](job::Access& a) {
         a.readPiece = [](int32_t, int32_t) { return Note("read", kErrReadAddress); };
       },
       "...\t failed\r\n",
       "...\t failed\r\n",
       {O, O, O, O, O, O},
       {O, O, O, O, O, O},
       0,
       kErrReadAddress,
       0,
       0},
      {"an information area that cannot be read asks, and no fails the read",
       [](job::Rules& r) { r.engineErrorResult = true; },
       [](job::Access& a) { a.readInfo = [] { return Note("read info", kErrDataRead); }; },
       "...\t failed\r\n",
       "...\t failed\r\n",
       {O, O, O, O, O, O},
       {O, O, O, O, O, O},
       0,
       kErrDataRead,
       1,
       1},
      {"the IEEE address is read first, and its failure fails the read",
       [](job::Rules& r) { r.readReadsIeee = true; },
       [](job::Access& a) {
         g_setup.IEEEAddressOption = 5;
         // Fails without filling in any address. Without the rule the read never depends on it and
         // ends done; with the rule this failure ends the read with 0.
         a.ieeeRead = [](uint64_t*) { return Note("read ieee", 0); };
       },
       "...\t done\r\n",
       "...\t failed\r\n",
       {O, O, O, O, O, O},
       {O, O, O, O, O, O},
       1,
       0,
       0,
       0},
  };
  for (const Case& c : cases) {
    for (bool on : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (on ? " (on)" : " (off)"));
      SetUp();
      job::Rules rules;
      if (on) c.setRule(rules);
      Recorder recorder;
      FakeRun run(recorder, rules, 6);
      job::Access access = Fake(6);
      c.arrange(access);
      run.Use(access, kTexts, rules);
      EXPECT_EQ(run.Read(1), on ? c.resultOn : c.resultOff);
      // Puts the read's words and the case's ending together, so that an ending belonging to
      // another line cannot satisfy the check.
      const std::string line =
          std::string("Reading Flash memory .................") + (on ? c.endOn : c.endOff);
      EXPECT_NE(recorder.said.find(line), std::string::npos) << "[" << recorder.said << "]";
      EXPECT_EQ(recorder.Shown(job::LampRole::kRead), on ? c.shownOn : c.shownOff);
      EXPECT_EQ(recorder.asked, on ? c.askedOn : c.askedOff);
    }
  }
}

// The read's progress by the pieces read, and what it leaves of the
// read-back image, as the single programmer shows them and as the others
// do.
TEST_F(JobRun, TheReadShowsItsProgressWhereTheEditionDoes) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    SetUp();
    // SetUp leaves the start address alone, and the percentages are worked out from the flash's
    // size, so it is fixed here.
    g_flashStart = 0;
    job::Rules rules;
    rules.readProgressOnPass = on;
    rules.readKeepsReadBack = on;
    Recorder recorder;
    FakeRun run(recorder, rules, 6);
    job::Access access = Fake(6);
    // The row is given a note so that clearing the read-back image can be seen in the calls. With
    // readKeepsReadBack on, "clear" must be missing.
    access.clearReadBack = [] { Note("clear", 1); };
    run.Use(access, kTexts, rules);
    ASSERT_EQ(run.Read(1), 1);
    // 1 KB of 32: off, by the bytes of the flash; on, over two more and
    // one percent ahead, from 0 and filled at the end.
    const std::vector<int32_t> progress =
        on ? std::vector<int32_t>{0, 4, 100} : std::vector<int32_t>{3};
    const std::vector<std::string> calls =
        on ? std::vector<std::string>{"read"} : std::vector<std::string>{"clear", "read"};
    EXPECT_EQ(recorder.progress, progress);
    EXPECT_EQ(g_t.calls, calls);
  }
}

// The blank check's progress and the step texts of its parts, as the
// single programmer shows them and as the others do.
TEST_F(JobRun, TheBlankCheckShowsItsPartsWhereTheEditionDoes) {
  struct Case {
    TargetMask notBlank;
    std::vector<int32_t> progressOff, progressOn;
  };
  // With the rule off the bar reaches 100 even when target 1 is not blank. With it on the bar
  // starts at 0, and a failed check never fills it.
  const Case cases[] = {{0, {100}, {0, 100}}, {0x01, {100}, {0}}};
  for (const Case& c : cases) {
    for (bool on : {false, true}) {
      SCOPED_TRACE(std::to_string(c.notBlank) + (on ? " (on)" : " (off)"));
      SetUp();
      g_t.notBlank = c.notBlank;
      job::Rules rules;
      rules.blankProgressOnPass = on;
      job::Texts texts = kTexts;
      texts.showsParts = on;
      Recorder recorder;
      FakeRun run(recorder, rules, 6);
      run.Use(Fake(6), texts, rules);
      run.BlankCheck(1);
      EXPECT_EQ(recorder.progress, on ? c.progressOn : c.progressOff);
      std::vector<std::string> parts;
      if (on) {
        parts = {"All Memory Blank checking"};
        // The used memory is checked only after the check of all memory has failed, so its step
        // text appears in that case alone.
        if (c.notBlank != 0) parts.emplace_back("Used Memory Blank checking");
      }
      EXPECT_EQ(recorder.stepTexts, parts);
    }
  }
}

// The one-target programmer shows its lock step as it runs: each target's
// lamp, and a failure's engine error text after its line. The others leave
// both to the run's end.
TEST_F(JobRun, TheLockStepShownWhereTheRuleSaysWithItsEngineError) {
  using S = job::LampState;
  struct Case {
    const char* name;
    int32_t rowResult;  // the row's result for a target that fails
    int32_t result;
    std::array<S, 6> shown;
    const char* said;
  };
  // In both cases target 2 fails and the mask says so. The step returns the row's own number with
  // the rule on or off, and a row result of 0 has no engine text to add.
  const std::vector<Case> cases = {
      {"target 2 not locked",
       0,
       0,
       {S::kPassed, S::kFailed, S::kPassed, S::kPassed, S::kPassed, S::kPassed},
       "Writing Lock bits ...................\t failed\r\n"},
      {"the link lost",
       kErrTargetInit,
       kErrTargetInit,
       {S::kPassed, S::kFailed, S::kPassed, S::kPassed, S::kPassed, S::kPassed},
       "Writing Lock bits ...................\t failed\r\n"
       "Communication intialization with target device error.\r\n"},
  };
  // Static so that the lambda below can use it without a capture; one with captures could not
  // become a plain function row. It is set anew for each case before the step runs.
  static int32_t failing = 0;
  for (const Case& c : cases) {
    for (bool shown : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (shown ? " (shown)" : " (at the end)"));
      SetUp();
      g_t.lockFails = 0x02;
      failing = c.rowResult;
      Recorder recorder;
      job::Rules rules;
      rules.lockStepShown = shown;
      job::Texts texts = kTexts;
      texts.engineErrorTexts = shown;
      FakeRun run(recorder, rules, 6);
      job::Access access = Fake(6);
      access.writeLock = [](uint8_t* ok) {
        *ok = static_cast<uint8_t>(g_t.active & ~g_t.lockFails);
        return Note("lock", failing);
      };
      run.Use(access, texts, rules);
      EXPECT_EQ(run.WriteLock(), c.result);
      // All lamps at kOff, the state of a lamp the step never lit: without the rule the step
      // itself shows nothing.
      const std::array<S, 6> none{};
      EXPECT_EQ(recorder.Shown(job::LampRole::kLock), shown ? c.shown : none);
      EXPECT_EQ(recorder.said,
                shown ? c.said : "Writing Lock bits ...................\t failed\r\n");
    }
  }
}

// Where an access has a row for the engine's coarser sequence, the step
// calls it once in place of its piece-by-piece loop.
TEST_F(JobRun, AnEngineSequenceRowTakesThePlaceOfTheStepsLoop) {
  struct Case {
    const char* name;
    void (*row)(job::Access&);
    void (*arrange)();
    int32_t (*act)(FakeRun&);
    std::vector<std::string> callsLooping;
    std::vector<std::string> callsWithRow;
  };
  // Each case runs the same step without and with the coarser row. The second is the exception:
  // Erase(1) erases all memory with the mass erase, even though the setup asks for pages and the
  // row is there.
  const std::vector<Case> cases = {
      {"the setup's page erase",
       [](job::Access& a) {
         a.erasePages = [](uint8_t* ok) {
           *ok = g_t.active;
           return Note("erase walk", 1);
         };
       },
       [] { g_setup.FlashEraseModeIndex = 2; },
       [](FakeRun& run) { return run.Erase(0); },
       {"erase page"},
       {"erase walk"}},
      {"all memory is erased whole either way",
       [](job::Access& a) { a.erasePages = [](uint8_t*) { return Note("erase walk", 1); }; },
       [] { g_setup.FlashEraseModeIndex = 2; },
       [](FakeRun& run) { return run.Erase(1); },
       {"erase"},
       {"erase"}},
      {"the whole flash blank check",
       [](job::Access& a) {
         a.blankAll = [](uint8_t* blank) -> int32_t {
           *blank = g_t.active;
           return Note("blank walk", 1);
         };
       },
       [] {},
       [](FakeRun& run) { return run.BlankCheck(1); },
       {"blank"},
       {"blank walk"}},
      {"the used memory blank check",
       [](job::Access& a) {
         a.blankUsed = [](int32_t, uint8_t* blank) {
           *blank = g_t.active;
           return Note("used check", 1);
         };
       },
       [] {},
       [](FakeRun& run) { return run.BlankCheck(0); },
       {"blank"},
       {"used check"}},
      {"the read-back verification",
       [](job::Access& a) {
         a.verifyReadBack = [](uint8_t* ok) {
           *ok = g_t.active;
           return Note("read-back walk", 1);
         };
       },
       [] { g_setup.VerifyModeIndex = 1; },
       [](FakeRun& run) { return run.Verify(); },
       {"compare"},
       {"read-back walk"}},
  };
  for (const Case& c : cases) {
    for (bool withRow : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (withRow ? " (row)" : " (loop)"));
      SetUp();
      c.arrange();
      Recorder recorder;
      job::Rules rules;
      FakeRun run(recorder, rules, 6);
      job::Access access = Fake(6);
      // Fake gives these rows no value, and the step takes that as their absence and uses its own
      // loop.
      if (withRow) c.row(access);
      run.Use(access, kTexts, rules);
      EXPECT_EQ(c.act(run), 1);
      EXPECT_EQ(g_t.calls, withRow ? c.callsWithRow : c.callsLooping);
    }
  }
}

// Where any target that passed passes the step, a target that failed
// fails alone, by its lamp; else it fails the step. Each target's lamp
// tells its own result either way.
TEST_F(JobRun, AnyTargetPassingPassesTheStepAndEachLampTellsItsTarget) {
  using S = job::LampState;
  constexpr S P = S::kPassed, F = S::kFailed, W = S::kWritten;
  struct Case {
    const char* name;
    void (*arrange)(job::Access&);
    int32_t (*act)(FakeRun&);
    job::LampRole role;
    int32_t resultOff, resultOn;
    std::array<S, 6> shownOff, shownOn;
    const char* lineOff;
    const char* lineOn;
  };
  // Both columns of lamps are the same except in the restore case, so the rule mostly decides the
  // step's result or its line. For the failed write even the result stays 1, and only the ending
  // changes, from failed to done.
  const std::vector<Case> cases = {
      {"target 2 differs",
       [](job::Access&) { g_t.differs = 0x02; },
       [](FakeRun& run) { return run.Verify(); },
       job::LampRole::kVerify,
       0,
       1,
       {P, F, P, P, P, P},
       {P, F, P, P, P, P},
       "Verifying check sum ......................"
       "...\t failed\r\n",
       "Verifying check sum ......................"
       "...\t failed\r\n"},
      {"target 3 lost its retained bytes: partly verified",
       [](job::Access& a) { a.retained = [] { return uint8_t{0x3B}; }; },
       [](FakeRun& run) { return run.Verify(); },
       job::LampRole::kVerify,
       0,
       1,
       {P, P, S::kPartly, P, P, P},
       {P, P, S::kPartly, P, P, P},
       "Verifying check sum ......................"
       "...\t failed\r\n",
       "Verifying check sum ......................"
       "...\t failed\r\n"},
      {"target 1 was not given its retained bytes back",
       [](job::Access& a) {
         // The restore is part of the erase step only while this switch is on; SetUp turns it off.
         g_setup.RetainFlashDataEn = 1;
         // The row itself succeeds; only the missing bit in the mask (0x3E) tells that target 1
         // got nothing back. Without the rule that is enough to fail the step for all.
         a.retainRestore = [](uint8_t* ok) {
           *ok = static_cast<uint8_t>(g_t.active & ~0x01);
           return 1;
         };
       },
       [](FakeRun& run) { return run.Erase(0); },
       job::LampRole::kErase,
       0,
       1,
       {F, F, F, F, F, F},
       {W, W, W, W, W, W},
       "Restoring Retain Data................."
       "...\t OK\r\n",
       "Restoring Retain Data................."
       "...\t OK\r\n"},
      {"target 4 fails its write",
       [](job::Access&) { g_t.writeFails = 0x08; },
       [](FakeRun& run) { return run.Write(); },
       job::LampRole::kWrite,
       1,
       1,
       {W, W, W, F, W, W},
       {W, W, W, F, W, W},
       "Flash programming ................."
       "...\t failed\r\n",
       "Flash programming ................."
       "...\t done\r\n"},
  };
  for (const Case& c : cases) {
    for (bool on : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (on ? " (on)" : " (off)"));
      SetUp();
      Recorder recorder;
      job::Rules rules;
      rules.anyTargetPasses = on;
      // Keeps the sums out of the write step, so the write case shows the writing alone.
      rules.writeLeavesSums = true;
      FakeRun run(recorder, rules, 6);
      job::Access access = Fake(6);
      c.arrange(access);
      run.Use(access, kTexts, rules);
      EXPECT_EQ(c.act(run), on ? c.resultOn : c.resultOff);
      EXPECT_EQ(recorder.Shown(c.role), on ? c.shownOn : c.shownOff);
      EXPECT_NE(recorder.said.find(on ? c.lineOn : c.lineOff), std::string::npos)
          << "[" << recorder.said << "]";
    }
  }
}

// A blank check shows a target blank only where the code goes as partly
// blank, and one that is not blank there as failed; AUTO PROGRAM's check
// of the used memory alone knows no partly blank target.
TEST_F(JobRun, TheBlankLampsTellWholeAndPartlyBlankTargets) {
  using S = job::LampState;
  // Set once for both forms. Targets 5 and 6 are still expected to show as passed, because they
  // are not among the targets found wanting.
  g_t.active = 0x0F;  // targets 5 and 6 take no part
  job::Access access = Fake(6);
  // 0x09 is targets 1 and 4. Together with 0x0B from the next row, target 2 is blank only where
  // the code goes and target 3 is blank in neither, which are the two states the lamps must tell
  // apart.
  access.blankAll = [](uint8_t* blank) {
    *blank = 0x09;  // 2 and 3 are not blank throughout
    return 1;
  };
  access.blankUsed = [](int32_t, uint8_t* blank) {
    *blank = 0x0B;  // 3 is not blank where the code goes
    return 1;
  };
  // Form 1 checks all memory and then the used part, so it can tell partly blank from not blank.
  // Form 0 checks the used part alone and shows target 2 as plainly passed. Target 3 makes both
  // return 0.
  for (int form : {1, 0}) {
    SCOPED_TRACE(form);
    Recorder recorder;
    job::Rules rules;
    FakeRun run(recorder, rules, 6);
    run.Use(access, kTexts, rules);
    EXPECT_EQ(run.BlankCheck(form), 0);
    const std::array<S, 6> shown = form == 1 ? std::array<S, 6>{S::kPassed, S::kPartly, S::kFailed,
                                                                S::kPassed, S::kPassed, S::kPassed}
                                             : std::array<S, 6>{S::kPassed, S::kPassed, S::kFailed,
                                                                S::kPassed, S::kPassed, S::kPassed};
    EXPECT_EQ(recorder.Shown(job::LampRole::kBlank), shown);
  }
}

// The gang programmer's IEEE addresses read are shown, not said, and its
// check compares every enabled target's address, a target that differs
// failing alone.
TEST_F(JobRun, TheIeeeRulesChangeWhatIsSaidAndWhichTargetsAreCompared) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    SetUp();
    g_setup.IEEEAddressOption = 5;
    // The gap between enabled (0x3F) and active (0x1F) is what the test turns on: with the rules
    // on target 6 is compared, with them off it is not.
    g_t.active = 0x1F;  // target 6 is enabled but takes no part
    Recorder recorder;
    job::Rules rules;
    rules.ieeeReadUnsaid = on;
    rules.ieeeCheckByRead = on;
    FakeRun run(recorder, rules, 6);
    EXPECT_EQ(run.ReadIeee(1), 1);
    EXPECT_EQ(
        recorder.said.find(" Target 1: IEEE Address = 0x0000000000001000") == std::string::npos,
        on);
    // Sets the addresses the check compares with to what the fake reads, then spoils target 6's:
    // it reads 0x1005 and is held against 0x2000.
    for (int t = 0; t < 6; ++t) run.ieeeWritten[static_cast<size_t>(t)] = 0x1000 + t;
    run.ieeeWritten[5] = 0x2000;
    // Clears the first read's words, so the exact comparison below sees only what the check says.
    recorder.said.clear();
    EXPECT_EQ(run.ReadIeee(3), 1);
    // With the rules on the line ends in failed although the step returns 1, since a target that
    // differs fails alone.
    EXPECT_EQ(recorder.said, std::string("Verifying IEEE Address..............") +
                                 (on ? "...\t failed\r\n" : "...\t OK\r\n"));
  }
}

// A line about one target names it where the edition has several.
TEST_F(JobRun, LinesAboutATargetNameItOnlyWhereThereAreSeveral) {
  for (bool names : {true, false}) {
    job::Texts texts = kTexts;
    texts.namesTarget = names;
    Recorder recorder;
    job::Rules rules;
    FakeRun run(recorder, rules, names ? 6 : 1);
    run.Use(Fake(names ? 6 : 1), texts, rules);
    // 0x05 is targets 1 and 3, so there are two lines, and the gap shows that a line carries the
    // target's own number and not a running count.
    g_t.active = names ? 0x05 : 0x01;
    // Goes in as zeros, while the expected lines show 0xF0 and 0xF2, so the values reported are
    // those the lock row reads.
    std::array<uint8_t, job::kMaxTargets> bytes{};
    run.ReportLockBits(bytes);
    EXPECT_EQ(recorder.said, names
                                 ? " Target 1: Lock Bits = 0xF0\r\n Target 3: Lock Bits = 0xF2\r\n"
                                 : "  Lock Bits = 0xF0\r\n");
  }
}

TEST_F(JobRun, AFailedIeeeWriteReadsTheAddressesBackWithoutCountingThem) {
  g_setup.IEEEAddressOption = 1;
  Recorder recorder;
  job::Rules rules;
  FakeRun run(recorder, rules, 6);
  const job::Access& fake = Fake(6);
  // Copied before its row is replaced, as `fake` refers to the table all the tests share.
  job::Access failing = fake;
  failing.ieeeWrite = [](const uint64_t*, bool) { return Note("write ieee", 18); };
  run.Use(failing, kTexts, rules);
  run.tally.SetPlan(job::kStepIeeeWrite | job::kStepIeeeRead);
  EXPECT_EQ(run.WriteIeee(1), 0);
  // The failed write is followed by a read, so the user sees which addresses the targets hold.
  EXPECT_EQ(g_t.calls, (std::vector<std::string>{"write ieee", "read ieee"}));
  EXPECT_NE(recorder.said.find(" -- Flash is not blank in the IEEE address location.\r\n"),
            std::string::npos);
  // The read is in the plan and succeeded, but it must not raise target 1's count: a pass here
  // would make up for the write that failed.
  EXPECT_EQ(run.tally.Passed(0), 0);
}

// The single programmer's IEEE words and rules: the address read is not
// said, a failed read or write returns the engine's number and says its
// text, a failed read marks the field, and AUTO PROGRAM's check is a read
// like the first. Off, the step returns 0, shows what it read and compares
// at the check.
TEST_F(JobRun, TheIeeeStepKeepsTheEnginesNumbersWhereTheEditionSays) {
  using S = job::LampState;
  // Static for the same reason as in the lock test: the rows are lambdas without captures. Both
  // are set for each case before the step runs.
  static int32_t readResult = 1;
  static int32_t writeResult = 1;
  struct Case {
    const char* name;
    int32_t read;      // the read row's result
    int32_t write;     // the write row's result (0: no write)
    int32_t form;      // the read's form
    int32_t onResult;  // the step's result with the rules on, and off
    int32_t offResult;
    const char* on;  // what is said with the rules on, and off
    const char* off;
    const char* onField;  // the read field with the rules on, and off
    const char* offField;
    S onLamp;  // the IEEE lamp's last state with the rules on, and off
    S offLamp;
  };
  // With the rules off a failed read still shows the value the row left, the bytes of 0x1000 with
  // the highest first; with them on the field is marked. In the check, form 3, the rules turn a
  // comparison into another read, so the field and lamp are filled only then. After a failed write
  // the lamp stays failed though the read that follows succeeds.
  const std::vector<Case> cases = {
      {"read fails", kErrDataRead, 0, 1, kErrDataRead, 0,
       "Reading IEEE Address....................\t failed\r\nData read error.\r\n",
       "Reading IEEE Address....................\t failed\r\n", "????", "00 00 00 00 00 00 10 00 ",
       S::kFailed, S::kFailed},
      {"check", 1, 0, 3, 1, 1, "Reading IEEE Address....................\t done\r\n",
       "Verifying IEEE Address.................\t OK\r\n", "00 00 00 00 00 00 10 00 ", "",
       S::kPassed, S::kOff},
      {"write fails", 1, kErrIeeeNotBlank, 1, kErrIeeeNotBlank, 0,
       "Writing IEEE Address .......................\t failed\r\n"
       "Flash not blank in the IEEE address location error.\r\n"
       " -- Flash is not blank in the IEEE address location.\r\n"
       "Reading IEEE Address....................\t done\r\n",
       "Writing IEEE Address .......................\t failed\r\n"
       " -- Flash is not blank in the IEEE address location.\r\n"
       "Reading IEEE Address....................\t done\r\n"
       "  IEEE Address = 0x0000000000001000\r\n",
       "00 00 00 00 00 00 10 00 ", "00 00 00 00 00 00 10 00 ", S::kFailed, S::kFailed},
  };
  for (const Case& c : cases) {
    for (bool on : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (on ? " (on)" : " (off)"));
      SetUp();
      g_setup.IEEEAddressOption = 5;
      // Makes the enabled mask 0x01, in step with the run's single target.
      g_t.count = 1;
      g_t.active = 1;
      readResult = c.read;
      writeResult = c.write;
      Recorder recorder;
      job::Rules rules;
      rules.ieeeCheckRereads = on;
      rules.ieeeReadUnsaid = on;
      rules.engineErrorResult = on;
      job::Texts texts = kTexts;
      texts.namesTarget = false;
      texts.engineErrorTexts = on;
      texts.ieeeUnread = on ? "????" : nullptr;
      FakeRun run(recorder, rules, 1);
      job::Access access = Fake(1);
      // Fills in an address even when it returns a failure, which is how the case with the rules
      // off can show what was read.
      access.ieeeRead = [](uint64_t values[6]) {
        std::fill(values, values + 6, 0);
        values[0] = 0x1000;
        return Note("read ieee", readResult);
      };
      access.ieeeWrite = [](const uint64_t*, bool) { return Note("write ieee", writeResult); };
      run.Use(access, texts, rules);
      // The same address the row gives, so the comparison in the check case passes.
      run.ieeeWritten[0] = 0x1000;
      EXPECT_EQ(c.write != 0 ? run.WriteIeee(1) : run.ReadIeee(c.form),
                on ? c.onResult : c.offResult);
      EXPECT_EQ(recorder.said, on ? c.on : c.off);
      EXPECT_EQ(recorder.readIeee, on ? c.onField : c.offField);
      // A read error is asked about once, with the rules on or off; the other cases ask nothing.
      EXPECT_EQ(recorder.asked, c.read == kErrDataRead ? 1 : 0);
      EXPECT_EQ(recorder.Shown(job::LampRole::kIeee)[0], on ? c.onLamp : c.offLamp);
    }
  }
}

// The application starts as the setup says, runs its time and is switched
// off; with no run time it is left running.
TEST_F(JobRun, TheApplicationStartsAsTheSetupSays) {
  struct Case {
    int32_t mode;
    int32_t seconds;
    std::vector<std::string> started;
    const char* said;
  };
  // Mode 0 starts nothing even with a run time set. Modes 1 and 2 switch the supply on first, and
  // the soft reset does not. Without a run time there is neither a "run" nor an "off", so the
  // application is left going.
  const Case cases[] = {
      {0, 5, {}, ""},
      {1,
       0,
       {"supply on", "reset"},
       " --- Resetting Target device --- \r\n --- Start application program ---\r\n"},
      {2,
       2,
       {"supply on", "toggle", "run 2000", "off"},
       " --- Toggling Vcc and Reset --- \r\n --- Start application program ---\r\n"
       " --- Stop application program ---\r\n"},
      {3,
       0,
       {"soft reset"},
       " --- Soft Reset ---............................\t failed\r\n"
       " --- Start application program ---\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    g_setup.ApplicationStartEnable = c.mode;
    g_setup.ApplProgramRunTime = c.seconds;
    Recorder recorder;
    job::Rules rules;
    FakeRun run(recorder, rules, 1);
    run.StartApplication();
    EXPECT_EQ(run.started, c.started);
    EXPECT_EQ(recorder.said, c.said);
  }
}

// Where the lock bits end the ladder, a lock write that failed fails AUTO
// PROGRAM; elsewhere the ladder passed before them and the lock bits count
// for the targets' results alone.
TEST_F(JobRun, ALockWriteThatFailedEndsTheLadderOnlyWhereTheRuleSaysSo) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "the lock bits end the ladder" : "they do not");
    SetUp();
    // All six targets fail, so the lock write fails as a whole and not just for some of them.
    g_t.lockFails = 0x3F;
    job::Rules rules;
    rules.lockEndsLadder = on;
    Recorder recorder;
    FakeRun run(recorder, rules, 6);
    run.tally.SetPlan(kPlan);
    EXPECT_EQ(run.Ladder(), on ? 0 : 1);
    // Stops the test here if nothing was called, because back() on an empty vector is undefined.
    ASSERT_FALSE(g_t.calls.empty());
    EXPECT_EQ(g_t.calls.back(), "lock");
  }
}

// A step that failed ends with the engine's number its row (or the
// connection) gave where the rule keeps it, else 0; the number's text
// follows the failed line where the edition's words carry it.
TEST_F(JobRun, AFailedStepEndsWithTheEngineNumberWhereTheRuleKeepsIt) {
  struct Case {
    const char* name;
    void (*row)(job::Access&);
    void (*arrange)(FakeRun&);
    int32_t (*act)(FakeRun&);
    int32_t number;
    const char* said;  // the failed line, before the number's text
  };
  const std::vector<Case> cases = {
      {"a page write",
       [](job::Access& a) {
         a.writeRange = [](int32_t, int32_t, uint8_t* ok) {
           *ok = 0;
           return Note("write", kErrFlashProgram);
         };
       },
       [](FakeRun&) {}, [](FakeRun& run) { return run.Write(); }, kErrFlashProgram,
       "Flash programming ....................\t failed\r\n"},
      {"a verification by sums",
       [](job::Access& a) {
         a.verifySums = [](uint8_t* ok) {
           *ok = 0;
           return Note("sums", kErrChecksumVerify);
         };
       },
       [](FakeRun&) {}, [](FakeRun& run) { return run.Verify(); }, kErrChecksumVerify,
       "Verifying check sum .........................\t failed\r\n"},
      {"a read-back verification",
       [](job::Access& a) {
         a.verifyReadBack = [](uint8_t* ok) {
           *ok = 0;
           return Note("read-back walk", kErrFlashVerify);
         };
       },
       [](FakeRun&) { g_setup.VerifyModeIndex = 1; }, [](FakeRun& run) { return run.Verify(); },
       kErrFlashVerify, "Verifying Flash Memory ...................\t failed\r\n"},
      {"a verification without a connection", [](job::Access&) {},
       [](FakeRun& run) { run.connected = kErrTargetInit; },
       [](FakeRun& run) { return run.Verify(); }, kErrTargetInit, ""},
  };
  for (const Case& c : cases) {
    for (bool on : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (on ? " (the engine's number)" : " (0)"));
      SetUp();
      Recorder recorder;
      job::Rules rules;
      rules.engineErrorResult = on;
      rules.writeLeavesSums = true;
      job::Texts texts = kTexts;
      texts.engineErrorTexts = on;
      FakeRun run(recorder, rules, 1);
      job::Access access = Fake(1);
      c.row(access);
      run.Use(access, texts, rules);
      // Comes after Use() because it works on the run as well as on the setup: the last case
      // changes what Connect gives.
      c.arrange(run);
      EXPECT_EQ(c.act(run), on ? c.number : 0);
      // The engine's text is expected only where a failed line was said. Without a connection the
      // step returns the number but says no line for the text to follow.
      const std::string text = on && *c.said != 0 ? Engine_Error_Text(c.number) : "";
      EXPECT_NE(recorder.said.find(c.said + text), std::string::npos) << recorder.said;
    }
  }
}

// The single programmer's verification: it says OK where there is nothing
// to verify, fails its lamp without a connection, tries again only while
// the run goes on, and a failure leaves the progress bar where it stopped.
TEST_F(JobRun, TheVerificationRulesOfTheSingleProgrammer) {
  using S = job::LampState;
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "the rules on" : "off");
    job::Rules rules;
    // On in both rounds, so the third part shows that a run being stopped is not verified again
    // even where the rule would repeat it.
    rules.verifyAgain = true;
    rules.verifyNoneSaysOk = on;
    rules.verifyLampFailsUnconnected = on;
    rules.failedVerifyKeepsProgress = on;

    SetUp();
    // Nothing to verify counts as a pass, and the edition is still told that the sums are
    // verified; the rule only adds the OK.
    g_setup.VerifyModeIndex = 0;
    Recorder none;
    FakeRun nothing(none, rules, 1);
    EXPECT_EQ(nothing.Verify(), 1);
    EXPECT_EQ(none.said, on ? "...\t OK\r\n" : "");
    EXPECT_EQ(nothing.parts, std::vector<std::string>{"sums verified"});

    SetUp();
    Recorder unconnected;
    FakeRun lost(unconnected, rules, 1);
    // The step ends before it reaches the targets, so no row may be called. The rule decides only
    // whether the lamp shows it.
    lost.connected = 0;
    EXPECT_EQ(lost.Verify(), 0);
    EXPECT_EQ(unconnected.Shown(job::LampRole::kVerify)[0], on ? S::kFailed : S::kOff);
    EXPECT_TRUE(g_t.calls.empty());

    SetUp();
    g_t.differs = 0x01;
    Recorder stopped;
    FakeRun halted(stopped, rules, 1);
    halted.stopping = true;
    EXPECT_EQ(halted.Verify(), 0);
    // One "sums" and not two: the failed check would be repeated, but the run is stopping. The
    // edition is told of the difference all the same.
    EXPECT_EQ(g_t.calls, std::vector<std::string>{"sums"});
    EXPECT_EQ(halted.parts, std::vector<std::string>{"sums differ"});
  }
}

// The progress bar after a failed verification: full, or where the
// failure left it.
TEST_F(JobRun, AFailedVerificationLeavesTheProgressWhereTheRuleSays) {
  // Watches the progress alone. It leaves lamps and fields to the observer's own versions, as this
  // test has no use for them.
  class ProgressShown final : public job::Observer {
   public:
    std::vector<int32_t> shown;
    void Line(std::string_view) override {}
    job::Answer Ask(const job::Question&) override { return job::Answer::kOk; }
    void Progress(int32_t percent) override { shown.push_back(percent); }
  };
  for (bool keeps : {false, true}) {
    SCOPED_TRACE(keeps ? "kept" : "full");
    SetUp();
    g_t.differs = 0x01;
    ProgressShown progress;
    job::Rules rules;
    rules.failedVerifyKeepsProgress = keeps;
    // Supplies only the two methods it needs, so the edition's other parts, such as ShowSums and
    // Stopping, run in the base class's own form and not in FakeRun's.
    struct Watched final : public job::Run {
      Watched(job::Observer& o, const job::Rules& r) : job::Run(Fake(1), o, kTexts, r) {}
      int32_t Connect() override { return 1; }
      TargetMask PassedSoFar() override { return 0; }
    } watched(progress, rules);
    EXPECT_EQ(watched.Verify(), 0);
    // When the rule keeps the bar, the step sends no progress at all; otherwise the one value sent
    // is 100, even though the verification failed.
    EXPECT_EQ(progress.shown, keeps ? std::vector<int32_t>{} : std::vector<int32_t>{100});
  }
}

// Before the write's line the edition readies the targets: where it
// cannot, nothing is written and the write's lamp fails; after the line it
// learns which targets were written.
TEST_F(JobRun, TheWriteAsksTheEditionBeforeItsLineAndTellsItAfter) {
  using S = job::LampState;
  for (bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "ready" : "not ready");
    SetUp();
    g_t.count = 1;
    g_t.active = 0x01;
    Recorder recorder;
    job::Rules rules;
    // Without this the write would end with a check of the sums, and the call list would hold more
    // than "write".
    rules.writeLeavesSums = true;
    FakeRun run(recorder, rules, 1);
    run.readyToWrite = ready;
    EXPECT_EQ(run.Write(), ready ? 1 : 0);
    EXPECT_EQ(g_t.calls, ready ? std::vector<std::string>{"write"} : std::vector<std::string>{});
    // When the targets could not be readied the edition hears nothing more: with no write there is
    // no WriteEnded, and the line about the programming is not said either.
    const std::vector<std::string> parts =
        ready ? std::vector<std::string>{"ready", "ended 1"} : std::vector<std::string>{"ready"};
    EXPECT_EQ(run.parts, parts);
    EXPECT_EQ(recorder.said.find("Flash programming") != std::string::npos, ready);
    EXPECT_EQ(recorder.Shown(job::LampRole::kWrite)[0], ready ? S::kWritten : S::kFailed);
  }
}

}  // namespace
