// The setup dialogs headless: what they show of the settings, the choices
// that take effect at once, the serial number that OK reads (and refuses
// out of the adapters' range when one adapter is chosen), and the modeless
// sample dialog's open and close.
#include "uvdriver/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/headless.h"
#include "platform/ui/modal_door.h"

namespace uvdrv {
namespace {

using platform::ui::Dialog;
using platform::ui::IDCANCEL;
using platform::ui::IDOK;

class SetupDialogTest : public ::testing::Test {
 protected:
  SetupDialogTest() : useUi_(ui_) {}
  ~SetupDialogTest() override {
    EXPECT_TRUE(ui_.ScriptProblems().empty()) << ui_.ScriptProblems().front();
  }

  // Runs dialog 5000 on `settings_` with `script` as the user.
  int RunSetup(const std::function<void(Dialog&)>& script) {
    ui_.OnModal(SetupDlg::kDialogId, script);
    SetupDlg d(settings_);
    return platform::ui::ModalDoor::Run(d);
  }

  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  UvDriverSettings settings_;
};

TEST_F(SetupDialogTest, ShowsTheSettings) {
  settings_ = {12, 3, 1, 20080000, 0x705};
  const int result = RunSetup([](Dialog& d) {
    EXPECT_EQ(d.Caption(), "YQD and Target Setup");
    EXPECT_EQ(d.Items(SetupDlg::kVcc),
              (std::vector<std::string>{" External", "  2.2 V", "  2.4 V", "  2.6 V", "  2.8 V",
                                        "  3.0 V", "  3.2 V", "  3.4 V", "  3.6 V"}));
    EXPECT_EQ(d.Selection(SetupDlg::kVcc), 8);  // index 12 held to 8
    EXPECT_EQ(d.Items(SetupDlg::kSpeed), (std::vector<std::string>{"  fast", "  slow"}));
    EXPECT_EQ(d.Selection(SetupDlg::kSpeed), 1);  // bit 0 of 3
    EXPECT_TRUE(d.IsChecked(SetupDlg::kCacheDataCheck));
    EXPECT_FALSE(d.IsChecked(SetupDlg::kCacheXdataCheck));
    EXPECT_TRUE(d.IsChecked(SetupDlg::kCacheCodeCheck));
    EXPECT_TRUE(d.IsChecked(SetupDlg::kAnyAdapter));
    EXPECT_FALSE(d.IsChecked(SetupDlg::kSerialAdapter));
    EXPECT_EQ(d.Text(SetupDlg::kSerial), " 20080000");
    EXPECT_FALSE(d.IsEnabled(SetupDlg::kSerial));
    d.UserClick(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  // Shown, not changed: only a choice of the user changes a setting.
  EXPECT_EQ(settings_, (UvDriverSettings{12, 3, 1, 20080000, 0x705}));
}

TEST_F(SetupDialogTest, ChoicesTakeEffectAtOnce) {
  const int result = RunSetup([this](Dialog& d) {
    ASSERT_TRUE(ui_.SelectText(d, SetupDlg::kVcc, " External"));
    EXPECT_EQ(settings_.vccIndex, 0);
    EXPECT_EQ(SupplyMillivolts(settings_), 0);  // the adapter's supply goes off
    ASSERT_TRUE(ui_.Select(d, SetupDlg::kSpeed, 1));
    EXPECT_EQ(settings_.speedIndex, 1);
    ASSERT_TRUE(ui_.Click(d, SetupDlg::kCacheXdataCheck));
    EXPECT_EQ(settings_.flags, 0x702);
    ASSERT_TRUE(ui_.Click(d, SetupDlg::kCacheXdataCheck));
    ASSERT_TRUE(ui_.Click(d, SetupDlg::kCacheDataCheck));
    EXPECT_EQ(settings_.flags, 0x701);
    ASSERT_TRUE(ui_.Click(d, SetupDlg::kSerialAdapter));
    EXPECT_EQ(settings_.anyAdapter, 0);
    EXPECT_TRUE(d.IsEnabled(SetupDlg::kSerial));
    EXPECT_FALSE(d.IsChecked(SetupDlg::kAnyAdapter));
    // The number is read by OK only.
    ASSERT_TRUE(ui_.Type(d, SetupDlg::kSerial, " 20123456"));
    EXPECT_EQ(settings_.serial, 20080000);
    ASSERT_TRUE(ui_.Click(d, IDOK));
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(settings_, (UvDriverSettings{0, 1, 0, 20123456, 0x701}));
  EXPECT_EQ(OptionText(settings_), "-V0 -C1 -A0 -S20123456 -O1793");
}

TEST_F(SetupDialogTest, OneAdapterNeedsASerialNumberInRange) {
  const char* refused[] = {"20000000", "21000000",  "2008x000",   "",
                           "   ",      "-20100000", "99999999999"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    settings_ = {};
    ui_.AnswerMessageBox(IDOK, "20000001 to 20999999");
    const int result = RunSetup([&](Dialog& d) {
      ASSERT_TRUE(ui_.Click(d, SetupDlg::kSerialAdapter));
      ASSERT_TRUE(ui_.Type(d, SetupDlg::kSerial, text));
      ASSERT_TRUE(ui_.Click(d, IDOK));
      // Still open, the field to be mended.
      EXPECT_TRUE(d.IsOpen());
      EXPECT_EQ(d.Focus(), SetupDlg::kSerial);
      ASSERT_TRUE(ui_.Click(d, IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(settings_.serial, 20080000);
  }
  const auto boxes = ui_.MessageBoxes();
  ASSERT_EQ(boxes.size(), std::size(refused));
  EXPECT_EQ(boxes[0].caption, "YQD and Target Setup");

  // The range's ends are taken; only the first 15 characters are read.
  struct Taken {
    const char* text;
    int32_t serial;
  };
  for (const Taken& t : {Taken{"20000001", 20000001}, Taken{" 20999999 ", 20999999},
                         Taken{" 20123456      9", 20123456}}) {
    SCOPED_TRACE(t.text);
    settings_ = {};
    settings_.anyAdapter = 0;
    EXPECT_EQ(RunSetup([&](Dialog& d) {
                EXPECT_TRUE(d.IsEnabled(SetupDlg::kSerial));
                ASSERT_TRUE(ui_.Type(d, SetupDlg::kSerial, t.text));
                ASSERT_TRUE(ui_.Click(d, IDOK));
              }),
              IDOK);
    EXPECT_EQ(settings_.serial, t.serial);
  }
  EXPECT_EQ(ui_.MessageBoxes().size(), std::size(refused));
}

TEST_F(SetupDialogTest, AnyAdapterTakesOkWithAnyText) {
  // With "Any YQD" the field is not used: a number in it is kept, a typo
  // leaves the stored one.
  settings_.serial = 20111111;
  EXPECT_EQ(RunSetup([&](Dialog& d) {
              ASSERT_TRUE(ui_.Click(d, SetupDlg::kSerialAdapter));
              ASSERT_TRUE(ui_.Type(d, SetupDlg::kSerial, "2o1"));
              ASSERT_TRUE(ui_.Click(d, SetupDlg::kAnyAdapter));
              EXPECT_FALSE(d.IsEnabled(SetupDlg::kSerial));
              ASSERT_TRUE(ui_.Click(d, IDOK));
            }),
            IDOK);
  EXPECT_EQ(settings_.anyAdapter, 1);
  EXPECT_EQ(settings_.serial, 20111111);
  EXPECT_TRUE(ui_.MessageBoxes().empty());
}

TEST(SerialFromText, ReadsOneDecimalNumber) {
  EXPECT_EQ(SerialFromText(" 20080000"), 20080000);
  EXPECT_EQ(SerialFromText("\t7 "), 7);
  EXPECT_EQ(SerialFromText("2147483647"), 2147483647);
  EXPECT_EQ(SerialFromText("2147483648"), std::nullopt);
  EXPECT_EQ(SerialFromText("12 34"), std::nullopt);
  EXPECT_EQ(SerialFromText("0x1234"), std::nullopt);
  EXPECT_EQ(SerialFromText("+5"), std::nullopt);
}

TEST_F(SetupDialogTest, FlashDownloadChecksAreTheDownloadFlags) {
  settings_.flags = 0x705;
  ui_.OnModal(FlashDownloadDlg::kDialogId, [this](Dialog& d) {
    EXPECT_EQ(d.Caption(), "Flash Download Setup");
    EXPECT_TRUE(d.IsChecked(FlashDownloadDlg::kErase));
    EXPECT_TRUE(d.IsChecked(FlashDownloadDlg::kProgram));
    EXPECT_TRUE(d.IsChecked(FlashDownloadDlg::kVerify));
    ASSERT_TRUE(ui_.Click(d, FlashDownloadDlg::kErase));
    EXPECT_EQ(settings_.flags, 0x605);
    ASSERT_TRUE(ui_.Click(d, FlashDownloadDlg::kVerify));
    EXPECT_EQ(settings_.flags, 0x205);  // the cache bits untouched
    ASSERT_TRUE(ui_.Click(d, IDOK));
  });
  FlashDownloadDlg d(settings_);
  EXPECT_EQ(platform::ui::ModalDoor::Run(d), IDOK);
  EXPECT_EQ(settings_.flags, 0x205);
}

TEST_F(SetupDialogTest, ModelessDialogTellsItsActivationAndClose) {
  std::vector<bool> active;
  int closed = 0;
  ModelessDlg d;
  d.SetHooks([&](bool a) { active.push_back(a); }, [&] { ++closed; });
  d.Create();
  EXPECT_TRUE(d.IsOpen());
  EXPECT_EQ(d.Caption(), "Modeless Dialog");
  EXPECT_EQ(d.Text(ModelessDlg::kText), "A dummy modeless dialog with no functions !");
  ui_.Activate(d);
  ui_.Activate(d, false);  // another window taken
  ui_.Activate(d);
  // Enter does not close it; the close box does.
  ui_.Key(d, {platform::ui::VK_RETURN, 0});
  EXPECT_TRUE(d.IsOpen());
  ui_.Close(d);
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(active, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(closed, 1);
  // Closed by the program: deactivated, not "closed by the user".
  d.Create();
  ui_.Activate(d);
  d.DestroyWindow();
  EXPECT_EQ(active, (std::vector<bool>{true, false, true, false, true, false}));
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace uvdrv
