// The programmer's main window on the simulated bench, for the tests of
// the procedures: a bench with one adapter and its target, a code file
// written from a random image, the dialog opened (it connects the adapter
// and loads the code file), and a press of a procedure button run to its
// end on the worker thread. Everything runs in simulated time.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/adapter/adapter.h"
#include "engine/code/code_file.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "platform/os/clock.h"
#include "platform/ui/headless.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/command_line.h"
#include "programmer/dialogs/about_dialog.h"
#include "programmer/edition/edition.h"
#include "programmer/run/frame.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/single/main_dialog.h"
#include "programmer/single/main_dialog_ids.h"
#include "programmer/edition/report.h"
#include "programmer/files/setup_file.h"
#include "programmer/run/steps.h"
#include "programmer/run/worker.h"
#include "protocol/cc85xx.h"
#include "sim/bench/bench.h"
#include "testsupport/bench_session.h"

namespace programmer::testing {

inline int32_t DeviceIndex(const std::string& name) {
  for (int32_t i = 0; const DeviceRecord* r = Devtable_Record(i); ++i) {
    if (name == r->name) return i;
  }
  return -1;
}

// Lamp rows of the dialog by control id.
inline int LampRowOf(int controlId) {
  for (int row = 0; row < 20; ++row) {
    if (ids::kLampIds[row] == controlId) return row;
  }
  return -1;
}

class ProcedureBench : public ::testing::Test, public testsupport::BenchSession {
 protected:
  ProcedureBench() : useUi_(ui_) {
    App_State_Reset();
    Setup_Reset_Defaults();
    Frame_State_Reset();
    Steps_State_Reset();
    Report_Clear_All();
    Ieee_Sn_State_Reset();  // the used-list lines a run could not save
    g_commandLine.clear();
    g_app.codeFileName.clear();
    g_app.codeFileTitle.clear();
    folder_ = std::filesystem::temp_directory_path() /
              ("yqd-proc-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  ~ProcedureBench() override {
    TearDownBench();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Closes the window and the bench (the bench may record no protocol
  // breach) and resets the program's state, for the next case.
  void TearDownBench() {
    Procedure_Shutdown();
    dialog_.reset();
    g_app.mainDialog = nullptr;
    Link_Close();
    CheckBreaches();
    DropBench();
    Setup_Reset_Defaults();
    App_State_Reset();
    Frame_State_Reset();
    Steps_State_Reset();
    Report_Clear_All();
    Ieee_Sn_State_Reset();  // the used-list lines a run could not save
    g_commandLine.clear();
    g_app.codeFileName.clear();
    g_app.codeFileTitle.clear();
  }

  // The bench from bench-file text; the device record to select.
  void Bench(const std::string& text, const std::string& device) {
    ASSERT_TRUE(ParseBench(text, folder_.string()));
    Link_Construct();
    Adapter_Reset_State();
    g_setup.SelectedProcessorIndex = DeviceIndex(device);
    ASSERT_GE(g_setup.SelectedProcessorIndex, 0) << device;
    ASSERT_GT(Devtable_Select(), 0);
    g_setup.Vcc_in_mV = 3300;
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

 public:
  std::string FilePath(const std::string& name) const { return Path(name); }

 protected:
  // Writes a code file of random bytes over `fraction` of the selected
  // device's flash from `from` on; the image stays in `image_`.
  std::string CodeFile(const std::string& name, double fraction, uint32_t seed, int32_t from = 0,
                       int32_t to = -1) {
    Code_Clear_Main_Image();
    std::mt19937 random(seed);
    const int32_t end = to < 0 ? g_selectedDevice.end + 1 : to;
    for (int32_t a = from; a < end;) {
      const int32_t run = 1 + static_cast<int32_t>(random() % 700);
      const bool keep = fraction >= 1.0 || (random() % 1000) < fraction * 1000;
      for (int32_t i = a; keep && i < std::min(a + run, end); ++i) {
        Code_Image_Put(g_code.image, i, static_cast<uint8_t>(random()));
      }
      a += run;
    }
    image_.assign(g_code.image.data, g_code.image.data + kImageSize);
    defined_.assign(g_code.image.defined, g_code.image.defined + kImageSize);
    const std::string path = Path(name);
    EXPECT_EQ(Code_Write_Main_File(kCodeFileIntelHex, path.c_str()), 1);
    Code_Clear_Main_Image();
    g_code.loaded = 0;
    return path;
  }

  // Writes a CC85xx code file: `length` bytes at 0x8000 with the length
  // word at 0x801C and the CRC behind them, as a build writes them.
  std::string BootCodeFile(const std::string& name, uint32_t length, uint8_t seed,
                           std::vector<uint8_t>* bytesOut = nullptr) {
    std::vector<uint8_t> bytes(length + 4);
    for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * seed + (i >> 7));
    for (int k = 0; k < 4; ++k) bytes[0x1C + k] = static_cast<uint8_t>(length >> (24 - 8 * k));
    const uint32_t crc = protocol::cc85xx::Crc32(bytes.data(), length);
    for (int k = 0; k < 4; ++k) bytes[length + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    std::vector<uint8_t> data(kImageSize, 0xFF);
    std::vector<uint8_t> marks(kImageSize, 0);
    for (uint32_t i = 0; i < bytes.size(); ++i) {
      data[protocol::cc85xx::kFlashStart + i] = bytes[i];
      marks[protocol::cc85xx::kFlashStart + i] = 1;
    }
    const std::string path = Path(name);
    EXPECT_EQ(Code_Write_Image_File(kCodeFileIntelHex, path.c_str(), data.data(), marks.data()), 1);
    if (bytesOut != nullptr) *bytesOut = bytes;
    return path;
  }

  // Opens the window with `codeFile` on the command line (empty: none).
  void Open(const std::string& codeFile) {
    if (!codeFile.empty()) g_commandLine = "-cf " + codeFile;
    // The window starts from config.ini in the working folder: it holds
    // the setup the test made. The splash closes itself.
    WriteSetupFile(Config_Ini_Path(), kSetupFlagsBase | kSetupConfigIni);
    ui_.OnModal(StartUp2View::kDialogId,
                [](platform::ui::Dialog& d) { d.EndDialog(platform::ui::IDOK); });
    dialog_ = std::make_unique<CVELDRANDlg>(kQuelvaneEdition);
    ui_.Open(*dialog_);
    ui_.Pump();
    ASSERT_EQ(g_link.openFlag, 1);
  }

  CVELDRANDlg& Dlg() { return *dialog_; }

  // Presses a procedure button and runs the procedure to its end.
  void Press(int button) {
    Result_Calls_Reset();
    ASSERT_TRUE(ui_.Click(Dlg(), button));
    ASSERT_TRUE(ui_.PumpUntil([] { return !Procedure_Busy(); }, 600000));
  }

  // Runs the GUI thread in simulated time beside the worker (its window
  // calls carried out as they come) until `done` or `maxMs` have passed.
  bool RunGuiUntil(const std::function<bool()>& done, uint64_t maxMs) {
    platform::os::Clock& clock = platform::os::CurrentClock();
    const uint64_t end = clock.NowUs() + maxMs * 1000;
    while (clock.NowUs() < end) {
      ui_.Pump();
      if (done()) return true;
      clock.WaitFor([this] { return ui_.Queued() > 0; }, 2000, 500);
    }
    ui_.Pump();
    return done();
  }

  int LampShown(int controlId) { return Dlg().Lamp(LampRowOf(controlId)).shown; }
  int Banner() { return Dlg().Lamp(19).shown; }

  // The report of the last run, as the history kept it.
  std::string LastReport() { return Report_Last(); }

  // The lines appear in `report` in this order.
  static void ExpectInOrder(const std::string& report, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
      const size_t found = report.find(line, at);
      ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << line << "\n"
                                          << report;
      at = found + line.size();
    }
  }

  // The expected content of the chip's flash at `a`: the code file's byte,
  // or erased.
  uint8_t Expected(int32_t a) const { return defined_[a] ? image_[a] : 0xFF; }

  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  std::unique_ptr<CVELDRANDlg> dialog_;
  std::filesystem::path folder_;
  std::vector<uint8_t> image_;
  std::vector<uint8_t> defined_;
};

}  // namespace programmer::testing
