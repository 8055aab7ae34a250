// The four serialization dialogs rendered by the Qt backend offscreen, with
// realistic contents; the pictures are kept under the build folder
// (screenshots/serial_*.png) for a person to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "platform/os/local_time.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/tests/qt/screenshot_helpers.h"
#include "programmer/edition/app_state.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/edition/pending.h"
#include "programmer/edition/report.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/serial/serial_number.h"

namespace programmer {
namespace {

// Renders `dialog`, saves it as `name` and checks that it is not blank and
// that every control sits where the table puts it, inside the window.
void Render(platform::ui::qt::QtBackend& ui, platform::ui::Dialog& dialog,
            const std::string& name) {
  // A failed ASSERT_TRUE returns from this helper only, so the picture and DestroyWindow are
  // skipped but the calling test goes on to its next line.
  dialog.Create();
  ASSERT_TRUE(dialog.IsOpen());
  yqdtest::ShootAndCheck(ui, dialog, name);
  dialog.DestroyWindow();
}

// Fills the global setup, code and serial state with one production line's data, so that a test
// need only change what its dialog shows differently. use_ refers to *ui_ and is declared after
// it, so it is destroyed first; keep that order.
class SerialScreenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt chooses its platform when the application object is made, so the offscreen choice has to
    // come before the backend.
    yqdtest::UseOffscreenQt();
    ui_ = std::make_unique<platform::ui::qt::QtBackend>();
    use_ = std::make_unique<platform::ui::ScopedBackend>(*ui_);
    App_State_Reset();
    Setup_Reset_Defaults();
    Serial_State_Reset();
    Ieee_Sn_State_Reset();
    Report_Clear_All();
    // A fixed clock keeps the pictures the same from day to day. The date matches the records
    // below, whose serials begin with 261217 for 2026-12-17.
    platform::os::LocalTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 17;
    t.hour = 14;
    t.minute = 20;
    t.valid = true;
    platform::os::SetLocalTime(&t);
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/yqd-serial-shots-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    g_ieeeSnFileName = folder_ + "/line-3.sn";
    // The unnamed stream is destroyed at the end of this statement, which closes the file before a
    // dialog can read it. The five addresses run from ...B301 to ...B305, just above the starting
    // address ...B300 set below.
    std::ofstream(g_ieeeSnFileName, std::ios::binary)
        << "00124B0001A2B301 \tF5 \t2612170000 \t.. \t( Thu, Dec 17,2026, 09:02 ) \tapp-2.1.hex\r\n"
           "00124B0001A2B302 \tF5 \t2612170001 \tu. \t( Thu, Dec 17,2026, 09:03 ) \tapp-2.1.hex\r\n"
           "00124B0001A2B303 \tF5 \t2612170002 \t.o \t( Thu, Dec 17,2026, 09:05 ) \tapp-2.1.hex\r\n"
           "00124B0001A2B304 \tF5 \t2612170003 \tmm \t( Thu, Dec 17,2026, 09:06 ) \tapp-2.1.hex\r\n"
           "00124B0001A2B305 \tF5 \t2612170004 \t.. \t( Thu, Dec 17,2026, 09:08 ) "
           "\tapp-2.1.hex\r\n";
    g_setup.SerializationEnable = 1;
    g_setup.SNDispFormatIndex = kSnDate;
    g_setup.SNMemFormatIndex = kMemBcd;
    g_setup.SNStartAddress = 0x7F00;
    // The model text starts 16 bytes after the serial number and takes 0x7F10 to 0x7F1F; the 12
    // characters of "Sensor rev C" fit in it.
    g_setup.ModelTextEnable = 1;
    g_setup.ModelTextStartAddr = 0x7F10;
    g_setup.ModelTextSize = 16;
    Model_Text_To_Bytes(false, 32, "Sensor rev C", g_code.modelBytes);
    g_setup.IEEEAddressOption = 5;
    g_setup.Starting_IEEE_Address = 0x00124B0001A2B300ull;
    g_setup.Increment_IEEE_Address = 1;
  }
  void TearDown() override {
    // The clock override and the g_ state are global and outlive the fixture, so they are put back
    // here for the next test.
    platform::os::SetLocalTime(nullptr);
    std::filesystem::remove_all(folder_);
    Serial_State_Reset();
    Ieee_Sn_State_Reset();
    Report_Clear_All();
    Setup_Reset_Defaults();
  }
  std::string folder_;
  std::unique_ptr<platform::ui::qt::QtBackend> ui_;
  std::unique_ptr<platform::ui::ScopedBackend> use_;
};

TEST_F(SerialScreenshots, SetupDialog) {
  SerialDlg dialog;
  Render(*ui_, dialog, "serial_setup.png");
}

TEST_F(SerialScreenshots, ReportDialog) {
  SerStatDlg dialog;
  Render(*ui_, dialog, "serial_report.png");
}

TEST_F(SerialScreenshots, EditorDialog) {
  // This must come first: the editor's address is copied from nextIeee a few lines below.
  Serial_Prepare_Next();
  Current_Serial().readText = "2612170003";
  Current_Serial().editText = "2612170003";
  Model_Text_To_Bytes(false, 32, "Sensor rev B", Current_Serial().modelReadBytes);
  // The chip on show is the fourth record of the list file: address ...B304 with serial
  // 2612170003, the same as readText. Its model text says rev B while the setup holds rev C, so
  // the read and the configured texts differ in the picture.
  g_targetIeeeAddress = 0x00124B0001A2B304ull;
  Current_Serial().editIeee = Current_Serial().nextIeee;
  Current_Serial().snConflict = 1;
  Current_Serial().snSource = 1;
  SnEditDlg dialog;
  Render(*ui_, dialog, "serial_editor.png");
  Current_Serial().snConflict = 0;
}

TEST_F(SerialScreenshots, PendingListView) {
  g_setup.SNDispFormatIndex = kSnFromFile;
  g_setup.SNMemFormatIndex = kMemAscii;
  g_setup.IEEEAddressOption = 6;
  // Eight is the length of the list's own serials, such as SNX00005.
  g_setup.Custom_SN_size = 8;
  const std::string list = folder_ + "/list.txt";
  std::ofstream(list) << "#IEEE_SN_LIST\n"
                         "00124B0001A2B305 SNX00005\n00124B0001A2B306 SNX00006\n"
                         "00124B0001A2B307 SNX00007\n00124B0001A2B30 SNX00008\n"
                         "00124B0001A2B309 SNX00009\n";
  // Five entries give three: ...B305 is already among the records written in SetUp, and the fourth
  // address has 15 digits instead of 16. That leaves ...B306, ...B307 and ...B309.
  ASSERT_EQ(Ieee_Sn_List_Read(list), 3);
  IeeeSnListView dialog;
  Render(*ui_, dialog, "serial_pending_list.png");
}

}  // namespace
}  // namespace programmer
