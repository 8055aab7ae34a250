// Shared by the serialization tests: a clean serialization state with a
// fixed local date, and a used-list file in a folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/setup/setup_keys.h"
#include "platform/os/local_time.h"
#include "programmer/edition/app_state.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/edition/pending.h"
#include "programmer/edition/report.h"
#include "programmer/serial/serial_number.h"

namespace programmer {

inline void Set_Date(int year, int month, int day, int hour = 14, int minute = 20) {
  platform::os::LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.valid = true;
    platform::os::SetLocalTime(&t);
}

// Serialization on: date serial numbers in BCD at `snAt`, an 8-byte ASCII
// model text `model` at `modelAt`, IEEE addresses assigned from `firstIeee`.
inline void Set_Serialized_Setup(int32_t snAt, int32_t modelAt, const char* model,
                                 uint64_t firstIeee) {
  g_setup.SerializationEnable = 1;
  g_setup.SNDispFormatIndex = kSnDate;
  g_setup.SNMemFormatIndex = kMemBcd;
  g_setup.SNStartAddress = snAt;
  g_setup.ModelTextEnable = 1;
  g_setup.ModelTextStartAddr = modelAt;
  g_setup.ModelTextSize = 8;
  g_setup.ModelDataType = 0;
  Model_Text_To_Bytes(false, 32, model, g_code.modelBytes);
  g_setup.IEEEAddressOption = 5;
  g_setup.Starting_IEEE_Address = firstIeee;
}

inline std::string Read_File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void Write_File(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Setup_Reset_Defaults();
    Serial_State_Reset();
    Ieee_Sn_State_Reset();
    App_State_Reset();
    Report_Clear_All();
    Set_Date(2026, 12, 17);
    char pattern[] = "/tmp/yqd-serial-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    g_ieeeSnFileName = folder_ + "/used.sn";
    g_setup.SerializationEnable = 1;
    g_setup.SNStartAddress = 0x100;
    g_setup.SN_increment = 1;
    g_setup.Starting_SN = 0;
  }
  void TearDown() override {
    platform::os::SetLocalTime(nullptr);
    std::filesystem::remove_all(folder_);
    Serial_State_Reset();
    Ieee_Sn_State_Reset();
    Report_Clear_All();
    Setup_Reset_Defaults();
  }
  // Forgets the used-entries text so the next use reads the file again.
  static void Reload() { Report_Set_Used_Entries(""); }
  std::string folder_;
};

}  // namespace programmer
