// The host harness driving a driver plug-in against the simulated bench:
// adapters with CC chips, a headless window layer whose message boxes the
// test answers, and the plug-in loaded from the build's bin folder (or a
// copy of it in a folder of the test's own).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "debuglib/tests/program/program_fixture.h"
#include "idedriver/harness/ide_host.h"
#include "platform/ui/headless.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/ports/target_port.h"
#include "testsupport/bench_session.h"

namespace idetest {

using programtest::ReadMap;

inline std::string BinFile(const std::string& name) {
  return std::string(YQD_BINARY_DIR) + "/bin/" + name;
}

inline std::string PluginFile(const char* edition = "cc8051_yqd_7v50") {
  return BinFile(std::string(edition) + ".so");
}

// A folder of the test's own under the build tree, emptied first.
inline std::string ScratchFolder(const std::string& name) {
  const std::string dir = std::string(YQD_BINARY_DIR) + "/scratch/idedriver/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

class IdeSession : public ::testing::Test, public testsupport::BenchSession {
 protected:
  void SetUp() override {
    EmptyBench();
    ui_ = std::make_unique<platform::ui::HeadlessBackend>();
    useUi_ = std::make_unique<platform::ui::ScopedBackend>(*ui_);
    host_ = std::make_unique<idehost::IdeHost>();
  }

  void TearDown() override {
    if (host_->Loaded() && started_) host_->Shutdown();
    host_.reset();
    CheckBreaches();
    useUi_.reset();
    ui_.reset();
    LeaveBench();
  }

  sim::cc::CcChip* Chip(size_t adapter = 0) { return ChipOf(adapter); }
  // Old contents in the chip's first page (the lock bits at the flash end
  // stay clear), which an erase removes.
  void FillFirstPage(uint8_t value) {
    std::fill_n(Chip()->Flash().main.begin(), 0x800, value);
  }

  void Load(const std::string& plugin = PluginFile()) {
    std::string error;
    ASSERT_TRUE(host_->Load(plugin, &error)) << error;
  }

  // The host's order up to the connect: start, arguments, initialise.
  void Begin(const std::vector<std::string>& arguments = {},
             const std::string& plugin = PluginFile()) {
    Load(plugin);
    ASSERT_EQ(host_->Start(), 0);
    started_ = true;
    ASSERT_EQ(host_->SetArguments(arguments), 0);
    ASSERT_EQ(host_->Initialize(), 0);
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : ui_->MessageBoxes()) texts.push_back(box.text);
    return texts;
  }

  // A copy of the plug-in in a folder of its own, with `hil` (a file) as
  // its ccYQDhil.so, or none.
  std::string PluginCopy(const std::string& folder, const std::string& hil = {}) {
    std::filesystem::create_directories(folder);
    const std::string plugin = folder + "/cc8051_yqd_7v50.so";
    std::filesystem::copy_file(PluginFile(), plugin,
                               std::filesystem::copy_options::overwrite_existing);
    if (!hil.empty())
      std::filesystem::copy_file(hil, folder + "/ccYQDhil.so",
                                 std::filesystem::copy_options::overwrite_existing);
    return plugin;
  }

  uint8_t Read1(int zone, uint32_t address) {
    uint8_t b = 0;
    EXPECT_EQ(host_->ReadMemory(zone, address, 1, &b), 0) << "zone " << zone << " " << address;
    return b;
  }
  int32_t Pc() {
    ide::DcLocation location;
    EXPECT_EQ(host_->GetLocation(&location), 0);
    EXPECT_EQ(location.kind, 3);
    return location.address;
  }

  std::unique_ptr<platform::ui::HeadlessBackend> ui_;
  std::unique_ptr<platform::ui::ScopedBackend> useUi_;
  std::unique_ptr<idehost::IdeHost> host_;
  bool started_ = false;
};

}  // namespace idetest
