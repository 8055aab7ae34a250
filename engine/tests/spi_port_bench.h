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
#include "sim/ports/spi_port.h"
#include "testsupport/bench_session.h"
#include "testsupport/engine_session.h"

class SpiPortBench : public ::testing::Test, public testsupport::BenchSession {
 protected:
  void TearDown() override {
    Link_Close();
    CheckBreaches();
    Setup_Reset_Defaults();
    g_unblockPermission = 0;
  }

  // `targets`: the bench file's target lines; `powered`: the targets run
  // from their own 3.3 V supply (else from the adapter's, which is off);
  // `adapter`: the adapter line's serial number and type.
  void StartBench(const std::string& targets, int32_t record, bool powered = true,
                  const std::string& adapter = "adapter serial=20041234 type=8") {
    ASSERT_TRUE(ParseBench(adapter + (powered ? " vtarget=3300\n" : "\n") + targets + "\n"));
    port_ = &adapter_->Part<sim::SpiPort>();
    ASSERT_NO_FATAL_FAILURE(testsupport::OpenAdapterAndSelect(adapter_->hwVersion(), record));
    Code_Clear_Slave_Image();
  }

  sim::SpiPort* port_ = nullptr;
};
