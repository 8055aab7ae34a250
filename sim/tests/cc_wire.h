// A test's host side of a simulated adapter with a CC chip behind it:
// single-packet requests, replies, the fast word fetch and the
// programmer's debug entry, written out as bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "protocol/link.h"
#include "protocol/opcodes.h"
#include "sim/adapter/adapter.h"
#include "sim/timing/sim_time.h"

namespace sim::testing {

using Bytes = std::vector<uint8_t>;

struct Wire {
  Adapter& adapter;
  SimClock& clock;
  int seq = 0;

  // One packet; with `reply` the answer is read back.
  Bytes Send(const Bytes& commands, bool reply = false) {
    seq = (seq + 1) & 15;
    Bytes packet{static_cast<uint8_t>(0x10 | seq | (reply ? 0x20 : 0))};
    packet.insert(packet.end(), commands.begin(), commands.end());
    if (reply && commands.empty()) packet.insert(packet.end(), {0x20, 0x20});
    EXPECT_LE(packet.size(), 63u);
    packet.push_back(0);
    uint64_t done = 0;
    EXPECT_EQ(adapter.Out(packet.data(), packet.size(), clock.NowUs(), &done), WireResult::kOk);
    clock.AdvanceTo(done);
    if (!reply) return {};
    Bytes in(1344);
    size_t got = 0;
    EXPECT_EQ(adapter.In(in.data(), in.size(), &got, clock.NowUs(), 500000, &done),
              WireResult::kOk);
    clock.AdvanceTo(done);
    in.resize(got);
    return in;
  }
  // The fast word fetch of `bytes` result bytes after `commands`.
  Bytes Fetch(Bytes commands, size_t bytes) {
    const size_t words = (bytes + 1) / 2;
    const size_t perCount = protocol::IsNewerHw(adapter.hwVersion()) ? 4 : 2;
    commands.push_back(protocol::ADP_FETCH_WORDS);
    commands.push_back(static_cast<uint8_t>((words + perCount - 1) / perCount));
    Bytes r = Send(commands, true);
    if (r.size() < 2 + bytes || r[1] != protocol::kFetchMark) {
      ADD_FAILURE() << "no word fetch reply";
      return {};
    }
    return Bytes(r.begin() + 2, r.begin() + 2 + static_cast<long>(bytes));  // result word 0 on
  }
  std::set<std::string> Rules() {
    std::set<std::string> rules;
    for (const auto& b : adapter.Breaches()) rules.insert(b.rule);
    return rules;
  }
  // Port set-up and debug entry as the programmer does it; the reply holds
  // status, chip ID, revision and status from byte 1.
  Bytes Probe(bool newer) {
    Send({53, 128, 60, 130, 89, 80, 69, 64, 56});
    Send({52});
    Send({61, 60, 61, 60, 136, 0x00, 0x0F});
    Send({53});
    Send({136, 0xFF, 0xFF});
    return Send({static_cast<uint8_t>(newer ? 165 : 164), 124, 97, 0x34, 132, 0x68, 97, 0x34},
                true);
  }
  // MOV DPTR,#addr as a debug instruction.
  static Bytes MovDptr(uint16_t addr) {
    return {108, 0x57, 0x90, static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr)};
  }
  // XDATA write in pieces of at most 52 bytes, each with its own DPTR.
  void WriteXdata(uint16_t addr, const Bytes& data) {
    for (size_t at = 0; at < data.size(); at += 52) {
      const size_t n = std::min<size_t>(52, data.size() - at);
      Bytes cmd = MovDptr(static_cast<uint16_t>(addr + at));
      cmd.push_back(protocol::ADP_XDATA_WRITE);
      cmd.push_back(static_cast<uint8_t>(n));
      cmd.insert(cmd.end(), data.begin() + static_cast<long>(at),
                 data.begin() + static_cast<long>(at + n));
      Send(cmd);
    }
  }
  // CODE bytes from a CPU address, bank selected through FMAP (newer) or
  // MEMCTR (older).
  Bytes ReadCode(bool newer, int bank, uint16_t addr, uint16_t count) {
    Bytes cmd = newer ? Bytes{108, 0x57, 0x75, 0x9F, static_cast<uint8_t>(bank)}
                      : Bytes{108, 0x57, 0x75, 0xC7, static_cast<uint8_t>(((bank & 3) << 4) | 1)};
    Bytes dptr = MovDptr(addr);
    cmd.insert(cmd.end(), dptr.begin(), dptr.end());
    cmd.insert(cmd.end(), {124, protocol::ADP_CODE_READ, static_cast<uint8_t>(count >> 8),
                           static_cast<uint8_t>(count)});
    return Fetch(cmd, count);
  }
};

}  // namespace sim::testing
