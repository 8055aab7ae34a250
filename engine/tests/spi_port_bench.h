// A bench with one newer adapter and the chips of its SPI programming
// port, opened through the link as a programming run opens it. Every
// breach the bench records fails the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "engine/tests/write_image_helpers.h"
#include "platform/usb/bench.h"
#include "sim/bench/bench.h"
#include "sim/ports/spi_port.h"

class SpiPortBench : public ::testing::Test {
 protected:
  void TearDown() override {
    Link_Close();
    if (bench_) {
      for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    }
    Setup_Reset_Defaults();
    g_unblockPermission = 0;
  }

  // `targets`: the bench file's target lines; `powered`: the targets run
  // from their own 3.3 V supply (else from the adapter's, which is off);
  // `adapter`: the adapter line's serial number and type.
  void StartBench(const std::string& targets, int32_t record, bool powered = true,
                  const std::string& adapter = "adapter serial=20041234 type=8") {
    scoped_.reset();
    std::string error;
    bench_ = sim::Bench::Parse(adapter +
                                   (powered ? " vtarget=3300\n" : "\n") + targets + "\n",
                               &error);
    ASSERT_TRUE(bench_) << error;
    adapter_ = &bench_->adapter(0);
    port_ = &adapter_->Part<sim::SpiPort>();
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    OpenAdapterAndSelect(adapter_->hwVersion(), record);
    Code_Clear_Slave_Image();
  }

  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  sim::Adapter* adapter_ = nullptr;
  sim::SpiPort* port_ = nullptr;
};
