// Dialog 107 at work, headless on a gang adapter: the gang menu built on
// the programmer's menu, the start-up command and menu command 21, the
// Target Enable boxes and TargetsEnableMask, the lock question, the
// supply display, F5, the memory option and interface texts, and the
// controls a run locks.
#include "gang/app/gang_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "gang/app/gang_dialog_spec.h"
#include "gang/app/gang_edition.h"
#include "gang/app/gang_ids.h"
#include "gang/app/gang_menu.h"
#include "gang/app/gang_setup.h"
#include "gang/engine/gang_state.h"
#include "platform/ui/headless.h"
#include "platform/ui/picture.h"
#include "platform/usb/bench.h"
#include "programmer/dialogs/about_dialog.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/command_line.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/report.h"
#include "programmer/files/setup_file.h"
#include "programmer/run/frame.h"
#include "programmer/run/worker.h"
#include "programmer/single/main_dialog.h"
#include "programmer/single/main_dialog_ids.h"
#include "sim/bench/bench.h"

namespace gang {
namespace {

namespace ui = platform::ui;

// ------------------------------------------------------------------ menu

void Collect(const std::vector<ui::MenuSpec>& items, std::vector<const ui::MenuSpec*>& out) {
  // Each entry goes in ahead of its own sub-items. The list holds pointers into the caller's
  // vectors, so the menu spec must outlive it: bind the spec to a named local, since a temporary
  // would leave the pointers dangling.
  for (const ui::MenuSpec& m : items) {
    out.push_back(&m);
    Collect(m.items, out);
  }
}

// Walks the popups and their items in order against the table. Separators are not in the table:
// they are checked for place alone, and left out of the count.
TEST(GangMenu, IsTheProgrammersMenuWithTheGangsIdsAndCaptions) {
  struct Entry {
    int id;
    const char* text;
  };
  // Menu 117 of the gang build, popup by popup.
  const std::vector<std::pair<std::string, std::vector<Entry>>> expected = {
      {"File ",
       {{21, "Open Project"},
        {22, "Save Project as.."},
        {211, "New Setup"},
        {153, "Load Setup "},
        {154, "Save Setup"},
        {155, "Save Setup as.."},
        {23, "Open Script File"},
        {120, "Open Code File"},
        {216, "Combine Code Files"},
        {217, "Save Code File as.."},
        {128, "Exit"},
        {203, "1."},
        {204, "2."},
        {205, "3."},
        {206, "4."}}},
      {"View",
       {{180, "Code File Data"},
        {199, "Flash Memory Data"},
        {258, "View pending IEEE/SN list"},
        {213, "Compare Code File and Flash Data"},
        {256, "Compare Two Code Files. Current and ..."},
        {263, "MCU list"}}},
      {"Setup",
       {{219, "Lock/Unlock Setup"},
        {194, "Memory Options"},
        {265, "Check Sum Options"},
        {181, "SoC Communication Interface"},
        {223, "Device Reset"},
        {225, "Preferences"}}},
      {"IEEE/Serialization",
       {{195, "IEEE Address and Serialization Setup"},
        {221, "Report"},
        {260, "View pending IEEE/SN list"}}},
      {"About/Help",
       {{125, "About Software and YQD Adapter"},
        {254, "User's Guide"},
        {264, "PC Hardware Fingerprint Number"},
        {250, "Support"},
        {252, "Carvondelix on the Web"}}},
  };
  const std::vector<ui::MenuSpec> menu = Gang_Menu_Spec();
  // An assertion and not an expectation, because the loop indexes expected by the popup number.
  ASSERT_EQ(menu.size(), expected.size());
  for (size_t p = 0; p < menu.size(); ++p) {
    SCOPED_TRACE(expected[p].first);
    EXPECT_EQ(menu[p].text, expected[p].first);
    std::vector<Entry> items;
    // Starting at true makes a separator in first place fail like a doubled one. The same flag
    // still true after the loop means that the popup ends in a separator or is empty.
    bool lastWasSeparator = true;
    for (const ui::MenuSpec& item : menu[p].items) {
      const bool separator = item.id == 0;
      EXPECT_FALSE(separator && lastWasSeparator) << "separator doubled or first";
      lastWasSeparator = separator;
      if (separator) continue;
      // Just the id is kept, so the text stays null and is never read; the caption is compared
      // here while the item is at hand.
      items.push_back({item.id, nullptr});
      // Keeps a popup with too many items from reading past the table. The count check after the
      // loop then reports the surplus.
      if (items.size() <= expected[p].second.size()) {
        EXPECT_EQ(item.text, expected[p].second[items.size() - 1].text);
      }
    }
    EXPECT_FALSE(lastWasSeparator) << "separator last";
    ASSERT_EQ(items.size(), expected[p].second.size());
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].id, expected[p].second[i].id);
  }
}

