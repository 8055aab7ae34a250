// The main dialog on the simulated bench: how it comes up with and without
// an adapter, the supply list and display, the lamps, the control states
// of the selected device, the setup lock, F5 and the barcode reader.
#include "programmer/single/main_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/adapter/adapter.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "platform/ui/headless.h"
#include "platform/ui/picture.h"
#include "platform/usb/bench.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/command_line.h"
#include "programmer/edition/edition.h"
#include "programmer/single/main_dialog_ids.h"
#include "programmer/edition/number_text.h"
#include "programmer/files/setup_file.h"
#include "programmer/serial/serial_number.h"
#include "sim/bench/bench.h"

namespace programmer {
namespace {

using platform::ui::KeyEvent;
using platform::ui::MenuState;

// Walks the device table up to the null that ends it and gives the table index, or -1 if nothing
// fits. Records with a flashSize of 256 or less are passed over, since the dialog's device list
// leaves them out and the test has to pick the result there.
int DeviceIndexOfFamily(int32_t family) {
  for (int32_t i = 0; const DeviceRecord* r = Devtable_Record(i); ++i) {
    if (r->family == family && r->flashSize > 256) return i;
  }
  return -1;
}

// Gives an index into the device table, not a row of the device list. -1 means the name is not in
// the table.
int DeviceIndexNamed(const std::string& name) {
  for (int32_t i = 0; const DeviceRecord* r = Devtable_Record(i); ++i) {
    if (name == r->name) return i;
  }
  return -1;
}

// The constructor sets up the global state and the headless window system; Open then adds the
// bench, the link and the dialog, and can be called again once these are taken down. Pressed
// procedure buttons land in presses_ instead of running, and busy_ decides whether a procedure
// seems to be running.
class MainDialogBench : public ::testing::Test {
 protected:
  MainDialogBench() : useUi_(ui_) {
    App_State_Reset();
    Setup_Reset_Defaults();
    g_commandLine.clear();
    // Both functions hold this fixture's address, so the destructor puts empty ones in their place
    // before the object goes.
    Set_Procedure_Seam([this](int32_t id) { presses_.push_back(id); }, [this] { return busy_; });
    // The splash at start closes itself.
    ui_.OnModal(202, [this](platform::ui::Dialog&) { ui_.Advance(1500); });
  }
  ~MainDialogBench() override {
    // The dialog goes first, while the link and bench it uses still exist; the link is closed
    // before the bench is taken away.
    dialog_.reset();
    Link_Close();
    // bench_ is null if the test opened none. ADD_FAILURE records a breach and lets the clean-up
    // below go on.
    if (bench_) {
      for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    }
    scoped_.reset();
    Set_Procedure_Seam({}, {});
    App_State_Reset();
  }

  // Puts the bench in place and opens the dialog, which connects the
  // first adapter it finds.
  void Open(const std::string& benchText) {
    std::string error;
    bench_ = sim::Bench::Parse(benchText, &error);
    ASSERT_TRUE(bench_) << error;
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    Link_Construct();
    Adapter_Reset_State();
    // Both values must be set before WriteSetupFile, because the dialog reads its setup back from
    // that file as it starts.
    g_setup.Vcc_in_mV = 3300;
    g_setup.SelectedProcessorIndex = DeviceIndexNamed("CC2510F32");
    // The dialog starts from config.ini in the working folder: it holds
    // the setup the test made.
    WriteSetupFile(Config_Ini_Path(), kSetupFlagsBase | kSetupConfigIni);
    dialog_ = std::make_unique<CVELDRANDlg>(kQuelvaneEdition);
    ui_.Open(*dialog_);
    ui_.Pump();  // the posted start-up command
  }

  CVELDRANDlg& D() { return *dialog_; }

  void Key(int key, char32_t character = 0) { ui_.Key(D(), KeyEvent{key, character}); }
  // Types `digits` and the post-amble key, `gapMs` apart.
  void Scan(const std::string& digits, uint64_t gapMs, int postamble = platform::ui::VK_RETURN) {
    // Time also passes after the last character, so the post-amble key comes at the same gap. The
    // character doubles as the key code, which holds for digits, capital letters and the space.
    for (char c : digits) {
      Key(c, static_cast<char32_t>(c));
      ui_.Advance(gapMs);
    }
    Key(postamble);
  }

