// The self-test's window, headless, on the simulated bench through the
// built single-target selector (bound by ordinal as the program binds it),
// with the local time fixed.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "platform/os/local_time.h"
#include "platform/ui/headless.h"
#include "selector/include/yqd_sel_calls.h"
#include "selftest/dialog.h"
#include "selftest/self_test.h"
#include "sim/cc/chip.h"
#include "sim/ports/target_port.h"
#include "testsupport/bench_session.h"

namespace selftest::testing {

inline const platform::os::LocalTime kClock = platform::os::MakeLocalTime(2026, 12, 17, 10, 30, 0);

// Device-list positions (sorted by name) of the rows the tests use.
inline constexpr int kPosCC2431F128 = 10;

inline std::string Read_File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Run times and the like that change with the timing model, masked.
// The library's run times and the closing time line move with the run's
// simulated length; the library names the build folder where it looked
// for its config.ini.
inline std::string Masked(const std::string& report) {
  static const std::regex kRunTime(R"(\( run time = +[0-9]+([.,][0-9]+)? sec\.\))");
  static const std::regex kClock(R"(,  [0-9]{2}:[0-9]{2}:[0-9]{2}  ===)");
  std::string text = std::regex_replace(report, kRunTime, "( run time = # sec.)");
  text = std::regex_replace(text, kClock, ",  ##:##:##  ===");
  const std::string build = YQD_BINARY_DIR;
  for (size_t at; (at = text.find(build)) != std::string::npos;) text.replace(at, build.size(), "<build>");
  return text;
}

class SelfTestOnBench : public ::testing::Test, public testsupport::BenchSession {
 protected:
  SelfTestOnBench() : useUi_(ui_) {}
  ~SelfTestOnBench() override {
    dialog_.reset();
    if (bound_) calls_.F_CloseInstances();
    CheckBreaches();
    clock_.reset();
    LeaveBench();
    Random_Restart();  // the next test draws the patterns a new process draws
  }

  // A bench of the text given; the window opens and scans.
  void Start(const std::string& benchText) {
    ASSERT_TRUE(ParseBench(benchText));
    // Set on the bench's clock, so that it runs on in simulated time.
    clock_ = std::make_unique<platform::os::ScopedLocalTime>(kClock);
    ASSERT_EQ(YqdSel_BindCalls(&calls_, 0), 0);
    bound_ = true;
    dialog_ = std::make_unique<SelfTestDialog>(calls_);
    dialog_->Create();
    ui_.Pump();
  }
  // One older adapter (type 4 with old firmware, or 5) with `chip` and
  // target keys.
  static std::string One(const std::string& chip, const std::string& targetKeys = "",
                         const std::string& adapterKeys = "type=4 firmware=old") {
    return "adapter serial=20100001 " + adapterKeys + "\ntarget chip=" + chip + " " + targetKeys +
           "\n";
  }
  void ChooseDevice(const std::string& name) {
    ASSERT_TRUE(ui_.SelectText(*dialog_, SelfTestDialog::kDevice, name)) << name;
  }
  std::string Test() {
    EXPECT_TRUE(ui_.Click(*dialog_, SelfTestDialog::kTest));
    ui_.Pump();
    return dialog_->Report();
  }
  sim::cc::CcChip* Chip(int adapter = 0) { return ChipOf(adapter); }
  SelfTestDialog& dialog() { return *dialog_; }

  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  std::unique_ptr<platform::os::ScopedLocalTime> clock_;
  YqdSelCalls calls_{};
  bool bound_ = false;
  std::unique_ptr<SelfTestDialog> dialog_;
};

}  // namespace selftest::testing
