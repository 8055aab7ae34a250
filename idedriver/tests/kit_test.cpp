// The plug-in as the host first meets it: the entry table, the host
// tables bound at the start, the GUI part's menu, the categories and
// macros, and the kit's answer to a fault inside the driver.
#include <string>
#include <vector>

#include "idedriver/tests/ide_fixture.h"

namespace idetest {
namespace {

TEST_F(IdeSession, TableAnswersTheRevisionsAndTheKitDefaults) {
  Load();
  ASSERT_EQ(host_->ApiVersion(), 3);
  EXPECT_EQ(host_->Revision(), 2);
  EXPECT_EQ(host_->Revision2(), 2);
  // Before the start only the revisions answer.
  EXPECT_EQ(host_->Connect(), -1);
  ASSERT_EQ(host_->Start(), 0);
  started_ = true;
  EXPECT_EQ(host_->CheckOption(0), 1);
  EXPECT_EQ(host_->CheckOption(7), 0);
  ide::DcPair pair;
  EXPECT_EQ(host_->GetDefaultPair(&pair), 0);
  EXPECT_EQ(pair.first, 1);
  EXPECT_EQ(pair.second, 0);
  EXPECT_EQ(host_->CallPlain(ide::kDrvApi_Entry15), 0);
  // Entries 24..34: the kit's defaults.
  const std::vector<int> defaults = {-1, 0, -1, -1, 0, -1, -1, -1, 0, -1, -1};
  for (int e = 24; e <= 34; ++e) EXPECT_EQ(host_->CallPlain(e), defaults[e - 24]) << e;
}

TEST_F(IdeSession, StartFailsWithoutTheFrameworkGeneration) {
  Load();
  host_->generationMatches = false;
  EXPECT_EQ(host_->Start(), -1);
  EXPECT_EQ(host_->SetArguments({}), -1);
}

// The first exception inside the driver answers -2, every later entry -1.
TEST_F(IdeSession, FaultAnswersMinusTwoOnceThenMinusOne) {
  AddTarget({});
  Load();
  ASSERT_EQ(host_->Start(), 0);
  const char* argv[] = {"-yqdSN", nullptr};
  EXPECT_EQ(host_->SetArgumentsRaw(2, argv), -2);
  EXPECT_EQ(host_->SetArguments({}), -1);
  EXPECT_EQ(host_->Connect(), -1);
  EXPECT_EQ(host_->Revision(), -1);
  EXPECT_EQ(host_->Shutdown(), -1);
}

TEST_F(IdeSession, GuiPartInstallsTheMenuAndRegistersCategoriesAndMacros) {
  Begin();
  ASSERT_EQ(host_->StartGui(), 1);
  ASSERT_EQ(host_->menus.size(), 1u);
  const idehost::InstalledMenu& menu = host_->menus[0];
  EXPECT_EQ(menu.name, "IP_MAIN");
  EXPECT_EQ(menu.menuId, 28164);
  EXPECT_EQ(menu.caption, "Sample Driver");
  EXPECT_EQ(menu.texts,
            (std::vector<std::string>{"Trace", "Function Trace", "", "&Breakpoint Usage..."}));
  EXPECT_EQ(menu.items.back().command, 54784);
  EXPECT_EQ(host_->macros, (std::vector<std::pair<std::string, int32_t>>{
                               {"__setCodeBreak", 5}, {"__setDataBreak", 6}, {"__clearBreak", 1}}));
  EXPECT_EQ(host_->categories.size(), 2u);

  EXPECT_EQ(host_->ShutDownGui(), 1);
  EXPECT_TRUE(host_->menus.empty());
  EXPECT_EQ(host_->Shutdown(), 0);
  started_ = false;
  EXPECT_TRUE(host_->categories.empty());
}

TEST_F(IdeSession, BatchModeHasNoMenu) {
  Begin({"-B", "-yqdVcc", "3.3"});
  ASSERT_EQ(host_->StartGui(), 1);
  EXPECT_TRUE(host_->menus.empty());
}

}  // namespace
}  // namespace idetest