// Checks the mapping twice: chosen pairs must give the same command in both windows, then the
// whole gang menu is walked so that an item added later is covered without a new pair.
TEST(GangMenu, EveryGangCommandLeadsToTheProgrammersCommand) {
  namespace single = programmer::ids;
  const struct {
    int gang;
    int single;
  } cases[] = {
      {21, single::kMenuOpenProject},  {211, single::kMenuNewSetup},
      {23, single::kMenuOpenScript},   {216, single::kMenuCombine},
      {217, single::kMenuSaveCode},    {204, single::kMenuRecent[1]},
      {206, single::kMenuRecent[3]},   {258, single::kMenuPendingView},
      {260, single::kMenuPendingList}, {219, single::kMenuLockSetup},
      {225, single::kMenuPreferences}, {254, single::kMenuGuide},
      {181, single::kMenuSpeed},       {153, single::kMenuLoadSetup},
      {128, single::kMenuExit},        {125, single::kMenuAbout},
  };
  // Each window maps its own menu ids to the commands: a gang item gives
  // the command of the programmer's item it stands for.
  const programmer::MainWindowIds& gangIds = Gang_Window_Ids();
  const programmer::MainWindowIds& singleWindow = programmer::Single_Window_Ids();
  // The command as a number, or -1 for an id the window does not know. The -1 lets unknown ids be
  // compared like the others.
  auto command = [](const programmer::MainWindowIds& ids, int id) {
    const programmer::MenuItemRole* item = ids.MenuItem(id);
    return item != nullptr ? static_cast<int>(item->command) : -1;
  };
  for (const auto& c : cases) {
    // Without this check two unknown ids would both give -1 and pass as equal.
    ASSERT_NE(command(singleWindow, c.single), -1) << c.single;
    EXPECT_EQ(command(gangIds, c.gang), command(singleWindow, c.single)) << c.gang;
  }
  // Programmer commands that the gang renumbered or lacks are no gang
  // commands: 26 (Open Project), 225 is the gang's Preferences, not Save
  // Memory; 1505 and 207 do not exist.
  for (int id : {26, 1505, 207, 236, 237}) EXPECT_EQ(command(gangIds, id), -1) << id;
  EXPECT_NE(command(gangIds, 225), command(singleWindow, single::kMenuSaveMemory));
  // Each gang item gives a command of the programmer's menu.
  std::vector<const ui::MenuSpec*> all;
  // A named local, because the collected pointers refer to its items for the rest of the test.
  const std::vector<ui::MenuSpec> singleMenu = programmer::Main_Menu_Spec();
  Collect(singleMenu, all);
  std::set<int> singleIds;
  for (const ui::MenuSpec* m : all) singleIds.insert(m->id);
  std::vector<const ui::MenuSpec*> gangItems;
  const std::vector<ui::MenuSpec> gangMenu = Gang_Menu_Spec();
  Collect(gangMenu, gangItems);
  for (const ui::MenuSpec* m : gangItems) {
    // Id 0, which separators carry, stands for no command.
    if (m->id == 0) continue;
    const programmer::MenuItemRole* item = gangIds.MenuItem(m->id);
    ASSERT_NE(item, nullptr) << m->id;
    // Goes the whole way round: gang id to command, command to the id in the single window, and
    // that id must stand in the programmer's menu. A command without an item there fails here.
    EXPECT_TRUE(singleIds.count(singleWindow.Menu(item->command))) << m->id;
  }
}