  // ui_ comes before useUi_, which refers to it, and dialog_ comes after both so that it is
  // destroyed before them.
  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  std::unique_ptr<CVELDRANDlg> dialog_;
  std::vector<int32_t> presses_;
  bool busy_ = false;
};

TEST_F(MainDialogBench, ComesUpWithAnAdapter) {
  struct Case {
    int type;
    int entries;
    const char* first;
    int selected;  // 3300 mV
  } cases[] = {{6, 19, " 1.8 V", 15}, {8, 8, " 2.2 V", 5}};
  // Type 6 has 19 entries, which fits steps of 0.1 V from 1.8 to 3.6 V: 3.3 V is then 15 steps
  // above the first, entry 15. Type 8 has fewer entries, so the same 3300 mV selects a different
  // one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Open("adapter serial=20041234 type=" + std::to_string(c.type) + "\n");
    ASSERT_EQ(g_link.openFlag, 1);
    const std::vector<std::string> supply = D().Items(ids::kVccList);
    ASSERT_EQ(static_cast<int>(supply.size()), c.entries);
    EXPECT_EQ(supply.front(), c.first);
    EXPECT_EQ(supply.back(), " 3.6 V");
    EXPECT_EQ(D().Selection(ids::kVccList), c.selected);
    EXPECT_TRUE(D().IsEnabled(ids::kVccList));

    // The list shows just the devices whose flashSize is above 256, so its rows need not match
    // table indexes; the selection is therefore checked by its text.
    int bigDevices = 0;
    for (int32_t i = 0; const DeviceRecord* r = Devtable_Record(i); ++i)
      bigDevices += r->flashSize > 256;
    EXPECT_EQ(D().ItemCount(ids::kDeviceList), bigDevices);
    EXPECT_EQ(D().Items(ids::kDeviceList)[D().Selection(ids::kDeviceList)], "CC2510F32");
    EXPECT_NE(D().Text(ids::kDeviceInfo).find("FLASH - 32 kB"), std::string::npos)
        << D().Text(ids::kDeviceInfo);
    EXPECT_NE(D().Text(ids::kAdapterLabel).find("20041234"), std::string::npos);

    for (int row = 0; row < 19; ++row) EXPECT_EQ(D().PictureOf(ids::kLampIds[row]), ids::kPicOff);
    EXPECT_EQ(D().PictureOf(ids::kLampBanner), ids::kBannerIdle);
    EXPECT_TRUE(D().HasTimer(ids::kIdleTimer));
    EXPECT_EQ(g_app.dialogUp.load(), 1);

    // With an adapter, a lamp a procedure sets is shown.
    D().SetLamp(3, ids::kPicPass);
    D().RefreshStatusLamps();
    EXPECT_EQ(D().PictureOf(ids::kLampIds[3]), ids::kPicPass);

    ui_.Close(D());
    EXPECT_EQ(g_app.dialogUp.load(), 0);
    // Same order as in the destructor. scoped_ must be empty before the next Open: assigning a new
    // one builds it before the old one is destroyed, and the two benches would overlap.
    dialog_.reset();
    Link_Close();
    scoped_.reset();
  }
}

TEST_F(MainDialogBench, WithoutAnAdapterTheLampsStayOff) {
  Open("");
  EXPECT_EQ(g_link.openFlag, 0);
  EXPECT_EQ(D().ItemCount(ids::kVccList), 8);
  EXPECT_EQ(D().Selection(ids::kVccList), 6);
  EXPECT_FALSE(D().IsEnabled(ids::kVccList));
  EXPECT_NE(D().Text(ids::kAdapterLabel).find("not connected"), std::string::npos);
  // Beside "not connected" the banner says the window is idle, not ready.
  EXPECT_EQ(D().PictureOf(ids::kLampBanner), ids::kBannerIdle);
  EXPECT_EQ(Banner_Word(ids::kBannerIdle), "IDLE");

  // Row 19 is the banner and rows 0 to 18 are the lamps. Without an adapter these values must not
  // reach the window.
  D().SetLamp(1, ids::kPicPass);
  D().SetLamp(5, ids::kPicFail);
  D().SetLamp(19, ids::kBannerPassed);
  D().RefreshStatusLamps();
  for (int row = 0; row < 19; ++row) EXPECT_EQ(D().PictureOf(ids::kLampIds[row]), ids::kPicOff);
  EXPECT_EQ(D().PictureOf(ids::kLampBanner), ids::kBannerIdle);
}

TEST_F(MainDialogBench, PowerButtonSwitchesAndShowsTheSupply) {
  Open("adapter serial=20041234 type=8\n");
  g_setup.PowerFromPODEnable = 1;
  ASSERT_TRUE(ui_.Click(D(), ids::kPowerOnOff));
  EXPECT_EQ(D().SupplyOn(), 1);
  // The voltage is a reading, so the pattern takes 3.20 to 3.39 V around the 3300 mV set in Open.
  // The current is checked for its form alone.
  EXPECT_TRUE(std::regex_match(D().Text(ids::kVoltage), std::regex(" 3\\.[23]\\d V")))
      << D().Text(ids::kVoltage);
  EXPECT_TRUE(std::regex_match(D().Text(ids::kCurrent), std::regex(" *\\d+\\.\\d\\d mA")))
      << D().Text(ids::kCurrent);
  EXPECT_EQ(D().PictureOf(ids::kLampSupply), ids::kPicPending);  // above 2.00 V

  ASSERT_TRUE(ui_.Click(D(), ids::kPowerOnOff));
  EXPECT_EQ(D().SupplyOn(), 0);
  EXPECT_EQ(D().PictureOf(ids::kLampSupply), ids::kPicOff);
}

TEST(MainDialogNumbers, FixedTextIsTheCLocaleForm) {
  struct Case {
    double value;
    int width;
    int decimals;
    const char* text;
  } cases[] = {{3.3, 3, 1, "3.3"},
               {1.8, 5, 2, " 1.80"},
               {0.0, 5, 2, " 0.00"},
               {12.5, 5, 2, "12.50"},
               {123.25, 5, 2, "123.25"}};
  for (const Case& c : cases) EXPECT_EQ(Fixed_Text(c.value, c.width, c.decimals), c.text);
}

TEST_F(MainDialogBench, FamilyThreeDeviceSetsItsControlStates) {
  Open("adapter serial=20041234 type=8\n");
  // These values differ from what the device allows, so the checks below prove that selecting it
  // changed them.
  g_setup.SerializationEnable = 1;
  g_setup.ModelTextEnable = 1;
  g_setup.FlashEraseModeIndex = 0;
  g_setup.VerifyModeIndex = 0;
  g_setup.LockSecurityBitsEnable = 1;
  const int boot = DeviceIndexOfFamily(kFamilyBoot);
  // Stops here on -1, because the next line reads the record at this index.
  ASSERT_GE(boot, 0);
  ASSERT_TRUE(ui_.SelectText(D(), ids::kDeviceList, Devtable_Record(boot)->name));

  EXPECT_EQ(g_setup.SelectedProcessorIndex, boot);
  EXPECT_EQ(g_setup.SerializationEnable, 0);
  EXPECT_EQ(g_setup.ModelTextEnable, 0);
  EXPECT_EQ(g_setup.FlashEraseModeIndex, 1);
  EXPECT_EQ(g_setup.VerifyModeIndex, 2);
  EXPECT_EQ(D().Text(ids::kVerifyLockBits), "Check Access");
  EXPECT_EQ(D().Text(ids::kInterfaceSpeed), "SPI2 Communication up to 1 Mb/s");
  for (int id : {ids::kProtectPages, ids::kProtectDebug, ids::kProtectBoot}) {
    EXPECT_EQ(D().Text(id), "") << id;
  }
  EXPECT_TRUE(D().PairDevice());
  EXPECT_TRUE(D().IsEnabled(ids::kTwoMcu));
  // The box is off and greyed even though LockSecurityBitsEnable was set to 1 above.
  EXPECT_FALSE(D().IsEnabled(ids::kLockBitsEnable));
  EXPECT_FALSE(D().IsChecked(ids::kLockBitsEnable));
  for (int menu :
       {ids::kMenuFlashView, ids::kMenuMemoryOptions, ids::kMenuSerialSetup, ids::kMenuSpeed}) {
    EXPECT_EQ(D().GetMenuState(menu), MenuState::kGrayed) << menu;
  }

  // Master and slave: the code buttons and the slave's code view.
  ASSERT_TRUE(ui_.Click(D(), ids::kTwoMcu));
  EXPECT_EQ(g_setup.TwoMCUEnable, 1);
  EXPECT_EQ(D().Text(ids::kOpenCodeFile), "Master MCU Code->");
  EXPECT_TRUE(D().IsEnabled(ids::kSlaveCodeFile));
  EXPECT_EQ(D().GetMenuState(ids::kMenuSlaveCodeView), MenuState::kEnabled);

  // Back to a debug-interface device.
  ASSERT_TRUE(ui_.SelectText(D(), ids::kDeviceList, "CC2510F32"));
  EXPECT_EQ(D().Text(ids::kVerifyLockBits), "Verify LOCK Bits");
  EXPECT_EQ(D().Text(ids::kOpenCodeFile), "Open Code File ->");
  EXPECT_FALSE(D().IsEnabled(ids::kSlaveCodeFile));
  EXPECT_EQ(D().GetMenuState(ids::kMenuFlashView), MenuState::kEnabled);
}

TEST_F(MainDialogBench, ProtectionTextsFollowTheDevice) {
  Open("");
  struct Case {
    const char* device;
    int row;
    const char* shortText;
    const char* longText;
  } cases[] = {
      {"CC1010", 0, "All 32kB", "Pages   0-255 All Pages (32kB)"},
      {"CC1010", 6, "Hi 0.5kB", "Pages 252-255 Upper 0.5kB"},
      {"CC1110F32", 0, "32 kB", "32kB  (All pages)"},
      {"CC1110F32", 1, "24 kB", "Upper 24 kB"},
      {"CC1110F32", 6, "1 kB", "Upper 1 kB"},
      {"CC2510F8", 5, "1 kB", "Upper 1 kB"},
      {"CC2510F8", 6, "512 b", "Upper 512 bytes"},
      {"CC2430F128", 0, "128 kB", "128kB  (All pages)"},
      {"CC2430F128", 6, "2 kB", "Upper 2 kB"},
  };
  // Row 0 protects the whole flash and row 7 nothing. For CC1010, 256 pages in 32 kB make 128
  // bytes each, so pages 252-255 are 512 bytes, the 0.5 kB of row 6.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " row " + std::to_string(c.row));
    ASSERT_TRUE(ui_.SelectText(D(), ids::kDeviceList, c.device));
    EXPECT_EQ(D().Protection(c.row).shortText, c.shortText);
    EXPECT_EQ(D().Protection(c.row).longText, c.longText);
    EXPECT_EQ(D().Protection(7).shortText, "None");
  }
  // The shown protection is the row of the lock bits.
  ASSERT_TRUE(ui_.SelectText(D(), ids::kDeviceList, "CC1110F32"));
  // The value is 3. Bit 0 set shows as debug enabled; the bits above it give 3 >> 1 = 1, and row 1
  // of CC1110F32 is 24 kB.
  g_setup.FlashLockProtectionBits = 0x02 | 0x01;
  D().UpdateStatusPanel(2, true);
  EXPECT_EQ(D().Text(ids::kProtectPages), "Protected: 24 kB");
  EXPECT_EQ(D().Text(ids::kProtectDebug), "Debug - enabled");
  EXPECT_EQ(D().Text(ids::kProtectBoot), "BOOT protected");
}

