// Tests that drive the library's own parts in this process: the engine's
// table in the library's scope while a test runs, the engine's own after it.
#pragma once

#include <gtest/gtest.h>

#include "apilib/api_device.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"

class ApiInProcess : public testing::Test {
 protected:
  void SetUp() override {
    saved0_ = g_deviceTable[0];
    savedIndex_ = g_setup.SelectedProcessorIndex;
    Api_Device_Install();
  }
  void TearDown() override {
    Devtable_Set_Scope({.records = kDeviceCount, .unknownAsRecord0 = false});
    Devtable_Replace_Record0(saved0_);
    g_setup.SelectedProcessorIndex = savedIndex_;
  }
  // Selects a row of the library's table.
  void Select(int32_t index) {
    g_setup.SelectedProcessorIndex = index;
    Api_Select_Device();
  }

 private:
  DeviceRecord saved0_{};
  int32_t savedIndex_ = 0;
};