// The words are found by counting pixels of exactly the lettering colour, so a banner drawn
// without its word fails. The text itself is not read: any lettering of more than 100 such pixels
// passes.
TEST(GangBanners, CarryTheirWords) {
  Gang_Register_Pictures();
  const uint32_t white = 0xFFFFFFFF;
  for (int id : {ids::kBannerPass, ids::kBannerFail, ids::kBannerPassFail}) {
    const auto p = ui::FindPicture(id);
    ASSERT_TRUE(p.has_value()) << id;
    int ink = 0;
    for (uint32_t px : p->pixels) ink += px == white;
    EXPECT_GT(ink, 100) << id;
  }
  // The active banner is lettered in dark grey, so it is counted apart from the white ones.
  const auto active = ui::FindPicture(ids::kBannerActive);
  ASSERT_TRUE(active.has_value());
  int dark = 0;
  for (uint32_t px : active->pixels) dark += px == 0xFF202020u;
  EXPECT_GT(dark, 100);
  // Pass / Fail: green on the left of the words, red on the right.
  const auto both = ui::FindPicture(ids::kBannerPassFail);
  // The loop above has already asserted that this picture exists, so it is read without a check of
  // its own. The two samples lie 8 pixels in from either edge, in row 26.
  EXPECT_EQ(both->At(8, 26), 0xFF20C020u);
  EXPECT_EQ(both->At(both->width - 8, 26), 0xFFE02020u);
}

// The test never creates the file with the plain name, yet expects its path while the doubled one
// is absent: the plain name is the fallback and need not exist.
TEST(GangManual, TheDoubledNameFirstThenThePlainOne) {
  const std::string saved = programmer::g_app.programFolder;
  const std::filesystem::path folder = std::filesystem::absolute("manual-folder");
  std::filesystem::create_directories(folder);
  // The slash belongs to the value, since the expected paths are made by simply appending the file
  // name.
  programmer::g_app.programFolder = folder.string() + "/";
  Gang_Edition_Install();
  // Clears away what an earlier run left; removing a file that is not there is no error.
  std::filesystem::remove(folder / "Manual-Tervanx-CC.pdf.pdf");
  EXPECT_EQ(Gang_Manual_Path(), programmer::g_app.programFolder + "Manual-Tervanx-CC.pdf");
  // The stream is a temporary, so the file is closed and on disk before the next call looks for
  // it.
  std::ofstream(folder / "Manual-Tervanx-CC.pdf.pdf") << "%PDF";
  EXPECT_EQ(Gang_Manual_Path(), programmer::g_app.programFolder + "Manual-Tervanx-CC.pdf.pdf");
  programmer::g_app.programFolder = saved;
}

// The cap depends on the installed edition: 130 stays 130 with the gang edition, and becomes 100
// once no edition is installed. The last two lines put the edition and the progress value back, as
// both outlive the test.
TEST(GangProgress, NoCapInTheGangEdition) {
  Gang_Edition_Install();
  EXPECT_EQ(programmer::Progress_Show(130), 130);
  EXPECT_EQ(programmer::Progress_Value(), 130);
  programmer::Edition_Install(nullptr);
  programmer::Progress_Show(130);
  EXPECT_EQ(programmer::Progress_Value(), 100);
  Gang_Edition_Install();
  programmer::Progress_Show(0);
}

// ---------------------------------------------------------------- window

