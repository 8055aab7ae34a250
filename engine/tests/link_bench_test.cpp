// Round trips through the simulated adapter over both transports.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/link/link.h"
#include "engine/usb/cyusb.h"
#include "platform/os/clock.h"
#include "platform/usb/bench.h"
#include "sim/bench/bench.h"

namespace {

// One newer adapter on its own interface (list index 0) and one older
// adapter on the vendor driver's (list index 1).
class LinkBench : public ::testing::TestWithParam<int> {
 protected:
  // The members are built in declaration order: error_ first, because Parse may write to it while
  // bench_ is being made, then scoped_, which needs bench_. The order of the two adapter lines
  // gives the list indexes that the test parameter picks from, so it must not change.
  LinkBench()
      : bench_(sim::Bench::Parse("adapter serial=20041234 type=8\n"
                                 "adapter serial=20040017 type=4\n",
                                 &error_)),
        scoped_(bench_) {}

  // Link_Open_Adapter(-1) returns how many adapters the bench lists, and a call with an index
  // returns 1 once that adapter is open. The frame limit is worked out from hwVersion, so it must
  // be set before a test queues packets.
  void SetUp() override {
    Link_Construct();
    ASSERT_EQ(Link_Open_Adapter(-1), 2);
    ASSERT_EQ(Link_Open_Adapter(GetParam()), 1);
    g_link.hwVersion = adapter().hwVersion();  // the hardware probe's job elsewhere
  }
  // Turns each breach the bench recorded into a failure, so a LinkBench test also checks the
  // protocol even where its body looks only at return values.
  void TearDown() override {
    Link_Close();
    for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
  }

  sim::Adapter& adapter() { return bench_->adapter(static_cast<size_t>(GetParam())); }
  bool CyUsb() const { return GetParam() == 1; }
  uint64_t Now() { return platform::os::CurrentClock().NowUs(); }

