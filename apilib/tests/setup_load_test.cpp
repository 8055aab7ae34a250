// A setup applied while a target is open, on the bench, through both
// builds: the loaded device row governs the next direct export, and a
// setup that no longer feeds the target from the adapter switches the
// adapter's supply off.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "apilib/include/yqd_api_common.h"
#include "apilib/tests/api_library.h"
#include "platform/usb/bench.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"
#include "sim/ports/gang_port.h"
#include "sim/ports/target_port.h"

namespace {

constexpr int32_t kRowCC2530F32 = 23;  // 32 KB of flash
constexpr int32_t kRowCC2530F256 = 26;
constexpr int32_t kIndexDevice = 1;
constexpr int32_t kIndexSupplyFromAdapter = 2;
constexpr int32_t kIndexVcc = 19;

class SetupLoad : public testing::TestWithParam<const ApiBuild*> {
 protected:
  void SetUp() override {
    const bool gang = GetParam()->gang;
    std::string text = gang ? "adapter serial=20040018 type=5 hw=2 firmware=gang vtarget=3300\n"
                            : "adapter serial=20040018 type=5 hw=2 vtarget=3300\n";
    text += "target port=1 chip=CC2530F256\n";
    std::string error;
    bench_ = sim::Bench::Parse(text, &error);
    ASSERT_TRUE(bench_) << error;
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    lib_ = std::make_unique<ApiLibrary>(Bin_Path(GetParam()->file));
    ASSERT_NE(lib_->handle(), nullptr) << dlerror();
    ASSERT_EQ(lib_->Call<int32_t>("F_Check_YQD_access", 1), 20040018);
    ASSERT_EQ(lib_->Call<int32_t>("F_Initialization"), 1) << lib_->Report();
    dir_ = std::filesystem::path(YQD_BINARY_DIR) / "scratch" /
           ("apilib_setup_load_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    lib_.reset();
    for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    scoped_.reset();
    std::filesystem::remove_all(dir_);
  }

  int32_t Set(int32_t index, int32_t value) {
    return lib_->Call<int32_t, int32_t, int32_t>("F_SetConfig", index, value);
  }
  bool Opened() {
    const int32_t r = lib_->Call<int32_t>("F_Open_Target_Device");
    return GetParam()->gang ? r == 0x01 : r == 1;
  }
  void PutData(int32_t address, int32_t byte) {
    if (GetParam()->gang) {
      lib_->Call<int32_t, int32_t, int32_t, int32_t>("F_Put_Byte_to_Gang_Buffer", 1, address, byte);
    } else {
      lib_->Call<int32_t, int32_t, int32_t>("F_Put_Byte_to_Buffer", address, byte);
    }
  }
  int32_t CopyToFlash(int32_t start, int32_t size) {
    return lib_->Call<int32_t, int32_t, int32_t>("F_Copy_Buffer_to_Flash", start, size);
  }
  std::vector<uint8_t>& Flash() {
    sim::Adapter& adapter = bench_->adapter(0);
    sim::TargetPort& port =
        GetParam()->gang ? adapter.Part<sim::GangPort>().Debug(1) : adapter.Part<sim::TargetPort>();
    return port.chip()->Flash().main;
  }
  bool SupplyOn() { return bench_->adapter(0).Part<sim::AdapterHardware>().supply.on(); }

  // The ways a caller loads a setting: by index, as a whole block, from a
  // setup file.
  struct Loader {
    const char* name;
    std::function<int32_t(SetupLoad&, int32_t index, const char* key, int32_t value)> load;
  };
  static const std::vector<Loader>& Loaders() {
    static const std::vector<Loader> loaders = {
        {"F_SetConfig", [](SetupLoad& t, int32_t index, const char*,
                           int32_t value) { return t.Set(index, value); }},
        {"F_ConfigSetup",
         [](SetupLoad& t, int32_t index, const char*, int32_t value) {
           ApiSetupBlock block{};
           t.lib_->Call<int32_t, ApiSetupBlock*>("F_GetSetup", &block);
           block.f[index - 1] = value;
           return t.lib_->Call<int32_t, ApiSetupBlock>("F_ConfigSetup", block);
         }},
        {"F_ConfigFileLoad",
         [](SetupLoad& t, int32_t, const char* key, int32_t value) {
           const std::string path = (t.dir_ / "setup.ini").string();
           std::ofstream(path, std::ios::binary) << key << " " << value << "\r\n";
           return t.lib_->Call<int32_t, const char*>("F_ConfigFileLoad", path.c_str());
         }},
    };
    return loaders;
  }

  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  std::unique_ptr<ApiLibrary> lib_;
  std::filesystem::path dir_;
};

// The target is opened as the larger chip; each load of a smaller row
// keeps the next flash copy inside the smaller flash, each load of the
// larger row lets it through again.
TEST_P(SetupLoad, TheLoadedDeviceRowGovernsTheNextFlashCopy) {
  ASSERT_EQ(Set(kIndexSupplyFromAdapter, 1), 1);
  ASSERT_EQ(Set(kIndexDevice, kRowCC2530F256), 1);
  ASSERT_TRUE(Opened()) << lib_->Report();
  constexpr int32_t kHigh = 0x9000;  // past the smaller chip's flash
  for (int32_t i = 0; i < 0x100; ++i) PutData(kHigh + i, (i * 5 + 1) & 0xFF);
  for (const Loader& loader : Loaders()) {
    SCOPED_TRACE(loader.name);
    ASSERT_EQ(loader.load(*this, kIndexDevice, "SelectedProcessorIndex", kRowCC2530F32), 1);
    EXPECT_EQ(lib_->Call<int32_t>("F_GetConfig", kIndexDevice), kRowCC2530F32);
    EXPECT_EQ(CopyToFlash(kHigh, 0x100), 0) << lib_->Report();
    EXPECT_EQ(Flash()[kHigh + 7], 0xFF);

    ASSERT_EQ(loader.load(*this, kIndexDevice, "SelectedProcessorIndex", kRowCC2530F256), 1);
    EXPECT_NE(CopyToFlash(kHigh, 0x100), 0) << lib_->Report();
    EXPECT_EQ(Flash()[kHigh + 7], (7 * 5 + 1) & 0xFF);
    for (int32_t i = 0; i < 0x100; ++i) Flash()[kHigh + i] = 0xFF;  // erased for the next way
  }
}

// Switched on from the adapter, the supply goes off when a setup takes
// the supply away from the adapter, whichever way that setup arrives; a
// setup that keeps it leaves the supply on.
TEST_P(SetupLoad, TakingTheSupplyFromTheAdapterSwitchesItOff) {
  for (const Loader& loader : Loaders()) {
    SCOPED_TRACE(loader.name);
    ASSERT_EQ(Set(kIndexSupplyFromAdapter, 1), 1);
    ASSERT_EQ(lib_->Call<int32_t>("F_Power_Target", 1), 1);
    ASSERT_TRUE(SupplyOn());
    ASSERT_EQ(loader.load(*this, kIndexVcc, "VccIndex", 5), 1);
    EXPECT_TRUE(SupplyOn());
    ASSERT_EQ(loader.load(*this, kIndexSupplyFromAdapter, "PowerFromPODEnable", 0), 1);
    EXPECT_FALSE(SupplyOn());
    EXPECT_EQ(lib_->Call<int32_t>("F_GetConfig", kIndexSupplyFromAdapter), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, SetupLoad, testing::Values(&kGangBuild, &kSingleBuild),
                         [](const auto& info) { return info.param->gang ? "Gang" : "Single"; });

}  // namespace
