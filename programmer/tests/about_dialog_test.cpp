// The About box with adapters of both generations on the bench, the splash
// that closes itself, and the adapter selection list with its ordering,
// paging and the supported-type rule.
#include "programmer/dialogs/about_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/adapter/adapter.h"
#include "engine/link/link.h"
#include "platform/os/clock.h"
#include "platform/ui/headless.h"
#include "platform/ui/picture.h"
#include "platform/usb/bench.h"
#include "programmer/dialogs/adapter_selector.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "sim/bench/bench.h"

namespace programmer {
namespace {

using platform::ui::Dialog;

// Runs the About box and the splash on a headless window backend. A test that needs an adapter
// describes one in bench text; the others work on the global adapter identity alone.
class AboutTest : public ::testing::Test {
 protected:
  AboutTest() : useUi_(ui_) {
    App_State_Reset();
    Adapter_Reset_State();
  }
  // The link is closed while the simulated bench is still installed, and only then are the bench's
  // rule breaches read, so those caused by closing count too. Each breach fails the test that
  // caused it. bench_ is null in tests that open no adapter.
  ~AboutTest() override {
    Link_Close();
    if (bench_) {
      for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    }
    scoped_.reset();
    Adapter_Reset_State();
  }
  // Goes through the engine's own sequence of enumerate, open and firmware check, so the identity
  // shown later comes from the simulated adapter. It must return void because ASSERT macros return
  // without a value; a failed one leaves this helper, not the calling test.
  void OpenAdapter(const std::string& benchText) {
    std::string error;
    bench_ = sim::Bench::Parse(benchText, &error);
    ASSERT_TRUE(bench_) << error;
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    Link_Construct();
    ASSERT_GE(Adapter_Enumerate(), 1);
    ASSERT_EQ(Adapter_Open_Index(0), 1);
    std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
    ASSERT_EQ(Adapter_Check_Firmware(), 1);
  }
  // Runs the About box from the menu's function and keeps what it showed.
  std::string Shown(int id) { return shown_.count(id) ? shown_[id] : "<none>"; }
  void RunAbout() {
    // The handler is registered first and runs inside About_Dialog, while the modal box is up. It
    // has to press Exit itself, since nobody else closes the box.
    ui_.OnModal(AboutPrg::kDialogId, [this](Dialog& d) {
      for (int id : d.ControlOrder()) shown_[id] = d.Text(id);
      EXPECT_EQ(d.Caption(), "About Programmer");
      EXPECT_TRUE(d.UserClick(AboutPrg::kExit));
    });
    About_Dialog(kQuelvaneEdition);
  }

