// The plug-in's dialogs as the host reaches them, with the headless
// backend as the user: DllUv3Cap's setup and flash download dialogs on the
// host record's option text, the dialog table's two menu items (the
// target-settings run with its reconnect, the modeless dialog), the trace
// history and AG_Serial, and the neutral answers after close.
#include <cstring>
#include <string>
#include <vector>

#include "debuglib/include/ccYQDhil.h"
#include "platform/os/thread.h"
#include "platform/ui/headless.h"
#include "uvdriver/dialogs.h"
#include "uvdriver/tests/uv_fixture.h"

namespace {

using platform::ui::Dialog;
using platform::ui::HeadlessBackend;
using platform::ui::IDCANCEL;
using platform::ui::IDOK;
using uvdrv::FlashDownloadDlg;
using uvdrv::SetupDlg;

class UvDialogs : public UvBench {
 protected:
  UvDialogs() : useUi_(ui_) {}
  void TearDown() override {
    UvBench::TearDown();
    for (const std::string& p : ui_.ScriptProblems()) ADD_FAILURE() << p;
  }

  std::string OptionText() { return Host().Record().optionText; }
  void SetOptionText(const char* text) {
    std::snprintf(Host().Record().optionText, sizeof Host().Record().optionText, "%s", text);
  }
  UvDialogRow& Row(int i) { return Host().DialogTable()[i]; }
  int PostedClosed() {
    int n = 0;
    for (const auto& note : Host().Notes()) n += note.posted && note.value == UV_NOTE_CLOSED;
    return n;
  }

  HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
};

TEST_F(UvDialogs, SetupCapabilityEditsTheOptionText) {
  uvharness::UvHost& host = Host();
  SetOptionText("-V0 -C1 -A0 -S20123456 -O1792");
  ui_.OnModal(SetupDlg::kDialogId, [&](Dialog& d) {
    EXPECT_EQ(d.Selection(SetupDlg::kVcc), 0);
    EXPECT_EQ(d.Selection(SetupDlg::kSpeed), 1);
    EXPECT_TRUE(d.IsChecked(SetupDlg::kSerialAdapter));
    EXPECT_EQ(d.Text(SetupDlg::kSerial), " 20123456");
    ASSERT_TRUE(ui_.Select(d, SetupDlg::kVcc, 6));
    ASSERT_TRUE(ui_.Click(d, SetupDlg::kCacheCodeCheck));
    ASSERT_TRUE(ui_.Type(d, SetupDlg::kSerial, "20100007"));
    ASSERT_TRUE(ui_.Click(d, IDOK));
  });
  EXPECT_EQ(host.Capability(UV_CAP_SETUP), 1);
  EXPECT_EQ(OptionText(), "-V6 -C1 -A0 -S20100007 -O1796");

  // Cancel: the record keeps its text.
  ui_.OnModal(SetupDlg::kDialogId, [&](Dialog& d) {
    ASSERT_TRUE(ui_.Select(d, SetupDlg::kVcc, 2));
    ASSERT_TRUE(ui_.Click(d, IDCANCEL));
  });
  EXPECT_EQ(host.Capability(UV_CAP_SETUP), 0);
  EXPECT_EQ(OptionText(), "-V6 -C1 -A0 -S20100007 -O1796");

  // The other capability types.
  EXPECT_EQ(host.Capability(UV_CAP_CPU), 8051);
  EXPECT_EQ(host.Capability(UV_CAP_PRESENT), 1);
  EXPECT_EQ(host.Capability(3), 0);
  EXPECT_EQ(ui_.ModalsRun(), (std::vector<int>{SetupDlg::kDialogId, SetupDlg::kDialogId}));
}

TEST_F(UvDialogs, ACancelledSetupLeavesTheSessionSettings) {
  AddChip();
  uvharness::UvHost& host = Host();
  ASSERT_EQ(Start("-V7 -O768"), 0) << host.AllOutput();
  ui_.OnModal(SetupDlg::kDialogId, [&](Dialog& d) {
    ASSERT_TRUE(ui_.Select(d, SetupDlg::kVcc, 0));
    ASSERT_TRUE(ui_.Click(d, IDCANCEL));
  });
  EXPECT_EQ(host.Capability(UV_CAP_SETUP), 0);
  // The close writes the settings the session runs with.
  EXPECT_EQ(host.Close(), 0);
  EXPECT_EQ(OptionText(), "-V7 -C0 -A1 -S20080000 -O768");
}

TEST_F(UvDialogs, FlashDownloadCapabilityWarnsWhenNothingIsLeft) {
  uvharness::UvHost& host = Host();
  SetOptionText("-O1799");
  auto clickAll = [&](Dialog& d) {
    for (int id : {FlashDownloadDlg::kErase, FlashDownloadDlg::kProgram, FlashDownloadDlg::kVerify})
      ASSERT_TRUE(ui_.Click(d, id));
    ASSERT_TRUE(ui_.Click(d, IDOK));
  };
  ui_.OnModal(FlashDownloadDlg::kDialogId, clickAll);
  ui_.AnswerMessageBox(IDOK, "Nothing to do.");
  EXPECT_EQ(host.Capability(UV_CAP_FLASH_SETUP), 1);
  EXPECT_EQ(OptionText(), "-V5 -C0 -A1 -S20080000 -O7");
  auto boxes = ui_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Nothing to do. All Download Functions are now disabled.");
  EXPECT_EQ(boxes[0].caption, "Flash Download Warning");
  EXPECT_EQ(boxes[0].flags & platform::ui::MB_ICONMASK, platform::ui::MB_ICONWARNING);

  // Program alone: no warning.
  ui_.OnModal(FlashDownloadDlg::kDialogId, [&](Dialog& d) {
    ASSERT_TRUE(ui_.Click(d, FlashDownloadDlg::kProgram));
    ASSERT_TRUE(ui_.Click(d, IDOK));
  });
  EXPECT_EQ(host.Capability(UV_CAP_FLASH_SETUP), 1);
  EXPECT_EQ(OptionText(), "-V5 -C0 -A1 -S20080000 -O519");
  // Cancel: 0, the text as it was.
  ui_.OnModal(FlashDownloadDlg::kDialogId, clickAll);
  ui_.OnModal(FlashDownloadDlg::kDialogId, [&](Dialog& d) {
    ASSERT_TRUE(ui_.Click(d, FlashDownloadDlg::kErase));
    ASSERT_TRUE(ui_.Click(d, IDCANCEL));
  });
  EXPECT_EQ(host.Capability(UV_CAP_FLASH_SETUP), 0);
  EXPECT_EQ(OptionText(), "-V5 -C0 -A1 -S20080000 -O519");
  EXPECT_EQ(ui_.MessageBoxes().size(), 1u);
}

TEST_F(UvDialogs, DialogTableAndTheModelessDialog) {
  AddChip();
  uvharness::UvHost& host = Host();
  ASSERT_EQ(Start(), 0) << host.AllOutput();
  ASSERT_NE(host.DialogTable(), nullptr);
  EXPECT_EQ(Row(0).kind, 1);
  EXPECT_STREQ(Row(0).menuText, "Target Settings");
  EXPECT_EQ(Row(1).kind, 1);
  EXPECT_STREQ(Row(1).menuText, "Modeless Dialog");
  EXPECT_EQ(Row(2).kind, UV_DIALOG_END);
  ASSERT_NE(Row(1).record, nullptr);
  EXPECT_EQ(Row(1).record->left, -1);  // never placed

  // Open: the record holds the window; the host's cell while it is active.
  EXPECT_EQ(Row(1).action(&Row(1)), 0);
  auto* window = static_cast<Dialog*>(Row(1).record->window);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsOpen());
  EXPECT_EQ(window->Caption(), "Modeless Dialog");
  EXPECT_EQ(host.ModelessCell(), nullptr);
  ui_.Activate(*window);
  EXPECT_EQ(host.ModelessCell(), window);
  ui_.Activate(*window, false);
  EXPECT_EQ(host.ModelessCell(), nullptr);
  ui_.Activate(*window);
  ASSERT_NE(host.UpdateFunction(), nullptr);
  host.UpdateFunction()();  // nothing to update
  EXPECT_TRUE(window->IsOpen());