class GangWindowTest : public ::testing::Test {
 protected:
  // Brings up a window on a simulated gang adapter without target lines. The order matters: shared
  // state is reset first, the seam and the bench are in place before the window is built, and the
  // final pump handles what opening has queued, the start-up command included.
  void Open(int vtargetMv = 3300, const std::string& commandLine = "") {
    programmer::App_State_Reset();
    Gang_Edition_Install();
    programmer::g_commandLine = commandLine;
    // Procedure buttons are recorded instead of run, and busy_ answers whether a run is on. Both
    // functions capture this fixture, so TearDown has to take them out again.
    programmer::Set_Procedure_Seam([this](int32_t id) { presses_.push_back(id); },
                                   [this] { return busy_; });
    std::string error;
    bench_ = sim::Bench::Parse(
        "adapter serial=20041234 type=8 firmware=gang vtarget=" + std::to_string(vtargetMv) + "\n",
        &error);
    ASSERT_TRUE(bench_) << error;
    // The bench must stand in for the USB side before the window opens, because the window
    // connects the adapter as it starts.
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    Link_Construct();
    Adapter_Reset_State();
    g_setup.Vcc_in_mV = 3300;
    programmer::WriteSetupFile(programmer::Config_Ini_Path(),
                               programmer::kSetupFlagsBase | programmer::kSetupConfigIni);
    // The answer is registered before the window opens: the start-up dialog is modal, and headless
    // there is nobody to close it.
    ui_.OnModal(programmer::StartUp2View::kDialogId, [](ui::Dialog& d) { d.EndDialog(ui::IDOK); });
    window_ = std::make_unique<GangWindow>(kTervanxEdition);
    ui_.Open(*window_);
    ui_.Pump();
  }
  // Takes things down against the order of Open: worker, window, link, then the bench the link
  // talks to. The shared setup comes last, so that the next test starts with the setup unlocked
  // and six targets enabled.
  void TearDown() override {
    // A worker the test started ends on the bench it ran on.
    programmer::Procedure_Shutdown();
    window_.reset();
    Link_Close();
    scoped_.reset();
    // Empty functions remove the seam, which would otherwise call into a fixture that no longer
    // exists.
    programmer::Set_Procedure_Seam({}, {});
    programmer::g_app.setupUnlock = 255;
    // 63 is 0x3F, one bit for each of the six targets. The enable flags are a second copy of the
    // mask and are brought into line by the next call.
    g_setup.TargetsEnableMask = 63;
    Gang_Enable_Flags_From_Mask();
    Setup_Reset_Defaults();
  }
  GangWindow& W() { return *window_; }

  // Declared ahead of use_, which refers to it, and ahead of the window, so it is destroyed after
  // both.
  ui::HeadlessBackend ui_;
  ui::ScopedBackend use_{ui_};
  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  std::unique_ptr<GangWindow> window_;
  // Control ids of the pressed procedure buttons, oldest first, as the seam received them.
  std::vector<int32_t> presses_;
  // What the seam answers when asked for a running procedure; a test sets it to play a run without
  // starting one.
  bool busy_ = false;
};

// Follows one choice the whole way: box to flag, flag to mask and file, then file to mask, flag
// and box. Indexes count from 0, so boxes 1 and 5 are targets 2 and 6.
TEST_F(GangWindowTest, EnableBoxesAndTargetsEnableMaskGoBothWays) {
  Open();
  for (int t = 0; t < 6; ++t) EXPECT_TRUE(W().IsChecked(ids::kEnableBox[t])) << t;
  ASSERT_TRUE(ui_.Click(W(), ids::kEnableBox[1]));
  ASSERT_TRUE(ui_.Click(W(), ids::kEnableBox[5]));
  EXPECT_EQ(g_gangState.enable[1], 0);
  EXPECT_EQ(g_gangState.enable[5], 0);
  const std::string path = "enable-mask.cfg";
  ASSERT_EQ(programmer::WriteSetupFile(path, programmer::kSetupFlagsBase), 1);
  // Checked after the write: bits 1 and 5 are clear, so 63 - 2 - 32 = 29, which is 0x1D.
  EXPECT_EQ(g_setup.TargetsEnableMask, 0x1D);
  // Everything enabled again, then the file read back: 2 and 6 clear.
  g_setup.TargetsEnableMask = 63;
  // Setting the mask alone changes neither flags nor boxes: this call renews the flags, and
  // UpdateControlState then renews the boxes. Without both, the later check could pass on the old
  // state.
  Gang_Enable_Flags_From_Mask();
  W().UpdateControlState();
  ASSERT_TRUE(W().IsChecked(ids::kEnableBox[1]));
  W().LoadSetupFile(path, programmer::kSetupFlagsBase);
  W().RefreshSetupState();
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(W().IsChecked(ids::kEnableBox[t]), t != 1 && t != 5) << t;
    EXPECT_EQ(g_gangState.enable[t], t != 1 && t != 5 ? 1 : 0) << t;
  }
  // A disabled target's fields are disabled with it.
  EXPECT_FALSE(W().IsEnabled(ids::kIeeeField[1]));
  // The boxes follow the setup lock.
  programmer::g_app.setupUnlock = 0;
  W().UpdateControlState();
  EXPECT_FALSE(W().IsEnabled(ids::kEnableBox[0]));
}