  std::string error_;
  std::shared_ptr<sim::Bench> bench_;
  platform::usb::ScopedBench scoped_;
};

// Both slots are filled whichever adapter is open, so the slot checks hold for either parameter.
// The number in slot 1 is 20040000 while the serial text is 20040017, so the two cannot be
// compared as they stand.
TEST_P(LinkBench, OpensOverTheRightTransportWithTheSerialText) {
  EXPECT_EQ(g_link.transport, CyUsb() ? kLinkTransportCyUsb : kLinkTransportWinUsb);
  EXPECT_STREQ(g_link.serialText, CyUsb() ? "20040017" : "20041234");
  EXPECT_EQ(g_link.slots[0].serial, 20041234);
  EXPECT_EQ(g_link.slots[0].model, '1');
  EXPECT_EQ(g_link.slots[1].deviceId, 0x1000);
  EXPECT_EQ(g_link.slots[1].serial, 20040000);
  EXPECT_EQ(Link_Select_Adapter(GetParam()), 1);
  EXPECT_EQ(Link_Open_Adapter(5), -1);
}

// Makes a round trip of one packet, then one of a whole frame.
TEST_P(LinkBench, SingleAndMultiPacketRequestsGetTheirReply) {
  Link_New_Packet();
  EXPECT_EQ(Link_Send_Receive(64, g_link.replyBuffer), 64);
  EXPECT_EQ(g_link.receiveOk, 1);

  // A frame of as many packets as the adapter takes, each full of delays.
  const int limit = protocol::FrameLimit(g_link.hwVersion);
  const uint64_t before = Now();
  // One packet short of the limit, because a collect flush that fills the frame sends it at once;
  // the packet that asks for the reply then completes it.
  for (int p = 0; p < limit - 1; ++p) {
    for (int i = 0; i < 20; ++i) Link_Add_Delay(20);  // 60 command bytes
    Link_Flush(kFlushCollect);
  }
  EXPECT_EQ(g_link.framePackets, limit - 1);
  Link_Add_Delay(1000);
  EXPECT_EQ(Link_Send_Receive(64, g_link.replyBuffer), 64);
  EXPECT_EQ(g_link.framePackets, 0);
  // The delays run on the bench's clock: at a limit of 21 they come to 1000 + 20 * 20 * 20 = 9000
  // us at the least.
  EXPECT_GE(Now() - before, 1000u + (limit - 1) * 20 * 20u);
  EXPECT_EQ(adapter().counters().packets, 1 + limit);
}

TEST_P(LinkBench, FullFramesGoOutWhole) {
  // More packets than a frame holds: the frame goes out when full, and the
  // adapter sees every packet.
  const int limit = protocol::FrameLimit(g_link.hwVersion);
  for (int p = 0; p < limit + 3; ++p) {
    for (int i = 0; i < 20; ++i) Link_Add_Delay(20);
    Link_Flush(kFlushCollect);
  }
  // The flush of packet number `limit` sent the frame, which leaves three packets collected.
  EXPECT_EQ(adapter().counters().transfersOut, 1);
  EXPECT_EQ(Link_Send_Receive(64, nullptr), 64);
  EXPECT_EQ(adapter().counters().transfersOut, 2);
  // The reply request travels in a packet of its own behind the three left over: limit + 3 + 1.
  EXPECT_EQ(adapter().counters().packets, limit + 4);
}

TEST_P(LinkBench, FramesOfFullPacketsStayWithinTheLongestTransfer) {
  // Full packets, more than two frames' worth: the adapter sees every one
  // and records no breach (the fixture checks).
  const std::vector<uint8_t> commands(62, protocol::ADP_RESULT_CLEAR);
  // With its header byte each packet is 63 bytes long, the most a packet holds. The 46th packet
  // carries the reply request, which counts as two commands.
  for (int p = 0; p < 45; ++p) {
    Link_Add_Command(commands.data(), 62);
    Link_Flush(kFlushCollect);
  }
  EXPECT_EQ(Link_Send_Receive(64, nullptr), 64);
  EXPECT_EQ(adapter().counters().packets, 46);
  EXPECT_EQ(adapter().counters().commands, 45 * 62 + 2);
}

TEST_P(LinkBench, WordReadsOfManyLengthsMatchTheirCheckWords) {
  std::vector<uint8_t> result(2 * 700);
  // The pattern repeats only after 256 bytes, so data taken from a slightly wrong offset does not
  // match. It starts 0x0B, 0x30, and words arrive high byte first, so word 0 is 0x0B30.
  for (size_t i = 0; i < result.size(); ++i) result[i] = static_cast<uint8_t>(i * 37 + 11);
  adapter().SetResult(result);
  for (int count : {1, 2, 10, 29, 30, 31, 33, 34, 35, 60, 61, 100, 255, 256, 300, 509}) {
    // One word more than is asked for, filled with a marker that must survive the read; the byte
    // reads below do the same with 0xEE.
    std::vector<uint16_t> words(static_cast<size_t>(count) + 1, 0xEEEE);
    Link_New_Packet();
    ASSERT_EQ(Link_Read_Words(0, count, words.data()), 1) << count;
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(words[i], uint16_t(result[2 * i] << 8 | result[2 * i + 1])) << count << " " << i;
    }
    EXPECT_EQ(words[count], 0xEEEE) << "written past the caller's words";
  }
  for (int length : {1, 5, 64, 513}) {
    std::vector<uint8_t> bytes(static_cast<size_t>(length) + 1, 0xEE);
    Link_New_Packet();
    ASSERT_EQ(Link_Read_Bytes(0, length, bytes.data()), 1);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + length, result.begin()));
    EXPECT_EQ(bytes[length], 0xEE);
  }
}