  // ui_ is declared before useUi_, so the backend exists before it is installed and is destroyed
  // only after it has been uninstalled.
  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  std::map<int, std::string> shown_;
};

TEST_F(AboutTest, ANewerAdapterShowsItsIdentityAndFirmware) {
  OpenAdapter("adapter serial=20041234 type=8\n");
  RunAbout();
  EXPECT_EQ(Shown(AboutPrg::kSoftwareName), "Quelvane-CC");
  EXPECT_EQ(Shown(AboutPrg::kPartNumber), "KT707R33");
  EXPECT_EQ(Shown(AboutPrg::kVersion), "2.40");
  EXPECT_EQ(Shown(AboutPrg::kReleaseDate), "16-June-2020");
  EXPECT_EQ(Shown(AboutPrg::kSerial), "20041234");
  EXPECT_EQ(Shown(AboutPrg::kAdapterType), g_adapterIdentity.productText);
  // The comparison above would also hold if both texts were empty; this rules that out.
  EXPECT_FALSE(Shown(AboutPrg::kAdapterType).empty());
  EXPECT_EQ(Shown(AboutPrg::kHardwarePn), g_adapterIdentity.versionText);
  const uint64_t unique = Adapter_Unique_Number();
  char silicon[32];
  // The low 48 bits are printed as three 16-bit groups, highest first and padded with zeros:
  // 0x00120034ABCD gives "0012 0034 ABCD". The shift binds tighter than the mask, so each group is
  // moved down before it is cut.
  std::snprintf(
      silicon, sizeof silicon, "%4.4X %4.4X %4.4X", static_cast<unsigned>(unique >> 32 & 0xFFFF),
      static_cast<unsigned>(unique >> 16 & 0xFFFF), static_cast<unsigned>(unique & 0xFFFF));
  EXPECT_EQ(Shown(AboutPrg::kSiliconSn), silicon);
  EXPECT_NE(Shown(AboutPrg::kSiliconSn), "0000 0000 0000");
  EXPECT_EQ(Shown(AboutPrg::kBootPn), "YQD boot load");  // 13 characters
  EXPECT_EQ(Shown(AboutPrg::kCommonLabel), "Common Firmware");
  EXPECT_EQ(Shown(AboutPrg::kMApiLabel), "M-API Firmware");
  EXPECT_EQ(Shown(AboutPrg::kSApiLabel), "S-API Firmware");
  EXPECT_EQ(Shown(AboutPrg::kCommonText), g_adapterIdentity.firmwareTexts[1]);
  EXPECT_EQ(Shown(AboutPrg::kMApiText), g_adapterIdentity.firmwareTexts[3]);
  EXPECT_EQ(Shown(AboutPrg::kSApiText), g_adapterIdentity.firmwareTexts[4]);
  // The rows were compared with the identity's own texts, which would not reveal entries swapped
  // in the identity itself. These words tie each row to its kind of firmware.
  EXPECT_NE(Shown(AboutPrg::kCommonText).find("Flash"), std::string::npos);
  EXPECT_NE(Shown(AboutPrg::kMApiText).find("RAM A"), std::string::npos);
  EXPECT_NE(Shown(AboutPrg::kSApiText).find("RAM B"), std::string::npos);
}

TEST_F(AboutTest, AnOlderAdapterLeavesTheFirmwareRowsEmpty) {
  OpenAdapter("adapter serial=20051234 type=5\n");
  RunAbout();
  EXPECT_EQ(Shown(AboutPrg::kSerial), "20051234");
  for (int id : {AboutPrg::kCommonLabel, AboutPrg::kMApiLabel, AboutPrg::kSApiLabel,
                 AboutPrg::kCommonText, AboutPrg::kMApiText, AboutPrg::kSApiText}) {
    EXPECT_EQ(Shown(id), "") << id;
  }
}

TEST_F(AboutTest, ASerialOfTheFirstSeriesShowsQuestionMarks) {
  for (int32_t serial : {20040000, 0}) {
    g_adapterIdentity.serial = serial;  // no adapter open: the identity as it stands
    RunAbout();
    EXPECT_EQ(Shown(AboutPrg::kSerial), "????????") << serial;
  }
  // The next number after 20040000 pins the boundary: 20040000 is still masked, 20040001 is
  // printed.
  g_adapterIdentity.serial = 20040001;
  RunAbout();
  EXPECT_EQ(Shown(AboutPrg::kSerial), "20040001");
}

TEST_F(AboutTest, TheSplashClosesItselfAfterOneAndAHalfSeconds) {
  platform::os::VirtualClock clock;
  platform::os::ScopedClock useClock(clock);
  // Both flags start with the value that fails the test, so a splash whose handler never runs
  // cannot pass.
  bool openBefore = false;
  bool openAfter = true;
  ui_.OnModal(StartUp2View::kDialogId, [&](Dialog& d) {
    EXPECT_TRUE(d.Spec().popup);
    EXPECT_EQ(d.PictureOf(StartUp2View::kPicture), StartUp2View::kBitmap);
    EXPECT_TRUE(platform::ui::FindPicture(StartUp2View::kBitmap).has_value());
    d.UserClick(StartUp2View::kPicture);  // a click does nothing
    // Virtual time stops one millisecond short of the limit, and the single step to 1500 must then
    // close the box.
    ui_.Advance(1499);
    openBefore = d.IsOpen();
    ui_.Advance(1);
    openAfter = d.IsOpen();
  });
  Show_Splash();
  EXPECT_TRUE(openBefore);
  EXPECT_FALSE(openAfter);
  EXPECT_TRUE(ui_.ScriptProblems().empty());

  g_app.noDisplay = 1;  // drawn offscreen: nobody would see it
  Show_Splash();
  // The count is still the one splash of the first call, so the second call opened no box.
  EXPECT_EQ(ui_.ModalsRun().size(), 1u);
}

// ---------------------------------------------------------------- selector

class SelectorTest : public ::testing::Test {
 protected:
  SelectorTest() : useUi_(ui_) { Adapter_Reset_State(); }
  ~SelectorTest() override { Adapter_Reset_State(); }

