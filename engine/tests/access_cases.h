// For the tests that prove a row of the target-access table against the
// functions it stands for: a table of cases, each run twice on a fresh
// bench (the function, then the row's field in its place), comparing what
// the two runs sent and received, answered and took in simulated time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/link/link.h"
#include "engine/link/link_trace.h"
#include "engine/target/access.h"
#include "engine/tests/sequence_traces.h"

namespace accesstest {

// A bench the cases run on: an adapter and its chip.
struct Combo {
  const char* name;
  const char* adapter;  // the bench file's adapter line
  const char* chip;
  int32_t xdataRam;  // XDATA that is RAM on the chip
};

inline void PrintTo(const Combo& c, std::ostream* os) {
  *os << c.name;
}

// A call's return value, followed by the bytes it answered.
using Results = std::vector<int32_t>;

inline Results Of(int32_t result, const uint8_t* bytes, size_t count) {
  Results r{result};
  r.insert(r.end(), bytes, bytes + count);
  return r;
}
inline Results Of(int32_t result, const TargetBytes& record) {
  return Of(result, record.data(), record.size());
}
inline Results Of(int32_t result, const std::vector<uint8_t>& buffer) {
  return Of(result, buffer.data(), buffer.size());
}

// A read into `count` zeroed bytes as results.
inline Results Read(size_t count, const std::function<int32_t(uint8_t*)>& call) {
  std::vector<uint8_t> out(count, 0);
  const int32_t r = call(out.data());
  return Of(r, out);
}
// A read into a record that starts all `before`: the result, and the
// record when the read succeeded.
inline Results ReadRecord(uint8_t before, const std::function<int32_t(TargetBytes&)>& call) {
  TargetBytes out;
  out.fill(before);
  const int32_t r = call(out);
  return r == 1 ? Of(r, out) : Results{r};
}
// A call that only queues or sends.
inline Results Send(const std::function<void()>& call) {
  call();
  return Results{};
}

struct Case {
  const char* name;
  std::function<Results()> function;  // the function the field stands for
  std::function<Results()> field;     // the row's field in its place
  bool sends = true;                  // false: refused, nothing queued or sent
};

// The bench a case runs on: Start makes a fresh one, ready for the call;
// Stop closes it.
struct Bench {
  std::function<void()> start;
  std::function<uint64_t()> nowUs;
  std::function<void()> stop;
};

// What one call sent and received (whatever it left queued sent after
// it), its results and the simulated time it took.
struct Run {
  std::string wire;
  Results results;
  uint64_t us = 0;
  bool acted = false;  // queued or sent anything
};

inline std::string* g_wire = nullptr;
inline void RecordWire(const char* direction, const uint8_t* data, size_t length) {
  if (g_wire) *g_wire += seqtrace::TransferLines(direction, data, length);
}

inline Run RunOn(const Bench& bench, const std::function<Results()>& call) {
  bench.start();
  Run run;
  const LinkTraceHook previous = Link_Set_Trace_Hook(&RecordWire);
  g_wire = &run.wire;
  const uint64_t start = bench.nowUs();
  const int32_t queued = g_link.packetLength;
  run.results = call();
  run.acted = !run.wire.empty() || g_link.packetLength != queued;
  Link_Flush(kFlushNow);
  run.us = bench.nowUs() - start;
  g_wire = nullptr;
  Link_Set_Trace_Hook(previous);
  bench.stop();
  return run;
}

// Each case's field sends, receives, answers and takes the time its
// function does; a refused one neither queues nor sends anything.
inline void ExpectFieldsAsFunctions(const Bench& bench, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Run function = RunOn(bench, c.function);
    const Run field = RunOn(bench, c.field);
    EXPECT_EQ(field.wire, function.wire);
    EXPECT_EQ(field.results, function.results);
    EXPECT_EQ(field.us, function.us);
    EXPECT_EQ(function.acted, c.sends);
    EXPECT_EQ(field.acted, c.sends);
  }
}

}  // namespace accesstest
