// Golden bytes of packets, frames and reply requests over a recording
// transport, on both transports.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/link/link.h"
#include "platform/os/clock.h"
#include "platform/usb/scripted.h"

namespace {

using Bytes = std::vector<uint8_t>;
using platform::usb::ScriptedBackend;

// Opens one of two scripted devices, the newer over WinUsb (parameter 0) or the older over CyUsb
// (parameter 1), and compares the exact bytes the backend recorded. Time is virtual, so waits can
// be checked to the microsecond.
class LinkPackets : public ::testing::TestWithParam<int> {
 protected:
  // The devices get their list indexes from the order they are added in, and WinUsb() relies on
  // the newer one being first.
  LinkPackets() : scopedClock_(clock_), scopedBackend_(backend_) {
    platform::usb::DeviceInfo newer;
    newer.vendorId = protocol::kVendorId;
    newer.productId = protocol::kProductIdType8;
    newer.serial = "20041234_0102_3100";
    newer.position = "1-1";
    backend_.AddDevice(newer);
    platform::usb::DeviceInfo older = newer;
    older.productId = protocol::kProductIdOlder;
    older.serial = "20040017";
    older.position = "1-2";
    backend_.AddDevice(older);
  }

  // Frame limit and delay counts follow hwVersion, so it is set by hand: 21 gives frames of 21
  // packets, 2 gives 16. Clearing the transfers afterwards lets a test count from zero, without
  // what opening the adapter sent.
  void SetUp() override {
    Link_Construct();
    ASSERT_EQ(Link_Open_Adapter(-1), 2);
    ASSERT_EQ(Link_Open_Adapter(GetParam()), 1);
    g_link.hwVersion = WinUsb() ? 21 : 2;
    backend_.ClearTransfers();
  }
  // g_link is global, so a profile changed by one test would carry over into the next without this
  // reset.
  void TearDown() override {
    Link_Close();
    g_link.profile = LinkProfile{};
  }

