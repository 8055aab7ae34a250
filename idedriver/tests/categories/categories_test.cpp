// The probe and range breakpoint categories: pages filled as the user
// does, validity with its box, the access codes that reach the driver,
// description texts of both naming schemes and workspace round trips.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "idedriver/categories.h"
#include "idedriver/categories_pages.h"
#include "idedriver/tests/categories/categories_test_support.h"
#include "platform/os/sound.h"
#include "platform/ui/headless.h"

namespace idedriver {
namespace {

using platform::ui::HeadlessBackend;
using platform::ui::IDCANCEL;
using platform::ui::IDOK;
using testing::MemoryStream;
using testing::RecordingHandler;
namespace r = range_page;
namespace p = probe_page;

// Gives each test its own scripted user interface and recorded sound port. Member order matters:
// each scoped object refers to the member declared before it, and reverse destruction removes the
// scoped object while its target still exists.
class CategoriesTest : public ::testing::Test {
 protected:
  HeadlessBackend ui;
  platform::ui::ScopedBackend useUi{ui};
  platform::os::RecordingSoundPort sound;
  platform::os::ScopedSoundPort useSound{sound};
};

// ---- the range page ---------------------------------------------------------

struct RangeCase {
  const char* name;
  const char* start;
  const char* end;
  int memory;  // radio id
  int access;  // radio id
  // When false, the expected type and addresses are not looked at and reason is; when true it is
  // the other way round.
  bool accepted;
  int type;  // reaching the driver
  uint32_t low;
  uint32_t high;
  // The part of the box text that follows "Cannot set breakpoint: ".
  const char* reason;  // of a refusal
};

// The expected type is 100 for code or 110 for data, plus 0 for read/write, 1 for read and 2 for
// write, so a data write is 110 + 2 = 112. The rows also cover digits without a 0x prefix,
// surrounding spaces, a range of one address and 0x100000000, the first value that needs 33 bits.
const RangeCase kRangeCases[] = {
    {"end below start", "0x200", "0x100", r::kData, r::kReadWrite, false, 0, 0, 0,
     "the end address is below the start address"},
    {"start alone", "0x200", "", r::kData, r::kReadWrite, true, 110, 0x200, 0x200, ""},
    {"data write", "0x100", "0x1FF", r::kData, r::kWrite, true, 112, 0x100, 0x1ff, ""},
    {"code read/write", "0", "0x7fff", r::kCode, r::kReadWrite, true, 100, 0, 0x7fff, ""},
    {"code read", "1234", "1234", r::kCode, r::kRead, true, 101, 0x1234, 0x1234, ""},
    {"code write", "0x8000", "0x18000", r::kCode, r::kWrite, true, 102, 0x8000, 0x18000, ""},
    {"data read", " 0x20 ", "0x2f", r::kData, r::kRead, true, 111, 0x20, 0x2f, ""},
    {"no start", "", "0x100", r::kData, r::kReadWrite, false, 0, 0, 0, "no start address"},
    {"start not hex", "0x12g", "", r::kData, r::kReadWrite, false, 0, 0, 0,
     "the start address is not a hexadecimal number"},
    {"end not hex", "0x10", "end", r::kCode, r::kRead, false, 0, 0, 0,
     "the end address is not a hexadecimal number"},
    {"end beyond 32 bits", "0x10", "0x100000000", r::kCode, r::kRead, false, 0, 0, 0,
     "the end address is not a hexadecimal number"},
};

// Drives the page once per row. A refused row must beep, show one box and leave the page open and
// the description unchanged; an accepted row is followed on through Create, Arm and Disarm to the
// records that the handler receives.
TEST_F(CategoriesTest, RangePageRefusesOrArmsTheAccessCode) {
  for (const RangeCase& c : kRangeCases) {
    SCOPED_TRACE(c.name);
    RangeBpCategory category(kSampleKeyedCategories);
    auto descr = category.NewDescr();
    bool refusedAndStayedOpen = false;
    // Only registers the script. It runs later, inside EditDescr, when the page opens, which is
    // why its findings go into a variable outside the lambda.
    ui.OnModal(kRangePageId, [&](platform::ui::Dialog& page) {
      ui.Type(page, r::kStart, c.start);
      ui.Type(page, r::kEnd, c.end);
      ui.Click(page, c.memory);
      ui.Click(page, c.access);
      ui.Click(page, IDOK);
      if (!c.accepted) {
        refusedAndStayedOpen = page.IsOpen();
        // The refused page is still open, so the script has to leave by Cancel, which makes
        // EditDescr answer false.
        ui.Click(page, IDCANCEL);
      }
    });
    // Queued beforehand because the box appears while EditDescr is still running.
    if (!c.accepted) ui.AnswerMessageBox(IDOK, "Cannot set breakpoint");
    // The backend lives through all rows and its box list keeps growing, so each row compares
    // against the count before its own edit. The sound record is emptied instead.
    const size_t boxesBefore = ui.MessageBoxes().size();
    sound.Clear();

    const bool ok = category.EditDescr(*descr);
    ASSERT_EQ(ok, c.accepted);
    const auto boxes = ui.MessageBoxes();
    if (!c.accepted) {
      EXPECT_TRUE(refusedAndStayedOpen);
      ASSERT_EQ(boxes.size(), boxesBefore + 1);
      EXPECT_EQ(boxes.back().caption, "Invalid breakpoint");
      EXPECT_EQ(boxes.back().text, std::string("Cannot set breakpoint: ") + c.reason);
      EXPECT_EQ(boxes.back().flags, platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION);
      ASSERT_EQ(sound.Events().size(), 1u) << "the page beeps";
      EXPECT_TRUE(sound.Events()[0].beep);
      // The description keeps what it had before the page.
      std::string reason;
      // The description was new and the page was cancelled, so Create can fail only if none of the
      // typed text was stored.
      EXPECT_FALSE(category.Create(*descr, &reason)) << "an empty start";
      continue;
    }
    EXPECT_EQ(boxes.size(), boxesBefore);
    std::string reason;
    auto bp = category.Create(*descr, &reason);
    ASSERT_TRUE(bp) << reason;
    RecordingHandler handler;
    ASSERT_EQ(bp->Arm(handler), 0);
    ASSERT_EQ(handler.set.size(), 1u);
    const ide::BreakRecord& got = handler.set[0];
    EXPECT_EQ(got.type, c.type);
    EXPECT_EQ(static_cast<uint32_t>(got.words[ide::kRangeStartWord]), c.low);
    EXPECT_EQ(static_cast<uint32_t>(got.words[ide::kRangeEndWord]), c.high);
    // A start alone arms low = high = 0x200, the same words as an explicit end of 0x200. This word
    // is what tells the two apart.
    EXPECT_EQ(got.words[ide::kRangeEndGivenWord], c.end[0] ? 1 : 0);
    ASSERT_EQ(bp->Disarm(handler), 0);
    ASSERT_EQ(handler.cleared.size(), 1u);
    // The serial ties the clear to the set, so the handler can recognise the same range again.
    EXPECT_EQ(handler.cleared[0].words[ide::kRangeSerialWord], got.words[ide::kRangeSerialWord]);
  }
  // Checked after the last row: a script step that went wrong or an answer that no box used would
  // show up here.
  EXPECT_TRUE(ui.ScriptProblems().empty());
  EXPECT_EQ(ui.PendingAnswers(), 0u);
}

TEST_F(CategoriesTest, RangePageShowsTheDescriptionAndStoresNormalisedAddresses) {
  // Under this naming scheme the key is "Range", so the description below must carry the same name
  // to be taken.
  RangeBpCategory category(kSingleNameCategories);
  TdRangeBreakpointDescr descr("Range");
  descr.start = "0x40";
  descr.end = "0x4f";
  descr.memory = ide::RangeMemory::kCode;
  descr.access = ide::RangeAccess::kWrite;
  ui.OnModal(kRangePageId, [&](platform::ui::Dialog& page) {
    EXPECT_EQ(page.Caption(), "Range");
    EXPECT_EQ(page.Text(r::kStart), "0x40");
    EXPECT_EQ(page.Text(r::kEnd), "0x4f");
    EXPECT_TRUE(page.IsChecked(r::kCode));
    EXPECT_FALSE(page.IsChecked(r::kData));
    EXPECT_TRUE(page.IsChecked(r::kWrite));
    // Neither radio group is clicked, so the type 102 expected below also proves that code and
    // write came from the description and survived the page.
    ui.Type(page, r::kStart, "ABCD");
    ui.Type(page, r::kEnd, "0XFFFF");
    ui.Click(page, IDOK);
  });
  ASSERT_TRUE(category.EditDescr(descr));
  // Typed text is stored in lower case with a 0x prefix, whether or not the user gave one: ABCD
  // becomes 0xabcd and 0XFFFF becomes 0xffff.
  EXPECT_EQ(descr.start, "0xabcd");
  EXPECT_EQ(descr.end, "0xffff");
  EXPECT_EQ(descr.Text(), "Range @ 0xabcd - 0xffff");
  EXPECT_EQ(descr.Type(), 102);

  // Cancel leaves the description as it was.
  ui.OnModal(kRangePageId, [&](platform::ui::Dialog& page) {
    ui.Type(page, r::kStart, "0x1");
    ui.Click(page, IDCANCEL);
  });
  EXPECT_FALSE(category.EditDescr(descr));
  // The script typed 0x1 before cancelling, so the old value shows that the page writes to the
  // description only on acceptance.
  EXPECT_EQ(descr.start, "0xabcd");
}

// ---- the probe page ---------------------------------------------------------

TEST_F(CategoriesTest, ProbePageStoresItsValuesOrRefusesABadExpression) {
  TdProbeBpCategory category(kSampleKeyedCategories);
  auto descr = category.NewDescr();
  ui.OnModal(kProbePageId, [&](platform::ui::Dialog& page) {
    EXPECT_EQ(page.Caption(), "Probe");
    // These three checks pin the defaults of a new description: probe 0, rising edge, condition
    // true.
    EXPECT_TRUE(page.IsChecked(p::kProbe0));
    EXPECT_TRUE(page.IsChecked(p::kRising));
    EXPECT_TRUE(page.IsChecked(p::kConditionTrue));
    ui.Click(page, p::kProbe2);
    ui.Click(page, p::kFalling);
    ui.Type(page, p::kCondition, "(count > 3");
    ui.Click(page, p::kConditionChanged);
    ui.Type(page, p::kSkip, "4");
    ui.Type(page, p::kAction, "log()");
    ui.Click(page, IDOK);  // refused: the bracket is not closed
    EXPECT_TRUE(page.IsOpen());
    // The condition still lacks its bracket here, yet the second box complains about the skip
    // count. The page therefore checks the count before the expressions.
    ui.Type(page, p::kSkip, "four");
    ui.Click(page, IDOK);  // refused: not a count
    EXPECT_TRUE(page.IsOpen());
    ui.Type(page, p::kSkip, "4");
    ui.Type(page, p::kCondition, "count > 3");
    ui.Click(page, IDOK);
  });
  // The answers are listed in the order in which the two refusals occur, each with the text of its
  // box.
  ui.AnswerMessageBox(IDOK, "Cannot set breakpoint: condition: missing ')'");
  ui.AnswerMessageBox(IDOK, "Cannot set breakpoint: the skip count is not a number");
  ASSERT_TRUE(category.EditDescr(*descr));
  EXPECT_TRUE(ui.ScriptProblems().empty());
  // One beep for each refused OK and none for the accepted one.
  EXPECT_EQ(sound.Events().size(), 2u);

  // Casting to a reference throws if the category produced another description type, so a wrong
  // type fails the test at this point.
  auto& probe = dynamic_cast<TdProbeBreakpointDescr&>(*descr);
  EXPECT_EQ(probe.probe, 2u);
  EXPECT_EQ(probe.edge, ProbeEdge::kFalling);
  // Compares expression, kind and skip count together; the typed "4" must have become the number
  // 4.
  EXPECT_EQ(probe.condition,
            (ide::BreakCondition{"count > 3", ide::ConditionKind::kChanged, 4}));
  EXPECT_EQ(probe.action.expression, "log()");
  EXPECT_EQ(probe.Text(), "SAMPLE_PROBE @ Probe# 2 falling if count > 3 changed skip 4");

  // A probe has no effect on the target: nothing reaches the driver.
  auto bp = category.Create(probe, nullptr);
  ASSERT_TRUE(bp);
  RecordingHandler handler;
  EXPECT_EQ(bp->Arm(handler), 0);
  EXPECT_TRUE(handler.set.empty());
}

// Checks validity without a page, so the probe number can take a value that the radio buttons do
// not offer.
TEST(ProbeDescription, ValidityAndTexts) {
  struct Case {
    const char* name;
    uint32_t probe;
    const char* condition;
    const char* action;
    bool valid;
    const char* reason;
  };
  const Case cases[] = {
      {"probe 0", 0, "", "", true, ""},
      {"probe 2 with expressions", 2, "a[i] == 'x'", "f(1, 2)", true, ""},
      {"probe 3", 3, "", "", false, "the probe number must be 0, 1 or 2"},
      {"condition ends in an operator", 1, "a +", "", false, "condition: incomplete"},
      {"action bracket wrong", 1, "", "f(]", false, "action: unmatched ']'"},
      {"unterminated quote", 1, "c == 'x", "", false, "condition: unterminated quote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TdProbeBreakpointDescr d("Probe");
    d.probe = c.probe;
    d.condition.expression = c.condition;
    d.action.expression = c.action;
    std::string reason;
    EXPECT_EQ(d.IsValid(&reason), c.valid);
    // Tests only that the reason begins with the expected text, so a row may give just the start
    // of a longer message. For valid rows the comparison says nothing about the reason.
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
    TdProbeBpCategory category(kSingleNameCategories);
    // Create must agree with IsValid, and has to manage with a null reason pointer.
    EXPECT_EQ(category.Create(d, nullptr) != nullptr, c.valid);
  }
}

// One scheme has keys that differ from the labels, the other uses the same word for both.
// Description texts begin with the key, not with the label.
TEST(CategoryNaming, KeysLabelsAndDescriptionTextsOfBothSchemes) {
  struct Case {
    CategoryNames names;
    const char* probeKey;
    const char* rangeKey;
    const char* probeText;
    const char* rangeText;
  };
  const Case cases[] = {
      {kSampleKeyedCategories, "SAMPLE_PROBE", "SAMPLE_RANGE", "SAMPLE_PROBE @ Probe# 1 rising",
       "SAMPLE_RANGE @ 0x100 - 0x1ff"},
      {kSingleNameCategories, "Probe", "Range", "Probe @ Probe# 1 rising", "Range @ 0x100 - 0x1ff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probeKey);
    SampleCategories categories(c.names);
    EXPECT_EQ(categories.Probe().Key(), c.probeKey);
    EXPECT_EQ(categories.Probe().Label(), "Probe");
    EXPECT_EQ(categories.Range().Key(), c.rangeKey);
    EXPECT_EQ(categories.Range().Label(), "Range");

    auto probe = categories.Probe().NewDescr();
    dynamic_cast<TdProbeBreakpointDescr&>(*probe).probe = 1;
    EXPECT_EQ(probe->Text(), c.probeText);
    auto range = categories.Range().NewDescr();
    auto& rd = dynamic_cast<TdRangeBreakpointDescr&>(*range);
    rd.start = "0x100";
    rd.end = "0x1FF";
    // The end was assigned as 0x1FF directly, without a page, so the lower case comes from Text
    // itself.
    EXPECT_EQ(range->Text(), c.rangeText);
    rd.end = "";
    // Without an end the text stops after the start and shows no dash.
    EXPECT_EQ(range->Text(), std::string(c.rangeKey) + " @ 0x100");

    // A description of the other category, or of the other scheme, is
    // not taken.
    std::string reason;
    EXPECT_FALSE(categories.Range().Create(*probe, &reason));
    EXPECT_FALSE(categories.Probe().Create(*range, &reason));
    // Takes the range key of whichever scheme is not under test. Wrapping the literal in
    // std::string makes this a comparison of characters even if rangeKey is a plain pointer.
    TdRangeBreakpointDescr foreign(c.names.rangeKey == std::string("Range") ? "SAMPLE_RANGE"
                                                                            : "Range");
    // A valid start leaves the foreign key as the only ground for refusal.
    foreign.start = "0x1";
    EXPECT_FALSE(categories.Range().Create(foreign, &reason));

  }
}

// ---- workspace persistence ----------------------------------------------------

TEST(CategoryWorkspace, SaveAndRestoreRoundTrip) {
  SampleCategories categories(kSampleKeyedCategories);
  std::vector<std::unique_ptr<ide::DkUserBreakpointBase>> saved;
  {
    TdProbeBreakpointDescr d(categories.Probe().Key());
    d.probe = 1;
    // Edge, condition kind and skip count are set away from what a new description holds, and one
    // breakpoint is disabled, so a field lost in saving cannot pass for a default.
    d.edge = ProbeEdge::kFalling;
    d.condition = {"x != 0", ide::ConditionKind::kChanged, 7};
    d.action.expression = "log(x)";
    saved.push_back(categories.Probe().Create(d, nullptr));
    saved.back()->enabled = false;
  }
  for (auto [start, end, type] : {std::tuple{"0x100", "0x1ff", 112}, {"0x8000", "", 100}}) {
    TdRangeBreakpointDescr d(categories.Range().Key());
    d.start = start;
    d.end = end;
    // Takes the expected type apart again: 112 is at least 110, so data, and 112 % 10 = 2 is
    // write; 100 gives code and 0, read/write.
    d.memory = type >= 110 ? ide::RangeMemory::kData : ide::RangeMemory::kCode;
    d.access = static_cast<ide::RangeAccess>(type % 10);
    saved.push_back(categories.Range().Create(d, nullptr));
  }
  ASSERT_EQ(saved.size(), 3u);
  for (auto& bp : saved) ASSERT_TRUE(bp);

  // Only two categories occur in this list, so whatever is not a probe is treated as a range.
  auto categoryOf = [&](const ide::DkUserBreakpointBase& bp) -> ide::BfUserBreakCategoryProvider& {
    if (bp.Category() == categories.Probe().Key()) return categories.Probe();
    return categories.Range();
  };
  MemoryStream workspace;
  for (auto& bp : saved) {
    // Save writes the record without its category, so the key goes in front for the reader to
    // choose the category before calling Load.
    ASSERT_TRUE(workspace.PutText(bp->Category()));
    ASSERT_TRUE(categoryOf(*bp).Save(*bp, workspace));
  }

  // A new session restores them from the workspace.
  SampleCategories restored(kSampleKeyedCategories);
  // The stream is read in the order it was written; saved serves as the list of expected
  // breakpoints.
  for (auto& bp : saved) {
    std::string key;
    ASSERT_TRUE(workspace.GetText(key));
    // Probe() and Range() return different types, so one branch is cast to the common base to give
    // the conditional a single type.
    ide::BfUserBreakCategoryProvider& category =
        key == restored.Probe().Key() ? static_cast<ide::BfUserBreakCategoryProvider&>(
                                            restored.Probe())
                                      : restored.Range();
    auto back = category.Load(workspace);
    ASSERT_TRUE(back) << key;
    EXPECT_EQ(back->Category(), bp->Category());
    EXPECT_EQ(back->enabled, bp->enabled);
    EXPECT_EQ(back->condition, bp->condition);
    EXPECT_EQ(back->action, bp->action);
    EXPECT_EQ(category.Describe(*back)->Text(), categoryOf(*bp).Describe(*bp)->Text());
    RecordingHandler before;
    RecordingHandler after;
    // Arming both copies compares what would reach the driver. A probe sends nothing, so its two
    // lists are empty and the loop is skipped.
    bp->Arm(before);
    back->Arm(after);
    ASSERT_EQ(before.set.size(), after.set.size());
    for (size_t i = 0; i < before.set.size(); ++i) {
      EXPECT_EQ(after.set[i].type, before.set[i].type);
      for (int w = 0; w < 4; ++w) EXPECT_EQ(after.set[i].words[w], before.set[i].words[w]);
    }
  }
  // Equal counts mean that each Load consumed its whole record and no value was left behind.
  EXPECT_EQ(workspace.read, workspace.values.size());
}

TEST(CategoryWorkspace, FailedStreamsAndDamagedRecordsAreRefused) {
  SampleCategories categories(kSingleNameCategories);
  TdProbeBreakpointDescr probeDescr("Probe");
  probeDescr.condition = {"a", ide::ConditionKind::kTrue, 1};
  auto probe = categories.Probe().Create(probeDescr, nullptr);
  TdRangeBreakpointDescr rangeDescr("Range");
  rangeDescr.start = "0x10";
  rangeDescr.end = "0x20";
  auto range = categories.Range().Create(rangeDescr, nullptr);
  ASSERT_TRUE(probe && range);

  struct Item {
    ide::BfUserBreakCategoryProvider& category;
    ide::DkUserBreakpointBase& bp;
  };
  // Runs the same failures over both categories; Item holds references to breakpoints owned by the
  // two pointers above.
  for (Item item : {Item{categories.Probe(), *probe}, Item{categories.Range(), *range}}) {
    SCOPED_TRACE(item.category.Key());
    MemoryStream full;
    ASSERT_TRUE(item.category.Save(item.bp, full));
    // The number of values in a complete record, which sets the limit for the loop below.
    const size_t count = full.values.size();
    // A stream that fills up before the last value fails the write, and a
    // cut record fails the read.
    for (size_t room = 0; room < count; ++room) {
      MemoryStream small(room);
      EXPECT_FALSE(item.category.Save(item.bp, small)) << room;
      MemoryStream cut;
      cut.values.assign(full.values.begin(), full.values.begin() + static_cast<long>(room));
      EXPECT_FALSE(item.category.Load(cut)) << room;
    }
    // A breakpoint of the other category is not saved by this one.
    MemoryStream other;
    // Comparing addresses tells which breakpoint this round holds and passes the opposite one.
    EXPECT_FALSE(item.category.Save(&item.bp == probe.get() ? *range : *probe, other));
  }
  // Values that no page could give are refused at load.
  MemoryStream badProbe;
  // Probe number 3 is just past the allowed 0, 1 and 2.
  badProbe.values = {3u, 0u, true, std::string(), 0u, 0u, std::string()};
  EXPECT_FALSE(categories.Probe().Load(badProbe));
  MemoryStream badRange;  // end below start
  badRange.values = {0x20u, 0x10u, true, 110u, true, std::string(), 0u, 0u, std::string()};
  EXPECT_FALSE(categories.Range().Load(badRange));
  MemoryStream badType;
  // The addresses are in order this time; 103 falls between the code types 100 to 102 and the data
  // types 110 to 112.
  badType.values = {0x10u, 0x20u, true, 103u, true, std::string(), 0u, 0u, std::string()};
  EXPECT_FALSE(categories.Range().Load(badType));
}

// Arm must hand the handler's refusal back and remember nothing, otherwise the later Disarm would
// clear a breakpoint that was never set.
TEST(RangeBreakpoint, ArmingKeepsOnlyWhatTheHandlerTook) {
  RangeBpCategory category(kSampleKeyedCategories);
  TdRangeBreakpointDescr d(category.Key());
  d.start = "0x10";
  auto bp = category.Create(d, nullptr);
  ASSERT_TRUE(bp);
  RecordingHandler handler;
  // Makes the recording handler refuse what it is given.
  handler.answer = -1;
  EXPECT_EQ(bp->Arm(handler), -1);
  EXPECT_TRUE(dynamic_cast<TdRangeBreakpoint&>(*bp).LowLevel().empty());
  // With no stored record there is nothing to undo, so Disarm succeeds without calling the
  // handler's clear.
  EXPECT_EQ(bp->Disarm(handler), 0);
  EXPECT_TRUE(handler.cleared.empty());
}

}  // namespace
}  // namespace idedriver
