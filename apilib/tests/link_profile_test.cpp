// The libraries' link figures on the vendor driver: golden bytes of frames
// at the 16-packet and 1022-byte limits, and the reply reads.
#include <gtest/gtest.h>

#include <vector>

#include "engine/link/link.h"
#include "engine/link/link_profile.h"
#include "platform/os/clock.h"
#include "platform/usb/scripted.h"

namespace {

using Bytes = std::vector<uint8_t>;
using platform::usb::ScriptedBackend;

// The library lists the vendor driver's devices only: the older adapter.
constexpr int kVendorDriver = 0;

// Fixture that opens one adapter with the library's link profile on a scripted USB backend and a
// virtual clock, so that tests can queue replies and inspect the exact bytes sent.
class LibraryLink : public ::testing::Test {
 protected:
  LibraryLink() : scopedClock_(clock_), scopedBackend_(backend_) {
    for (const char* serial : {"20041234_0102_3100", "20040017"}) {
      platform::usb::DeviceInfo info;
      info.vendorId = protocol::kVendorId;
      // The shorter serial has eight characters, so index 8 reads its terminating zero and selects
      // the older product.
      info.productId = serial[8] == '_' ? protocol::kProductIdType8 : protocol::kProductIdOlder;
      info.serial = serial;
      info.position = serial[8] == '_' ? "1-1" : "1-2";
      backend_.AddDevice(info);
    }
  }
  void SetUp() override {
    Link_Construct();
    g_link.profile = Link_Library_Profile();
    ASSERT_EQ(Link_Open_Adapter(-1), 1);
    ASSERT_EQ(Link_Open_Adapter(kVendorDriver), 1);
    // Drops the traffic of opening, so the tests count only their own transfers.
    backend_.ClearTransfers();
  }
  void TearDown() override {
    Link_Close();
    // g_link is global, so the library's profile would otherwise carry over into later tests.
    g_link.profile = LinkProfile{};
  }
  int Ins() const {
    int n = 0;
    // Bit 7 of a USB endpoint address marks the IN direction.
    for (const auto& t : backend_.Transfers()) n += (t.endpoint & 0x80) ? 1 : 0;
    return n;
  }

  // Members are built in this order and destroyed in reverse, so the clock and the backend outlive
  // the scopes that install them.
  platform::os::VirtualClock clock_;
  platform::os::ScopedClock scopedClock_;
  ScriptedBackend backend_;
  platform::usb::ScopedBackend scopedBackend_;
};

TEST_F(LibraryLink, SixteenPacketsGoInOneTransferOnEveryAdapter) {
  const Bytes commands(60, protocol::ADP_REPLY);
  for (const int hw : {2, 21}) {
    // Without this the second adapter version would still see the first one's transfer and fail
    // the check for an empty list.
    backend_.ClearTransfers();
    g_link.hwVersion = hw;
    Link_New_Packet();
    for (int p = 0; p < 16; ++p) {
      ASSERT_TRUE(backend_.Outs().empty()) << hw << ": sent after " << p << " packets";
      ASSERT_EQ(Link_Add_Command(commands.data(), 60), 61);
      Link_Flush(kFlushCollect);
    }
    ASSERT_EQ(backend_.Outs().size(), 1u) << hw;
    const Bytes out = backend_.Outs()[0];
    // Each packet but the last fills a 64-byte slot. The last has 61 bytes and one more byte ends
    // the transfer: 960 + 61 + 1 = 1022.
    EXPECT_EQ(out.size(), 64u * 15 + 61 + 1) << hw;
    EXPECT_LE(out.size(), 1022u + 1);
    EXPECT_EQ(out[64 * 14] & 0x80, 0x80) << "all but the last carry the more bit";
    EXPECT_EQ(out[64 * 15] & 0x80, 0);
  }
}

// With 63 bytes a packet, sixteen would need 15 * 64 + 63 = 1023 bytes, one over the limit, so the
// first transfer leaves with fifteen.
TEST_F(LibraryLink, AFullSixteenthPacketStartsTheNextTransfer) {
  g_link.hwVersion = 2;
  const Bytes commands(62, protocol::ADP_REPLY);
  Link_New_Packet();
  const uint8_t first = g_link.sequence;
  for (int p = 0; p < 16; ++p) {
    ASSERT_EQ(Link_Add_Command(commands.data(), 62), 63);
    Link_Flush(kFlushCollect);
  }
  Link_Flush(kFlushNow);
  const auto outs = backend_.Outs();
  ASSERT_EQ(outs.size(), 2u);
  EXPECT_EQ(outs[0].size(), 64u * 14 + 63 + 1);
  EXPECT_LE(outs[0].size() - 1, 1022u);
  // The 16th packet whole in the first slot, then the packet the flush sent.
  ASSERT_EQ(outs[1].size(), 64u + 1 + 1);
  // The low four bits of a packet's first byte are its sequence number, which wraps at 16. If the
  // first packet had 3, the sixteenth has 2 and the next one 3 again.
  EXPECT_EQ(outs[1][0], 0x80 | 0x10 | ((first + 15) & 15));
  EXPECT_EQ(outs[1][64], 0x10 | ((first + 16) & 15));
  size_t carried = 0;
  for (const Bytes& out : outs) {
    carried += static_cast<size_t>(std::count(out.begin(), out.end(), protocol::ADP_REPLY));
  }
  // No command is lost or sent twice at the split: 930 go in the first transfer and 62 in the
  // second.
  EXPECT_EQ(carried, 16u * 62);
}

TEST_F(LibraryLink, BusyEightTimesFailsTheReceiveAfterEightReads) {
  g_link.hwVersion = 2;
  ScriptedBackend::Answer busy;
  busy.bytes.assign(64, 0);
  busy.bytes[0] = protocol::kReplyBusy;
  // One answer more than the eight reads expected, so the receive ends at its own limit and not
  // because the script ran out.
  for (int i = 0; i < 9; ++i) backend_.QueueAnswer(busy);
  Link_New_Packet();
  EXPECT_EQ(Link_Send_Receive(64, nullptr), -1);
  EXPECT_EQ(Ins(), 8);
}

// No answer is queued here, so each read comes back without a reply, and the limit is the same
// eight as for a busy adapter.
TEST_F(LibraryLink, ALostReplyIsReadEightTimesWithoutTheLongReadGiveUp) {
  g_link.hwVersion = 2;
  Link_New_Packet();
  EXPECT_EQ(Link_Send_Receive(64, nullptr), -1);
  EXPECT_EQ(Ins(), 8);
}

}  // namespace

namespace {

TEST_F(LibraryLink, AReceiveOnAnEmptyPacketAsksForTheReplyAlone) {
  g_link.hwVersion = 2;
  backend_.QueueReply({0x12});
  Link_New_Packet();
  // Taken before the call, because the sequence moves on with each packet.
  const uint8_t sequence = g_link.sequence;
  EXPECT_EQ(Link_Send_Receive(64, nullptr), 64);
  ASSERT_EQ(backend_.Outs().size(), 1u);
  EXPECT_EQ(backend_.Outs()[0], (Bytes{uint8_t(0x30 + sequence), 0x20, 0x20, 0x00}));
}

}  // namespace
