// A test's host side of a gang adapter: a bench with up to six targets on
// one adapter running the gang firmware, packets written out as bytes, and
// the bit-parallel forms of per-target data (eight line-port bytes per
// byte, most significant bit first).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "protocol/gang_opcodes.h"
#include "sim/bench/bench.h"
#include "sim/ports/gang_port.h"
#include "sim/tests/cc_wire.h"
#include "testsupport/gang_clocks.h"

namespace sim::testing {

using Six = testsupport::GangBytes;
using testsupport::SplitLines;
using testsupport::SpreadLines;

struct GangRig {
  std::shared_ptr<Bench> bench;
  Adapter* adapter = nullptr;
  std::unique_ptr<Wire> wire;

  // `adapterLine` without a newline; `targets` one line each.
  explicit GangRig(const std::string& targets,
                   const std::string& adapterLine =
                       "adapter serial=20041234 type=8 firmware=gang vtarget=3300") {
    std::string error;
    bench = Bench::Parse(adapterLine + "\n" + targets, &error);
    EXPECT_TRUE(bench) << error;
    if (!bench) return;
    adapter = &bench->adapter(0);
    wire = std::make_unique<Wire>(Wire{*adapter, bench->clock()});
  }
  Bytes Send(const Bytes& commands, bool reply = false) { return wire->Send(commands, reply); }
  Bytes Fetch(const Bytes& commands, size_t bytes) { return wire->Fetch(commands, bytes); }
  GangPort& gang() { return adapter->Part<GangPort>(); }
  TargetPort& port(int p) { return gang().Debug(p); }
  cc::CcChip* chip(int p) { return port(p).chip(); }
  uint64_t now() { return bench->clock().NowUs(); }
  std::set<std::string> Rules() { return wire->Rules(); }

  // The gang debug entry on the active lines; the reply holds the status,
  // chip id, revision and status, eight bytes each, from byte 1.
  Bytes Probe(bool newer = true) { return wire->Probe(newer); }
  void Mask(uint8_t mask) { Send({protocol::GANG_TARGET_MASK, mask}); }
};

}  // namespace sim::testing
