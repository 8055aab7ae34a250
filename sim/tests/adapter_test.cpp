/*
 * Drives one simulated adapter directly with hand-built packets and checks what comes back, then
 * checks how bench text is turned into adapters. Fixture owns a bench with a single adapter; Send
 * hands it a transfer and Read fetches the reply, both moving the bench's clock to the time the
 * adapter reports as done, so waits cost simulated time only. Broken protocol rules do not fail a
 * Send: the adapter records them, and tests look them up by name through Rules. The bench file
 * tests use Parse and Load instead.
 */
#include "sim/adapter/adapter.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "protocol/link.h"
#include "protocol/opcodes.h"
#include "sim/bench/bench.h"
#include "sim/commands/commands.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A transfer as the host sends it: the packets in 64-byte slots (every one
// but the last padded), then the transport's zero byte.
Bytes Transfer(const std::vector<Bytes>& packets) {
  Bytes out;
  for (size_t i = 0; i < packets.size(); ++i) {
    out.insert(out.end(), packets[i].begin(), packets[i].end());
    // Padding goes by total length, so packet i + 1 starts at byte (i + 1) * 64: with packets of
    // 4, 4 and 2 bytes they start at 0, 64 and 128, and the transfer is 131 bytes long with the
    // final zero.
    if (i + 1 < packets.size()) out.resize((i + 1) * 64, 0);
  }
  out.push_back(0);
  return out;
}

// The bench must stay declared before the adapter reference, which is bound to an adapter that the
// bench creates during construction.
struct Fixture {
  sim::Bench bench;
  sim::Adapter& adapter;
  explicit Fixture(int type = 8) : adapter(bench.AddAdapter(Config(type))) {}
  static sim::AdapterConfig Config(int type) {
    sim::AdapterConfig c;
    c.type = type;
    c.serial = 20041234;
    return c;
  }
  void Send(const Bytes& data) {
    uint64_t done = 0;
    // A failed ASSERT leaves only Send, with the clock unmoved; the calling test goes on.
    ASSERT_EQ(adapter.Out(data.data(), data.size(), bench.clock().NowUs(), &done),
              sim::WireResult::kOk);
    bench.clock().AdvanceTo(done);
  }
  Bytes Read(size_t length = 1344) {
    Bytes in(length);
    size_t got = 0;
    uint64_t done = 0;
    const auto r = adapter.In(in.data(), in.size(), &got, bench.clock().NowUs(), 500000, &done);
    // The clock moves even when the read fails, and the failure then shows as an empty result.
    bench.clock().AdvanceTo(done);
    if (r != sim::WireResult::kOk) return {};
    in.resize(got);
    return in;
  }
  std::set<std::string> Rules() {
    std::set<std::string> rules;
    for (const auto& b : adapter.Breaches()) rules.insert(b.rule);
    return rules;
  }
};

TEST(SimCommandTable, EveryRowIsACommandOfTheProtocolAndNoneTwice) {
  std::set<int> seen;
  for (const auto& group : sim::CommandGroups()) {
    for (const auto& row : group) {
      EXPECT_NE(protocol::FindOpcode(row.opcode), nullptr) << int(row.opcode);
      EXPECT_TRUE(seen.insert(row.opcode).second) << "opcode registered twice: " << int(row.opcode);
      EXPECT_EQ(sim::FindHandler(row.opcode), row.handler);
    }
  }
}

TEST(SimAdapter, RepliesWithTheLastPacketsSequenceNumber) {
  Fixture f;
  f.Send(Transfer({{0x20 | 0x10 | 5, 0x20, 0x20}}));
  Bytes reply = f.Read();
  ASSERT_EQ(reply.size(), 64u);
  EXPECT_EQ(reply[0], 0x35);
  // A frame of three packets: the reply carries the last one's number, and
  // bit 5 is clear since only the first packet asked for the reply.
  f.Send(Transfer({{0x80 | 0x20 | 0x16, 136, 0, 10}, {0x80 | 0x17, 136, 0, 10}, {0x18, 0x20}}));
  // The three headers carry sequence numbers 6, 7 and 8 in their low four bits, and bit 7 is set
  // on all but the last, so the expected header is 0x18.
  reply = f.Read();
  ASSERT_FALSE(reply.empty());
  EXPECT_EQ(reply[0], 0x18);
  EXPECT_TRUE(f.Rules().empty());
}

