#include "platform/ui/headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/tests/test_dialog.h"

namespace platform::ui {
namespace {

using namespace testing;  // the test dialog's ids

class HeadlessDialog : public ::testing::Test {
 protected:
  HeadlessDialog() : clock_(1'000'000), useClock_(clock_), useUi_(ui_) { RegisterTestPictures(); }

  os::VirtualClock clock_;
  os::ScopedClock useClock_;
  HeadlessBackend ui_;
  ScopedBackend useUi_;
};

TEST_F(HeadlessDialog, ShowsWhatTheTableAndTheStartSet) {
  EveryControlDialog d;
  ui_.Open(d);
  EXPECT_TRUE(d.IsOpen());
  EXPECT_EQ(d.Caption(), "Every Control");
  EXPECT_EQ(d.Text(kName), "Name:");
  EXPECT_EQ(d.Text(kPasswordEdit), "secret");
  EXPECT_EQ(d.Text(kDeviceList), "CC2430");
  EXPECT_EQ(d.Selection(kDeviceList), 1);
  EXPECT_EQ(d.ItemCount(kSpeedCombo), 3);
  EXPECT_EQ(d.Selection(kSpeedCombo), -1);
  EXPECT_EQ(d.Text(kFileList), "first.hex");
  EXPECT_EQ(d.Progress(kProgressBar), 40);
  EXPECT_EQ(d.PictureOf(kLampB), kPicFail);
  EXPECT_TRUE(d.IsChecked(kMedium));
  EXPECT_FALSE(d.IsChecked(kSlow));
  EXPECT_EQ(d.LineCount(kReport), 3);
  EXPECT_EQ(d.Place(kStart), (Rect{10, 72, 110, 28}));
  EXPECT_EQ(d.GetMenuState(kMenuSave), MenuState::kGrayed);
  EXPECT_TRUE(d.IsMenuItemChecked(kMenuDetails));
  EXPECT_TRUE(d.HasTimer(kTimer));
  // Unknown ids are ignored and answer empty.
  d.SetText(9999, "x");
  EXPECT_EQ(d.Text(9999), "");
  EXPECT_FALSE(d.SetPicture(kLampA, 4242));  // no such picture: the lamp keeps its own
  EXPECT_EQ(d.PictureOf(kLampA), kPicOff);
  const std::string shown = HeadlessBackend::Describe(d);
  EXPECT_NE(shown.find("1010 drop \"\" items=3 selection=1\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("1008 radio \"Medium\" checked\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("1015 lamp \"\" picture=113\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("1013 progress \"\" progress=40\n"), std::string::npos) << shown;
}

// A box counts one line more than its text has line feeds, wherever the
// feeds stand (first, last, side by side, at each place in a run of eight)
// and whatever stands beside them: bytes one bit off a feed, high bytes,
// zeros and the other line ends are no feeds.
TEST_F(HeadlessDialog, LineCountCountsEveryFeedAndNothingElse) {
  EveryControlDialog d;
  ui_.Open(d);
  const std::string others("\x0B\x08\x0E\x8A\x2A\x1A\xFF\x00\r ab\x0C", 13);
  std::vector<std::string> texts = {"",
                                    "\n",
                                    "\n\n",
                                    "x",
                                    "\r\n\r\n",
                                    std::string(7, '\n'),
                                    std::string(8, '\n'),
                                    std::string(9, '\n'),
                                    std::string(100, '\n'),
                                    std::string(1000, '\x8A')};
  // Long texts, feeds only (the most a count can take in): around the
  // 255 blocks of sixteen whose feeds are summed bytewise at a time.
  for (const size_t length :
       {2039, 2040, 2041, 2047, 2048, 4079, 4080, 4081, 4096, 6007, 8160, 8161}) {
    texts.emplace_back(length, '\n');
    texts.push_back(texts.back());
    texts.back()[length / 3] = 'x';
  }
  for (size_t length = 1; length <= 24; ++length) {
    for (size_t at = 0; at < length; ++at) {
      std::string text;
      for (size_t i = 0; i < length; ++i) text += others[(i * 7 + length) % others.size()];
      text[at] = '\n';
      texts.push_back(text);
    }
  }
  for (const std::string& text : texts) {
    d.SetText(kReport, text);
    int feeds = 0;
    for (const char c : text) feeds += c == '\n';
    EXPECT_EQ(d.LineCount(kReport), feeds + 1) << ::testing::PrintToString(text);
    d.ScrollToLine(kReport, 1 << 30);
    EXPECT_EQ(d.FirstVisibleLine(kReport), feeds) << ::testing::PrintToString(text);
  }
}

// SwapText sets a text as SetText does (a field's handler hears of the
// change, a list selects the entry) and hands back what the control held.
TEST_F(HeadlessDialog, SwapTextSetsTheTextAndHandsBackTheOldOne) {
  EveryControlDialog d;
  ui_.Open(d);
  std::string text = "bench 9";
  d.SwapText(kNameEdit, text);
  EXPECT_EQ(d.Text(kNameEdit), "bench 9");
  EXPECT_EQ(d.Text(kStatus), "Typed: bench 9");
  EXPECT_EQ(text, "");  // the field was empty
  text = "bench 10";
  d.SwapText(kNameEdit, text);
  EXPECT_EQ(d.Text(kNameEdit), "bench 10");
  EXPECT_EQ(text, "bench 9");

  text = "CC2510";
  d.SwapText(kDeviceList, text);
  EXPECT_EQ(d.Selection(kDeviceList), 2);
  EXPECT_EQ(text, "CC2510");
  text = "no such chip";
  d.SwapText(kDeviceList, text);
  EXPECT_EQ(d.Selection(kDeviceList), -1);

  text = "x";
  d.SwapText(9999, text);  // unknown ids are ignored
  EXPECT_EQ(text, "x");
}

TEST_F(HeadlessDialog, ButtonsChecksRadiosListsAndTyping) {
  EveryControlDialog d;
  ui_.Open(d);

  EXPECT_TRUE(ui_.Click(d, kStart));
  EXPECT_EQ(d.Progress(kProgressBar), 65);
  EXPECT_EQ(d.PictureOf(kLampA), kPicPass);
  EXPECT_EQ(d.Text(kReport), "Report line 1\r\nReport line 2\r\nStarted\r\n");
  ui_.Click(d, kStart);
  ui_.Click(d, kStart);
  EXPECT_EQ(d.Progress(kProgressBar), 100);  // held within the range

  EXPECT_TRUE(ui_.Type(d, kNameEdit, "bench 7"));
  EXPECT_EQ(d.Text(kStatus), "Typed: bench 7");
  EXPECT_FALSE(ui_.Type(d, kReport, "x")) << "a read-only field takes no typing";

  // The check box toggles and its handler disables the name field, which
  // then takes nothing.
  EXPECT_TRUE(ui_.Click(d, kEnable));
  EXPECT_FALSE(d.IsChecked(kEnable));
  EXPECT_FALSE(d.IsEnabled(kNameEdit));
  EXPECT_FALSE(ui_.Type(d, kNameEdit, "other"));
  EXPECT_EQ(d.Text(kNameEdit), "bench 7");
  EXPECT_FALSE(ui_.Menu(d, kMenuSave)) << "greyed menu item";
  ui_.Click(d, kEnable);
  EXPECT_TRUE(d.IsEnabled(kNameEdit));
  EXPECT_EQ(d.GetMenuState(kMenuSave), MenuState::kEnabled);

  // Radio buttons of one group exclude each other.
  EXPECT_TRUE(ui_.Click(d, kFast));
  EXPECT_EQ(d.speed, 2);
  EXPECT_TRUE(d.IsChecked(kFast));
  EXPECT_FALSE(d.IsChecked(kMedium));
  EXPECT_FALSE(d.IsChecked(kSlow));
  // Code may clear them all, as a dialog does before showing a value.
  for (int id : {kSlow, kMedium, kFast}) d.SetCheck(id, false);
  EXPECT_FALSE(d.IsChecked(kFast));

  EXPECT_TRUE(ui_.SelectText(d, kDeviceList, "CC2510"));
  EXPECT_EQ(d.Text(kStatus), "Device: CC2510");
  EXPECT_FALSE(ui_.Select(d, kDeviceList, 3)) << "no such entry";
  EXPECT_TRUE(ui_.Select(d, kSpeedCombo, 2));
  EXPECT_EQ(d.Text(kSpeedCombo), "8 Mb/s");
  EXPECT_TRUE(ui_.Type(d, kSpeedCombo, "5 Mb/s"));
  EXPECT_EQ(d.Text(kSpeedCombo), "5 Mb/s");

  // A control hidden or disabled by code takes no click.
  d.Show(kStart, false);
  EXPECT_FALSE(ui_.Click(d, kStart));
  d.Show(kStart, true);
  d.Enable(kStart, false);
  EXPECT_FALSE(ui_.Click(d, kStart));
  EXPECT_EQ(d.Progress(kProgressBar), 100);
}

TEST_F(HeadlessDialog, TimersTickInSimulatedTime) {
  EveryControlDialog d;
  ui_.Open(d);
  const uint64_t start = clock_.NowMs();
  ui_.Advance(499);
  EXPECT_EQ(d.ticks, 0);
  ui_.Advance(1);
  EXPECT_EQ(d.ticks, 1);
  ui_.Advance(2000);
  EXPECT_EQ(d.ticks, 5);
  EXPECT_EQ(d.Text(kTicks), "Ticks: 5");
  EXPECT_EQ(clock_.NowMs() - start, 2500u);
  // Setting a timer again restarts it; killing it stops the ticks.
  ui_.Advance(300);
  d.SetTimer(kTimer, 1000);
  ui_.Advance(999);
  EXPECT_EQ(d.ticks, 5);
  ui_.Advance(1);
  EXPECT_EQ(d.ticks, 6);
  d.KillTimer(kTimer);
  ui_.Advance(10000);
  EXPECT_EQ(d.ticks, 6);
}

TEST_F(HeadlessDialog, MessageBoxesAreAnsweredFromTheScript) {
  EveryControlDialog d;
  ui_.Open(d);
  ui_.AnswerMessageBox(IDNO, "exit");
  ui_.AnswerMessageBox(IDYES, "exit");
  EXPECT_TRUE(ui_.Menu(d, kMenuExit));
  EXPECT_TRUE(d.IsOpen());
  EXPECT_TRUE(ui_.Menu(d, kMenuExit));
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(d.Result(), IDCANCEL);
  auto boxes = ui_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Exit");
  EXPECT_EQ(boxes[0].flags, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(boxes[0].answer, IDNO);
  EXPECT_EQ(boxes[1].answer, IDYES);
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

TEST_F(HeadlessDialog, UnscriptedOrWrongAnswersAreReported) {
  EveryControlDialog d;
  ui_.Open(d);
  ui_.AnswerMessageBox(IDOK);  // no button of a Yes/No box
  ui_.Menu(d, kMenuExit);
  ui_.Menu(d, kMenuExit);  // no answer left: the default button, Yes
  EXPECT_FALSE(d.IsOpen());
  auto boxes = ui_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_FALSE(boxes[0].scripted);
  EXPECT_EQ(boxes[0].answer, IDYES);
  EXPECT_EQ(ui_.ScriptProblems().size(), 2u);
}

TEST_F(HeadlessDialog, FileDialogsTakeTheScriptedPath) {
  EveryControlDialog d;
  ui_.Open(d);
  ui_.Type(d, kNameEdit, "/jobs/old.cfg");
  ui_.AnswerFileDialog("/jobs/new.cfg");
  ui_.AnswerFileDialog(std::nullopt);
  EXPECT_TRUE(ui_.Menu(d, kMenuOpen));
  EXPECT_EQ(d.Text(kNameEdit), "/jobs/new.cfg");
  ui_.Click(d, kEnable);
  ui_.Click(d, kEnable);
  EXPECT_TRUE(ui_.Menu(d, kMenuSave));  // cancelled: the field stays
  EXPECT_EQ(d.Text(kNameEdit), "/jobs/new.cfg");
  auto shown = ui_.FileDialogs();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_FALSE(shown[0].request.save);
  EXPECT_EQ(shown[0].request.start, "/jobs/old.cfg");
  EXPECT_EQ(shown[0].request.filter, "Config format(*.cfg)|*.cfg||");
  EXPECT_TRUE(shown[1].request.save);
  EXPECT_FALSE(shown[1].answer.has_value());
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

TEST_F(HeadlessDialog, KeysPassTheFilterFirstAndEnterEscapeActAsOkCancel) {
  EveryControlDialog d;
  ui_.Open(d);
  d.SetFocus(kNameEdit);
  ui_.TypeKeys(d, "ab!");
  ui_.Key(d, {VK_F5, 0});
  EXPECT_EQ(d.keysSeen, "ab!");
  EXPECT_EQ(d.f5, 1);
  EXPECT_EQ(d.Text(kNameEdit), "ab!");
  ui_.Key(d, {VK_BACK, 0});
  EXPECT_EQ(d.Text(kNameEdit), "ab");
  // Enter presses the default button (OK): the dialog's OnOk checks the
  // name and closes.
  ui_.AnswerMessageBox(IDOK, "name");
  ui_.Type(d, kNameEdit, "");
  ui_.TypeKeys(d, "\r");
  EXPECT_TRUE(d.IsOpen());
  ui_.Type(d, kNameEdit, "x");
  ui_.TypeKeys(d, "\r");
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(d.Result(), IDOK);

  EveryControlDialog e;
  ui_.Open(e);
  ui_.Key(e, {VK_ESCAPE, 0});
  EXPECT_EQ(e.Result(), IDCANCEL);
  EXPECT_FALSE(e.HasTimer(kTimer)) << "timers end with the dialog";
}

TEST_F(HeadlessDialog, ModalDialogsArePlayedByTheScriptAndSystemMenuOpensThem) {
  EveryControlDialog d;
  ui_.Open(d);
  ui_.OnModal(400, [&](Dialog& about) {
    EXPECT_EQ(about.Text(20001), "Every Control 1.0");
    EXPECT_TRUE(ui_.Click(about, IDOK));
  });
  EXPECT_TRUE(ui_.SysCommand(d, kSysAbout));
  EXPECT_EQ(d.aboutResult, IDOK);
  EXPECT_FALSE(ui_.Menu(d, kSysAbout)) << "a system command is no menu command";
  EXPECT_EQ(ui_.ModalsRun(), std::vector<int>{400});

  // Each run starts from the resource table, as a new window does.
  ui_.OnModal(400, [&](Dialog& about) {
    EXPECT_EQ(about.Text(20001), "Every Control 1.0");
    about.SetText(20001, "changed");
    ui_.Click(about, IDOK);
  });
  Dialog about(AboutSpec(), &d);
  EXPECT_EQ(platform::ui::ModalDoor::Run(about), IDOK);
  EXPECT_EQ(about.Text(20001), "changed");
  EXPECT_EQ(platform::ui::ModalDoor::Run(about), IDOK);

  // A modal dialog the script leaves open is cancelled and reported.
  ui_.OnModal(400, [](Dialog&) {});
  ui_.SysCommand(d, kSysAbout);
  EXPECT_EQ(d.aboutResult, IDCANCEL);
  EXPECT_EQ(ui_.ScriptProblems().size(), 1u);
}

class PostingDialog : public Dialog {
 public:
  PostingDialog() : Dialog(DialogSpec{500, "Posts", 100, 100, {}, {}, {}, false}) {}
  std::vector<int> seen;

 protected:
  void OnInit() override {
    PostCommand(21);
    seen.push_back(0);
  }
  void OnCommand(int id, Notify) override { seen.push_back(id); }
};

TEST_F(HeadlessDialog, PostedCommandsComeAfterTheCurrentHandler) {
  PostingDialog d;
  ui_.Open(d);
  EXPECT_EQ(d.seen, std::vector<int>{0});
  EXPECT_EQ(ui_.Pump(), 1u);
  EXPECT_EQ(d.seen, (std::vector<int>{0, 21}));
  {
    PostingDialog gone;
    ui_.Open(gone);
  }
  EXPECT_EQ(ui_.Pump(), 1u);  // the job runs, the dialog it named is gone
}

TEST(FileFilter, ParsesTheWindowsFilterText) {
  EXPECT_EQ(ParseFileFilter("Config format(*.cfg)|*.cfg||"),
            (std::vector<FileFilter>{{"Config format(*.cfg)", {"*.cfg"}}}));
  EXPECT_EQ(ParseFileFilter("IEEE/SN list (*.txt)|*.txt|Any (*.*)|*.*||"),
            (std::vector<FileFilter>{{"IEEE/SN list (*.txt)", {"*.txt"}}, {"Any (*.*)", {"*.*"}}}));
  EXPECT_EQ(ParseFileFilter("Code|*.hex; *.s19;*.txt|"),
            (std::vector<FileFilter>{{"Code", {"*.hex", "*.s19", "*.txt"}}}));
  EXPECT_TRUE(ParseFileFilter("").empty());
  EXPECT_EQ(ParseFileFilter("Odd"), (std::vector<FileFilter>{{"Odd", {}}}));
}

TEST(FileFilter, PatternsMatchAsWindowsNamesDo) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {{"*.cfg", "setup.cfg", true},
               {"*.cfg", "SETUP.CFG", true},
               {"*.cfg", "setup.cfg.bak", false},
               {"*.*", "README", true},
               {"*.*", "a.b", true},
               {"?.hex", "a.hex", true},
               {"?.hex", "ab.hex", false},
               {"*", "", true},
               {"a*b*c", "axxbyyc", true},
               {"a*b*c", "axxbyy", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(MatchFilePattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST(MessageBoxCodes, ButtonsDefaultsAndEscape) {
  EXPECT_EQ(MessageBoxButtons(MB_YESNOCANCEL), (std::vector<int>{IDYES, IDNO, IDCANCEL}));
  EXPECT_EQ(MessageBoxDefault(MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBoxDefault(MB_OKCANCEL | MB_DEFBUTTON3), IDOK);  // no third button
  EXPECT_EQ(MessageBoxEscape(MB_YESNO), 0);
  EXPECT_EQ(MessageBoxEscape(MB_OK), IDOK);
  EXPECT_EQ(MessageBoxEscape(MB_RETRYCANCEL), IDCANCEL);
  EXPECT_EQ(IDOK, 1);
  EXPECT_EQ(IDCANCEL, 2);
  EXPECT_EQ(IDYES, 6);
  EXPECT_EQ(IDNO, 7);
}

}  // namespace
}  // namespace platform::ui