// With framesAllowed at 0, five words take the bytes 1 to 10, so the last one is 0x090A and the
// marker behind it stays.
TEST_P(LinkBench, SlowReadWithFramesOffStaysInTheCallersBuffer) {
  std::vector<uint8_t> result(200);
  for (size_t i = 0; i < result.size(); ++i) result[i] = static_cast<uint8_t>(i + 1);
  adapter().SetResult(result);
  g_link.framesAllowed = 0;
  std::vector<uint16_t> words(6, 0xEEEE);
  Link_New_Packet();
  ASSERT_EQ(Link_Read_Words(0, 5, words.data()), 1);
  EXPECT_EQ(words[0], 0x0102);
  EXPECT_EQ(words[4], 0x090A);
  EXPECT_EQ(words[5], 0xEEEE);
}

// CyUsb reads again until the fourth reply, after at least 3 * 2200 + 500 * 6 = 9600 us of
// simulated time; WinUsb gives up after its first read.
TEST_P(LinkBench, BusyRepliesAreReadAgainInSimulatedTime) {
  sim::AdapterFaults faults;
  faults.busyReplies = 3;
  adapter().SetFaults(faults);
  const uint64_t before = Now();
  Link_New_Packet();
  const int got = Link_Send_Receive(64, nullptr);
  if (CyUsb()) {
    // Three busy reads, each followed by 200 + 2000 + 500 k us.
    EXPECT_EQ(got, 64);
    EXPECT_GE(Now() - before, 3 * 2200u + 500u * (1 + 2 + 3));
  } else {
    EXPECT_EQ(got, -1);  // one read only on this transport
  }
}

// A failed Link_Send_Receive returns -1, but a failed Link_Read_Words returns 0. A thousand
// spoiled check words outlast the retries, while a single one is made good by the next try.
TEST_P(LinkBench, LostReplyAndGarbledCheckWordsFail) {
  sim::AdapterFaults faults;
  faults.lostReplies = 1;
  adapter().SetFaults(faults);
  Link_New_Packet();
  EXPECT_EQ(Link_Send_Receive(64, nullptr), -1);
  EXPECT_EQ(g_link.receiveOk, 0);
  EXPECT_EQ(Link_Reply_U16(0), 0) << "a failed read leaves no data behind";

  adapter().SetResult({1, 2, 3, 4});
  faults = {};
  faults.garbledChecks = 1000;
  adapter().SetFaults(faults);
  uint16_t words[2] = {};
  Link_New_Packet();
  EXPECT_EQ(Link_Read_Words(0, 2, words), 0);

  // One spoiled check word: the next try matches.
  faults.garbledChecks = 1;
  adapter().SetFaults(faults);
  Link_New_Packet();
  EXPECT_EQ(Link_Read_Words(0, 2, words), 1);
  EXPECT_EQ(words[1], 0x0304);
}

// With stopFlag set, adding returns 0 and a flush still returns 1 though it sends nothing; only
// Link_Send_Receive tells a stop (-2) from a failure (-1). The delay queued before the stop is
// dropped too, as the transfer count of 0 shows. Clearing the flag and starting a new packet makes
// the link usable again.
TEST_P(LinkBench, StopDropsQueuedCommandsAndLeavesTheLinkIdle) {
  Link_New_Packet();
  Link_Add_Delay(100);
  g_link.stopFlag = 1;
  EXPECT_EQ(Link_Add_Command({protocol::ADP_REPLY}), 0);
  EXPECT_EQ(Link_Flush(kFlushNow), 1);
  EXPECT_EQ(Link_Send_Receive(64, nullptr), -2);
  uint16_t words[4];
  EXPECT_EQ(Link_Read_Words(0, 4, words), 0);
  EXPECT_EQ(g_link.idleFlag, 1);
  EXPECT_EQ(adapter().counters().transfersOut, 0);
  g_link.stopFlag = 0;
  Link_New_Packet();
  EXPECT_EQ(Link_Send_Receive(64, nullptr), 64);
}