TEST(SimAdapter, FastFetchAnswersResultWordsWithACheckOverTheReply) {
  Fixture f(4);  // older adapter: the count byte counts pairs of words
  Bytes result;
  for (int i = 0; i < 20; ++i) result.push_back(static_cast<uint8_t>(i * 7 + 1));
  f.adapter.SetResult(result);
  f.Send(Transfer({{0x20 | 0x11, protocol::ADP_FETCH_WORDS, 3}}));
  const Bytes reply = f.Read();
  ASSERT_EQ(reply.size(), 64u);
  EXPECT_EQ(reply[1], protocol::kFetchMark);
  // The count byte 3 means three pairs, so six words. The check covers bytes 0 to 15, which are
  // the header, the mark and n + 1 words, and is itself read high byte first from bytes 16 and 17.
  const size_t n = 6;
  protocol::CheckWord check;
  for (size_t i = 0; i <= n + 1; ++i) check.Add(uint16_t(reply[2 * i] << 8 | reply[2 * i + 1]));
  EXPECT_EQ(check.Value(), uint16_t(reply[2 * n + 4] << 8 | reply[2 * n + 5]));
  EXPECT_EQ(reply[2], result[0]);
  EXPECT_EQ(reply[3], result[1]);
  EXPECT_TRUE(f.Rules().empty());
}

TEST(SimAdapter, DelaysMakeTheReplyLateInSimulatedTime) {
  Fixture f(8);
  f.Send(Transfer({{0x20 | 0x11, protocol::ADP_DELAY, 0x4E, 0x1B}}));  // 19995 + 5 us
  const uint64_t sent = f.bench.clock().NowUs();
  ASSERT_FALSE(f.Read().empty());
  // Time is counted from the end of the send, and a wait of 19500 us or more passes.
  EXPECT_GE(f.bench.clock().NowUs() - sent, 20000u - 500u);
}

TEST(SimAdapter, RecordsEachBreachOfTheRules) {
  struct Case {
    const char* rule;
    std::vector<Bytes> packets;
    int type;
  };
  Bytes tooLong(64, 0x20);
  tooLong[0] = 0x11;
  std::vector<Bytes> seventeen;
  for (int i = 0; i < 17; ++i) {
    // The number wraps after 15, so the headers run 0x90 to 0x9F and end with 0x10; sequence and
    // continuation bits stay in order and the packet count is what breaks the rule.
    seventeen.push_back({uint8_t((i < 16 ? 0x80 : 0) | 0x10 | (i & 15)), 0x20});
  }
  // Each case needs its named rule among the breaches, and others may appear beside it. The
  // sequence case repeats number 3, and the frame-flag case has a second packet although the first
  // lacks bit 7.
  const Case cases[] = {
      {"packet-length", {tooLong}, 8},
      {"frame-limit", seventeen, 4},
      {"unknown-opcode", {{0x11, 0x01}}, 8},
      {"split-command", {{0x11, 0x20, protocol::ADP_DELAY}}, 8},
      {"frame-flag", {{0x11, 0x20}, {0x12, 0x20}}, 8},
      {"sequence", {{0x93, 0x20}, {0x13, 0x20}}, 8},
      {"header", {{0x51, 0x20}}, 8},
  };
  for (const Case& c : cases) {
    // A new adapter for each case keeps earlier breaches out of the result.
    Fixture f(c.type);
    f.Send(Transfer(c.packets));
    EXPECT_TRUE(f.Rules().count(c.rule)) << c.rule;
  }
  // A packet of exactly 63 bytes is within the rules.
  Fixture f;
  Bytes full(63, 0x20);
  full[0] = 0x11;
  f.Send(Transfer({full}));
  EXPECT_TRUE(f.Rules().empty());
}

