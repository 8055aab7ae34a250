// Writes and reads back 256 KB on a simulated CC2530F256 through the debug
// library, as a debugger's download and memory view do: the library opened
// on a model-6 adapter, the chip identified and erased, the whole flash
// written with one F_write_flash_memory call (chunks of 256 bytes) and read
// back with one F_read_flash_memory call. Reports, per phase, the simulated
// hardware time, the USB transfers (OUT and IN) beside the number the
// library's procedure needs (derived below), and the host CPU of the whole
// run (library and bench together).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "debuglib/include/ccYQDhil.h"
#include "platform/usb/bench.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/ports/target_port.h"

namespace {

constexpr int kFlash = 0x40000;
constexpr int kChunk = 256;
constexpr int kBanks = kFlash / 0x8000;
constexpr int kReadPiece = 896;

// Transfers the procedure needs (a send is 1, a round trip 2):
// write: the routines loaded once: the clock measured (debug entry: RESET
//   active, pulses and release, entry command with GET_CHIP_ID: 3 sends;
//   CLKCON and HALT: 2 sends; the clock routine: 1 send; two runs, each a
//   send and the DPTR read, a round trip: 6), the banked routine (1 send)
//   and the DMA descriptor (1 send): 14; then one send a chunk, the last
//   chunk's carrying the status query (its reply: 1 IN).
constexpr int kWriteNeeds = 14 + kFlash / kChunk + 1;
// read: per bank, pieces of 896 bytes each read by one word fetch (a round
//   trip); the closing command goes out at the end (1 send).
constexpr int kPiecesPerBank = (0x8000 + kReadPiece - 1) / kReadPiece;
constexpr int kReadNeeds = kBanks * kPiecesPerBank * 2 + 1;

uint64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

template <typename F>
F* Get(void* h, const char* name) {
  return reinterpret_cast<F*>(dlsym(h, name));
}

void WriteAndReadBack(benchmark::State& state) {
  const std::string path = std::string(YQD_BINARY_DIR) + "/bin/ccYQDhil.so";
  for (auto _ : state) {
    auto bench = std::make_shared<sim::Bench>();
    sim::AdapterConfig config;
    config.type = 6;
    config.serial = 20041234;
    sim::Adapter& adapter = bench->AddAdapter(config);
    adapter.Part<sim::TargetPort>().Attach(
        std::make_unique<sim::cc::CcChip>(*sim::cc::FindChip("CC2530F256")));
    platform::usb::ScopedBench scoped(bench);
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
      state.SkipWithError(dlerror());
      return;
    }
    auto transfers = [&] {
      const auto c = adapter.counters();
      return static_cast<double>(c.transfersOut + c.replies);
    };
    auto now = [&] { return static_cast<double>(bench->clock().NowUs()); };
    std::vector<char> image(kFlash);
    std::mt19937 random(1);
    for (char& b : image) b = static_cast<char>(random());
    std::vector<char> back(kFlash);

    const uint64_t cpu0 = ThreadCpuNs();
    const double t0 = now();
    Get<int(const char*)>(h, "F_InitYQD")("*");
    Get<int(int)>(h, "F_set_Vcc")(3300);
    TargetDeviceInfo info{};
    Get<int(TargetDeviceInfo*)>(h, "F_get_target_device")(&info);
    Get<int()>(h, "F_erase_mass_memory")();
    const double t1 = now();
    const double x1 = transfers();
    const int wrote =
        Get<int(int, const char*, int)>(h, "F_write_flash_memory")(0, image.data(), kFlash);
    const double t2 = now();
    const double x2 = transfers();
    const int read = Get<int(int, char*, int)>(h, "F_read_flash_memory")(0, back.data(), kFlash);
    const double t3 = now();
    const double x3 = transfers();
    const uint64_t cpu = ThreadCpuNs() - cpu0;
    const bool same = std::memcmp(back.data(), image.data(), kFlash) == 0;
    const bool flashSame = std::memcmp(adapter.Part<sim::TargetPort>().chip()->Flash().main.data(),
                                       image.data(), kFlash) == 0;
    dlclose(h);
    if (wrote != 1 || read != 1 || !same || !flashSame || info.status != 0x11) {
      state.SkipWithError("the image did not arrive whole");
      return;
    }
    state.counters["open_erase_s"] = (t1 - t0) / 1e6;
    state.counters["write_s"] = (t2 - t1) / 1e6;
    state.counters["read_s"] = (t3 - t2) / 1e6;
    state.counters["write_xfers"] = x2 - x1;
    state.counters["write_needs"] = kWriteNeeds;
    state.counters["read_xfers"] = x3 - x2;
    state.counters["read_needs"] = kReadNeeds;
    state.counters["host_cpu_ms"] = static_cast<double>(cpu) / 1e6;
  }
}

BENCHMARK(WriteAndReadBack)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
