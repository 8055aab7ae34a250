// The three builds side by side (host 7.50, 7.40, 7.20): export and entry
// table, revisions, the kit defaults at the table's end, the host table
// each binds, menu part (batch mode too), sample categories, Breakpoint
// Usage list and the wait after a PC store. Then the probe and range
// categories in a session: what the host's breakpoint dialog makes of
// their pages reaches the driver, and the adapter sees none of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "idedriver/categories.h"
#include "idedriver/categories_pages.h"
#include "idedriver/tests/categories/categories_test_support.h"
#include "idedriver/tests/ide_fixture.h"
#include "platform/os/clock.h"

// The harness's table for the older hosts; the test watches what goes
// through it.
extern "C" ide::KernelApi2 KernelApi_2;

namespace idetest {
namespace {

// Checks three plug-in builds against one table of expected values, one row per build. The first
// tests load a build, start it and compare its entry table, menu, categories and usage list with
// the row. The later ones fill range descriptors, through the page or directly, create breakpoints
// from them and arm these through HostArming, which hands them to the driver while the adapter's
// transfer count must stand still. The last test also carries the breakpoints through a memory
// stream into a second session. The KernelApi_2 table is global, so the test that hooks it puts
// the old entry back at its end.
struct Build {
  const char* plugin;
  int api;  // 3: DriverApi_3, 2: DriverApi_2
  // Sets the length of tail as well, which holds one answer for each entry from 24 up.
  int entries;
  int revision;
  int revision2;
  // What entries 24 up to the last answer (the kit's defaults).
  std::vector<int> tail;
  const char* menuCaption;
  std::vector<std::string> menuTexts;
  bool menuInBatchMode;
  // The key the category is registered under; the range key also opens the text of a range
  // breakpoint.
  const char* probeKey;
  const char* rangeKey;
  // Breakpoint Usage rows with code breakpoints at 0x1234 and 0x9234.
  std::vector<std::string> usage;
  uint64_t pcStoreWaitUs;
};

// The breakpoint at 0x9234 is listed as 0x19234 in Bank-1, while 0x1234 stays in Bank-0. This list
// must be defined before kBuilds, which copies it during static initialisation.
const std::vector<std::string> kHardwareRows = {
    "0x01234   Fetch  Bank-0   Hardware breakpoint",
    "0x19234   Fetch  Bank-1   Hardware breakpoint",
};

// The tails follow from the entry counts: 35 entries need 11 answers, 32 need 8 and 30 need 6.
// Entry 30 answers -1 in the first build and 0 in the second, so the longer lists are not simple
// extensions of the shorter ones.
const Build kBuilds[] = {
    {"cc8051_yqd_7v50", 3, 35, 2, 2, {-1, 0, -1, -1, 0, -1, -1, -1, 0, -1, -1}, "Sample Driver",
     {"Trace", "Function Trace", "", "&Breakpoint Usage..."}, false, "SAMPLE_PROBE",
     "SAMPLE_RANGE", kHardwareRows, 0},
    {"cc8051_yqd_7v40", 2, 32, 1, 3, {-1, 0, -1, -1, 0, -1, 0, -1}, "YQD-for-Chipcon",
     {"&Breakpoint Usage..."}, true, "Probe", "Range", kHardwareRows, 0},
    {"cc8051_yqd_7v20", 2, 30, 0, 2, {-1, 0, -1, -1, 0, -1}, "Sample Driver",
     {"&Breakpoint Usage..."}, false, "Probe", "Range",
     {"0x00000   Read+Write+Whatnot   Dummy information!"}, 20000},
};

class EditionBuild : public IdeSession, public ::testing::WithParamInterface<Build> {
 protected:
  std::string Plugin() const { return PluginFile(GetParam().plugin); }
};

// Categories registered through KernelApi_2's plug-in services.
std::vector<std::string> g_viaVersion2;
// The table entry takes a plain function, which can carry no state of its own, so the calls are
// collected in a global list. It answers 1 while a host exists and 0 otherwise.
int32_t RecordVersion2Category(const char* key, const char* label) {
  g_viaVersion2.push_back(std::string(key) + "/" + label);
  return idehost::IdeHost::Current() != nullptr;
}

TEST_P(EditionBuild, EntryTableRevisionsAndKitDefaults) {
  const Build& b = GetParam();
  // Load is used instead of Begin so that the revision entries can be called before Start.
  Load(Plugin());
  EXPECT_EQ(host_->ApiVersion(), b.api);
  // Entries 0 and 1 answer before the start.
  EXPECT_EQ(host_->Revision(), b.revision);
  EXPECT_EQ(host_->Revision2(), b.revision2);
  ASSERT_EQ(host_->Start(), 0);
  // Start was called directly here, so the fixture's flag is set by hand, just as the tests that
  // shut down themselves clear it.
  started_ = true;
  for (int e = 0; e < b.entries; ++e) EXPECT_NE(host_->EntryAddress(e), nullptr) << e;
  // The kit keeps room for the longest table; an older table ends early.
  if (b.entries < ide::kDriverApi3Entries) {
    EXPECT_EQ(host_->EntryAddress(b.entries), nullptr);
  }

  // Entries 6 to 23 have the roles of the 7.50 table.
  EXPECT_EQ(host_->CheckOption(0), 1);
  EXPECT_EQ(host_->CheckOption(3), 0);
  // Starting from 7 and 7 shows that the 1 and 0 below were written by the call and not left over.
  ide::DcPair pair{7, 7};
  EXPECT_EQ(host_->GetDefaultPair(&pair), 0);
  EXPECT_EQ(pair.first, 1);
  EXPECT_EQ(pair.second, 0);
  // Guards the index e - 24 below: a row whose tail and entry count disagree stops here instead of
  // reading past the vector.
  ASSERT_EQ(static_cast<int>(b.tail.size()), b.entries - 24);
  for (int e = 24; e < b.entries; ++e) {
    EXPECT_EQ(host_->CallPlain(e), b.tail[static_cast<size_t>(e - 24)]) << "entry " << e;
  }
  EXPECT_EQ(host_->Revision(), b.revision) << "the table is filled once";
}

TEST_P(EditionBuild, HostTableMenuPartAndCategoriesInBothModes) {
  const Build& b = GetParam();
  const auto saved = KernelApi_2.plugin.registerCategory;
  KernelApi_2.plugin.registerCategory = &RecordVersion2Category;
  for (bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch mode" : "with the GUI");
    // The host object serves both rounds, so what the first one recorded must go before the second
    // is counted.
    g_viaVersion2.clear();
    host_->menus.clear();
    host_->categories.clear();
    Begin(batch ? std::vector<std::string>{"-B"} : std::vector<std::string>{}, Plugin());
    ASSERT_EQ(host_->StartGui(), 1);

    // Of the three builds, only 7v40 installs its menu in batch mode too; the other two must leave
    // the list empty there.
    if (!batch || b.menuInBatchMode) {
      ASSERT_EQ(host_->menus.size(), 1u);
      const idehost::InstalledMenu& menu = host_->menus[0];
      EXPECT_EQ(menu.name, "IP_MAIN");
      EXPECT_EQ(menu.menuId, 28164);
      EXPECT_EQ(menu.caption, b.menuCaption);
      EXPECT_EQ(menu.texts, b.menuTexts);
      EXPECT_EQ(menu.items.back().command, 54784);
    } else {
      EXPECT_TRUE(host_->menus.empty());
    }

    const std::vector<std::string> keys = {b.probeKey, b.rangeKey};
    const std::vector<std::string> labelled = {std::string(b.probeKey) + "/Probe",
                                               std::string(b.rangeKey) + "/Range"};
    // Each build registers through one host table only, so the list of the other must stay empty.
    // The order is checked as well: Probe comes before Range.
    if (b.api == 2) {
      // The older kits bind "KernelApi_2" alone.
      EXPECT_EQ(g_viaVersion2, labelled);
      EXPECT_TRUE(host_->categories.empty());
    } else {
      EXPECT_TRUE(g_viaVersion2.empty());
      ASSERT_EQ(host_->categories.size(), 2u);
      for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(host_->categories[i].key, keys[i]);
        EXPECT_EQ(host_->categories[i].label, i == 0 ? "Probe" : "Range");
      }
    }
    // The GUI goes down before the driver, and the plug-in is unloaded last, so the batch round
    // begins with a fresh load.
    ASSERT_EQ(host_->ShutDownGui(), 1);
    ASSERT_EQ(host_->Shutdown(), 0);
    started_ = false;
    host_->Unload();
  }
  KernelApi_2.plugin.registerCategory = saved;
}

TEST_P(EditionBuild, BreakpointUsageListAndTheWaitAfterAPcStore) {
  const Build& b = GetParam();
  AddTarget({});
  Begin({}, Plugin());
  ASSERT_EQ(host_->Connect(), 0);
  ASSERT_EQ(host_->StartGui(), 1);
  int32_t handle = 0;
  ASSERT_EQ(host_->SetCodeBreakpoint(0x1234, &handle), 0);
  ASSERT_EQ(host_->SetCodeBreakpoint(0x9234, &handle), 0);

  std::vector<std::string> rows;
  // The handler is in place before the menu command, because the dialog is shown and closed while
  // that command runs. It copies the rows out while the dialog is still open, then clicks OK to
  // end it.
  ui_->OnModal(ide::kBreakpointUsageDialog, [&](platform::ui::Dialog& d) {
    EXPECT_EQ(d.Caption(), "Breakpoint Usage");
    rows = d.Items(1001);
    ui_->Click(d, platform::ui::IDOK);
  });
  ASSERT_TRUE(host_->MenuCommand(ide::kBreakpointUsageCommand));
  // If the dialog never opened, rows would still be empty and fail here, since each build expects
  // at least one row.
  EXPECT_EQ(rows, b.usage);

  // A register write at offset 0 hands the kit the PC it holds.
  const uint8_t pc[4] = {0x34, 0x12, 0, 0};
  platform::os::Clock& clock = platform::os::CurrentClock();
  const uint64_t before = clock.NowUs();
  ASSERT_EQ(host_->WriteMemory(ide::kZoneRegisters, 0, 4, pc), 0);
  // The comparison is exact: 20000 microseconds for 7v20, and no wait at all for the other two.
  EXPECT_EQ(clock.NowUs() - before, b.pcStoreWaitUs);
  ASSERT_EQ(host_->ShutDownGui(), 1);
}

// ---- probe and range breakpoints in a session -----------------------------

// The host's side of arming: each low-level breakpoint goes to the
// driver's set-breakpoint entry and comes off through its clear entry.
class HostArming final : public ide::DbuLowLevelBreakHandler {
 public:
  explicit HostArming(idehost::IdeHost& host) : host_(host) {}
  int SetLowLevel(ide::BreakRecord& record) override {
    // The serial is the position the handle will take, plus one: the first breakpoint gets 1 and
    // its handle lands at index 0. It is written before the driver sees the record. A refused
    // breakpoint adds no handle, so the next attempt uses the same serial.
    record.words[ide::kRangeSerialWord] = static_cast<int32_t>(handles.size() + 1);
    int32_t handle = 0;
    const int result = host_.SetBreakpoint(record, &handle);
    if (result == 0) handles.push_back(handle);
    return result;
  }
  int ClearLowLevel(const ide::BreakRecord& record) override {
    const int32_t serial = record.words[ide::kRangeSerialWord];
    // Serial 2 leads to index 1. A serial that was never given out makes at() throw instead of
    // clearing some other breakpoint.
    return host_.ClearBreakpoint(handles.at(static_cast<size_t>(serial - 1)));
  }
  // Clearing a breakpoint leaves its handle here, because removing one would shift the positions
  // that the serials point to.
  std::vector<int32_t> handles;