  // Moved, then closed by its menu item: the record keeps the place.
  ui_.Move(*window, {100, 120, 340, 100});
  EXPECT_EQ(Row(1).action(&Row(1)), 0);
  EXPECT_FALSE(window->IsOpen());
  EXPECT_EQ(host.ModelessCell(), nullptr);
  EXPECT_EQ(Row(1).record->window, nullptr);
  EXPECT_EQ(Row(1).record->left, 100);
  EXPECT_EQ(Row(1).record->top, 120);
  EXPECT_EQ(Row(1).record->right, 440);
  EXPECT_EQ(Row(1).record->bottom, 220);

  // Opened again at that place; closed by its close box.
  EXPECT_EQ(Row(1).action(&Row(1)), 0);
  EXPECT_EQ(window->WindowPlace(), (platform::ui::Rect{100, 120, 340, 100}));
  ui_.Move(*window, {10, 20, 340, 100});
  ui_.Close(*window);
  EXPECT_EQ(Row(1).record->window, nullptr);
  EXPECT_EQ(Row(1).record->left, 10);

  // Open and active when the driver closes: closed with it.
  EXPECT_EQ(Row(1).action(&Row(1)), 0);
  ui_.Activate(*static_cast<Dialog*>(Row(1).record->window));
  EXPECT_NE(host.ModelessCell(), nullptr);
  EXPECT_EQ(host.Close(), 0);
  EXPECT_EQ(host.ModelessCell(), nullptr);
  EXPECT_EQ(Row(1).record->window, nullptr);
  EXPECT_TRUE(ui_.ModalsRun().empty());
}

TEST_F(UvDialogs, TargetSettingsReconnectWithNewValues) {
  AddChip();
  uvharness::UvHost& host = Host();
  ASSERT_EQ(Start("-O1796"), 0) << host.AllOutput();  // CODE cached
  // Written through the host's memory access.
  const uint8_t bytes[] = {0x12, 0x34};
  ASSERT_EQ(host.Write(Code(0x0100), bytes, 2), 0);
  ASSERT_EQ(ReadByte(Code(0x0100)), 0x12);
  ASSERT_EQ(Chip().Flash().main[0x0100], 0x12);

  // Left by OK without a change: nothing asked, nothing done.
  ui_.OnModal(SetupDlg::kDialogId, [&](Dialog& d) { ASSERT_TRUE(ui_.Click(d, IDOK)); });
  EXPECT_EQ(Row(0).action(&Row(0)), 0);
  // Cancelled: the dialog's answer, the settings as they were.
  ui_.OnModal(SetupDlg::kDialogId, [&](Dialog& d) {
    ASSERT_TRUE(ui_.Select(d, SetupDlg::kSpeed, 1));
    ASSERT_TRUE(ui_.Click(d, IDCANCEL));
  });
  EXPECT_EQ(Row(0).action(&Row(0)), IDCANCEL);
  // Changed, but the new values not taken.
  ui_.OnModal(SetupDlg::kDialogId, [&](Dialog& d) {
    ASSERT_TRUE(ui_.Select(d, SetupDlg::kSpeed, 1));
    ASSERT_TRUE(ui_.Click(d, IDOK));
  });
  ui_.AnswerMessageBox(IDCANCEL, "take new values");
  EXPECT_EQ(Row(0).action(&Row(0)), IDCANCEL);
  EXPECT_TRUE(ui_.MessageBoxes().size() == 1);
  EXPECT_EQ(ReadByte(Code(0x0100)), 0x12);  // no reconnect, no erase

  // Taken: the connect runs again, and erases the chip as every connect does.
  ui_.OnModal(SetupDlg::kDialogId, [&](Dialog& d) {
    EXPECT_EQ(d.Selection(SetupDlg::kSpeed), 0);
    ASSERT_TRUE(ui_.Select(d, SetupDlg::kSpeed, 1));
    ASSERT_TRUE(ui_.Click(d, IDOK));
  });
  ui_.AnswerMessageBox(IDOK, "take new values");
  EXPECT_EQ(Row(0).action(&Row(0)), 0) << host.AllOutput();
  const auto boxes = ui_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "Configuration has been changed, take new values ?");
  EXPECT_EQ(boxes[1].caption, "Target Monitor Notification");
  EXPECT_EQ(boxes[1].flags, platform::ui::MB_OKCANCEL | platform::ui::MB_ICONWARNING);
  EXPECT_EQ(ReadByte(Code(0x0100)), 0xFF);  // nothing read from before the erase
  EXPECT_EQ(Chip().Flash().main[0x0100], 0xFF);
  EXPECT_EQ(PostedClosed(), 0);

  // The session goes on with the new values, and the close keeps them.
  EXPECT_EQ(host.Close(), 0);
  EXPECT_EQ(OptionText(), "-V5 -C1 -A1 -S20080000 -O1796");
}