TEST_P(LinkBench, StopFromAnotherThreadEndsAtAPacketBoundary) {
  std::atomic<int> rounds{0};
  std::atomic<int> last{0};
  std::thread worker([&] {
    for (;;) {
      Link_New_Packet();
      for (int i = 0; i < 20; ++i) Link_Add_Delay(50);
      Link_Flush(kFlushCollect);
      Link_Add_Delay(50);
      const int r = Link_Send_Receive(64, nullptr);
      last = r;
      // The worker's only way out is -2. Any other result counts as a round, so a failed receive
      // cannot leave the main thread waiting for its five rounds.
      if (r == -2) return;
      ++rounds;
    }
  });
  while (rounds < 5) std::this_thread::yield();
  g_link.stopFlag = 1;
  // Both `last` and idleFlag are checked after the join, when the worker can no longer change
  // them.
  worker.join();
  EXPECT_EQ(last, -2);
  EXPECT_EQ(g_link.idleFlag, 1);
  g_link.stopFlag = 0;
}

// An empty packet flushed without an end mark succeeds even with the adapter gone, since no
// transfer is tried; the first real send reports the loss.
TEST_P(LinkBench, AVanishedAdapterFailsTheCallAtOnce) {
  sim::AdapterFaults faults;
  faults.unplugged = true;
  adapter().SetFaults(faults);
  Link_New_Packet();
  EXPECT_EQ(Link_Flush(kFlushNow | kFlushNoEndMark), 1);  // an empty packet: nothing to send
  Link_Add_Delay(10);
  EXPECT_EQ(Link_Flush(kFlushNow), 0);
  EXPECT_EQ(Link_Send_Receive(64, nullptr), -1);
}

// The adapter's side: a transfer of more than 1342 bytes before its zero
// byte is a breach of the protocol.
TEST(BenchTransferLength, MoreThan1342BytesIsABreach) {
  std::string error;
  auto bench = sim::Bench::Parse("adapter serial=20041234 type=8\n", &error);
  ASSERT_TRUE(bench) << error;
  platform::usb::ScopedBench scoped(bench);
  std::vector<platform::usb::DeviceInfo> devices;
  ASSERT_EQ(platform::usb::CurrentBackend().List(&devices), 0);
  std::unique_ptr<platform::usb::Device> device;
  ASSERT_EQ(platform::usb::CurrentBackend().Open(devices.at(0), &device), 0);
  uint8_t sequence = 0;
  // A frame of 21 packets whose last one holds `last` bytes, and the zero
  // byte.
  auto frame = [&](size_t last) {
    // Twenty slots of 64 bytes, the last packet and the zero byte: last = 62 gives 1342 bytes
    // before the zero byte, which is allowed, and last = 63 gives 1343.
    std::vector<uint8_t> bytes(64 * 20 + last + 1, 0);
    for (int p = 0; p < 21; ++p) {
      // The number runs on from the first frame into the second and wraps from 15 to 0.
      sequence = (sequence + 1) & 15;
      bytes[64 * p] = static_cast<uint8_t>((p < 20 ? 0x80 : 0) | 0x10 | sequence);
      // Byte 63 of each full slot stays zero, as padding; `last` counts the header byte, so the
      // last packet holds last - 1 commands.
      const size_t end = p < 20 ? 63 : last;
      for (size_t i = 1; i < end; ++i) bytes[64 * p + i] = protocol::ADP_RESULT_CLEAR;
    }
    return bytes;
  };
  for (const size_t last : {62u, 63u}) {
    const auto bytes = frame(last);
    size_t sent = 0;
    // Both transfers succeed on the bus: the breach is only recorded, so it has to be looked for
    // afterwards.
    ASSERT_EQ(device->BulkOut(protocol::kEndpointOut, bytes.data(), bytes.size(), &sent, 100), 0);
  }
  const auto breaches = bench->Breaches();
  ASSERT_EQ(breaches.size(), 1u);
  EXPECT_EQ(breaches[0].rule, "transfer-length");
  EXPECT_NE(breaches[0].detail.find("1343 bytes"), std::string::npos) << breaches[0].detail;
}

// The parameter is the adapter's list index, and the index decides the transport.
INSTANTIATE_TEST_SUITE_P(Transports, LinkBench, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "WinUsb" : "CyUsb"; });

}  // namespace