  bool WinUsb() const { return GetParam() == 0; }
  std::vector<Bytes> Outs() const { return backend_.Outs(); }
  // Counts the reads: bit 0x80 of a USB endpoint address marks the direction towards the host.
  int Ins() const {
    int n = 0;
    for (const auto& t : backend_.Transfers()) n += (t.endpoint & 0x80) ? 1 : 0;
    return n;
  }
  // What the end mark adds on this transport.
  Bytes End() const { return WinUsb() ? Bytes{protocol::kEndMark} : Bytes{}; }
  static Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  // The scoped members put the clock and the backend in use, so they stand after them: built later
  // and destroyed earlier.
  platform::os::VirtualClock clock_;
  platform::os::ScopedClock scopedClock_;
  ScriptedBackend backend_;
  platform::usb::ScopedBackend scopedBackend_;
};

// The header is 0x10 plus the packet's number, which is 1 after Link_Construct and goes up with
// each packet sent. The zero byte closes a transfer on both transports, with or without an end
// mark.
TEST_P(LinkPackets, SinglePacketsCarryTheirNumberEndMarkAndZeroByte) {
  Link_New_Packet();
  EXPECT_EQ(g_link.packet[0], 0x11);
  Link_Add_Command({0x30});
  EXPECT_EQ(Link_Flush(kFlushNow), 1);
  Link_Add_Command({0x31});
  Link_Flush(kFlushNow | kFlushNoEndMark);
  const auto outs = Outs();
  ASSERT_EQ(outs.size(), 2u);
  EXPECT_EQ(outs[0], Cat(Cat({0x11, 0x30}, End()), {0x00}));
  EXPECT_EQ(outs[1], (Bytes{0x12, 0x31, 0x00}));
}

// A collect flush of an empty packet adds nothing to the frame. An immediate flush differs by
// transport: the end mark alone makes a WinUsb packet worth sending, while CyUsb has no end mark
// and sends nothing.
TEST_P(LinkPackets, EmptyFlushes) {
  Link_New_Packet();
  const uint8_t sequence = g_link.sequence;
  EXPECT_EQ(Link_Flush(kFlushCollect), 1);
  EXPECT_TRUE(Outs().empty());
  EXPECT_EQ(g_link.sequence, sequence) << "an empty collect flush keeps the number";
  Link_Flush(kFlushNow);
  if (WinUsb()) {
    // Only the end mark goes out.
    ASSERT_EQ(Outs().size(), 1u);
    EXPECT_EQ(Outs()[0], (Bytes{uint8_t(0x10 + sequence), 0x21, 0x00}));
  } else {
    EXPECT_TRUE(Outs().empty());
  }
}

TEST_P(LinkPackets, FramesJoinPacketsInSlotsAndOnlyTheLastLacksTheMoreFlag) {
  Link_New_Packet();
  Link_Add_Command({0x30});
  Link_Flush(kFlushCollect);
  Link_Add_Command({0x31});
  Link_Add_Command({0x32});
  Link_Flush(kFlushCollect);
  EXPECT_TRUE(Outs().empty());
  Link_Add_Command({0x33});
  Link_Flush(kFlushNow);
  ASSERT_EQ(Outs().size(), 1u);
  // Two full slots of 64 bytes, zero where the packets end. The headers 0x91 and 0x92 are 0x80
  // (more follows), 0x10 and the number; the third packet, 0x13, is not padded, so the transfer is
  // 132 bytes with end marks and 131 without.
  Bytes expected(128, 0);
  const Bytes first = Cat({0x91, 0x30}, End());
  const Bytes second = Cat({0x92, 0x31, 0x32}, End());
  std::copy(first.begin(), first.end(), expected.begin());
  std::copy(second.begin(), second.end(), expected.begin() + 64);
  expected = Cat(Cat(Cat(expected, {0x13, 0x33}), End()), {0x00});
  EXPECT_EQ(Outs()[0], expected);
}

TEST_P(LinkPackets, AFrameGoesOutByItselfAtItsPacketLimitWholeAndUncut) {
  // 60 command bytes a packet: even with the end mark, 21 of them stay
  // within the longest transfer.
  const Bytes commands(60, protocol::ADP_REPLY);
  // Both versions run on both transports, because the limit hangs on hwVersion and not on the
  // transport.
  for (const int hw : {2, 21}) {
    backend_.ClearTransfers();
    g_link.hwVersion = hw;
    const int limit = hw < 16 ? 16 : 21;
    Link_New_Packet();
    const uint8_t first = g_link.sequence;
    for (int p = 0; p < limit; ++p) {
      // Checked before each packet is added, so a frame that leaves early shows at the packet that
      // sent it.
      ASSERT_TRUE(Outs().empty()) << "sent after " << p << " packets";
      // The adders return the packet's length so far with the header byte: 1 + 60.
      ASSERT_EQ(Link_Add_Command(commands.data(), 60), 61);
      Link_Flush(kFlushCollect);
    }
    ASSERT_EQ(Outs().size(), 1u);
    const Bytes out = Outs()[0];
    // With an end mark the last packet is 62 bytes, so 21 packets make 64 * 20 + 62 = 1342 bytes
    // before the zero byte, just within the longest transfer.
    const size_t last = 61 + End().size();
    ASSERT_EQ(out.size(), 64u * (limit - 1) + last + 1) << "slots, the last cut, the zero byte";
    for (int p = 0; p < limit; ++p) {
      const uint8_t more = p < limit - 1 ? 0x80 : 0;
      // The number has four bits, so it wraps inside a frame of 21 packets.
      EXPECT_EQ(out[64 * p], more | 0x10 | ((first + p) & 15)) << p;
      EXPECT_EQ(out[64 * p + 60], protocol::ADP_REPLY);
      if (p < limit - 1) {
        EXPECT_EQ(out[64 * p + 63], 0x00) << "slot padding";
      }
    }
    EXPECT_EQ(out.back(), 0x00);
  }
}

TEST_P(LinkPackets, AFramePastTheLongestTransferEndsBeforeThePacketThatWouldCrossIt) {
  // Full packets: 21 of them would make a transfer of 1343 bytes.
  g_link.hwVersion = 21;
  const Bytes commands(62, protocol::ADP_REPLY);
  Link_New_Packet();
  const uint8_t first = g_link.sequence;
  for (int p = 0; p < 21; ++p) {
    ASSERT_EQ(Link_Add_Command(commands.data(), 62), 63);
    Link_Flush(kFlushCollect);
  }
  ASSERT_EQ(Outs().size(), 1u) << "the 20 packets before the crossing one";
  // Nineteen slots, a last packet of 63 bytes and the zero byte: 1280. A packet of 63 bytes has no
  // room for an end mark, so the size is the same on both transports.
  EXPECT_EQ(Outs()[0].size(), 64u * 19 + 63 + 1);
  EXPECT_EQ(Outs()[0][64 * 19], 0x10 | ((first + 19) & 15)) << "the frame's last packet";
  // The 21st packet leads the next transfer, which asks for the reply.
  backend_.QueueReply({0x5A});
  Link_Add_Command({protocol::ADP_RESULT_CLEAR});
  EXPECT_EQ(Link_Send_Receive(64, nullptr), 64);
  // Byte 0 of a reply is its header, so queued data starts at offset 1.
  EXPECT_EQ(Link_Reply_Byte(1), 0x5A);
  const auto outs = Outs();
  ASSERT_EQ(outs.size(), 2u);
  // The held packet fills a slot, then come a header, one command and the zero byte. A transfer
  // that asks for a reply ends without an end mark, on WinUsb too.
  ASSERT_EQ(outs[1].size(), 64u + 2 + 1);
  // The request is bit 0x20 in the header of the transfer's first packet, not of its last.
  EXPECT_EQ(outs[1][0], 0x80 | 0x20 | 0x10 | ((first + 20) & 15));
  EXPECT_EQ(outs[1][64], 0x10 | ((first + 21) & 15));
  EXPECT_EQ(outs[1][65], protocol::ADP_RESULT_CLEAR);
  size_t carried = 0;
  for (const Bytes& out : outs) {
    EXPECT_LE(out.size() - 1, protocol::kTransferMax);
    // The extra command is a different byte and no header equals this one, so the count is of the
    // filler alone.
    carried += static_cast<size_t>(std::count(out.begin(), out.end(), protocol::ADP_REPLY));
  }
  EXPECT_EQ(carried, 21u * 62) << "no command byte lost";
}

// Runs each way of adding a command against packets with 2, 1 and 0 bytes left, works out the
// packets by the rule that a command is never split, and compares the whole transfer.
TEST_P(LinkPackets, EveryAdderKeepsItsCommandWholeOnAFullOrNearlyFullPacket) {
  struct Case {
    const char* adder;
    std::function<void()> add;
    std::vector<Bytes> commands;  // what goes out, each command whole
  };
  const Bytes span = {112, 8, 1, 2, 3, 4, 5, 6, 7, 8};
  const Case cases[] = {
      {"Add_Command list",
       [] {
         Link_Add_Command({50, 8, 0x1F, 0x40, 0x00, 0x01});
       },
       {{50, 8, 0x1F, 0x40, 0x00, 0x01}}},
      {"Add_Command span",
       [&] { Link_Add_Command(span.data(), static_cast<int>(span.size())); },
       {span}},
      {"Add_Command head and data",
       [&] { Link_Add_Command(span.data(), 2, span.data() + 2, static_cast<int>(span.size()) - 2); },
       {span}},
      {"LinkCommand",
       [] { LinkCommand(8).U8(1).U32(0xB0E7A11D).Add(); },
       {{8, 1, 0xB0, 0xE7, 0xA1, 0x1D}}},
      {"Add_U16", [] { Link_Add_U16(0xABCD); }, {{0xAB, 0xCD}}},
      {"Add_U32", [] { Link_Add_U32(0x01020304); }, {{1, 2, 3, 4}}},
      {"Add_Delay", [] { Link_Add_Delay(100); }, {{136, 0, 95}}},
      {"Add_Delay long", [] { Link_Add_Delay(70000); }, {{136, 0xFF, 0xFF}, {136, 0x11, 0x67}}},
      {"Make_Room and parts",
       [] {
         // Room for both parts, 3 + 2 bytes, is made first, so that the two adds land in the same
         // packet.
         Link_Make_Room(5);
         Link_Add_Command({148, 0x80, 2});
         Link_Add_Command({0x5A, 0xA5});
       },
       {{148, 0x80, 2, 0x5A, 0xA5}}},
  };
  const uint8_t kFiller = protocol::ADP_RESULT_CLEAR;
  g_link.hwVersion = 21;  // the delay counts above are a newer adapter's
  for (const Case& c : cases) {
    for (const int held : {61, 62, 63}) {
      backend_.ClearTransfers();
      Link_New_Packet();
      const uint8_t first = g_link.sequence;
      // `held` counts the header byte, so the filler is one byte shorter.
      const Bytes filler(static_cast<size_t>(held - 1), kFiller);
      ASSERT_EQ(Link_Add_Command(filler.data(), held - 1), held);
      c.add();
      Link_Flush(kFlushNow);

      // The packets as they must go out: a command that does not fit the
      // packet starts the next one.
      std::vector<Bytes> packets = {filler};
      for (const Bytes& command : c.commands) {
        // A packet takes 62 command bytes. At held = 61 the filler is 60 bytes: Add_U16 still fits
        // (62), while a delay of three bytes (63) starts the next packet.
        if (packets.back().size() + command.size() > 62) packets.emplace_back();
        packets.back().insert(packets.back().end(), command.begin(), command.end());
      }
      Bytes expected;
      for (size_t k = 0; k < packets.size(); ++k) {
        const bool last = k + 1 == packets.size();
        Bytes packet = {uint8_t((last ? 0 : 0x80) | 0x10 | ((first + k) & 15))};
        packet.insert(packet.end(), packets[k].begin(), packets[k].end());
        // An end mark is added only where a byte is left for it; a packet of 63 bytes goes out
        // without one.
        if (packet.size() < 63) packet = Cat(packet, End());
        if (!last) packet.resize(64, 0);
        expected = Cat(expected, packet);
      }
      expected.push_back(0);
      const auto outs = Outs();
      ASSERT_EQ(outs.size(), 1u) << c.adder << " on " << held;
      EXPECT_EQ(outs[0], expected) << c.adder << " on a packet of " << held << " bytes";
    }
  }
}

// With no commands queued, the request is the header with bit 0x20 set and two command bytes, with
// no end mark. The reply is read high byte first, bytes behind the received data read as zero, and
// an offset of 5000 gives 0.
TEST_P(LinkPackets, AReplyRequestOnAnEmptyPacket) {
  backend_.QueueReply({0xAB, 0xCD});
  Link_New_Packet();
  const uint8_t sequence = g_link.sequence;
  EXPECT_EQ(Link_Send_Receive(64, nullptr), 64);
  ASSERT_EQ(Outs().size(), 1u);
  EXPECT_EQ(Outs()[0], (Bytes{uint8_t(0x30 + sequence), 0x20, 0x20, 0x00}));
  EXPECT_EQ(Link_Reply_U16(1), 0xABCD);
  EXPECT_EQ(Link_Reply_U32(1), 0xABCD0000u);
  EXPECT_EQ(Link_Reply_U16(5000), 0);
}

// A count is the delay less 11 us on version 2 and less 5 us on version 21, and at least 1: 100 us
// gives 89 or 95. A delay beyond 65535 is split and each part takes the cut: 70000 - 2 * 11 =
// 69978 = 0xFFFF + 0x115B.
TEST_P(LinkPackets, DelayCountsAndSequenceWrap) {
  struct Case {
    int hw;
    uint32_t us;
    Bytes bytes;
  };
  const Case cases[] = {
      {2, 5, {136, 0, 1}},     {2, 11, {136, 0, 1}},
      {2, 12, {136, 0, 1}},    {2, 100, {136, 0, 89}},
      {21, 5, {136, 0, 1}},    {21, 6, {136, 0, 1}},
      {21, 100, {136, 0, 95}}, {2, 70000, {136, 0xFF, 0xFF, 136, 0x11, 0x5B}},
  };
  for (const Case& c : cases) {
    g_link.hwVersion = c.hw;
    Link_New_Packet();
    Link_Add_Delay(c.us);
    // Reads the packet while it is being built, past its header byte; nothing is sent here.
    EXPECT_EQ(Bytes(g_link.packet + 1, g_link.packet + g_link.packetLength), c.bytes) << c.us;
  }
  // Link_Construct starts the numbering again, so sixteen new packets run from 1 to 15 and then to
  // 0.
  Link_Construct();
  for (int i = 0; i < 16; ++i) Link_New_Packet();
  EXPECT_EQ(g_link.packet[0], 0x10);
  Link_New_Packet();
  EXPECT_EQ(g_link.packet[0], 0x11);
}

// A packet holds 62 command bytes, so a command of 63 can never be placed, whether it comes as a
// span or is built byte by byte. The failure sticks: the flush and the receive fail and the packet
// collected earlier is dropped as well, until Link_New_Packet starts afresh.
TEST_P(LinkPackets, ACommandLongerThanAPacketFailsTheCallNotTheProcess) {
  Link_New_Packet();
  Link_Add_Command({0x20, 0x20});
  Link_Flush(kFlushCollect);
  Link_Add_Command({0x20});
  const Bytes tooLong(63, 0x20);
  EXPECT_EQ(Link_Add_Command(tooLong.data(), 63), 0);
  LinkCommand built(0x20);
  for (int i = 0; i < 62; ++i) built.U8(0x20);
  EXPECT_EQ(built.Add(), 0);
  EXPECT_EQ(Link_Flush(kFlushNow), 0);
  EXPECT_EQ(Link_Send_Receive(64, nullptr), -1);
  EXPECT_TRUE(backend_.Transfers().empty()) << "nothing of the spoiled request went out";
  backend_.QueueReply({});
  Link_New_Packet();
  EXPECT_EQ(Link_Send_Receive(64, nullptr), 64);
}

// A reply is queued on purpose: no read may follow a failed send, or that reply would be taken for
// an answer to a request that never went out.
TEST_P(LinkPackets, AFailedSendIsReportedAndNotWaitedFor) {
  backend_.FailNextOut(platform::usb::kUsbErrIo);
  Link_New_Packet();
  Link_Add_Command({0x30});
  EXPECT_EQ(Link_Flush(kFlushNow), 0);
  backend_.FailNextOut(platform::usb::kUsbErrIo);
  backend_.QueueReply({0x55});
  Link_Add_Command({0x31});
  EXPECT_EQ(Link_Send_Receive(64, nullptr), -1);
  EXPECT_EQ(Ins(), 0);
  EXPECT_EQ(g_link.receiveOk, 0);
}

TEST_P(LinkPackets, AShortReplyLeavesNoStaleBytes) {
  // Old content that must be gone afterwards: ten bytes arrive, and the rest of the 128 asked for
  // has to read as zero.
  std::fill(std::begin(g_link.replyBuffer), std::end(g_link.replyBuffer), 0xCC);
  ScriptedBackend::Answer answer;
  answer.bytes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  answer.matchSequence = true;
  backend_.QueueAnswer(answer);
  Link_New_Packet();
  EXPECT_EQ(Link_Send_Receive(128, nullptr), 10);
  EXPECT_EQ(Link_Reply_U16(1), 0x0102);
  for (int i = 10; i < 128; ++i) ASSERT_EQ(g_link.replyBuffer[i], 0) << i;
}

TEST_P(LinkPackets, ForeignAndBusyRepliesAreReadAgainNeverResent) {
  ScriptedBackend::Answer foreign;
  foreign.bytes.assign(64, 0);
  ScriptedBackend::Answer busy = foreign;
  busy.bytes[0] = protocol::kReplyBusy;
  Link_New_Packet();
  // Set only after Link_New_Packet, as the foreign reply needs a number other than the request's
  // own.
  foreign.bytes[0] = uint8_t(0x30 | ((g_link.sequence + 5) & 15));
  backend_.QueueAnswer(foreign);
  backend_.QueueAnswer(busy);
  backend_.QueueReply({0x42});
  // On CyUsb the waits add up to 6020 us: 300 for the three reads, 2500 after the foreign reply,
  // 3200 after the busy one and 20 more.
  const uint64_t before = clock_.NowUs();
  const int got = Link_Send_Receive(64, nullptr);
  EXPECT_EQ(Outs().size(), 1u);
  if (WinUsb()) {
    EXPECT_EQ(got, -1);  // one read only
    EXPECT_EQ(Ins(), 1);
  } else {
    EXPECT_EQ(got, 64);
    EXPECT_EQ(Ins(), 3);
    EXPECT_EQ(Link_Reply_Byte(1), 0x42);
    // 100 us before each read; 2000 + 500 k after the foreign and the busy
    // one (which also waits 200 us).
    EXPECT_EQ(clock_.NowUs() - before, 3 * 100u + 2000 + 500 + 200 + 2000 + 1000 + 20);
  }
}

// No answer is queued, so the read runs into its timeout. CyUsb, which reads again after a busy
// reply, does not do so here.
TEST_P(LinkPackets, ALostReplyEndsTheReceiveAfterOneLongRead) {
  Link_New_Packet();
  EXPECT_EQ(Link_Send_Receive(64, nullptr), -1);
  EXPECT_EQ(Ins(), 1) << "a read longer than 350 ms ends the receive";
}

TEST_P(LinkPackets, FastWordReadRequestsAndChecks) {
  for (const int hw : {2, 21}) {
    backend_.ClearTransfers();
    g_link.hwVersion = hw;
    // The reply carries more than the caller wants: n + 1 words follow the header word, 39 or 41,
    // and only the first ten may reach `words`.
    const int n = hw < 16 ? 38 : 40;
    Link_New_Packet();
    const uint8_t sequence = g_link.sequence;
    ScriptedBackend::Answer answer;
    answer.bytes.assign(128, 0);
    answer.bytes[0] = uint8_t(0x30 | sequence);
    answer.bytes[1] = protocol::kFetchMark;
    for (int i = 1; i <= n + 1; ++i) {
      answer.bytes[2 * i] = uint8_t(i);
      answer.bytes[2 * i + 1] = uint8_t(0x80 + i);
    }
    protocol::CheckWord check;
    // The check covers the header word too, so bytes 0 and 1 must be final before it is summed. It
    // stands behind the last word, at byte 80 for n = 38 and byte 84 for n = 40.
    for (int i = 0; i <= n + 1; ++i) {
      check.Add(uint16_t(answer.bytes[2 * i] << 8 | answer.bytes[2 * i + 1]));
    }
    answer.bytes[2 * n + 4] = uint8_t(check.Value() >> 8);
    answer.bytes[2 * n + 5] = uint8_t(check.Value());
    backend_.QueueAnswer(answer);
    uint16_t words[10];
    ASSERT_EQ(Link_Read_Words(0, 10, words), 1) << hw;
    EXPECT_EQ(words[0], 0x0181);
    EXPECT_EQ(words[9], 0x0A8A);
    ASSERT_EQ(Outs().size(), 1u);
    EXPECT_EQ(Outs()[0], (Bytes{uint8_t(0x30 | sequence), 40, uint8_t(hw < 16 ? 19 : 10), 0}));
    EXPECT_EQ(backend_.Transfers().back().requested, 128u);
  }
}

TEST_P(LinkPackets, TheIdleFlagStaysClearUntilTheOutermostCallReturns) {
  std::vector<int> seen;
  // Samples the flag during each transfer, the only moment at which a nested call that set it too
  // early would show.
  backend_.OnTransfer([&] { seen.push_back(g_link.idleFlag); });
  backend_.QueueReply({});
  Link_New_Packet();
  for (int p = 0; p < 3; ++p) {
    Link_Add_Delay(10);
    Link_Flush(kFlushCollect);
  }
  EXPECT_EQ(g_link.idleFlag, 1);
  EXPECT_EQ(Link_Send_Receive(64, nullptr), 64);
  uint16_t words[3];
  Link_Read_Words(0, 3, words);  // nothing scripted: every read fails
  // Four transfers at the least: the frame and its reply, then one request and one read of the
  // failing word read.
  ASSERT_GE(seen.size(), 4u);
  for (const int idle : seen) EXPECT_EQ(idle, 0);
  EXPECT_EQ(g_link.idleFlag, 1);
}

TEST_P(LinkPackets, AnEditionsProfileSetsItsFrameLimitAndRetries) {
  // An edition with smaller frames and fewer reply reads.
  g_link.profile.frameLimitNewer = 16;
  g_link.profile.transports.readTriesCyUsb = 2;
  g_link.hwVersion = 21;
  Link_New_Packet();
  for (int p = 0; p < 16; ++p) {
    ASSERT_TRUE(Outs().empty()) << p;
    Link_Add_Command({protocol::ADP_RESULT_CLEAR});
    Link_Flush(kFlushCollect);
  }
  ASSERT_EQ(Outs().size(), 1u);
  EXPECT_EQ(Outs()[0][64 * 15] & 0x80, 0) << "the 16th packet ends the frame";

  ScriptedBackend::Answer busy;
  busy.bytes.assign(64, 0);
  busy.bytes[0] = protocol::kReplyBusy;
  // One busy reply more than CyUsb may read, so that it stops at its limit of two tries and not
  // for want of answers.
  for (int i = 0; i < 3; ++i) backend_.QueueAnswer(busy);
  backend_.ClearTransfers();
  EXPECT_EQ(Link_Send_Receive(64, nullptr), -1);
  EXPECT_EQ(Ins(), WinUsb() ? 1 : 2);
}

// The parameter is the device's index in the list the constructor builds.
INSTANTIATE_TEST_SUITE_P(Transports, LinkPackets, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "WinUsb" : "CyUsb"; });

// The version is looked at first: below 0x03040020 the result is -1 even for a name that gives 0
// from that version on. Upper and lower case count the same, blanks and commas before the first
// word are skipped, and an empty name gives 1.
TEST(LinkDriver, FramesFollowTheDriverVersionAndName) {
  struct Case {
    uint32_t version;
    const char* name;
    int frames;
  };
  const Case cases[] = {
      {0x0304001F, "USB (x64-d driver)", -1},
      {0x03040020, "USB (x64-d driver)", 0},
      {0x03040020, "  ,USB (X64-Driver)", 0},
      {0x03040020, "USB (x64) driver", 1},
      {0x03040020, "(x64-d driver)", 1},  // the first word is passed over
      {0x03040020, "", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Link_Frames_For_Driver(c.version, c.name), c.frames) << c.name;
  }
}

}  // namespace
