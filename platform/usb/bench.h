// The simulated bench as a USB backend. It is chosen when the environment
// variable YQD_SIM names a bench file (and never otherwise); tests put one
// in place with ScopedBench. While a bench is in place the process clock is
// the bench's simulated clock: a delay advances simulated time at once.
#pragma once

#include <memory>
#include <string>

#include "platform/os/clock.h"
#include "platform/usb/usb.h"

namespace sim {
class Bench;
}

namespace platform::usb {

class BenchBackend final : public Backend {
 public:
  explicit BenchBackend(std::shared_ptr<sim::Bench> bench);
  const char* Name() const override { return "bench"; }
  int List(std::vector<DeviceInfo>* devices) override;
  int Open(const DeviceInfo& info, std::unique_ptr<Device>* device) override;
  sim::Bench& bench() { return *bench_; }
  const std::shared_ptr<sim::Bench>& shared() const { return bench_; }

 private:
  std::shared_ptr<sim::Bench> bench_;
};

// The bench's simulated time as a process clock: one time line per thread
// (see sim/timing/sim_time.h), so threads that wait on each other and workers that
// drive adapters side by side are timed as on hardware.
class BenchClock final : public os::Clock {
 public:
  explicit BenchClock(std::shared_ptr<sim::Bench> bench) : bench_(std::move(bench)) {}
  uint64_t NowUs() override;
  void DelayUs(uint64_t us) override;
  bool WaitFor(const std::function<bool()>& done, uint64_t timeoutUs, uint64_t pollUs) override;
  uint64_t ForkLine() override;
  void EnterLine(uint64_t line) override;
  void EndLine(uint64_t line) override;
  void JoinLine(uint64_t line, const std::function<void()>& join) override;
  void LetLinesGo() override;

 private:
  std::shared_ptr<sim::Bench> bench_;
};

// Puts a bench and its clock in place for the lifetime of a scope.
class ScopedBench {
 public:
  explicit ScopedBench(std::shared_ptr<sim::Bench> bench);
  ~ScopedBench();
  ScopedBench(const ScopedBench&) = delete;
  ScopedBench& operator=(const ScopedBench&) = delete;
  sim::Bench& bench() { return *bench_; }

 private:
  std::shared_ptr<sim::Bench> bench_;
  BenchBackend backend_;
  BenchClock clock_;
  Backend* previousBackend_;
  os::Clock* previousClock_;
};

// A bench backend for the bench file at `path`; nullptr, with `*error`
// set, when the file cannot be read or is not valid.
std::unique_ptr<BenchBackend> LoadBenchBackend(const std::string& path, std::string* error);

// The bench that YQD_SIM names, loaded on first use; nullptr when YQD_SIM
// is unset or empty. A bench file that cannot be read gives a backend
// whose every call fails (the real bus is never used instead).
Backend* EnvBenchBackend();

}  // namespace platform::usb
