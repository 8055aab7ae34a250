// A simulated bench held for a test: the bench (from bench-file text, or
// empty for the adapters a test adds), its USB backend and clock in place
// while it is held, the chips on its ports, and the check at the end that
// the bench saw no breach of the protocol. Test fixtures derive from
// BenchSession beside ::testing::Test and keep only what is their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/usb/bench.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"

namespace testsupport {

// Bench-file target lines, one per port 1..count, each with chip `part`;
// `extra[p - 1]` adds keys to port p's line.
std::string Targets(int count, const std::string& part,
                    const std::vector<std::string>& extra = {});

// An adapter with a CC chip on its connector, as a test adds one.
struct CcTarget {
  const char* chip = "CC2530F256";  // nullptr: an empty socket
  int model = 6;                    // the adapter type
  std::string firmware = "old";
  int serial = 20041234;
  int ownSupplyMv = 0;  // the target's own supply (0: it runs from the adapter's)
};
sim::Adapter& Add_Cc_Target(sim::Bench& bench, const CcTarget& target,
                            const sim::cc::ChipFaults& faults = {});

// Fails the running test once for each breach that `bench` recorded.
void Expect_No_Breaches(const sim::Bench& bench);

class BenchSession {
 public:
  // Puts `bench` (and its clock) in place of the one held before.
  void UseBench(std::shared_ptr<sim::Bench> bench);
  // The bench of a bench file's text; `folder` is where the relative file
  // names in it are found.
  ::testing::AssertionResult ParseBench(const std::string& text, const std::string& folder = "");
  // An empty bench, for the adapters the test adds.
  void EmptyBench() { UseBench(std::make_shared<sim::Bench>()); }

  // Adds an adapter with a CC chip to the bench held.
  sim::Adapter& AddTarget(const CcTarget& target = {}, const sim::cc::ChipFaults& faults = {}) {
    return Add_Cc_Target(*bench_, target, faults);
  }

  // Fails the test for each breach the bench recorded, unless the test
  // turned the check off (`checkBreaches_`).
  void CheckBreaches();
  // Takes the bench's backend and clock out of place; the bench stays.
  void LeaveBench() { scoped_.reset(); }
  // Takes the bench out of place and lets it go.
  void DropBench() {
    scoped_.reset();
    bench_.reset();
  }

  // The chip on port `port` (1..6) of the first adapter, single or gang
  // (port 1 is the connector of both); nullptr for an empty port.
  sim::cc::CcChip* Chip(int port);
  std::vector<uint8_t>& Flash(int port) { return Chip(port)->Flash().main; }
  // The chip on the connector of adapter `adapter`; nullptr when there is
  // no such adapter or its socket is empty.
  sim::cc::CcChip* ChipOf(size_t adapter);

  uint64_t NowUs() { return bench_->clock().NowUs(); }

  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  sim::Adapter* adapter_ = nullptr;  // the first adapter, once there is one
  bool checkBreaches_ = true;
};

}  // namespace testsupport