// The newest setup comes first: recent-b is written last and takes item 1, recent-a moves to item
// 2. Unused items keep their bare number and are grayed.
TEST_F(GangWindowTest, TheRecentSetupsAreNamedInTheGangsOwnMenuItems) {
  Open();
  // The recent list is shared by the whole process, so names from earlier tests must go before the
  // order can be checked.
  for (std::string& name : programmer::g_recentSetups) name.clear();
  programmer::g_setupWorkingSlot.clear();
  ASSERT_EQ(programmer::WriteSetupFile("recent-a.cfg", programmer::kSetupFlagsBase), 1);
  ASSERT_EQ(programmer::WriteSetupFile("recent-b.cfg", programmer::kSetupFlagsBase), 1);
  const std::string expected[4] = {programmer::Recent_Setup_Menu_Text(1, "recent-b.cfg"),
                                   programmer::Recent_Setup_Menu_Text(2, "recent-a.cfg"), "3.",
                                   "4."};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(W().MenuText(ids::kMenuRecent[k]), expected[k]) << k;
    EXPECT_EQ(W().GetMenuState(ids::kMenuRecent[k]),
              k < 2 ? ui::MenuState::kEnabled : ui::MenuState::kGrayed)
        << k;
  }
  for (std::string& name : programmer::g_recentSetups) name.clear();
  programmer::g_setupWorkingSlot.clear();
  std::filesystem::remove("recent-a.cfg");
  std::filesystem::remove("recent-b.cfg");
}

TEST_F(GangWindowTest, TheLockQuestionDecidesTheLockBox) {
  Open();
  // The answer is lined up before the click, because the question is put while the click is being
  // handled. The text ties the answer to this question.
  ui_.AnswerMessageBox(ui::IDNO, "When the Debug Lock option is enabled");
  ASSERT_TRUE(ui_.Click(W(), ids::kLockEnable));
  // Answering No must undo the tick of the click itself, and leave the setup and the lock button
  // as they were.
  EXPECT_FALSE(W().IsChecked(ids::kLockEnable));
  EXPECT_EQ(g_setup.LockSecurityBitsEnable, 0);
  EXPECT_FALSE(W().IsEnabled(ids::kWriteLockBits));
  ui_.AnswerMessageBox(ui::IDYES, "When the Debug Lock option is enabled");
  ASSERT_TRUE(ui_.Click(W(), ids::kLockEnable));
  EXPECT_TRUE(W().IsChecked(ids::kLockEnable));
  EXPECT_EQ(g_setup.LockSecurityBitsEnable, 1);
  EXPECT_TRUE(W().IsEnabled(ids::kWriteLockBits));
  EXPECT_TRUE(W().IsEnabled(ids::kProtectPages));
}

// A measured supply and the supply lamp it shows.
struct SupplyCase {
  // Supply the simulated adapter reports, in millivolts.
  int mv;
  int lamp;
};

// Adds the case to the window fixture, so each supply gets a fresh adapter and window.
class GangSupplyLamp : public GangWindowTest, public ::testing::WithParamInterface<SupplyCase> {};

