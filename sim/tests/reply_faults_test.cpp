// Reply faults that a bench file places in the middle of a run: a small
// host script sends numbered requests and notes what came back of each.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "protocol/link.h"
#include "protocol/opcodes.h"
#include "sim/bench/bench.h"

namespace sim {
namespace {

using Bytes = std::vector<uint8_t>;

// One request with a word fetch: "ok", "lost" (the read timed out),
// "garbled" (the check word does not add up), with "busy " before it when
// the first read was answered busy.
std::string Request(Adapter& adapter, SimClock& clock, int number, bool marked) {
  Bytes packet = {static_cast<uint8_t>(0x30 | (number & 15))};
  if (marked) packet.push_back(protocol::ADP_RESULT_CLEAR);
  packet.insert(packet.end(), {protocol::ADP_FETCH_WORDS, 1, 0});
  uint64_t done = 0;
  EXPECT_EQ(adapter.Out(packet.data(), packet.size(), clock.NowUs(), &done), WireResult::kOk);
  clock.AdvanceTo(done);
  std::string seen;
  Bytes in(1344);
  for (;;) {
    size_t got = 0;
    if (adapter.In(in.data(), in.size(), &got, clock.NowUs(), 100000, &done) != WireResult::kOk) {
      clock.AdvanceTo(done);
      return seen + "lost";
    }
    clock.AdvanceTo(done);
    if (in[0] != protocol::kReplyBusy) break;
    seen += "busy ";
  }
  // Status, the fetch mark, five words of a newer adapter, the check word.
  const size_t checkAt = 2 + 2 * 5;
  protocol::CheckWord check;
  for (size_t i = 0; i < checkAt; i += 2) check.Add(static_cast<uint16_t>(in[i] << 8 | in[i + 1]));
  const bool sound =
      in[1] == protocol::kFetchMark && check.Value() == (in[checkAt] << 8 | in[checkAt + 1]);
  return seen + (sound ? "ok" : "garbled");
}

TEST(ReplyFaults, BeginAtTheTransferOrCommandTheBenchFileNames) {
  const std::string marker = std::to_string(protocol::ADP_RESULT_CLEAR);
  // Requests 3 and 7 carry the marker command.
  const std::set<int> marked = {3, 7};
  struct Case {
    std::string faults;
    const char* seen;  // requests 1 to 9
  };
  const Case cases[] = {
      {"lost=1", "lost ok ok ok ok ok ok ok ok"},
      {"lost=1 after=5", "ok ok ok ok ok lost ok ok ok"},
      {"lost=2 after=3", "ok ok ok lost lost ok ok ok ok"},
      {"busy=2 after=7", "ok ok ok ok ok ok ok busy busy ok ok"},
      {"garbled=1 at=" + marker, "ok ok garbled ok ok ok ok ok ok"},
      {"lost=1 after=3 at=" + marker, "ok ok ok ok ok ok lost ok ok"},
      {"garbled=1 busy=1 after=1 at=" + marker, "ok ok busy garbled ok ok ok ok ok ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    std::string error;
    auto bench = Bench::Parse(
        "adapter serial=20041001 type=8\ntarget chip=CC2530F64 " + c.faults + "\n", &error);
    ASSERT_NE(bench, nullptr) << error;
    Adapter& adapter = bench->adapter(0);
    std::string seen;
    for (int n = 1; n <= 9; ++n) {
      seen += (n > 1 ? " " : "") + Request(adapter, bench->clock(), n, marked.count(n) != 0);
    }
    EXPECT_EQ(seen, c.seen);
    EXPECT_TRUE(adapter.Breaches().empty());
  }
}

}  // namespace
}  // namespace sim
