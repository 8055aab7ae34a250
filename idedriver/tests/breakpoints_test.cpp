// Code breakpoints on the target's hardware breakpoints: banks, reuse of
// a row, the limit, and the Breakpoint Usage list the menu command shows.
#include <string>
#include <vector>

#include "idedriver/kit/usage_dialog.h"
#include "idedriver/tests/ide_fixture.h"

namespace idetest {
namespace {

namespace ui = platform::ui;

class Breakpoints : public IdeSession {
 protected:
  void SetUp() override {
    IdeSession::SetUp();
    AddTarget({});
    Begin();
    ASSERT_EQ(host_->StartGui(), 1);
    ASSERT_EQ(host_->Connect(), 0);
  }
  // The rows of the Breakpoint Usage dialog, opened by the menu command.
  std::vector<std::string> Usage() {
    std::vector<std::string> rows;
    ui_->OnModal(ide::kBreakpointUsageDialog, [&](ui::Dialog& d) {
      rows = d.Items(idekit::kUsageList);
      d.EndDialog(ui::IDOK);
    });
    EXPECT_TRUE(host_->MenuCommand(ide::kBreakpointUsageCommand));
    return rows;
  }
};

struct BankCase {
  uint32_t host;    // the address the host gives
  const char* row;  // the usage row
};

TEST_F(Breakpoints, BankOfEachAddress) {
  const BankCase cases[] = {
      {0x1234, "0x01234   Fetch  Bank-0   Hardware breakpoint"},
      {0x9234, "0x19234   Fetch  Bank-1   Hardware breakpoint"},  // bank 0 counts as 1
      {0x29234, "0x29234   Fetch  Bank-2   Hardware breakpoint"},
      {0x31234, "0x01234   Fetch  Bank-0   Hardware breakpoint"},  // below 0x8000: bank 0
  };
  for (const BankCase& c : cases) {
    int32_t handle = 0;
    ASSERT_EQ(host_->SetCodeBreakpoint(c.host, &handle), 0) << c.host;
    EXPECT_EQ(Usage(), std::vector<std::string>{c.row}) << c.host;
    ASSERT_EQ(host_->ClearBreakpoint(handle), 0);
    EXPECT_TRUE(Usage().empty());
  }
  EXPECT_TRUE(ui_->MessageBoxes().empty());
}

TEST_F(Breakpoints, SameBreakpointTwiceTakesOneRow) {
  int32_t first = 0, second = 0;
  ASSERT_EQ(host_->SetCodeBreakpoint(0x0100, &first), 0);
  ASSERT_EQ(host_->SetCodeBreakpoint(0x0100, &second), 0);
  EXPECT_EQ(Usage().size(), 1u);
}

TEST_F(Breakpoints, FifthShowsMessage12) {
  for (uint32_t a : {0x100u, 0x200u, 0x300u, 0x400u}) {
    int32_t handle = 0;
    ASSERT_EQ(host_->SetCodeBreakpoint(a, &handle), 0);
  }
  ui_->AnswerMessageBox(ui::IDOK);
  int32_t handle = 0;
  EXPECT_EQ(host_->SetCodeBreakpoint(0x500, &handle), -1);
  const auto boxes = ui_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "All hardware breakpoints already used.\r\n\r\nPress button to continue. \r\n\r\n "
            "Carvondelix Inc.\r\n");
  EXPECT_EQ(boxes[0].flags, ui::MB_OK);
  EXPECT_EQ(Usage().size(), 4u);
  // A clear frees its row for another.
  ASSERT_EQ(host_->ClearBreakpoint(1), 0);
  EXPECT_EQ(host_->SetCodeBreakpoint(0x500, &handle), 0);
}

// A range breakpoint is only recorded: nothing reaches the adapter.
TEST_F(Breakpoints, RangeTypesCauseNoAdapterTraffic) {
  const int before = bench_->adapter(0).counters().transfersOut;
  for (int type : {100, 101, 102, 110, 111, 112}) {
    ide::DcBreakpointRecord range;
    range.type = type;
    range.words[0] = 0x100;
    range.words[2] = 0x200;
    int32_t handle = 0;
    ASSERT_EQ(host_->SetBreakpoint(range, &handle), 0) << type;
    ASSERT_EQ(host_->ClearBreakpoint(handle), 0) << type;
  }
  EXPECT_EQ(bench_->adapter(0).counters().transfersOut, before);
}

}  // namespace
}  // namespace idetest
