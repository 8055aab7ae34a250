// The drivers' binding to the debug library: what each binding function
// answers with no library, with a library that lacks the export, and with
// one that has it; where the library is looked for.
#include "debuglib/client/hil_binding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace hilclient {
namespace {

namespace fs = std::filesystem;

// The stub must go on lacking every export named in PlainCalls, since one test expects the answer
// 5 for each of them.
const std::string kStub = std::string(YQD_BINARY_DIR) + "/tests/hilclient_stub.so";

// Pairs a call with the export's name, which is printed when its check fails.
struct Named {
  const char* name;
  std::function<int(HilBinding&)> call;
};

// Every binding function that answers 1 / 0 on the library's word.
std::vector<Named> PlainCalls() {
  // Static, because the lambdas capture nothing and run after this function has returned. F_SetPC
  // and F_Rd_MCU_Status have no entry below: the stub exports them, so they would not answer 5.
  static char buffer[16];
  static int word;
  static TargetDeviceInfo info;
  static HwBreakpointSlot rows[4];
  return {
      {"F_closeYQD", [](HilBinding& b) { return b.CloseYQD(); }},
      {"F_set_yqd_cfg", [](HilBinding& b) { return b.SetYqdCfg(&word); }},
      {"F_set_Vcc", [](HilBinding& b) { return b.SetVcc(3300); }},
      {"F_get_target_device", [](HilBinding& b) { return b.GetTargetDevice(&info); }},
      {"F_close_target", [](HilBinding& b) { return b.CloseTargetCall(); }},
      {"F_erase_mass_memory", [](HilBinding& b) { return b.EraseMassMemory(); }},
      {"F_write_direct_bytes", [](HilBinding& b) { return b.WriteDirect(0x80, buffer, 1); }},
      {"F_read_direct_bytes", [](HilBinding& b) { return b.ReadDirect(0x80, buffer, 1); }},
      {"F_write_idirect_bytes", [](HilBinding& b) { return b.WriteIdirect(0, buffer, 1); }},
      {"F_read_idirect_bytes", [](HilBinding& b) { return b.ReadIdirect(0, buffer, 1); }},
      {"F_write_flash_memory", [](HilBinding& b) { return b.WriteFlash(0, buffer, 4); }},
      {"F_read_flash_memory", [](HilBinding& b) { return b.ReadFlash(0, buffer, 4); }},
      {"F_write_xdata_memory", [](HilBinding& b) { return b.WriteXdata(0, buffer, 1); }},
      {"F_read_xdata_memory", [](HilBinding& b) { return b.ReadXdata(0, buffer, 1); }},
      {"F_GetPC", [](HilBinding& b) { return b.GetPC(&word); }},
      {"F_Rd_MCU_Config", [](HilBinding& b) { return b.ReadConfig(buffer); }},
      {"F_SetHwBreakpoint", [](HilBinding& b) { return b.SetHwBreakpoints(rows); }},
      {"F_HaltCPU", [](HilBinding& b) { return b.HaltCPU(); }},
      {"F_ResumeCPU", [](HilBinding& b) { return b.ResumeCPU(); }},
      {"F_SingleStep", [](HilBinding& b) { return b.SingleStep(); }},
      {"F_GetChipID", [](HilBinding& b) { return b.GetChipID(buffer, buffer + 1); }},
      {"F_CPU_debug_init", [](HilBinding& b) { return b.CpuDebugInit(); }},
  };
}

TEST(HilBinding, WithoutALibraryEveryCallAnswersFour) {
  HilBinding hil;
  // The failed load must leave the binding as if nothing had been tried.
  EXPECT_FALSE(hil.LoadFile("/nonexistent/ccYQDhil.so"));
  // A value no call would write, to show that the output is left alone.
  int value = -7;
  char status = 0;
  EXPECT_EQ(hil.DLLTypeVer(&value), kNotLoaded);
  EXPECT_EQ(value, -7);
  EXPECT_EQ(hil.InitYQD(""), kNotLoaded);
  EXPECT_EQ(hil.GetVcc(), kNotLoaded);
  EXPECT_EQ(hil.SetPC(0x100), kNotLoaded);
  EXPECT_EQ(hil.ReadStatus(&status), kNotLoaded);
  EXPECT_EQ(hil.DeviceInfo(1, 2), kNotLoaded);
  EXPECT_EQ(hil.Halted(), kNotLoaded);
  // These two drop the results of the calls they make, so they answer 1 even here.
  EXPECT_EQ(hil.CloseTarget(), 1);
  EXPECT_EQ(hil.ResetDebug(), 1);
  for (const Named& c : PlainCalls()) EXPECT_EQ(c.call(hil), kNotLoaded) << c.name;
}

TEST(HilBinding, AMissingExportAnswersFiveAndThePresentOnesAnswer) {
  HilBinding hil;
  // Stops the test here if the stub is absent; every later check would otherwise fail with 4 and
  // hide the cause.
  ASSERT_TRUE(hil.LoadFile(kStub)) << kStub;
  for (const Named& c : PlainCalls()) EXPECT_EQ(c.call(hil), kMissing) << c.name;
  int value = 0;
  EXPECT_EQ(hil.DLLTypeVer(&value), 1);
  EXPECT_EQ(value, 0x10100);
  // The stub answers 2 for a serial that begins with '2'. Call would have turned that into 0,
  // which is why InitYQD does not use it.
  EXPECT_EQ(hil.InitYQD("20041234"), 2);  // the library's result as it is
  EXPECT_EQ(hil.InitYQD(""), 1);
  EXPECT_EQ(hil.GetVcc(), 3300);
  EXPECT_EQ(hil.SetPC(0x100), 1);
  EXPECT_EQ(hil.SetPC(0x200), 0);  // anything but 1 is a failure
  // The stub computes index * 100 + field, so 2 and 21 give 221; this shows that both arguments
  // arrive in order.
  EXPECT_EQ(hil.DeviceInfo(2, 21), 221);
  // The stub's status is 0x20, which has bit 5 set.
  EXPECT_EQ(hil.Halted(), 1);
  EXPECT_TRUE(hil.HasExport("F_SetPC"));
  EXPECT_FALSE(hil.HasExport("F_HaltCPU"));
  hil.Unload();
  EXPECT_FALSE(hil.Loaded());
  // The answer is 4 again and not 5, so the handle is really gone.
  EXPECT_EQ(hil.SetPC(0x100), kNotLoaded);
}

TEST(HilBinding, TheLibraryIsTakenFromTheDriversOwnFolder) {
  const fs::path folder = fs::path(testing::TempDir()) / "hilclient_beside";
  // Removes what an earlier run left behind: copy_file fails when its target exists.
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(kStub, folder / kLibraryName);
  HilBinding hil;
  // No driver.so is created, since only the folder part of the name is used.
  EXPECT_TRUE(hil.LoadBeside((folder / "driver.so").string()));
  EXPECT_EQ(fs::path(hil.Path()), folder / kLibraryName);
  // Another folder holds no library.
  HilBinding none;
  // The folder "empty" is never created, so dlopen finds no file.
  EXPECT_FALSE(none.LoadBeside((folder / "empty" / "driver.so").string()));
  // The module that holds a function is found by its address.
  EXPECT_EQ(ModuleFileOf(reinterpret_cast<const void*>(&ModuleFileOf)),
            fs::canonical("/proc/self/exe").string());
}

TEST(HilBinding, APathLongerThanTheLimitIsNeverCutShort) {
  // The library sits at exactly kMaxPath characters, and one deeper.
  fs::path folder = fs::path(testing::TempDir()) / "hilclient_long";
  fs::remove_all(folder);
  // The slash and the 11 characters of the name make 12.
  const size_t name = 1 + std::string(kLibraryName).size();  // "/ccYQDhil.so"
  while (folder.string().size() + name + 16 < kMaxPath) folder /= "dddddd";
  // The loop above adds 7 characters at a time and stops once the folder has 484 or more, normally
  // 484 to 490. The last component fills the rest: for a folder of 484 it takes 512 - 12 - 484 - 1
  // = 15 characters, and 484 + 1 + 15 + 12 = 512. Many short components are used because a single
  // file name is limited to 255 characters on common file systems.
  const fs::path atLimit =
      folder / std::string(kMaxPath - name - folder.string().size() - 1, 'e');
  fs::create_directories(atLimit);
  fs::copy_file(kStub, atLimit / kLibraryName);
  // Confirms the sum above, without which the next check would not test the limit itself.
  ASSERT_EQ((atLimit / kLibraryName).string().size(), kMaxPath);
  HilBinding hil;
  EXPECT_TRUE(hil.LoadBeside((atLimit / "driver.so").string()));

  // Adds two characters, so the library's path has 514. The file is really there, which leaves the
  // length as the reason for the failure.
  const fs::path over = atLimit / "f";
  fs::create_directories(over);
  fs::copy_file(kStub, over / kLibraryName);
  HilBinding longer;
  EXPECT_FALSE(longer.LoadBeside((over / "driver.so").string()));
}

}  // namespace
}  // namespace hilclient