TEST_F(UvDialogs, TargetSettingsReconnectKeepsBreakpointsAndTheHostsAttributes) {
  sim::cc::CcChip& chip = AddChip();
  uvharness::UvHost& host = Host();
  ASSERT_EQ(Start(), 0) << host.AllOutput();
  ASSERT_NE(host.AddBreakpoint(0x0001), nullptr);
  UvRange range{Code(0x0300), Code(0x030F), 0};
  ASSERT_EQ(host.Fn().memAtt(UV_ATT_SET, 0x2004, &range), nullptr);
  const uint8_t value = 0x55;
  ASSERT_EQ(host.Write(Data(0x30), &value, 1), 0);  // DATA: a copy kept

  ui_.OnModal(SetupDlg::kDialogId, [&](Dialog& d) {
    ASSERT_TRUE(ui_.Select(d, SetupDlg::kSpeed, 1));
    ASSERT_TRUE(ui_.Click(d, IDOK));
  });
  ui_.AnswerMessageBox(IDOK, "take new values");
  ASSERT_EQ(Row(0).action(&Row(0)), 0) << host.AllOutput();

  EXPECT_EQ(host.BpInfo(UV_BPINFO_QUERY, 0x0001), uint32_t(UV_ATT_BREAKPOINT));
  EXPECT_EQ(*host.AttributeWord(Code(0x0305)) & 0x2007, 0x2007);
  EXPECT_EQ(*host.AttributeWord(Code(0x0000)) & 0x2007, 3);
  // The copies went with the connect: the target answers.
  chip.Cpu().WriteDirect(0x30, 0x66);
  EXPECT_EQ(ReadByte(Data(0x30)), 0x66);
  // The breakpoint still stops a go.
  // 0000: INC A; 0001: INC A; 0002: SJMP 0000
  DownloadBytes({{0x0000, {0x04, 0x04, 0x80, 0xFC}}});
  host.Init(UV_INIT_RESET, nullptr);
  EXPECT_EQ(host.Go(), 0);
  EXPECT_EQ(host.PcCell(), Code(0x0001));
  EXPECT_EQ(chip.Cpu().A(), 1);
}

