// A scripted gang adapter for golden-byte tests: every request that asks
// for a reply takes the next scripted answer (the bytes the adapter keeps
// for the request), sent back as a plain reply or as a word-fetch block;
// with nothing scripted the reply is lost.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/target_state.h"
#include "gang/engine/gang_state.h"
#include "platform/os/clock.h"
#include "platform/usb/scripted.h"
#include "testsupport/gang_clocks.h"

namespace gangtest {

using Bytes = std::vector<uint8_t>;
using platform::usb::ScriptedBackend;

// The reply bytes that carry one byte of each target, and those of the
// elements of an interleaved buffer.
using testsupport::SpreadEach;
using testsupport::SpreadLines;

class GangWire : public ::testing::Test {
 protected:
  void SetUp() override {
    Setup_Reset_Defaults();
    Engine_Set_Edition(kGangProgramEdition);
    g_setup.SelectedProcessorIndex = 26;  // CC2530F256
    ASSERT_GT(Devtable_Select(), 0);
    platform::usb::DeviceInfo info;
    info.vendorId = protocol::kVendorId;
    info.productId = protocol::kProductIdType8;
    info.serial = "20041234_0100_3100";
    info.position = "1-1";
    backend_.AddDevice(info);
    backend_.OnTransfer([this] { Answer(); });
    Link_Construct();
    ASSERT_EQ(Link_Open_Adapter(-1), 1);
    ASSERT_EQ(Link_Open_Adapter(0), 1);
    g_link.hwVersion = 21;
    g_targetLineBits.activeMask = 0x3F;
    Link_New_Packet();
    backend_.ClearTransfers();
  }
  void TearDown() override {
    backend_.OnTransfer(nullptr);
    Link_Close();
    Engine_Set_Edition(kSingleEdition);
    g_targetLineBits.activeMask = 0x3F;
    Setup_Reset_Defaults();
  }

  // The bytes the adapter keeps for the next request that asks for a reply;
  // std::nullopt loses that reply.
  void Script(std::optional<Bytes> kept) { script_.push_back(std::move(kept)); }
  // Loses every answer of one word read: the link's fast fetch and its
  // piecewise fallback each try three times.
  void LoseRead() {
    for (int k = 0; k < 6; ++k) Script(std::nullopt);
  }

  // Every command byte sent, packets joined (headers, end marks and
  // fillers dropped only where they end a packet).
  std::vector<Bytes> Packets() const {
    std::vector<Bytes> packets;
    for (const auto& t : backend_.Outs()) {
      const size_t length = t.size() - 1;
      for (size_t slot = 0; slot < length; slot += 64) {
        const size_t end = std::min(length, slot + 64);
        packets.emplace_back(t.begin() + static_cast<long>(slot) + 1,
                             t.begin() + static_cast<long>(end));
      }
    }
    return packets;
  }
  // All command bytes of all packets in order, each packet cut at its end
  // mark.
  Bytes Stream() const {
    Bytes all;
    for (Bytes p : Packets()) {
      Bytes cut = CutPacket(p);
      all.insert(all.end(), cut.begin(), cut.end());
    }
    return all;
  }
  static Bytes CutPacket(const Bytes& p) {
    // A packet ends at its end mark; a reply request ends with its last
    // command and no mark. Trailing zeros are slot padding.
    size_t end = p.size();
    while (end > 0 && p[end - 1] == 0) --end;
    if (end > 0 && p[end - 1] == protocol::kEndMark) --end;
    return Bytes(p.begin(), p.begin() + static_cast<long>(end));
  }

  platform::os::VirtualClock clock_;
  platform::os::ScopedClock scopedClock_{clock_};
  ScriptedBackend backend_;
  platform::usb::ScopedBackend scoped_{backend_};
  std::deque<std::optional<Bytes>> script_;

 private:
  void Answer() {
    const auto transfers = backend_.Transfers();
    if (transfers.empty() || (transfers.back().endpoint & 0x80)) return;
    const Bytes& out = transfers.back().data;
    if (out.size() < 3) return;
    const size_t last = (out.size() - 2) / 64 * 64;
    const uint8_t header = out[last];
    if (!(header & protocol::kHeaderReply)) return;
    const uint8_t replyHeader =
        static_cast<uint8_t>(protocol::kReplyBase | (header & protocol::kSequenceMask));
    std::optional<Bytes> kept;
    if (!script_.empty()) {
      kept = script_.front();
      script_.pop_front();
    }
    ScriptedBackend::Answer answer;
    if (!kept) {
      answer.error = platform::usb::kUsbErrTimeout;
      backend_.QueueAnswer(answer);
      return;
    }
    const uint8_t op = out[out.size() - 3];
    if (op == protocol::ADP_FETCH_WORDS) {
      const int n = out[out.size() - 2] * protocol::FetchWordsPerCount(g_link.hwVersion);
      answer.bytes.assign(static_cast<size_t>(2 * n + 6), 0);
      answer.bytes[0] = replyHeader;
      answer.bytes[1] = protocol::kFetchMark;
      for (size_t i = 0; i < kept->size() && 2 + i < static_cast<size_t>(2 * n + 4); ++i)
        answer.bytes[2 + i] = (*kept)[i];
      protocol::CheckWord check;
      for (int i = 0; i <= n + 1; ++i)
        check.Add(static_cast<uint16_t>(answer.bytes[2 * i] << 8 | answer.bytes[2 * i + 1]));
      answer.bytes[2 * n + 4] = static_cast<uint8_t>(check.Value() >> 8);
      answer.bytes[2 * n + 5] = static_cast<uint8_t>(check.Value());
    } else {
      answer.bytes = {replyHeader};
      answer.bytes.insert(answer.bytes.end(), kept->begin(), kept->end());
      answer.bytes.resize(64, 0);
    }
    backend_.QueueAnswer(answer);
  }
};

// Finds `needle` in `hay` from `from`; hay.size() when absent.
inline size_t Find(const Bytes& hay, const Bytes& needle, size_t from = 0) {
  if (needle.size() > hay.size()) return hay.size();
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    if (std::equal(needle.begin(), needle.end(), hay.begin() + static_cast<long>(i))) return i;
  }
  return hay.size();
}

}  // namespace gangtest
