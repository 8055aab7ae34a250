// The single-target selector on the simulated bench: a bench of older
// single-target adapters, the selector and its API library in a folder of
// their own, and one-page images.
#pragma once

#include <memory>
#include <set>

#include "selector/tests/selector_harness.h"
#include "sim/bench/bench_fixtures.h"
#include "sim/cc/chip.h"
#include "sim/ports/target_port.h"
#include "testsupport/bench_session.h"

namespace benchtest {

constexpr int kFirstSerial = 20100001;
constexpr int32_t kCodeBytes = 64;
constexpr int32_t kCC2530F256 = 26;  // the library's device index
constexpr int32_t kDeviceIndexSetting = 1;
constexpr int32_t kPowerTargetSetting = 2;

inline uint8_t Code_Byte(int32_t a) { return static_cast<uint8_t>(a * 7 + 3); }

class SelectorOnBench : public testing::Test, public testsupport::BenchSession {
 protected:
  void Start(int adapters, std::string (*targetKeys)(int n) = nullptr) {
    ASSERT_TRUE(
        ParseBench(sim::Older_Adapters_Bench(adapters, kFirstSerial, "CC2530F256", targetKeys)));
    sel_ = std::make_unique<SelectorFolder>(kSingleSelector, Built(kSingleSelector.api));
    sel_->Load();
  }
  void TearDown() override {
    sel_.reset();  // unloads the selector, which closes every instance
    CheckBreaches();
    LeaveBench();
  }
  const SelectorFolder& sel() const { return *sel_; }
  std::string Serial(int n) const { return std::to_string(kFirstSerial + n - 1); }

  // A list file naming adapters 1..count for instances 1..count.
  std::string List_File(int count) const {
    std::string text;
    for (int n = 1; n <= count; ++n) text += "YQD-" + std::to_string(n) + " " + Serial(n) + "\r\n";
    const std::string path = sel_->Path("adapters.txt");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Device, supply and a one-page image (an Intel HEX file, as a caller
  // gives it) in every addressed instance.
  void Prepare() {
    EXPECT_EQ(sel().Call("F_SetConfig", kDeviceIndexSetting, kCC2530F256), 1);
    EXPECT_EQ(sel().Call("F_SetConfig", kPowerTargetSetting, 1), 1);  // from the adapter
    const std::string path = sel_->Path("page.hex");
    std::ofstream(path, std::ios::binary) << Intel_Hex(kCodeBytes);
    EXPECT_EQ(sel().Call("F_ReadCodeFile", 0, path.c_str()), 1);
  }
  // Code_Byte(0 .. bytes - 1) as Intel HEX records of 16 bytes.
  static std::string Intel_Hex(int32_t bytes) {
    std::string text;
    char line[64];
    for (int32_t a = 0; a < bytes; a += 16) {
      const int n = bytes - a < 16 ? bytes - a : 16;
      unsigned sum = n + (a >> 8) + (a & 0xFF);
      int at = std::snprintf(line, sizeof line, ":%02X%04X00", n, a);
      for (int i = 0; i < n; ++i) {
        at += std::snprintf(line + at, sizeof line - at, "%02X", Code_Byte(a + i));
        sum += Code_Byte(a + i);
      }
      std::snprintf(line + at, sizeof line - at, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
      text += line;
    }
    return text + ":00000001FF\r\n";
  }
  bool Holds_Image(int n) {
    sim::cc::CcChip* chip = ChipOf(n - 1);
    if (chip == nullptr) return false;
    for (int32_t a = 0; a < kCodeBytes; ++a) {
      if (chip->Flash().main[a] != Code_Byte(a)) return false;
    }
    return true;
  }

  std::unique_ptr<SelectorFolder> sel_;
};

}  // namespace benchtest