TEST_P(GangSupplyLamp, FollowsTheMeasuredSupply) {
  Open(GetParam().mv);
  W().ShowVccAndCurrent();
  // The lamp is checked twice: what the window has decided on, and what the control really shows.
  // The two could differ if the decision never reached the dialog.
  EXPECT_EQ(W().WantedLamps()[1], GetParam().lamp);
  EXPECT_EQ(W().PictureOf(ids::Lamp_Control(1)), GetParam().lamp);
  EXPECT_NE(W().Text(ids::kVoltage).find(" V"), std::string::npos);
}

// One supply from each band. The exact switching points are not pinned: the tests just place one
// between 500 and 1500 mV and another between 1500 and 3300 mV.
INSTANTIATE_TEST_SUITE_P(Supplies, GangSupplyLamp,
                         ::testing::Values(SupplyCase{500, ids::kPicOff},
                                           SupplyCase{1500, ids::kPicLocked},
                                           SupplyCase{3300, ids::kPicPending}));

// The list of presses must still hold a single entry after F5 during a run and after another key
// while idle. busy_ is cleared before the other key, so that it is the key and not the run that
// makes the difference.
TEST_F(GangWindowTest, F5OnlyAndOnlyWhenIdle) {
  Open();
  ui::KeyEvent f5;
  f5.key = ui::VK_F5;
  ui_.Key(W(), f5);
  EXPECT_EQ(presses_, std::vector<int32_t>{ids::kNext});
  busy_ = true;
  ui_.Key(W(), f5);
  busy_ = false;
  ui::KeyEvent other;
  other.key = 'A';
  other.character = 'A';
  ui_.Key(W(), other);
  EXPECT_EQ(presses_, std::vector<int32_t>{ids::kNext});
  // The procedure buttons reach the worker by their gang ids.
  ASSERT_TRUE(ui_.Click(W(), ids::kReadIeee));
  EXPECT_EQ(presses_.back(), ids::kReadIeee);
}

TEST_F(GangWindowTest, MemoryOptionAndInterfaceTexts) {
  Open();
  // Indexed by erase mode. Modes 2 and 5 have no text, and each follows a mode that has one, so
  // the loop also shows that an old text is cleared.
  const char* const texts[] = {"* Append only *",       "* All Memory *",   "",
                               "* Used by Code File *", "* User Defined *", ""};
  for (int mode = 0; mode <= 5; ++mode) {
    g_setup.FlashEraseModeIndex = mode;
    W().ShowMemoryOption();
    EXPECT_EQ(W().Text(ids::kMemoryOption), texts[mode]) << mode;
  }
  // The larger number is the slower interface: 2 gives 1 Mb/s and 1 gives 3 Mb/s.
  g_adapterFirmware.configuration = 2;
  W().ShowInterfaceText();
  EXPECT_EQ(W().Text(ids::kInterfaceText), "SoC (1 Mb/s)");
  g_adapterFirmware.configuration = 1;
  W().ShowInterfaceText();
  EXPECT_EQ(W().Text(ids::kInterfaceText), "SoC (3 Mb/s)");
}

// The pending list has an item in two popups, and both must follow the IEEE option. Changing
// g_setup alone moves nothing; UpdateStatusPanel carries it to the menu.
TEST_F(GangWindowTest, BothPendingListCommandsGoTogether) {
  Open();
  EXPECT_EQ(W().GetMenuState(ids::kMenuPendingView), ui::MenuState::kGrayed);
  EXPECT_EQ(W().GetMenuState(ids::kMenuPendingList), ui::MenuState::kGrayed);
  g_setup.IEEEAddressOption = 6;
  W().UpdateStatusPanel(true);
  EXPECT_EQ(W().GetMenuState(ids::kMenuPendingView), ui::MenuState::kEnabled);
  EXPECT_EQ(W().GetMenuState(ids::kMenuPendingList), ui::MenuState::kEnabled);
  g_setup.IEEEAddressOption = 0;
}

