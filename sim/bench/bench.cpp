/*
 * Builds a bench from a file, a text or a finished description, and keeps its adapters in a list
 * behind a mutex. Load() hands its text to Parse(), which hands the description to Build(); a
 * failure in the first two returns null with a message in *error. The lock covers access to the
 * list only, not later use of an adapter handed out.
 */
#include "sim/bench/bench.h"

#include <fstream>
#include <sstream>

#include "sim/bench/bench_file.h"

namespace sim {

std::shared_ptr<Bench> Bench::Load(const std::string& path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot read bench file " + path;
    return nullptr;
  }
  std::ostringstream text;
  text << file.rdbuf();
  // The folder is the path before the last slash: "rigs/a.txt" gives "rigs", a bare name gives an
  // empty folder.
  const size_t slash = path.rfind('/');
  auto bench = Parse(text.str(), error, slash == std::string::npos ? "" : path.substr(0, slash));
  if (!bench) *error = path + ": " + *error;
  return bench;
}

std::shared_ptr<Bench> Bench::Parse(std::string_view text, std::string* error,
                                    const std::string& folder) {
  BenchDescription description;
  if (!ReadBenchText(text, folder, &description, error)) return nullptr;
  return Build(description);
}

std::shared_ptr<Bench> Bench::Build(const BenchDescription& description) {
  auto bench = std::make_shared<Bench>();
  bench->folder_ = description.folder;
  bench->SetTimingModel(description.model);
  for (const AdapterDescription& a : description.adapters) {
    Adapter& adapter = bench->AddAdapter(a.config);
    // Targets are built before the described faults are set on their adapter.
    for (const TargetDescription& target : a.targets) BuildTarget(adapter, target);
    adapter.SetFaults(a.faults);
  }
  return bench;
}

Adapter& Bench::AddAdapter(const AdapterConfig& config) {
  // One lock spans the count and the insertion, so two callers cannot get the same position; the
  // first adapter is "1-1".
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string position = "1-" + std::to_string(adapters_.size() + 1);
  return adapters_.emplace_back(config, clock_, bus_, position);
}

size_t Bench::AdapterCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return adapters_.size();
}

Adapter& Bench::adapter(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An index past the end throws std::out_of_range.
  return adapters_.at(index);
}

Adapter* Bench::FindAdapter(int serial) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Adapter& a : adapters_) {
    // With duplicate serials the adapter added first wins.
    if (a.config().serial == serial) return &a;
  }
  return nullptr;
}

Adapter* Bench::LastAdapter() {
  std::lock_guard<std::mutex> lock(mutex_);
  return adapters_.empty() ? nullptr : &adapters_.back();
}

std::vector<Breach> Bench::Breaches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Breach> all;
  for (const Adapter& a : adapters_) {
    const auto some = a.Breaches();
    // Breaches are grouped by adapter in the order of adding, not merged by time.
    all.insert(all.end(), some.begin(), some.end());
  }
  return all;
}

}  // namespace sim