TEST_F(MainDialogBench, LockedSetupRepeatsAutoProgram) {
  Open("adapter serial=20041234 type=8\n");
  // Nothing to repeat yet: the button shows its caption, greyed.
  EXPECT_EQ(D().Text(ids::kRepeatAction), "Device Repeat Action");
  EXPECT_FALSE(D().IsEnabled(ids::kRepeatAction));
  D().SetRepeatAction(3, "ERASE FLASH");
  EXPECT_EQ(D().Text(ids::kRepeatAction), "ERASE FLASH");
  EXPECT_EQ(D().RepeatActionCode(), 3);

  // Zero means locked. The stored ERASE FLASH must give way to AUTO PROGRAM, since a locked setup
  // keeps that button and Next open while erasing is disabled.
  g_app.setupUnlock = 0;
  D().RefreshSetupState();
  EXPECT_EQ(D().Text(ids::kRepeatAction), "AUTO PROGRAM");
  EXPECT_EQ(D().RepeatActionCode(), 1);
  EXPECT_FALSE(D().IsEnabled(ids::kEraseFlash));
  EXPECT_FALSE(D().IsEnabled(ids::kDeviceList));
  EXPECT_TRUE(D().IsEnabled(ids::kAutoProgram));
  EXPECT_TRUE(D().IsEnabled(ids::kNext));
  EXPECT_EQ(D().GetMenuState(ids::kMenuOpenProject), MenuState::kGrayed);

  // Which locks leave the Lock/Unlock command open.
  struct Case {
    int32_t options;
    MenuState lockMenu;
    bool readCopy;
  } cases[] = {{0x00, MenuState::kEnabled, true}, {0x10, MenuState::kGrayed, true},
               {0x01, MenuState::kGrayed, true},  {0x05, MenuState::kEnabled, true},
               {0x03, MenuState::kGrayed, false}, {0x20, MenuState::kEnabled, true}};
  // Bit 0x01 alone greys the command and 0x04 beside it opens it again; 0x10 greys it too, while
  // 0x20 changes nothing here. Read/Copy is lost with 0x03, though 0x01 alone leaves it.
  for (const Case& c : cases) {
    g_app.projectLockOptions = c.options;
    D().RefreshSetupState();
    EXPECT_EQ(D().GetMenuState(ids::kMenuLockSetup), c.lockMenu) << c.options;
    EXPECT_EQ(D().IsEnabled(ids::kReadCopy), c.readCopy) << c.options;
  }

  // Locked from the command line or by a procedure: the user's answer No
  // unlocks.
  g_app.projectLockOptions = 0;
  D().RefreshSetupState();
  // The answer has to be in place before the command, since the message box runs inside it. 255 is
  // the unlocked state, against 0 for locked.
  ui_.AnswerMessageBox(platform::ui::IDNO, "lock current Setup");
  ASSERT_TRUE(ui_.Menu(D(), ids::kMenuLockSetup));
  EXPECT_EQ(g_app.setupUnlock.load(), 255);
  EXPECT_TRUE(D().IsEnabled(ids::kEraseFlash));
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

TEST_F(MainDialogBench, F5PressesNextOnlyWhenIdle) {
  Open("adapter serial=20041234 type=8\n");
  Key(platform::ui::VK_F5);
  EXPECT_EQ(presses_, std::vector<int32_t>{ids::kNext});
  busy_ = true;
  Key(platform::ui::VK_F5);
  // Comparing the whole list shows that the second F5 added nothing while a procedure was running.
  EXPECT_EQ(presses_, std::vector<int32_t>{ids::kNext});
}

TEST_F(MainDialogBench, BarcodeTypedFastStartsItsProcedure) {
  struct Case {
    const char* name;
    uint64_t gapMs;
    int32_t scriptLoaded;
    int postambleIndex;
    int postambleKey;
    std::vector<int32_t> presses;
    const char* snField;
  } cases[] = {
      {"reader", 20, 0, 0, platform::ui::VK_RETURN, {ids::kAutoProgram}, "1234567890"},
      {"reader with a script", 20, 1, 0, platform::ui::VK_RETURN, {ids::kScriptFile}, "1234567890"},
      {"reader ending in F9", 20, 0, 5, 120, {ids::kAutoProgram}, "1234567890"},
      {"wrong post-amble", 20, 0, 5, platform::ui::VK_RETURN, {}, ""},
      {"typed by hand", 600, 0, 0, platform::ui::VK_RETURN, {}, ""},
  };
  // Gaps of 20 ms count as a reader and 600 ms as typing by hand. PostAmbleIndex chooses the key
  // that ends the scan: 0 is Return and 5 is F9, key code 120. A loaded script takes the place of
  // AUTO PROGRAM.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open("adapter serial=20041234 type=8\n");
    // One fixture serves all the cases, so presses from the case before are still in the list.
    presses_.clear();
    g_setup.BarCodeReaderEnable = 1;
    g_setup.BarCodeAutoStartEnable = 1;
    g_setup.SerializationEnable = 1;
    g_setup.PostAmbleIndex = c.postambleIndex;
    g_app.scriptLoaded = c.scriptLoaded;
    // A refused scan has to leave this text in the field, so it is kept for the comparison below.
    const std::string before = D().Text(ids::kSnField);  // the next serial number
    Scan("1234567890", c.gapMs, c.postambleKey);
    EXPECT_EQ(presses_, c.presses);
    EXPECT_EQ(D().Text(ids::kSnField), *c.snField != 0 ? std::string(c.snField) : before);
    EXPECT_EQ(g_barcodeStart, 0);
    dialog_.reset();
    Link_Close();
    scoped_.reset();
  }
}

