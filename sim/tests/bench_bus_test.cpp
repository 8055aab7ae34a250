// The bench's bus as hosts meet it: an adapter that one handle holds is
// busy for every other, a bench of 64 adapters lists and serves each of
// them, and an older adapter answers at most 16 packets.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/usb/bench.h"
#include "protocol/link.h"
#include "protocol/opcodes.h"
#include "sim/bench/bench.h"

namespace sim {
namespace {

using platform::usb::CurrentBackend;
using platform::usb::DeviceInfo;
using platform::usb::ScopedBench;
using Bytes = std::vector<uint8_t>;

std::shared_ptr<Bench> Parse(const std::string& text) {
  std::string error;
  auto bench = Bench::Parse(text, &error);
  EXPECT_TRUE(bench) << error;
  return bench;
}

// Sends one request packet (sequence 1, reply asked for) and reads the
// reply; empty when none came.
Bytes Ask(platform::usb::Device& device, Bytes commands) {
  Bytes out = {0x31};
  out.insert(out.end(), commands.begin(), commands.end());
  out.push_back(0);
  size_t moved = 0;
  EXPECT_EQ(device.BulkOut(protocol::kEndpointOut, out.data(), out.size(), &moved, 200),
            platform::usb::kUsbOk);
  Bytes in(protocol::kReplyMax);
  if (device.BulkIn(protocol::kEndpointIn, in.data(), in.size(), &moved, 200) !=
      platform::usb::kUsbOk)
    return {};
  in.resize(moved);
  return in;
}

TEST(BenchBus, AnOpenAdapterIsBusyForEveryOtherHandleUntilClosed) {
  ScopedBench scoped(
      Parse("adapter serial=20040017 type=4 hw=1\nadapter serial=20040018 type=5 hw=2\n"));
  std::vector<DeviceInfo> devices;
  ASSERT_EQ(CurrentBackend().List(&devices), platform::usb::kUsbOk);
  ASSERT_EQ(devices.size(), 2u);

  std::unique_ptr<platform::usb::Device> first;
  std::unique_ptr<platform::usb::Device> second;
  ASSERT_EQ(CurrentBackend().Open(devices[0], &first), platform::usb::kUsbOk);
  EXPECT_EQ(CurrentBackend().Open(devices[0], &second), platform::usb::kUsbErrBusy);
  EXPECT_EQ(second, nullptr);
  // The other adapter is free, and the refused open left the holder's
  // traffic alone.
  ASSERT_EQ(CurrentBackend().Open(devices[1], &second), platform::usb::kUsbOk);
  const Bytes probe = Ask(*first, {protocol::ADP_HW_PROBE});
  ASSERT_GE(probe.size(), 3u);
  EXPECT_EQ(probe[0], 0x31);
  EXPECT_EQ(probe[1], 0x12);
  EXPECT_EQ(probe[2], 0x34);

  // Still listed while held; open again once released.
  ASSERT_EQ(CurrentBackend().List(&devices), platform::usb::kUsbOk);
  EXPECT_EQ(devices.size(), 2u);
  first.reset();
  EXPECT_FALSE(scoped.bench().adapter(0).Claimed());
  EXPECT_TRUE(scoped.bench().adapter(1).Claimed());
  EXPECT_EQ(CurrentBackend().Open(devices[0], &first), platform::usb::kUsbOk);
  EXPECT_TRUE(scoped.bench().Breaches().empty());
}

TEST(BenchBus, SixtyFourAdaptersAreListedOpenedAndAnswerEachForItself) {
  std::string text;
  for (int i = 0; i < 64; ++i) {
    const int type = i % 2 ? 5 : 4;
    text += "adapter serial=" + std::to_string(20050001 + i) + " type=" + std::to_string(type) +
            " hw=" + std::to_string(i % 3 ? 2 : 1) + "\n";
  }
  ScopedBench scoped(Parse(text));
  std::vector<DeviceInfo> devices;
  ASSERT_EQ(CurrentBackend().List(&devices), platform::usb::kUsbOk);
  ASSERT_EQ(devices.size(), 64u);
  std::set<std::string> positions;
  std::vector<std::unique_ptr<platform::usb::Device>> open(64);
  for (int i = 0; i < 64; ++i) {
    positions.insert(devices[i].position);
    ASSERT_EQ(CurrentBackend().Open(devices[i], &open[i]), platform::usb::kUsbOk) << i;
  }
  EXPECT_EQ(positions.size(), 64u);
  // All 64 held at once; each answers its own probe.
  for (int i = 0; i < 64; ++i) {
    const Bytes probe = Ask(*open[i], {protocol::ADP_HW_PROBE});
    ASSERT_GE(probe.size(), 3u) << i;
    EXPECT_EQ(probe[2], i % 3 ? 0xA5 : 0x34) << i;
  }
  // A second listing gives the same order.
  std::vector<DeviceInfo> again;
  ASSERT_EQ(CurrentBackend().List(&again), platform::usb::kUsbOk);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(again[i].position, devices[i].position);
  EXPECT_TRUE(scoped.bench().Breaches().empty());
}

TEST(BenchBus, AnOlderAdapterAnswersAtMostSixteenPackets) {
  struct Case {
    const char* adapter;
    uint8_t count;  // of the fast fetch: 2 words a count on an older adapter, 4 on a newer
    size_t replyBytes;
    bool breach;
  };
  const Case cases[] = {
      // 1 + 1 + (508 + 1) * 2 + 2 = 1022 bytes: fits 16 packets.
      {"type=5 hw=2", 254, 1024, false},
      // 510 words need 1026 bytes.
      {"type=5 hw=2", 255, 1024, true},
      {"type=4 hw=1", 255, 1024, true},
      // A newer adapter answers up to 21 packets.
      {"type=8", 160, 1344, false},
  };
  for (const Case& c : cases) {
    ScopedBench scoped(Parse(std::string("adapter serial=20040017 ") + c.adapter + "\n"));
    std::vector<DeviceInfo> devices;
    ASSERT_EQ(CurrentBackend().List(&devices), platform::usb::kUsbOk);
    std::unique_ptr<platform::usb::Device> device;
    ASSERT_EQ(CurrentBackend().Open(devices[0], &device), platform::usb::kUsbOk);
    const Bytes reply = Ask(*device, {protocol::ADP_FETCH_WORDS, c.count});
    EXPECT_EQ(reply.size(), c.replyBytes) << c.adapter << " " << int(c.count);
    const auto breaches = scoped.bench().Breaches();
    EXPECT_EQ(!breaches.empty(), c.breach) << c.adapter << " " << int(c.count);
    for (const Breach& b : breaches) EXPECT_EQ(b.rule, "reply-length") << b.detail;
  }
}

}  // namespace
}  // namespace sim
