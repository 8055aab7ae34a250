// The bench as a USB backend: listing, opening, simulated time, and
// adapters used from several threads at once.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/os/clock.h"
#include "platform/usb/bench.h"
#include "protocol/link.h"
#include "protocol/opcodes.h"
#include "sim/bench/bench.h"

namespace {

using namespace platform::usb;

// Each line of the text describes one adapter, and the tests rely on that order: index 0 is the
// type 8 adapter, index 1 the type 5 one.
std::shared_ptr<sim::Bench> TwoAdapters() {
  std::string error;
  auto bench =
      sim::Bench::Parse("adapter serial=20041234 type=8\nadapter serial=20040017 type=5\n", &error);
  EXPECT_TRUE(bench) << error;
  return bench;
}

TEST(BenchBackend, ListsAndOpensTheBenchAdaptersOnly) {
  ScopedBench scoped(TwoAdapters());
  Backend& backend = CurrentBackend();
  EXPECT_STREQ(backend.Name(), "bench");
  std::vector<DeviceInfo> devices;
  ASSERT_EQ(backend.List(&devices), kUsbOk);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].productId, protocol::kProductIdType8);
  EXPECT_EQ(devices[0].serial, "20041234_0100_3100");
  EXPECT_EQ(devices[1].productId, protocol::kProductIdOlder);
  EXPECT_EQ(devices[1].serial, "20040017");

  std::unique_ptr<Device> device;
  ASSERT_EQ(backend.Open(devices[1], &device), kUsbOk);
  DeviceInfo other = devices[1];
  // Only the vendor differs here, which has to give the access error; the next attempt changes
  // only the position, which has to give "no device".
  other.vendorId = 0x04B4;
  std::unique_ptr<Device> refused;
  EXPECT_EQ(backend.Open(other, &refused), kUsbErrAccess);
  other = devices[1];
  other.position = "1-9";
  EXPECT_EQ(backend.Open(other, &refused), kUsbErrNoDevice);

  // Unplugged: gone from the list, and the open device fails at once.
  sim::AdapterFaults faults;
  faults.unplugged = true;
  // Index 1 is the adapter that `device` was opened on, so both the listing and the open device
  // are affected.
  scoped.bench().adapter(1).SetFaults(faults);
  ASSERT_EQ(backend.List(&devices), kUsbOk);
  EXPECT_EQ(devices.size(), 1u);
  const uint8_t packet[] = {0x31, 0x20, 0x20, 0};
  size_t sent = 0;
  EXPECT_EQ(device->BulkOut(protocol::kEndpointOut, packet, sizeof packet, &sent, 500),
            kUsbErrNoDevice);
}

TEST(BenchBackend, TheProcessClockIsTheBenchClockWhileInPlace) {
  auto bench = TwoAdapters();
  {
    ScopedBench scoped(bench);
    platform::os::CurrentClock().DelayMs(250);
    EXPECT_EQ(bench->clock().NowUs(), 250000u);
    EXPECT_EQ(platform::os::CurrentClock().NowUs(), 250000u);

    // A read with nothing to answer waits out its time-out in bench time.
    std::vector<DeviceInfo> devices;
    CurrentBackend().List(&devices);
    std::unique_ptr<Device> device;
    ASSERT_EQ(CurrentBackend().Open(devices[0], &device), kUsbOk);
    uint8_t in[64];
    size_t got = 0;
    // The clock stood at 250 ms, and the 500 ms time-out brings it to exactly 750 ms; listing and
    // opening must add nothing.
    EXPECT_EQ(device->BulkIn(protocol::kEndpointIn, in, sizeof in, &got, 500), kUsbErrTimeout);
    EXPECT_EQ(bench->clock().NowUs(), 750000u);
  }
  // Leaving the scope must bring back the previous backend. That is libusb only when YQD_SIM is
  // unset or empty for this test run.
  EXPECT_STREQ(CurrentBackend().Name(), "libusb");
}

TEST(BenchBackend, AdaptersRunSideBySideOnThreads) {
  ScopedBench scoped(TwoAdapters());
  std::vector<DeviceInfo> devices;
  ASSERT_EQ(CurrentBackend().List(&devices), kUsbOk);
  // Each thread opens its own device and counts into its own integer, so the bench is all they
  // share. A failed ASSERT only leaves this lambda, not the test; the reply count then falls short
  // of 200 and fails the checks after the joins.
  auto run = [&](size_t index, int* replies) {
    std::unique_ptr<Device> device;
    ASSERT_EQ(CurrentBackend().Open(devices[index], &device), kUsbOk);
    for (int i = 0; i < 200; ++i) {
      // The sequence number wraps after 16 packets: round 17 sends 1, so its header is 0x31, and
      // the reply counts only if it starts with that same byte.
      const uint8_t sequence = static_cast<uint8_t>(i & 15);
      // The delay is sent high byte first, so 0, 50 asks the adapter to wait 50 microseconds. The
      // last zero is the transport's closing byte.
      const uint8_t packet[] = {uint8_t(0x30 | sequence), protocol::ADP_DELAY, 0, 50, 0};
      size_t sent = 0;
      ASSERT_EQ(device->BulkOut(protocol::kEndpointOut, packet, sizeof packet, &sent, 500), kUsbOk);
      uint8_t in[64];
      size_t got = 0;
      ASSERT_EQ(device->BulkIn(protocol::kEndpointIn, in, sizeof in, &got, 500), kUsbOk);
      if (got == 64 && in[0] == (0x30 | sequence)) ++*replies;
    }
  };
  int a = 0, b = 0;
  std::thread first(run, 0, &a);
  std::thread second(run, 1, &b);
  first.join();
  second.join();
  EXPECT_EQ(a, 200);
  EXPECT_EQ(b, 200);
  // Both adapters answering is not enough: the bench must also have recorded no breach during the
  // interleaved traffic.
  EXPECT_TRUE(scoped.bench().Breaches().empty());
}

TEST(BenchBackend, ABenchFileThatCannotBeReadNeverFallsBackToTheRealBus) {
  const std::string path = std::string(YQD_BINARY_DIR) + "/bench_backend_test_bad.txt";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // file is loaded. This line has no type, and the error has to name the line at fault.
  std::ofstream(path) << "adapter serial=1\n";
  std::string error;
  EXPECT_EQ(LoadBenchBackend(path, &error), nullptr);
  EXPECT_NE(error.find("line 1"), std::string::npos) << error;
  const std::string good = std::string(YQD_BINARY_DIR) + "/bench_backend_test_good.txt";
  std::ofstream(good) << "adapter serial=20041234 type=7\n";
  // The same loader accepts a complete line, which shows that the refusal above came from the
  // content and not from the path.
  auto backend = LoadBenchBackend(good, &error);
  ASSERT_NE(backend, nullptr) << error;
  std::vector<DeviceInfo> devices;
  ASSERT_EQ(backend->List(&devices), kUsbOk);
  EXPECT_EQ(devices.size(), 1u);
}

}  // namespace
