// The edition record and the procedure interface: captions of the
// procedure buttons, and an edition that brings its own procedures.
#include "programmer/edition/edition.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "programmer/edition/procedure.h"
#include "programmer/single/procedures_single.h"
#include "programmer/run/single_run.h"

namespace programmer {
namespace {

// A set's insert returns false in .second for a value it already holds, so a repeated code or
// button id fails at the second row that uses it. The lookups are compared by address: they must
// return the table's own row, not an equal copy. Codes 0 and 15 have no row and must give null.
TEST(Edition, EveryProcedureHasOneCodeAndOneButton) {
  std::set<int32_t> codes;
  std::set<int32_t> buttons;
  for (const ProcedureRow& row : kQuelvaneEdition.procedures) {
    EXPECT_TRUE(codes.insert(row.code).second) << row.code;
    EXPECT_TRUE(buttons.insert(row.buttonId).second) << row.buttonId;
    EXPECT_EQ(Procedure_For_Button(kQuelvaneEdition, row.buttonId), &row);
    EXPECT_EQ(Procedure_Find(kQuelvaneEdition, row.code), &row);
  }
  EXPECT_EQ(Procedure_Find(kQuelvaneEdition, 0), nullptr);
  EXPECT_EQ(Procedure_Find(kQuelvaneEdition, 15), nullptr);
  // The edition keeps its script button id apart from the rows, so this checks that the id leads
  // to a row, and to one captioned by the script rule.
  const ProcedureRow* script =
      Procedure_For_Button(kQuelvaneEdition, kQuelvaneEdition.scriptButtonId);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->rule, CaptionRule::kScript);
}

// One expected caption for a procedure code, a phase and a context. The name becomes part of the
// generated test's name, so it must be unique and hold no spaces or punctuation.
struct CaptionCase {
  const char* name;
  int32_t code;
  CaptionPhase phase;
  CaptionContext context;
  std::string caption;
};

const CaptionContext kNoScript{};
const CaptionContext kShortScript{true, "run.sf", false};
// This name has 20 characters and the captions below keep the first 16, "production_line_". With
// the 8 characters of "CANCEL: " that makes exactly 24, the limit the test checks.
const CaptionContext kLongScript{true, "production_line_7.sf", false};
const CaptionContext kBoot{false, "", true};

// The text for no script differs by phase: "CANCEL - none", "Script File - none" and "Script -
// none". The label phase shows no script name even when one is loaded, and the boot context
// changes the lock check's ended and label captions but not its running one.
const CaptionCase kCaptionCases[] = {
    {"AutoProgramRunning", 2, CaptionPhase::kRunning, kNoScript, "***CANCEL***"},
    {"AutoProgramAfterRun", 2, CaptionPhase::kEnded, kNoScript, "AUTO PROG."},
    {"AutoProgramLabel", 2, CaptionPhase::kLabel, kNoScript, "AUTO PROGRAM"},
    {"ReadSnRunning", 12, CaptionPhase::kRunning, kNoScript, "***X***"},
    {"WriteIeeeRunning", 13, CaptionPhase::kRunning, kNoScript, "***X***"},
    {"NextAfterStop", 11, CaptionPhase::kStopped, kNoScript, "NEXT  ( F5 )"},
    {"LockCheckAfterRun", 3, CaptionPhase::kEnded, kNoScript, "Verify LOCK Bits"},
    {"LockCheckBootDevice", 3, CaptionPhase::kEnded, kBoot, "Check Access"},
    {"LockCheckBootLabel", 3, CaptionPhase::kLabel, kBoot, "Check Access"},
    {"LockCheckBootRunning", 3, CaptionPhase::kRunning, kBoot, "***CANCEL***"},
    {"ScriptRunning", 10, CaptionPhase::kRunning, kShortScript, "CANCEL: run.sf"},
    {"ScriptRunningCut", 10, CaptionPhase::kRunning, kLongScript, "CANCEL: production_line_"},
    {"ScriptRunningNone", 10, CaptionPhase::kRunning, kNoScript, "CANCEL - none"},
    {"ScriptEnded", 10, CaptionPhase::kEnded, kLongScript, "Script: production_line_"},
    {"ScriptEndedNone", 10, CaptionPhase::kEnded, kNoScript, "Script File - none"},
    {"ScriptStopped", 10, CaptionPhase::kStopped, kShortScript, "Script: run.sf"},
    {"ScriptStoppedNone", 10, CaptionPhase::kStopped, kNoScript, "Script - none"},
    {"ScriptLabel", 10, CaptionPhase::kLabel, kShortScript, "Script File"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CaptionCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const CaptionCase& c, std::ostream* os) {
  *os << c.name;
}

class ProcedureCaption : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(ProcedureCaption, FollowsThePhaseAndTheContext) {
  const CaptionCase& c = GetParam();
  const ProcedureRow* row = Procedure_Find(kQuelvaneEdition, c.code);
  ASSERT_NE(row, nullptr);
  const std::string caption = Procedure_Caption(*row, c.phase, c.context);
  EXPECT_EQ(caption, c.caption);
  EXPECT_LE(caption.size(), 24u);
}

INSTANTIATE_TEST_SUITE_P(Table, ProcedureCaption, ::testing::ValuesIn(kCaptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Another edition brings its own rows; Procedure_Run reaches them and
// nothing else.
int g_ranAutoProgram = 0;
// The counter proves that this function ran, which the return value 1 alone would not.
int32_t OtherAutoProgram(job::Run& /*run*/) {
  ++g_ranAutoProgram;
  return 1;
}

const std::array<ProcedureRow, 2> kOtherRows = {{
    {.code = 2, .buttonId = 1001, .caption = "AUTO PROGRAM", .run = &OtherAutoProgram},
    {.code = 4, .buttonId = 1003, .caption = "ERASE FLASH"},
}};

// The edition is a copy of the built-in one with a few fields replaced before it is installed.
// Installing null at the end brings the built-in edition back, checked by address; without that,
// later tests in the process would start with this one's rows.
TEST(Edition, AnInstalledEditionRunsItsOwnProcedures) {
  g_ranAutoProgram = 0;
  Edition other = kQuelvaneEdition;
  other.programName = "Other";
  other.startupCommand = 19;
  other.procedures = kOtherRows;
  Edition_Install(&other);
  EXPECT_EQ(CurrentEdition().startupCommand, 19);
  EXPECT_EQ(Procedure_Run(2), 1);
  EXPECT_EQ(g_ranAutoProgram, 1);
  EXPECT_EQ(Procedure_Run(4), 0);   // a row without its procedure yet
  EXPECT_EQ(Procedure_Run(10), 0);  // no such row in this edition
  Edition_Install(nullptr);
  EXPECT_EQ(&CurrentEdition(), &kQuelvaneEdition);
  // Back to the programmer's own AUTO PROGRAM, not the other edition's.
  EXPECT_EQ(Procedure_Find(CurrentEdition(), 2)->run, &RunAutoProgram);
  EXPECT_EQ(g_ranAutoProgram, 1);
}

// The worker hands each procedure a run of its own from the edition's
// factory: what one procedure left in its run is gone for the next.
int g_runsMade = 0;
// One entry for each call of MarkTheRun, true if the run it was handed carried no marks.
std::vector<bool> g_handedFresh;

// Counts the call, then leaves the making to New_Single_Run, because MarkTheRun needs a run that
// SingleRun::Of can turn into a SingleRun.
std::unique_ptr<job::Run> CountedRun() {
  ++g_runsMade;
  return New_Single_Run();
}

// The state is recorded before the marks are set. If the same run were handed out twice, the
// second call would find the first call's marks and record false.
int32_t MarkTheRun(job::Run& run) {
  SingleRun& single = SingleRun::Of(run);
  g_handedFresh.push_back(!single.autoProgram && !single.snPrepared && !single.ClockStarted());
  single.autoProgram = true;
  single.snPrepared = true;
  single.StartClock(0);
  return 1;
}

const std::array<ProcedureRow, 1> kMarkingRows = {{
    {.code = 2, .buttonId = 1001, .caption = "AUTO PROGRAM", .run = &MarkTheRun},
}};

// Two runs of code 2 must give two factory calls and two true entries. The count is read after the
// call for code 4, so it would be 3 if a missing row still had a run made.
TEST(Edition, EveryProcedureRunsOnAFreshRunFromTheEditionsFactory) {
  // Both globals are reset here because the test can be repeated within one process.
  g_runsMade = 0;
  g_handedFresh.clear();
  Edition other = kQuelvaneEdition;
  other.procedures = kMarkingRows;
  other.newRun = CountedRun;
  Edition_Install(&other);
  EXPECT_EQ(Procedure_Run(2), 1);
  EXPECT_EQ(Procedure_Run(2), 1);
  EXPECT_EQ(Procedure_Run(4), 0);  // no row: no run made for it
  Edition_Install(nullptr);
  EXPECT_EQ(g_runsMade, 2);
  EXPECT_EQ(g_handedFresh, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace programmer
