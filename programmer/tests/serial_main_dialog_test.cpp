// The serialization dialogs from the main window: what the setup dialog
// stores shows in the serial number and IEEE fields at once, and a chosen
// IEEE/SN list file is read, viewed and counted.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/adapter/adapter.h"
#include "engine/code/code_image.h"
#include "engine/link/link.h"
#include "platform/ui/headless.h"
#include "platform/usb/bench.h"
#include "programmer/edition/command_line.h"
#include "programmer/dialogs/about_dialog.h"
#include "programmer/edition/edition.h"
#include "programmer/single/main_dialog.h"
#include "programmer/single/main_dialog_ids.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/files/setup_file.h"
#include "programmer/tests/serial_test_support.h"
#include "sim/bench/bench.h"

namespace programmer {
namespace {

namespace ui = platform::ui;

// Runs the real main window against a simulated adapter and checks what its fields show after a
// serialization dialog has closed. SetUp builds from the bottom up: bench, link, adapter state,
// setup file, then the window. TearDown takes the window down first, so nothing still uses the
// link when it closes. The tests trigger a menu entry or a button, the queued scripts answer the
// dialogs it opens, and the results are read from the window and g_code.
class SerialMainDialog : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    g_commandLine.clear();
    // Replaces two hooks with ones that do nothing and report false; TearDown puts empty ones
    // back, as they outlast the fixture.
    Set_Procedure_Seam([](int32_t) {}, [] { return false; });
    std::string error;
    bench_ = sim::Bench::Parse("adapter serial=20041234 type=8\n", &error);
    ASSERT_TRUE(bench_) << error;
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    Link_Construct();
    Adapter_Reset_State();
    g_setup.Vcc_in_mV = 3300;
    // The window starts from config.ini in the working folder; the splash
    // closes itself.
    WriteSetupFile(Config_Ini_Path(), kSetupFlagsBase | kSetupConfigIni);
    // The splash comes up as a modal dialog while the window starts, so its script must be in
    // place before Open.
    ui_.OnModal(StartUp2View::kDialogId, [](ui::Dialog& d) { d.EndDialog(ui::IDOK); });
    dialog_ = std::make_unique<CVELDRANDlg>(kQuelvaneEdition);
    ui_.Open(*dialog_);
    ui_.Pump();
  }
  void TearDown() override {
    dialog_.reset();
    Link_Close();
    scoped_.reset();
    Set_Procedure_Seam({}, {});
    SerialTest::TearDown();
  }
  CVELDRANDlg& D() { return *dialog_; }

  ui::HeadlessBackend ui_;
  ui::ScopedBackend use_{ui_};
  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  // Declared last and therefore destroyed first, ahead of the bench and the backend it runs on,
  // even if SetUp stops halfway.
  std::unique_ptr<CVELDRANDlg> dialog_;
};

TEST_F(SerialMainDialog, TheSetupDialogsValuesShowInTheMainWindow) {
  // The number is decimal and the address hex: the next ones are 00042, stored as 0x2A, and an
  // address ending in 42 that really is 0x42.
  Write_File(g_ieeeSnFileName, "00124B0000000041 \tF3 \t00041 \t..\r\n");
  ui_.OnModal(190, [&](ui::Dialog& d) {
    ui_.Click(d, serial_ids::kDisplayFormat[kSnCount]);
    ui_.Click(d, serial_ids::kMemoryFormat[kMemHexMsbFirst]);
    ui_.Select(d, serial_ids::kIeeeOptionList, 5);
    ui_.Click(d, serial_ids::kOkExit);
  });
  ASSERT_TRUE(ui_.Menu(D(), ids::kMenuSerialSetup));
  EXPECT_EQ(D().Text(ids::kSnField), "00042");
  EXPECT_EQ(D().Text(ids::kSnCaption), "Format: 12345");
  EXPECT_EQ(D().Text(ids::kIeeeField), "00 12 4B 00 00 00 00 42 ");
  EXPECT_EQ(g_code.serialCount, 2);
  // The count takes two bytes, high byte first: 42 is 00 2A.
  EXPECT_EQ(g_code.serialBytes[0], 0x00);
  EXPECT_EQ(g_code.serialBytes[1], 0x2A);
}

TEST_F(SerialMainDialog, AChosenListFileIsReadViewedAndCounted) {
  g_setup.SNDispFormatIndex = kSnFromFile;
  g_setup.Custom_SN_size = 6;
  const std::string list = folder_ + "/list.txt";
  // SN03 has four characters where the setup asks for six, so two entries stay pending and one
  // size error is reported.
  Write_File(list, "#SN_LIST\nSN0001\nSN0002\nSN03\n");
  D().RefreshSetupState();  // as a setup that asks for a list would
  ui_.AnswerFileDialog(list);
  ui_.OnModal(233, [&](ui::Dialog& d) {
    EXPECT_NE(d.Text(serial_ids::kListText).find("002:\tSN0002"), std::string::npos);
    ui_.Click(d, serial_ids::kListExit);
  });
  // Dialogs run during start-up, such as the splash, are already in this list; only what the
  // button adds is compared.
  const size_t before = ui_.ModalsRun().size();
  ASSERT_TRUE(ui_.Click(D(), ids::kListFileButton));
  const std::vector<int> modals = ui_.ModalsRun();
  EXPECT_EQ(std::vector<int>(modals.begin() + static_cast<long>(before), modals.end()),
            std::vector<int>{233});
  EXPECT_EQ(D().Text(ids::kListFileName), list);
  EXPECT_EQ(D().Text(ids::kPendingCount), "  2");
  EXPECT_EQ(D().Text(ids::kListKind), "SN qty");
  // The first pending entry becomes the next serial number at once.
  EXPECT_EQ(D().Text(ids::kSnField), "SN0001");
  EXPECT_NE(Report_Text().find(".. " "  1 - SN size error"), std::string::npos) << Report_Text();
}

}  // namespace
}  // namespace programmer