TEST_F(MainDialogBench, BarcodeWithoutAutoStartOnlyFillsTheField) {
  Open("adapter serial=20041234 type=8\n");
  g_setup.BarCodeReaderEnable = 1;
  g_setup.BarCodeAutoStartEnable = 0;
  g_setup.SerializationEnable = 1;
  g_setup.PostAmbleIndex = 0;
  Scan("  A1B2C3D4E5", 10);  // spaces are no part of a scanned text
  EXPECT_TRUE(presses_.empty());
  EXPECT_EQ(D().Text(ids::kSnField), "A1B2C3D4E5");
  EXPECT_EQ(g_barcodeText, "A1B2C3D4E5");
  // The history was cleared: the post-amble alone scans nothing more.
  D().SetText(ids::kSnField, "");
  Key(platform::ui::VK_RETURN);
  EXPECT_EQ(D().Text(ids::kSnField), "");
}

TEST_F(MainDialogBench, IdleTimerShowsTheSupplyOnlyWhenIdle) {
  Open("adapter serial=20041234 type=8\n");
  g_adapterFirmware.confirmed = 1;
  g_adapterFirmware.savedId = static_cast<uint64_t>(Adapter_Read_Firmware_Id());
  D().SetText(ids::kVoltage, "");
  busy_ = true;
  // The same 1600 ms that brings up the reading below must change nothing while a procedure is
  // running.
  ui_.Advance(1600);
  EXPECT_EQ(D().Text(ids::kVoltage), "");
  busy_ = false;
  ui_.Advance(1600);
  EXPECT_TRUE(std::regex_match(D().Text(ids::kVoltage), std::regex(" ?\\d\\.\\d\\d V")))
      << D().Text(ids::kVoltage);
}

