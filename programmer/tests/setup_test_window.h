// A main window for the setup, preferences and log tests: the main
// dialog's resource table (so the File menu and the fields exist) without
// its logic, with a private folder for the files a test writes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless.h"
#include "programmer/edition/app_state.h"
#include "programmer/files/code_file_read.h"
#include "programmer/single/main_dialog.h"
#include "programmer/files/preferences.h"
#include "programmer/files/setup_file.h"

namespace programmer::testing {

class SetupWindow final : public platform::ui::Dialog, public MainDialog {
 public:
  SetupWindow() : Dialog(Main_Dialog_Spec()) {}
  platform::ui::Dialog& Window() override { return *this; }
  int32_t ShowVccAndCurrent() override { return 1; }
};

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteWhole(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every setting this part owns to its start-up value.
inline void ResetSetupState() {
  App_State_Reset();
  Setup_Reset_Defaults();
  Preferences_Reset_Defaults();
  g_setup.Starting_IEEE_Address = 0;
  g_setup.Increment_IEEE_Address = 1;
  g_ieeeSnFileName.clear();
  g_setup.g_ieeeSnFileNameGiven = 0;
  g_ieeeSnDataFile.clear();
  std::memset(g_code.modelBytes, 0, sizeof g_code.modelBytes);
  for (std::string& s : g_recentSetups) s.clear();
  g_setupWorkingSlot.clear();
  g_setupFileName.clear();
  g_slaveCodeFileName.clear();
  g_slaveCodeFileTitle.clear();
}

// A fixture with the headless backend, the window as the main dialog and
// an empty folder of its own.
class SetupFixture : public ::testing::Test {
 protected:
  SetupFixture() : useUi_(ui_) {
    ResetSetupState();
    folder_ = std::filesystem::current_path() /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    g_app.mainDialog = &window_;
    ui_.Open(window_);
  }
  ~SetupFixture() override {
    window_.DestroyWindow();
    ResetSetupState();
    std::filesystem::remove_all(folder_);
  }
  std::string File(const std::string& name) const { return (folder_ / name).string(); }

  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  SetupWindow window_;
  std::filesystem::path folder_;
};

}  // namespace programmer::testing