  // Writes straight into the global adapter list, with no bench or USB behind it. The index is the
  // place in that list, which is independent of the row where the sorted dialog shows the entry.
  void Put(int index, int32_t serial, int32_t type) {
    AdapterEntry& e = g_adapterList[index];
    e.present = 1;
    e.serial = serial;
    e.type = type;
    std::snprintf(e.modelName, sizeof e.modelName, "Model-%d", type);
  }
  // Opens the list (not modal), so that a test can press its buttons.
  YQDselector& Open() {
    // The fixture owns the dialog, so the returned reference stays valid until the next Open or
    // the end of the test. Row and CheckedRow need this call first, as dialog_ is null before it.
    dialog_ = std::make_unique<YQDselector>();
    ui_.Open(*dialog_);
    return *dialog_;
  }
  std::string Row(int r) { return dialog_->Text(YQDselector::kRowIds[r]); }
  // Gives the checked row, or -1 when the visible page has none. It looks through all the rows
  // instead of stopping at the first hit, so that a second check mark is reported.
  int CheckedRow() {
    int found = -1;
    for (int r = 0; r < YQDselector::kRows; ++r) {
      if (dialog_->IsChecked(YQDselector::kRowIds[r])) {
        EXPECT_EQ(found, -1) << "two rows checked";
        found = r;
      }
    }
    return found;
  }

  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  // Declared last and so destroyed first, while the backend it was opened on is still installed.
  std::unique_ptr<YQDselector> dialog_;
};

TEST_F(SelectorTest, ListsPresentAdaptersInAscendingSerialOrder) {
  Put(0, 20043000, 8);
  Put(1, 20042000, 7);
  Put(2, 20041000, 5);
  YQDselector& d = Open();
  EXPECT_EQ(d.Text(YQDselector::kListGroup), "YQD list (  1 ... 12 )");
  EXPECT_EQ(Row(0), " 20041000  - Model-5");
  EXPECT_EQ(Row(1), " 20042000  - Model-7");
  EXPECT_EQ(Row(2), " 20043000  - Model-8");
  for (int r = 3; r < YQDselector::kRows; ++r) {
    EXPECT_EQ(Row(r), "") << r;
    EXPECT_FALSE(d.IsEnabled(YQDselector::kRowIds[r])) << r;
  }
  EXPECT_EQ(CheckedRow(), 0);
  // g_selectedAdapter holds a list index, not a row: the lowest serial, 20041000, is on row 0 but
  // was put at index 2.
  EXPECT_EQ(g_selectedAdapter, 2);
  ASSERT_TRUE(ui_.Click(d, YQDselector::kRowIds[2]));
  EXPECT_EQ(CheckedRow(), 2);
  // The click alone already changes the selection; OK below closes the list and leaves it as it
  // is.
  EXPECT_EQ(g_selectedAdapter, 0);
  ASSERT_TRUE(ui_.Click(d, YQDselector::kOk));
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(g_selectedAdapter, 0);
}

TEST_F(SelectorTest, AnUnsupportedTypeIsListedButNeverChosenByItself) {
  Put(4, 20040500, 3);  // the lowest serial, of a type this program does not drive
  Put(9, 20047000, 2);
  Put(30, 20045000, 6);
  Put(12, 20046000, 4);
  YQDselector& d = Open();
  EXPECT_EQ(Row(0), " 20040500  - Model-3");
  EXPECT_FALSE(d.IsEnabled(YQDselector::kRowIds[0]));
  EXPECT_EQ(Row(1), " 20045000  - Model-6");
  EXPECT_TRUE(d.IsEnabled(YQDselector::kRowIds[1]));
  EXPECT_EQ(Row(2), " 20046000  - Model-4");
  EXPECT_EQ(Row(3), " 20047000  - Model-2");
  EXPECT_FALSE(d.IsEnabled(YQDselector::kRowIds[3]));
  EXPECT_EQ(CheckedRow(), 1);
  // Row 0 is greyed, so the first choice falls to row 1, serial 20045000, which was put at index
  // 30.
  EXPECT_EQ(g_selectedAdapter, 30);
  // A click on a greyed row is refused, and the selection must survive it.
  EXPECT_FALSE(ui_.Click(d, YQDselector::kRowIds[0]));
  EXPECT_EQ(g_selectedAdapter, 30);
}

TEST_F(SelectorTest, PagesOfTwelveRowsOverTheSixtyFourPositions) {
  // 20 adapters at scattered list indexes, serials in no order.
  std::vector<int32_t> serials;
  for (int k = 0; k < 20; ++k) {
    // 7 shares no factor with 64, and 101 is prime, so the 20 indexes and the 20 serials are all
    // distinct. For k = 3 the index is 21 and the serial 20040000 + 10 * 10 = 20040100.
    const int index = (k * 7) % 64;
    const int32_t serial = 20040000 + ((k * 37) % 101) * 10;
    Put(index, serial, 8);
    serials.push_back(serial);
  }
  std::sort(serials.begin(), serials.end());
  YQDselector& d = Open();
  for (int p = 0; p < 20; ++p) {
    // OrderAt turns a position in the sorted order into a list index; the loop below checks that
    // empty entries come after all the present ones.
    EXPECT_EQ(g_adapterList[d.OrderAt(p)].serial, serials[p]) << p;
  }
  for (int p = 20; p < 64; ++p) EXPECT_EQ(g_adapterList[d.OrderAt(p)].present, 0) << p;

  // A page shows 12 rows but moves by 10, so neighbouring pages share two positions. top counts
  // from 0 and the title from 1: top 10 reads "11 ... 22". At top 60 only four positions remain,
  // and another Down stays there.
  struct Page {
    int button;
    const char* title;
    int top;
  } pages[] = {
      {YQDselector::kDown, "YQD list ( 11 ... 22 )", 10},
      {YQDselector::kDown, "YQD list ( 21 ... 32 )", 20},
      {YQDselector::kDown, "YQD list ( 31 ... 42 )", 30},
      {YQDselector::kDown, "YQD list ( 41 ... 52 )", 40},
      {YQDselector::kDown, "YQD list ( 51 ... 62 )", 50},
      {YQDselector::kDown, "YQD list ( 61 ... 64 )", 60},
      {YQDselector::kDown, "YQD list ( 61 ... 64 )", 60},
      {YQDselector::kUp, "YQD list ( 51 ... 62 )", 50},
  };
  EXPECT_EQ(CheckedRow(), 0);
  ASSERT_TRUE(ui_.Click(d, YQDselector::kDown));
  EXPECT_EQ(Row(0), " " + std::to_string(serials[10]) + "  - Model-8");
  // With top at 10, row 9 is position 19, the last of the 20 adapters, so row 10 is blank.
  EXPECT_EQ(Row(9), " " + std::to_string(serials[19]) + "  - Model-8");
  EXPECT_EQ(Row(10), "");
  EXPECT_EQ(CheckedRow(), -1);  // the chosen position 0 is not on this page
  EXPECT_EQ(d.Chosen(), 0);
  ASSERT_TRUE(ui_.Click(d, YQDselector::kRowIds[3]));
  // Row 3 on the page that starts at 10 is position 13.
  EXPECT_EQ(g_selectedAdapter, d.OrderAt(13));
  // Each entry starts from the page the previous one left, so the order of the table matters.
  for (const Page& page : pages) {
    SCOPED_TRACE(page.title);
    if (page.top == 10) continue;  // pressed above
    ASSERT_TRUE(ui_.Click(d, page.button));
    EXPECT_EQ(d.Text(YQDselector::kListGroup), page.title);
    EXPECT_EQ(d.Top(), page.top);
  }
}

TEST_F(SelectorTest, ARowBeyondTheLastPositionChoosesPosition63) {
  // Index 0 gets the highest serial and index 63 the lowest, 20044937, so the sorted order is the
  // list reversed.
  for (int i = 0; i < 64; ++i) Put(i, 20045000 - i, 8);  // all 64, in descending order
  YQDselector& d = Open();
  EXPECT_EQ(g_selectedAdapter, 63);  // the lowest serial number
  for (int k = 0; k < 6; ++k) ASSERT_TRUE(ui_.Click(d, YQDselector::kDown));
  ASSERT_EQ(d.Top(), 60);
  EXPECT_EQ(Row(3), " 20045000  - Model-8");
  EXPECT_EQ(Row(4), "");
  ASSERT_TRUE(ui_.Click(d, YQDselector::kRowIds[7]));  // kept enabled from the page before
  // Row 7 at top 60 would be position 67; the choice is held to 63, which is shown on row 3.
  EXPECT_EQ(d.Chosen(), 63);
  EXPECT_EQ(CheckedRow(), 3);
  EXPECT_EQ(g_selectedAdapter, 0);  // the highest serial number
}

TEST_F(SelectorTest, SelectBySerialNumber) {
  Put(3, 20041111, 8);
  Put(5, 20042222, 3);
  Put(6, 20043333, 6);
  // A known starting value lets the checks below show whether a call changed the selection.
  g_selectedAdapter = 0;
  EXPECT_EQ(Adapter_Select_By_Serial(20049999), 0);
  EXPECT_EQ(g_selectedAdapter, 0);
  // The results differ: 0 for a serial not in the list, 2 for one that is listed but of an
  // unsupported type, 1 for one that was selected. Only 1 moves g_selectedAdapter.
  EXPECT_EQ(Adapter_Select_By_Serial(20042222), 2);
  EXPECT_EQ(g_selectedAdapter, 0);
  EXPECT_EQ(Adapter_Select_By_Serial(20043333), 1);
  EXPECT_EQ(g_selectedAdapter, 6);
  // The entry keeps its serial, so this shows that an absent adapter is not matched by its
  // leftover number.
  g_adapterList[6].present = 0;
  EXPECT_EQ(Adapter_Select_By_Serial(20043333), 0);
}

TEST_F(SelectorTest, ShownModallyFromTheConnectStep) {
  Put(0, 20042000, 8);
  Put(1, 20041000, 8);
  ui_.OnModal(YQDselector::kDialogId, [](Dialog& d) {
    EXPECT_TRUE(d.UserClick(YQDselector::kRowIds[1]));
    EXPECT_TRUE(d.UserClick(YQDselector::kOk));
  });
  Show_Adapter_Selector();
  // Index 0 holds the higher serial, on row 1. Left alone the list would have chosen index 1, so 0
  // proves that the click in the handler counted.
  EXPECT_EQ(g_selectedAdapter, 0);
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

}  // namespace
}  // namespace programmer
