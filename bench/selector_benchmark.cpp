// AUTO PROGRAM of a one-page image (CC2530F256) through the single-target
// selector on older adapters: one adapter alone, eight in parallel (the
// selector's workers) and eight in turn. Prints per run the simulated
// hardware time, the host's wall time and the USB OUT transfers; then the
// parallel run's simulated and wall time against one adapter's (expected
// near 1 in simulated time; in wall time it depends on the host's cores)
// and the run in turn against the parallel one.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/os/clock.h"
#include "platform/os/folders.h"
#include "platform/os/library.h"
#include "platform/usb/bench.h"
#include "sim/bench/bench.h"
#include "sim/bench/bench_fixtures.h"

namespace {

// Adapter n, counted from 1, has the serial kFirstSerial + n - 1, so eight adapters end at
// 20200008.
constexpr int kFirstSerial = 20200001;
constexpr int32_t kPageBytes = 2048;
constexpr int32_t kCC2530F256 = 26;  // the library's device index

enum class Run { kOne, kParallel, kInTurn };

// The defaults are what a run that gives up early returns: zero figures and ok false, which main
// prints as FAILED.
struct Figures {
  double simS = 0;
  double wallMs = 0;
  int transfersOut = 0;
  bool ok = false;
};
Figures g_figures[3];

// The selector and its API library in a folder of their own.
class Selector {
 public:
  // The process id in the folder name keeps two benchmark processes apart. The library is opened
  // from the copy, not from the program's folder, and a failed load shows only through loaded().
  Selector() {
    folder_ = std::filesystem::temp_directory_path() /
              ("selector_benchmark_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    const std::string bin = platform::os::ProgramFolder() + "/";
    for (const char* file : {"QuelvaneCC-YQDsel.so", "QuelvaneCC-YQD1.so"}) {
      platform::os::CopyFileKeepingTime(bin + file, (folder_ / file).string(), nullptr);
    }
    handle_ = dlopen((folder_ / "QuelvaneCC-YQDsel.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  // The library is unloaded before the folder that holds its file is removed.
  ~Selector() {
    if (handle_ != nullptr) dlclose(handle_);
    std::filesystem::remove_all(folder_);
  }
  bool loaded() const { return handle_ != nullptr; }
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  // The function type is built from the arguments exactly as passed, with no prototype to convert
  // them, so each must already have the exported function's parameter type; that is why the index
  // goes in as uint8_t and not as a plain int. The name must be one the library exports.
  template <typename R = int32_t, typename... A>
  R Call(const char* name, A... args) const {
    return reinterpret_cast<R (*)(A...)>(dlsym(handle_, name))(args...);
  }

 private:
  std::filesystem::path folder_;
  void* handle_ = nullptr;
};

// `bytes` bytes of code from address 0 as Intel HEX records of 16 bytes.
std::string Intel_Hex(int32_t bytes) {
  std::string text;
  char line[64];
  for (int32_t a = 0; a < bytes; a += 16) {
    const int n = bytes - a < 16 ? bytes - a : 16;
    // The checksum covers the count, both address bytes, the type (0, so not added) and the data.
    // Intel_Hex(1) has the sum 1 + 0 + 0 + 5 = 6 and the checksum 0x100 - 6 = 0xFA, giving
    // ":0100000005FA". The address field has four digits and no extended address record is
    // written, so `bytes` must not pass 65536.
    unsigned sum = n + (a >> 8) + (a & 0xFF);
    int at = std::snprintf(line, sizeof line, ":%02X%04X00", n, a);
    for (int i = 0; i < n; ++i) {
      const unsigned byte = (a + i) * 13 + 5;
      at += std::snprintf(line + at, sizeof line - at, "%02X", byte & 0xFF);
      sum += byte & 0xFF;
    }
    // The outer mask matters when the sum's low byte is 0: 0x100 would otherwise print as three
    // digits.
    std::snprintf(line + at, sizeof line - at, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += line;
  }
  return text + ":00000001FF\r\n";
}

Figures Program(Run run) {
  Figures f;
  const int adapters = run == Run::kOne ? 1 : 8;
  std::string error;
  auto bench = sim::Bench::Parse(sim::Older_Adapters_Bench(adapters, kFirstSerial, "CC2530F256"),
                                 &error);
  if (!bench) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    return f;
  }
  platform::usb::ScopedBench scoped(bench);
  // Declared after the scoped bench and so destroyed before it: the library is unloaded while the
  // bench is still in place.
  Selector sel;
  if (!sel.loaded()) return f;
  std::string list;
  // One line per adapter, from "YQD-1 20200001" up to "YQD-8 20200008".
  for (int n = 1; n <= adapters; ++n)
    list += "YQD-" + std::to_string(n) + " " + std::to_string(kFirstSerial + n - 1) + "\n";
  // The stream is a temporary that closes at the end of this statement, so the list is fully
  // written before the selector opens it.
  std::ofstream(sel.Path("adapters.txt"), std::ios::binary) << list;
  bool ok = sel.Call("F_OpenInstancesAndYQDs", sel.Path("adapters.txt").c_str()) == adapters;
  // Index 0 addresses all opened adapters at once, 1 and up a single one. The setup calls below
  // therefore reach every adapter, and the parallel run needs just one F_AutoProgram call.
  sel.Call("F_Set_YQD_index", uint8_t{0});
  ok = ok && sel.Call("F_Initialization") == 1 && sel.Call("F_SetConfig", 1, kCC2530F256) == 1 &&
       sel.Call("F_SetConfig", 2, 1) == 1;  // the adapter powers the target
  std::ofstream(sel.Path("page.hex"), std::ios::binary) << Intel_Hex(kPageBytes);
  ok = ok && sel.Call("F_ReadCodeFile", 0, sel.Path("page.hex").c_str()) == 1;
  // Opening and configuring have already sent transfers; this total is taken off afterwards,
  // leaving those of the programming alone.
  int transfersBefore = 0;
  for (size_t i = 0; i < bench->AdapterCount(); ++i) transfersBefore += bench->adapter(i).counters().transfersOut;
  platform::os::Clock& clock = platform::os::CurrentClock();
  const uint64_t simStart = clock.NowUs();
  const auto wallStart = std::chrono::steady_clock::now();
  if (run == Run::kInTurn) {
    for (int n = 1; n <= adapters; ++n) {
      // After a failure the loop still moves the index on, but ok keeps further programming calls
      // from being made.
      sel.Call("F_Set_YQD_index", static_cast<uint8_t>(n));
      ok = ok && sel.Call("F_AutoProgram", 0) == 1;
    }
  } else {
    // The run with one adapter comes here too, with index 0 and only that adapter open.
    ok = ok && sel.Call("F_AutoProgram", 0) == 1;
  }
  f.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
  f.simS = (clock.NowUs() - simStart) / 1e6;
  for (size_t i = 0; i < bench->AdapterCount(); ++i) f.transfersOut += bench->adapter(i).counters().transfersOut;
  // The figure is summed over the adapters, so a run with eight counts the transfers of all eight.
  f.transfersOut -= transfersBefore;
  f.ok = ok && bench->Breaches().empty();
  return f;
}

void BM_AutoProgram(benchmark::State& state) {
  const Run run = static_cast<Run>(state.range(0));
  Figures f;
  for (auto _ : state) f = Program(run);
  g_figures[state.range(0)] = f;
  if (!f.ok) state.SkipWithError("the run failed");
  state.counters["sim_s"] = f.simS;
  state.counters["wall_ms"] = f.wallMs;
  state.counters["usb_out"] = f.transfersOut;
}

// UseRealTime makes the library report wall time; CPU time of the calling thread would miss what
// the selector's workers do.
BENCHMARK(BM_AutoProgram)->Arg(0)->Name("one_adapter")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoProgram)->Arg(1)->Name("eight_in_parallel")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoProgram)->Arg(2)->Name("eight_in_turn")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const char* names[3] = {"one adapter", "8 in parallel", "8 in turn"};
  std::printf("\n%-14s %10s %10s %8s\n", "run", "sim s", "wall ms", "OUT");
  for (int i = 0; i < 3; ++i) {
    const Figures& f = g_figures[i];
    std::printf("%-14s %10.3f %10.1f %8d%s\n", names[i], f.simS, f.wallMs, f.transfersOut,
                f.ok ? "" : "  FAILED");
  }
  const Figures& one = g_figures[0];
  const Figures& parallel = g_figures[1];
  // Both of one adapter's times are divisors below, so the line is left out when either is zero,
  // as after a run that gave up early.
  if (one.simS > 0 && one.wallMs > 0) {
    std::printf("8 in parallel / 1: %.3f of the simulated time, %.2f of the wall time (%u cores)\n",
                parallel.simS / one.simS, parallel.wallMs / one.wallMs,
                std::thread::hardware_concurrency());
  }
  // If each adapter took 2 s, eight in turn would take 16 s against about 2 s in parallel, and the
  // line would read about 8.00.
  if (parallel.simS > 0) {
    std::printf("8 in turn / 8 in parallel: %.2f of the simulated time\n",
                g_figures[2].simS / parallel.simS);
  }
  return 0;
}
