// A simulated bench: the adapters on the bus (and, through them, their
// targets) and its simulated clock, which keeps a time line per host thread
// (each adapter keeps its own time besides). Built from a bench file
// (format in bench_file.h) or by tests directly.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sim/adapter/adapter.h"
#include "sim/timing/sim_time.h"
#include "sim/timing/timing.h"

namespace sim {

struct BenchDescription;

class Bench {
 public:
  Bench() = default;
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  // Reads a bench file; nullptr with `*error` set when it is not valid.
  static std::shared_ptr<Bench> Load(const std::string& path, std::string* error);
  // `folder` is where relative file names in the text are found.
  static std::shared_ptr<Bench> Parse(std::string_view text, std::string* error,
                                      const std::string& folder = "");
  // Makes the bench that a bench file's reader gave (bench_file.h).
  static std::shared_ptr<Bench> Build(const BenchDescription& description);
  // The bench file's folder ("" for the working folder).
  const std::string& folder() const { return folder_; }

  SimClock& clock() { return clock_; }

  // The timing model of every adapter and chip on the bench (realistic by
  // default; see sim/timing/timing.h). Set it before the bench runs.
  void SetTimingModel(timing::Model model) { bus_.SetModel(model); }
  timing::Model timingModel() const { return bus_.model(); }
  // The USB bus that every adapter of the bench sits on.
  timing::UsbBus& bus() { return bus_; }

  // Adds an adapter at the next bus position ("1-1", "1-2", ...).
  Adapter& AddAdapter(const AdapterConfig& config);
  size_t AdapterCount() const;
  Adapter& adapter(size_t index);
  Adapter* FindAdapter(int serial);
  // The adapter added last (bench-file lines that describe targets belong
  // to it), or nullptr.
  Adapter* LastAdapter();

  // Every breach that any adapter recorded.
  std::vector<Breach> Breaches() const;

 private:
  SimClock clock_;
  timing::UsbBus bus_;
  std::string folder_;
  mutable std::mutex mutex_;
  std::deque<Adapter> adapters_;  // a deque keeps references stable
};

}  // namespace sim