 private:
  idehost::IdeHost& host_;
};

TEST_P(EditionBuild, ProbeAndRangeBreakpointsCauseNoAdapterTraffic) {
  const Build& b = GetParam();
  sim::Adapter& adapter = AddTarget({});
  Begin({}, Plugin());
  ASSERT_EQ(host_->Connect(), 0);

  // The host's breakpoint dialog on this build's categories.
  idedriver::SampleCategories categories(b.api == 3 ? idedriver::kSampleKeyedCategories
                                                    : idedriver::kSingleNameCategories);
  // These category objects belong to the test, apart from those the plug-in registers, so the key
  // check ties the chosen names to this build's row.
  EXPECT_EQ(categories.Range().Key(), b.rangeKey);
  auto fill = [&](const char* start, const char* end, int memory, int access) {
    ui_->OnModal(idedriver::kRangePageId, [=, this](platform::ui::Dialog& page) {
      ui_->Type(page, idedriver::range_page::kStart, start);
      ui_->Type(page, idedriver::range_page::kEnd, end);
      ui_->Click(page, memory);
      ui_->Click(page, access);
      ui_->Click(page, platform::ui::IDOK);
      // A refused range leaves the page open after OK, and the modal run would not end without
      // this Cancel.
      if (page.IsOpen()) ui_->Click(page, platform::ui::IDCANCEL);
    });
    auto descr = categories.Range().NewDescr();
    // Null stands for an edit that was not accepted, which lets the callers test the result like a
    // bool.
    return categories.Range().EditDescr(*descr) ? std::move(descr) : nullptr;
  };
  namespace r = idedriver::range_page;
  // Taken after the connect, whose own traffic must not count.
  const int before = adapter.counters().transfersOut;

  ui_->AnswerMessageBox(platform::ui::IDOK, "Cannot set breakpoint: ");
  // The start lies above the end, so the page shows the box whose answer was queued above and no
  // descriptor comes back.
  EXPECT_FALSE(fill("0x200", "0x100", r::kData, r::kReadWrite));
  EXPECT_EQ(ui_->MessageBoxes().back().caption, "Invalid breakpoint");
  auto dataWrite = fill("0x100", "0x1ff", r::kData, r::kWrite);
  // An empty end is accepted; only a start is needed.
  auto codeAll = fill("0x8000", "", r::kCode, r::kReadWrite);
  ASSERT_TRUE(dataWrite && codeAll);
  EXPECT_EQ(dataWrite->Text(), std::string(b.rangeKey) + " @ 0x100 - 0x1ff");

  HostArming arming(*host_);
  auto first = categories.Range().Create(*dataWrite, nullptr);
  auto second = categories.Range().Create(*codeAll, nullptr);
  auto probe = categories.Probe().Create(*categories.Probe().NewDescr(), nullptr);
  ASSERT_TRUE(first && second && probe);
  EXPECT_EQ(first->Arm(arming), 0);
  EXPECT_EQ(second->Arm(arming), 0);
  EXPECT_EQ(probe->Arm(arming), 0);
  // Three breakpoints were armed but only two handles exist: the probe answers 0 without a
  // low-level breakpoint.
  EXPECT_EQ(arming.handles.size(), 2u);
  EXPECT_EQ(first->Disarm(arming), 0);
  EXPECT_EQ(second->Disarm(arming), 0);
  EXPECT_EQ(adapter.counters().transfersOut, before) << "no adapter traffic";

  // A code breakpoint does reach the target.
  int32_t handle = 0;
  ASSERT_EQ(host_->SetCodeBreakpoint(0x1234, &handle), 0);
  // The counter does move once something reaches the target, which gives the equality above its
  // meaning.
  EXPECT_GT(adapter.counters().transfersOut, before);
}

TEST_P(EditionBuild, TheWorkspaceCarriesProbeAndRangeBreakpointsToTheNextSession) {
  const Build& b = GetParam();
  const idedriver::CategoryNames& names =
      b.api == 3 ? idedriver::kSampleKeyedCategories : idedriver::kSingleNameCategories;
  sim::Adapter& adapter = AddTarget({});
  // Declared outside the block below, so it outlives the first session and is all that the second
  // one gets, apart from the expected texts.
  idedriver::testing::MemoryStream workspace;
  std::vector<std::string> texts;
  {
    Begin({}, Plugin());
    ASSERT_EQ(host_->Connect(), 0);
    idedriver::SampleCategories categories(names);
    idedriver::TdProbeBreakpointDescr probe(categories.Probe().Key());
    probe.probe = 2;
    probe.edge = idedriver::ProbeEdge::kFalling;
    probe.condition = {"flag", ide::ConditionKind::kChanged, 1};
    idedriver::TdRangeBreakpointDescr range(categories.Range().Key());
    range.start = "0x100";
    range.end = "0x1ff";
    range.memory = ide::RangeMemory::kData;
    range.access = ide::RangeAccess::kWrite;
    HostArming arming(*host_);
    for (const ide::BfUserBreakpointDescr* d :
         {static_cast<const ide::BfUserBreakpointDescr*>(&probe),
          static_cast<const ide::BfUserBreakpointDescr*>(&range)}) {
      // The descriptor's address decides which category handles it; the cast gives both branches
      // the common base type.
      ide::BfUserBreakCategoryProvider& category =
          d == &probe ? static_cast<ide::BfUserBreakCategoryProvider&>(categories.Probe())
                      : categories.Range();
      auto bp = category.Create(*d, nullptr);
      ASSERT_TRUE(bp);
      ASSERT_EQ(bp->Arm(arming), 0);
      texts.push_back(d->Text());
      // The key goes in ahead of the saved data, so that the next session can pick the category
      // before it calls Load.
      ASSERT_TRUE(workspace.PutText(category.Key()));
      ASSERT_TRUE(category.Save(*bp, workspace));
    }
    ASSERT_EQ(host_->Shutdown(), 0);
    started_ = false;
    host_->Unload();
  }
  // The next session restores and arms them again.
  Begin({}, Plugin());
  ASSERT_EQ(host_->Connect(), 0);
  // Counted after the second connect, so only what restoring and arming send would show.
  const int before = adapter.counters().transfersOut;
  idedriver::SampleCategories categories(names);
  HostArming arming(*host_);
  for (const std::string& text : texts) {
    std::string key;
    ASSERT_TRUE(workspace.GetText(key));
    ide::BfUserBreakCategoryProvider& category =
        key == categories.Probe().Key()
            ? static_cast<ide::BfUserBreakCategoryProvider&>(categories.Probe())
            : categories.Range();
    // Load has to read exactly the values Save wrote. One too few or too many, and the next key
    // would be read from the wrong place.
    auto bp = category.Load(workspace);
    ASSERT_TRUE(bp) << key;
    EXPECT_EQ(category.Describe(*bp)->Text(), text);
    EXPECT_EQ(bp->Arm(arming), 0);
  }
  // Nothing may be left over in the stream once both breakpoints are back.
  EXPECT_EQ(workspace.read, workspace.values.size());
  EXPECT_EQ(arming.handles.size(), 1u) << "the range armed again, the probe needs nothing";
  EXPECT_EQ(adapter.counters().transfersOut, before);
}

INSTANTIATE_TEST_SUITE_P(Builds, EditionBuild, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<Build>& info) {
                           // Drops the 11 characters of "cc8051_yqd_", so the first build's tests
                           // end in 7v50.
                           return std::string(info.param.plugin).substr(11);
                         });

}  // namespace
}  // namespace idetest