// A paint redraws the lamps once the last redraw is more than 300 ms old;
// a minimised window is left to its icon.
TEST_F(MainDialogBench, PaintRedrawsLampsThatAreStale) {
  Open("adapter serial=20041234 type=8\n");
  EXPECT_EQ(D().Spec().icon, ids::kIcon);
  ASSERT_TRUE(platform::ui::FindPicture(ids::kIcon).has_value());
  const int lamp = ids::kLampIds[0];
  const int shown = D().PictureOf(lamp);
  ui_.Advance(400);
  D().SetPicture(lamp, ids::kPicBlank);  // what the window lost
  // True is the minimised window. This paint must not count as a redraw either, or the next one at
  // the same time would be skipped.
  D().UserPaint(true);
  EXPECT_EQ(D().PictureOf(lamp), ids::kPicBlank);
  D().UserPaint(false);
  EXPECT_EQ(D().PictureOf(lamp), shown);
  D().SetPicture(lamp, ids::kPicBlank);
  // No time has passed since the redraw, so the 300 ms are not over and the blank picture stays.
  D().UserPaint(false);  // redrawn just now
  EXPECT_EQ(D().PictureOf(lamp), ids::kPicBlank);
}

TEST_F(MainDialogBench, StartupCommandAndExit) {
  Open("");
  EXPECT_EQ(g_app.dialogUp.load(), 1);
  // The window closes but the dialog object lives on in dialog_, so its state can still be asked
  // for.
  ASSERT_TRUE(ui_.Menu(D(), ids::kMenuExit));
  EXPECT_EQ(g_app.dialogUp.load(), 0);
  EXPECT_FALSE(D().HasTimer(ids::kIdleTimer));
  EXPECT_FALSE(D().IsOpen());
}

}  // namespace
}  // namespace programmer