TEST_F(UvDialogs, TargetSettingsFailedReconnectClosesTheDriver) {
  AddChip();
  uvharness::UvHost& host = Host();
  ASSERT_EQ(Start(), 0) << host.AllOutput();
  // An adapter that is not on the bench.
  ui_.OnModal(SetupDlg::kDialogId, [&](Dialog& d) {
    ASSERT_TRUE(ui_.Click(d, SetupDlg::kSerialAdapter));
    ASSERT_TRUE(ui_.Type(d, SetupDlg::kSerial, "20999999"));
    ASSERT_TRUE(ui_.Click(d, IDOK));
  });
  ui_.AnswerMessageBox(IDOK, "take new values");
  EXPECT_EQ(Row(0).action(&Row(0)), HIL_ADAPTER_NOT_OPENED);
  EXPECT_EQ(PostedClosed(), 1);
  // The library is gone: memory answers its failure without a breach.
  uint8_t b = 0;
  EXPECT_NE(host.Read(Code(0), &b, 1), 0);
}

TEST_F(UvDialogs, NoReconnectAndNoHistoryWhileAGoRuns) {
  AddChip();
  uvharness::UvHost& host = Host();
  ASSERT_EQ(Start(), 0) << host.AllOutput();
  // 0000: INC A; SJMP 0000
  DownloadBytes({{0x0000, {0x04, 0x80, 0xFD}}});
  host.Init(UV_INIT_RESET, nullptr);
  int goResult = -1;
  platform::os::WorkerThread go([&] { goResult = host.Go(); });
  // Past the go's start in its own time line.
  Clock().WaitFor([] { return false; }, 400000, 50000);
  EXPECT_EQ(Row(0).action(&Row(0)), 0);
  EXPECT_EQ(host.History(UV_HIST_FILL, 0, 0), 0u);
  EXPECT_EQ(host.Stop(), 1);
  go.Join();
  EXPECT_EQ(goResult, 0);
  EXPECT_TRUE(ui_.ModalsRun().empty());
  EXPECT_EQ(host.History(UV_HIST_FILL, 0, 0), 10u);
}

TEST_F(UvDialogs, HistoryAndSerialThroughTheEntries) {
  AddChip();
  uvharness::UvHost& host = Host();
  ASSERT_EQ(Start(), 0) << host.AllOutput();
  EXPECT_EQ(host.History(UV_HIST_FILL, 0, 0), 10u);
  EXPECT_EQ(host.History(UV_HIST_ENTRY, 1, 0), 0xFF000047u);
  EXPECT_EQ(host.History(UV_HIST_ENTRY, 10, 0), 0xFF000050u);
  EXPECT_EQ(host.History(UV_HIST_ENTRY, 11, 0), 0u);
  EXPECT_EQ(host.History(UV_HIST_MOVE, 9, 1), 10u);
  // A step empties the history.
  EXPECT_EQ(host.Step(), 0);
  EXPECT_EQ(host.History(UV_HIST_MOVE, 0, 1), 0u);
  EXPECT_EQ(host.History(UV_HIST_FILL, 0, 0), 10u);
  // A reset empties it too.
  EXPECT_EQ(host.Init(UV_INIT_RESET, nullptr), 0);
  EXPECT_EQ(host.History(UV_HIST_MOVE, 0, 1), 0u);

  host.ClearRecords();
  EXPECT_EQ(host.Serial(UV_SERIAL_SEND, 1, 2, 3), 0);
  EXPECT_EQ(host.Serial(2, 1, 2, 3), 0);
  auto notes = host.Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].value, static_cast<uintptr_t>(UV_NOTE_SERIAL));
  EXPECT_FALSE(notes[0].posted);

  // After close: neutral answers, nothing sent.
  EXPECT_EQ(host.Close(), 0);
  host.ClearRecords();
  EXPECT_EQ(host.History(UV_HIST_FILL, 0, 0), 0u);
  EXPECT_EQ(host.History(UV_HIST_ENTRY, 1, 0), 0u);
  EXPECT_EQ(host.Serial(UV_SERIAL_SEND, 1, 2, 3), 0);
  EXPECT_TRUE(host.Notes().empty());
}

}  // namespace