TEST_F(GangWindowTest, StartUpCommandIs19AndMenuCommand21OpensAProject) {
  Open();
  // 21 is a menu command of the gang: it asks for a project file.
  ui_.AnswerFileDialog(std::nullopt);
  // No file is chosen, which stands for a cancelled dialog, so no project is loaded and the
  // request alone is examined.
  ASSERT_TRUE(ui_.Menu(W(), ids::kMenuOpenProject));
  ASSERT_EQ(ui_.FileDialogs().size(), 1u);
  EXPECT_NE(ui_.FileDialogs()[0].request.filter.find("TXCCprj"), std::string::npos);
  EXPECT_EQ(kTervanxEdition.startupCommand, 19);
}

// The adapter's label is a field of the single window alone: connecting
// the adapter at start-up writes it into no control of the gang window
// (it once landed in the gang's progress bar, which has the label's id).
TEST_F(GangWindowTest, TheAdapterLabelGoesToNoGangControl) {
  Open();
  // Without a connected adapter there would be no label to write, and the empty text below would
  // prove nothing.
  ASSERT_TRUE(programmer::Adapter_Ready());
  EXPECT_EQ(W().Text(ids::kProgressBar), "");
  // The same number names the label in one window and the progress bar in the other, so a field
  // has to be looked up by its role in the window at hand. The gang's answer 0 means it has no
  // such field.
  EXPECT_EQ(programmer::Single_Window_Ids().Field(job::FieldRole::kAdapterLabel),
            ids::kProgressBar);
  EXPECT_EQ(Gang_Window_Ids().Field(job::FieldRole::kAdapterLabel), 0);
}

TEST_F(GangWindowTest, ARunLocksTheGangsControlsAndGivesThemBack) {
  Open();
  // Removes the recording seam, so this click starts a real run on the worker.
  programmer::Set_Procedure_Seam({}, {});
  ASSERT_TRUE(ui_.Click(W(), ids::kAutoProgram));
  // These checks stand before PumpUntil, while the run still holds the controls. The pressed
  // button itself stays enabled, since it now serves to cancel the run.
  EXPECT_EQ(W().Text(ids::kAutoProgram), "***CANCEL***");
  for (int id : {ids::kMenuAbout, ids::kMenuSerialReport, ids::kMenuPendingView,
                 ids::kMenuPendingList, ids::kMenuMcuList, ids::kMenuLockSetup}) {
    EXPECT_EQ(W().GetMenuState(id), ui::MenuState::kGrayed) << id;
  }
  for (int id : {ids::kTotal, ids::kReset, ids::kEraseFlash, ids::kNext, ids::kScriptFile,
                 ids::kWriteLockBits, ids::kEnableBox[0]}) {
    EXPECT_FALSE(W().IsEnabled(id)) << id;
  }
  EXPECT_TRUE(W().IsEnabled(ids::kAutoProgram));
  ASSERT_TRUE(ui_.PumpUntil([] { return !programmer::Procedure_Busy(); }));
  EXPECT_EQ(W().Text(ids::kAutoProgram), "AUTO PROG.");
  // The lock button is missing from this list on purpose: with the lock option off it stays
  // disabled after a run too.
  for (int id : {ids::kTotal, ids::kReset, ids::kEraseFlash, ids::kNext, ids::kEnableBox[0]}) {
    EXPECT_TRUE(W().IsEnabled(id)) << id;
  }
  EXPECT_EQ(W().GetMenuState(ids::kMenuAbout), ui::MenuState::kEnabled);
}

TEST_F(GangWindowTest, StartUpCommand19RunsTheCommandLineScriptAndCloses) {
  {
    // The inner block closes the script before the window opens and reads it. Binary mode keeps
    // the CR LF line ends as written.
    std::ofstream script("start.sf", std::ios::binary);
    script << "MESSAGE\r\n\"gang script ran\"\r\nSAVEMSG result.txt\r\nEND\r\n";
  }
  // An old result must not be taken for the output of this run.
  std::filesystem::remove("result.txt");
  // Open pumps the start-up command, so by its return the script has run and the window has
  // closed.
  Open(3300, "-rf start.sf");
  std::ifstream result("result.txt", std::ios::binary);
  std::stringstream text;
  text << result.rdbuf();
  EXPECT_NE(text.str().find("gang script ran"), std::string::npos);
  EXPECT_FALSE(W().IsOpen());
  programmer::g_commandLine.clear();
  programmer::g_app.scriptLoaded = 0;
}

