// YQD_SIM chooses the bench, and its clock, when the library loads: run in
// a child process of this test program with the variable set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/os/clock.h"
#include "platform/usb/usb.h"

namespace {

bool InChild() {
  return std::getenv("YQD_ENV_CHILD") != nullptr;
}

TEST(EnvBench, Child) {
  if (!InChild()) GTEST_SKIP() << "runs in the child of EnvBench.ChosenByTheVariable";
  ASSERT_STREQ(platform::usb::CurrentBackend().Name(), "bench");
  std::vector<platform::usb::DeviceInfo> devices;
  EXPECT_EQ(platform::usb::CurrentBackend().List(&devices), platform::usb::kUsbOk);
  ASSERT_EQ(devices.size(), 1u) << "a bench that did not load lists nothing";
  // Simulated time starts at 0 and a delay passes at once.
  ASSERT_EQ(platform::os::CurrentClock().NowUs(), 0u);
  platform::os::CurrentClock().DelayMs(3600 * 1000);
  EXPECT_EQ(platform::os::CurrentClock().NowUs(), 3600ull * 1000 * 1000);
}

TEST(EnvBench, ChosenByTheVariable) {
  if (InChild()) GTEST_SKIP();
  const std::string bench = std::string(YQD_BINARY_DIR) + "/env_bench_test.txt";
  std::ofstream(bench) << "adapter serial=20041234 type=8\n";
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string command = "YQD_SIM='" + bench + "' YQD_ENV_CHILD=1 '" + self +
                              "' --gtest_filter=EnvBench.Child >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
