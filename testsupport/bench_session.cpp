/*
 * Builds simulated benches for tests and puts one at a time in place as the USB backend. UseBench
 * replaces the held bench, its first adapter and the scope together; ParseBench calls it only once
 * the text has parsed, so a failed parse leaves the former bench held. The chip lookups and the
 * breach check then work on whichever bench is held.
 */
#include "testsupport/bench_session.h"

#include "sim/cc/figures.h"
#include "sim/ports/gang_port.h"
#include "sim/ports/target_port.h"

namespace testsupport {

std::string Targets(int count, const std::string& part, const std::vector<std::string>& extra) {
  std::string lines;
  for (int p = 1; p <= count; ++p) {
    lines += "target port=" + std::to_string(p) + " chip=" + part;
    // `extra` may be shorter than `count`; ports beyond its end, or with an empty string, get the
    // plain line.
    if (static_cast<size_t>(p - 1) < extra.size() && !extra[p - 1].empty())
      lines += " " + extra[p - 1];
    lines += "\n";
  }
  return lines;
}

sim::Adapter& Add_Cc_Target(sim::Bench& bench, const CcTarget& target,
                            const sim::cc::ChipFaults& faults) {
  sim::AdapterConfig config;
  config.type = target.model;
  config.serial = target.serial;
  config.firmware = target.firmware;
  sim::Adapter& adapter = bench.AddAdapter(config);
  sim::TargetPort& port = adapter.Part<sim::TargetPort>();
  port.ownSupplyMv = target.ownSupplyMv;
  if (target.chip != nullptr) {
    const sim::cc::ChipFigures* figures = sim::cc::FindChip(target.chip);
    // EXPECT_NE does not stop the test, hence the null check below: an unknown chip name is
    // reported and nothing is attached.
    EXPECT_NE(figures, nullptr) << target.chip;
    if (figures != nullptr) port.Attach(std::make_unique<sim::cc::CcChip>(*figures, faults));
  }
  return adapter;
}

void Expect_No_Breaches(const sim::Bench& bench) {
  for (const sim::Breach& b : bench.Breaches()) {
    ADD_FAILURE() << b.serial << " " << b.rule << ": " << b.detail;
  }
}

void BenchSession::UseBench(std::shared_ptr<sim::Bench> bench) {
  // The old bench leaves first: a ScopedBench puts back what it found.
  scoped_.reset();
  bench_ = std::move(bench);
  // Looked up only at this moment: a later AddTarget on an empty bench leaves adapter_ null.
  adapter_ = bench_->AdapterCount() > 0 ? &bench_->adapter(0) : nullptr;
  scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
}

::testing::AssertionResult BenchSession::ParseBench(const std::string& text,
                                                    const std::string& folder) {
  std::string error;
  std::shared_ptr<sim::Bench> bench = sim::Bench::Parse(text, &error, folder);
  if (!bench) return ::testing::AssertionFailure() << error;
  UseBench(std::move(bench));
  return ::testing::AssertionSuccess();
}

void BenchSession::CheckBreaches() {
  // A bench taken out with LeaveBench is still checked; after DropBench there is nothing left to
  // check.
  if (bench_ && checkBreaches_) Expect_No_Breaches(*bench_);
}

sim::cc::CcChip* BenchSession::Chip(int port) {
  if (port > 1) return adapter_->Part<sim::GangPort>().Debug(port).chip();
  return adapter_->Part<sim::TargetPort>().chip();
}

sim::cc::CcChip* BenchSession::ChipOf(size_t adapter) {
  if (adapter >= bench_->AdapterCount()) return nullptr;
  return bench_->adapter(adapter).Part<sim::TargetPort>().chip();
}

}  // namespace testsupport