TEST_F(GangWindowTest, ProjectLockOptionsOfALockedSetup) {
  Open();
  // Bits 0x14 keep the setup locked; 0x01 takes READ / COPY away, which
  // 0x30 or bits 0..1 equal to 1 (views hidden) give back.
  const struct {
    // The value of projectLockOptions, with what should be enabled under it.
    int32_t lock;
    bool lockSetup, readCopy;
  } cases[] = {
      {0x00, true, true},   {0x01, true, true},  {0x03, true, false},
      {0x07, false, false}, {0x13, false, true}, {0x23, true, true},
  };
  // For 0x13: 0x13 & 0x14 is 0x10, so the setup stays locked, while 0x13 & 0x30 is 0x10 and gives
  // READ / COPY back. For 0x03 both masks give 0 and the low bits are 3, not 1, so the setup can
  // be unlocked but READ / COPY is off.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lock);
    programmer::g_app.projectLockOptions = c.lock;
    programmer::g_app.setupUnlock = 0;
    W().UpdateControlState();
    auto on = [&](int id) { return W().GetMenuState(id) == ui::MenuState::kEnabled; };
    EXPECT_EQ(on(ids::kMenuLockSetup), c.lockSetup);
    EXPECT_EQ(W().IsEnabled(ids::kReadCopy), c.readCopy);
    // A locked setup opens no project, no view and no setting.
    for (int id : {ids::kMenuOpenProject, ids::kMenuFlashView, ids::kMenuCodeView,
                   ids::kMenuMemoryOptions}) {
      EXPECT_FALSE(on(id)) << id;
    }
  }
  programmer::g_app.projectLockOptions = 0;
}

// A total of 5 with 3 done leaves 2. Six more exceed what is left, and the field stops at 0
// instead of showing a negative number.
TEST_F(GangWindowTest, TheBalanceNeverGoesBelowZero) {
  Open();
  ASSERT_TRUE(ui_.Type(W(), ids::kTotal, "5"));
  W().CountDevicesDone(3);
  EXPECT_EQ(W().Text(ids::kBalance), "2");
  W().CountDevicesDone(6);
  EXPECT_EQ(W().Text(ids::kBalance), "0");
}

TEST_F(GangWindowTest, HandEditsMarkTheirTargetsFields) {
  Open();
  for (int t = 0; t < 6; ++t) {
    // State 2 is a field as the program left it; typing turns it into 3.
    EXPECT_EQ(W().SnFieldState(t), 2);
    EXPECT_EQ(W().IeeeFieldState(t), 2);
  }
  g_setup.SerializationEnable = 1;
  g_setup.IEEEAddressOption = 5;
  W().UpdateStatusPanel(true);
  ASSERT_TRUE(ui_.Type(W(), ids::kSerialField[2], "777"));
  ASSERT_TRUE(ui_.Type(W(), ids::kIeeeField[4], "00 12"));
  EXPECT_EQ(W().SnFieldState(2), 3);
  // The neighbour keeps its state, so an edit marks one target and not the whole row.
  EXPECT_EQ(W().SnFieldState(1), 2);
  EXPECT_EQ(W().IeeeFieldState(4), 3);
  EXPECT_TRUE(W().SnEdited());
  EXPECT_TRUE(W().IeeeEdited());
  W().ShowTargetField(job::FieldRole::kSerial, 0, "100");
  EXPECT_EQ(W().Text(ids::kSerialField[0]), "100");
  // Text put in by ShowTargetField is no hand edit, so the state stays 2.
  EXPECT_EQ(W().SnFieldState(0), 2);
  g_setup.SerializationEnable = 0;
  g_setup.IEEEAddressOption = 0;
}

}  // namespace
}  // namespace gang