TEST(SimAdapter, FaultsBusyLostAndGarbled) {
  Fixture f;
  sim::AdapterFaults faults;
  faults.busyReplies = 2;
  f.adapter.SetFaults(faults);
  f.Send(Transfer({{0x31, 0x20, 0x20}}));
  // One send serves three reads: a busy answer leaves the real reply waiting for a later read.
  EXPECT_EQ(f.Read()[0], protocol::kReplyBusy);
  EXPECT_EQ(f.Read()[0], protocol::kReplyBusy);
  EXPECT_EQ(f.Read()[0], 0x31);

  faults = {};
  faults.lostReplies = 1;
  f.adapter.SetFaults(faults);
  f.Send(Transfer({{0x32, 0x20, 0x20}}));
  EXPECT_TRUE(f.Read().empty());
}

TEST(BenchFile, ReadsAdaptersAndRefusesWhatItDoesNotKnow) {
  std::string error;
  auto bench = sim::Bench::Parse(
      "# two adapters\n"
      "adapter serial=20041234 type=8 firmware=current\r\n"
      "\n"
      "adapter serial=20040017 type=4 hw=2 firmware=old version=0x0102  # older\n",
      &error);
  ASSERT_TRUE(bench) << error;
  ASSERT_EQ(bench->AdapterCount(), 2u);
  EXPECT_EQ(bench->adapter(0).hwVersion(), 21);
  EXPECT_EQ(bench->adapter(0).productId(), protocol::kProductIdType8);
  // The type 8 serial string has version fields appended, while the type 4 adapter below gives the
  // bare serial even with a version set.
  EXPECT_EQ(bench->adapter(0).SerialString(), "20041234_0100_3100");
  EXPECT_EQ(bench->adapter(1).hwVersion(), 2);
  EXPECT_EQ(bench->adapter(1).config().firmware, "old");
  EXPECT_EQ(bench->adapter(1).SerialString(), "20040017");

  const char* bad[] = {
      "adapter type=8\n",
      "adapter serial=20041234 type=9\n",
      "adapter serial=20041234 colour=red\n",
      "adapter serial=2004x\n",
      "adapters serial=20041234\n",
      "adapter serial=20041234\nadapter serial=20041234\n",
      "adapter serial=20041234 firmware=new\n",
  };
  for (const char* text : bad) {
    EXPECT_FALSE(sim::Bench::Parse(text, &error)) << text;
    // The message has to point to a line of the bench text.
    EXPECT_NE(error.find("line"), std::string::npos) << error;
  }
}

}  // namespace

namespace {

struct Counter : sim::AdapterPart {
  explicit Counter(sim::Adapter& a) : serial(a.config().serial) {}
  int serial;
  int calls = 0;
};

TEST(SimAdapter, PartsAreMadeOncePerAdapterAndOptionsReachThem) {
  std::string error;
  auto bench = sim::Bench::Parse(
      "adapter serial=20041234 name=left\nadapter serial=20041235 type=7\n", &error);
  ASSERT_TRUE(bench) << error;
  EXPECT_EQ(bench->adapter(0).config().options.at("name"), "left");
  EXPECT_EQ(bench->LastAdapter(), &bench->adapter(1));
  // Both ways of reaching the part must find the same object, so the two increments add up to 2,
  // while the other adapter's part stays at 0.
  ++bench->adapter(0).Part<Counter>().calls;
  bench->adapter(0).WithPart<Counter>([](Counter& c) { ++c.calls; });
  EXPECT_EQ(bench->adapter(0).Part<Counter>().calls, 2);
  EXPECT_EQ(bench->adapter(1).Part<Counter>().calls, 0);
  EXPECT_EQ(bench->adapter(1).Part<Counter>().serial, 20041235);
}

}  // namespace

namespace {

TEST(BenchFile, TheExampleBenchReads) {
  std::string error;
  auto bench = sim::Bench::Load(std::string(YQD_SOURCE_DIR) + "/examples/bench.txt", &error);
  ASSERT_TRUE(bench) << error;
  // This count is tied to the example file and must change when adapters are added there or
  // removed.
  EXPECT_EQ(bench->AdapterCount(), 6u);
  EXPECT_FALSE(sim::Bench::Load(std::string(YQD_SOURCE_DIR) + "/no/such/bench.txt", &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

}  // namespace
