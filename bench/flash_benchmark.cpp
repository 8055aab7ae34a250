// Erases, writes and verifies a full 254 KB image on a simulated CC2530F256
// behind a newer adapter, the way a programming run does, at every speed
// index the adapter offers (SoCSpeedIndex 0, 1, 2: 8, 3 and 1 MHz, set by
// the firmware check at the start of the procedure) and under both timing
// models of the bench (realistic, optimistic: sim/timing/timing.h). Reports per
// run, as Google Benchmark counters:
//   engine_cpu_ms    the engine's own host CPU: the thread's CPU time less
//                    the time spent inside the USB backend's calls and less
//                    the cost of the clock reads that measure them
//   bench_cpu_ms     the CPU time inside those calls (the simulated bench)
//   usb_transfers    OUT and IN transfers on the bus, all phases
//   usb_out_B/KB     bytes sent per KB of image
//   <phase>_s        simulated hardware time of connect, erase, write and
//                    verify; sim_s their sum
//   <phase>_xfers    transfers of each phase
//   floor_s          the chip's own flash time: chip erase and every word
//                    written, at the data sheet's figures
// and then a summary: each phase's simulated time under both models side
// by side with the floor, and each phase's transfers beside the number
// derived by hand (kExpectedTransfers below): the procedure's own and the
// status fetches of the write's check.
#include <benchmark/benchmark.h>

#include <time.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>

#include "bench/bench_common.h"
#include "engine/adapter/adapter.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/loops.h"
#include "engine/util/timing.h"
#include "platform/os/clock.h"
#include "platform/usb/bench.h"
#include "platform/usb/usb.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/ports/target_port.h"
#include "sim/timing/timing.h"

namespace {

using platform::usb::Backend;
using platform::usb::Device;
using platform::usb::DeviceInfo;

enum Phase { kConnect, kErase, kWrite, kVerify, kPhases };
constexpr const char* kPhaseNames[kPhases] = {"connect", "erase", "write", "verify"};

using benchcommon::kImageBytes;
constexpr int32_t kBlocks = kImageBytes / 256;    // 1016 blocks of 256 bytes
constexpr int32_t kPageBytes = 2048;              // the CC2530F256's flash page
constexpr int32_t kPages = kImageBytes / kPageBytes;  // 127 pages, each a range
constexpr int32_t kBlocksPerPage = kPageBytes / 256;  // 8
// The write's status check: statuses kept in the adapter are fetched with
// a range's last block, and after this many blocks within a range.
constexpr int32_t kStatusBatch = 64;

// The transfers of each phase on a newer adapter with a CC2530F256,
// counted by hand: first those the procedure itself needs, then the status
// fetches of the flash write's check, which the engine adds. A "send" is
// an OUT alone; a "round trip" an OUT and the IN of its reply (2). One OUT
// carries a frame of up to 21 packets (1342 bytes): commands collected
// into the frame go out together at the next send.
//
// procedure
// connect                                                             22
//   firmware check: firmware id read (round trip); current firmware, so
//   only the clock command for the speed index (send); the id read again
//   and saved (round trip)                                         2+1+2
//   probe: pins and debug port attach (send); debug entry: RESET active
//   (send), two clock pulses, 20 us, RESET released (send), the memory
//   map command and GET_CHIP_ID (send); READ_STATUS, GET_CHIP_ID,
//   READ_STATUS (round trip)                                   1+1+1+1+2
//   the RAM test: 0x5A written to internal RAM 0x70 and read back
//   (round trip)                                                       2
//   chip information: 2 bytes of XDATA at 0x6276 (round trip)          2
//   flash timing: the clock measured by two runs of the clock routine:
//   the routine written (send), run 1, 5050 us, HALT (send), DPL/DPH
//   read (round trip), run 2, 50 us, HALT (send), DPL/DPH read (round
//   trip)                                                      1+1+2+1+2
// erase (FlashEraseModeIndex 1: the chip erase)                       12
//   flash timing as above                                              7
//   NOP and CHIP_ERASE (send)                                          1
//   a status read every 10 ms until the erase is over: the 20 ms chip
//   erase of the data sheet is over at the second (2 round trips)      4
// write                                                             1025
//   the flash routine: flash timing as above (7), the 93-byte routine
//   written to XDATA (send), the DMA descriptor written (send)     7+1+1
//   each of the 1016 blocks of 256 bytes: the burst write (7 packets
//   with the commands around it), the routine run, the adapter delay,
//   the wait for line 0x85 and the status query kept in the adapter's
//   result buffer, all in one send                                  1016
// verify (the checksum verify: word sums of 128-byte runs)            1047
//   the block-sum routine written (send)                               1
//   runs the chip can sum: 32 blocks (4 KB) a routine run: parameters
//   written (send), run, wait and the 96 bytes of sums read (round trip)
//   = 3 a run; bank 0 (32 KB) 8 runs, banks 1 to 7 each 6 runs over the
//   24 KB above the RAM window (the last bank's 22 KB as well: its 6th
//   run reaches past the image)                            3 * (8 + 7*6)
//   runs the chip cannot sum: the first 8 KB of banks 1 to 7 lie in the
//   CPU's RAM window (0x8000..0x9FFF): each 128-byte run is read through
//   the block read (round trip)                            2 * (7 * 64)
//
// status fetches (the write's check: every block's status is read)
// write                                                              127
//   the run writes each of the 127 pages as a range of its own (8
//   blocks). The request of a range's last block also asks for the reply
//   and leads with the fetch of the statuses kept for the range's earlier
//   blocks; that request is the last block's send above, so the fetch
//   costs only the IN of its reply: 1 a range, and 1 more for every 64
//   blocks within a range (none here: a page is 8)        127 * ceil(8/64)
// connect, erase and verify write no flash                             0
struct ExpectedCount {
  uint64_t procedure;      // the procedure as derived above
  uint64_t statusFetches;  // the replies that fetch the write's statuses
};
constexpr ExpectedCount kExpectedTransfers[kPhases] = {
    {5 + 6 + 2 + 2 + 7, 0},
    {7 + 1 + 4, 0},
    {9 + kBlocks, kPages * ((kBlocksPerPage + kStatusBatch - 1) / kStatusBatch)},
    {1 + 3 * (8 + 7 * 6) + 2 * (7 * 64), 0},
};

// CPU time of the calling thread, in nanoseconds.
using benchcommon::ThreadCpuNs;

// What one ThreadCpuNs() call costs, measured once. Every timed USB call
// reads the clock twice; about one read's cost falls outside the call and
// would otherwise be counted as the engine's.
uint64_t ClockReadNs() {
  static const uint64_t cost = [] {
    constexpr int kReads = 20000;
    const uint64_t start = ThreadCpuNs();
    uint64_t sink = 0;
    for (int i = 0; i < kReads; ++i) sink += ThreadCpuNs();
    benchmark::DoNotOptimize(sink);
    return (ThreadCpuNs() - start) / kReads;
  }();
  return cost;
}

struct UsbCount {
  int phase = kConnect;
  std::array<uint64_t, kPhases> transfers{};
  uint64_t bytesOut = 0;
  uint64_t insideNs = 0;  // CPU time inside the backend's calls
};

// Passes every call to the bench's backend, counts the traffic by phase and
// the CPU time spent inside the calls.
class CountingDevice final : public Device {
 public:
  CountingDevice(std::unique_ptr<Device> inner, UsbCount& count)
      : inner_(std::move(inner)), count_(count) {}
  int BulkOut(uint8_t ep, const uint8_t* data, size_t length, size_t* sent,
              unsigned timeoutMs) override {
    ++count_.transfers[count_.phase];
    count_.bytesOut += length;
    const uint64_t start = ThreadCpuNs();
    const int r = inner_->BulkOut(ep, data, length, sent, timeoutMs);
    count_.insideNs += ThreadCpuNs() - start;
    return r;
  }
  int BulkIn(uint8_t ep, uint8_t* data, size_t length, size_t* received,
             unsigned timeoutMs) override {
    ++count_.transfers[count_.phase];
    const uint64_t start = ThreadCpuNs();
    const int r = inner_->BulkIn(ep, data, length, received, timeoutMs);
    count_.insideNs += ThreadCpuNs() - start;
    return r;
  }
  int ClearHalt(uint8_t ep) override { return inner_->ClearHalt(ep); }
  int Reset() override { return inner_->Reset(); }

 private:
  std::unique_ptr<Device> inner_;
  UsbCount& count_;
};

class CountingBackend final : public Backend {
 public:
  CountingBackend(Backend& inner, UsbCount& count) : inner_(inner), count_(count) {}
  const char* Name() const override { return "counting"; }
  int List(std::vector<DeviceInfo>* devices) override { return inner_.List(devices); }
  int Open(const DeviceInfo& info, std::unique_ptr<Device>* device) override {
    std::unique_ptr<Device> inner;
    const int r = inner_.Open(info, &inner);
    if (r == 0) *device = std::make_unique<CountingDevice>(std::move(inner), count_);
    return r;
  }

 private:
  Backend& inner_;
  UsbCount& count_;
};

struct RunResult {
  bool ok = false;
  std::array<uint64_t, kPhases> simUs{};
  std::array<uint64_t, kPhases> transfers{};
  uint64_t bytesOut = 0;
  uint64_t engineCpuNs = 0;
  uint64_t benchCpuNs = 0;
  uint32_t interfaceKhz = 0;
};

// Results by speed index and model, for the summary.
std::map<std::pair<int, int>, RunResult> g_results;

RunResult ProgramOnce(int speedIndex, sim::timing::Model model) {
  RunResult result;
  const sim::cc::ChipFigures* figures = sim::cc::FindChip("CC2530F256");
  auto bench = std::make_shared<sim::Bench>();
  bench->SetTimingModel(model);
  sim::AdapterConfig config;
  config.type = 8;
  config.serial = 20041234;
  sim::Adapter& adapter = bench->AddAdapter(config);
  sim::TargetPort& port = adapter.Part<sim::TargetPort>();
  port.ownSupplyMv = 3300;
  port.Attach(std::make_unique<sim::cc::CcChip>(*figures));
  platform::usb::ScopedBench scoped(bench);
  UsbCount count;
  CountingBackend counting(platform::usb::CurrentBackend(), count);
  platform::usb::ScopedBackend scopedCounting(counting);

  // The program's start-up: the adapter list, the adapter opened, the
  // setup read; then the image loaded and the masks built.
  Link_Construct();
  Adapter_Enumerate();
  Adapter_Open_Index(0);
  std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
  Setup_Reset_Defaults();
  g_setup.SoCSpeedIndex = speedIndex;
  g_setup.SelectedProcessorIndex = 26;  // CC2530F256
  g_setup.FlashEraseModeIndex = 1;      // the chip erase
  Devtable_Select();
  Code_Clear_Main_Image();
  std::mt19937 random(1);
  for (int32_t a = 0; a < kImageBytes; ++a) {
    Code_Image_Put(g_code.image, a, static_cast<uint8_t>(random()));
  }
  g_code.loaded = 1;
  count = {};

  auto now = [] { return platform::os::CurrentClock().NowUs(); };
  const uint64_t cpuStart = ThreadCpuNs();
  std::array<uint64_t, kPhases + 1> at{};
  at[kConnect] = now();
  // Connect: the firmware check that starts every procedure sets the
  // interface clock from the speed index; then the chip is connected.
  count.phase = kConnect;
  bool ok = Adapter_Check_Firmware() == 1 && Tgt_Connect() == 1 && Code_Build_Masks(1, 0) == 1;
  at[kErase] = now();
  count.phase = kErase;
  ok = ok && Tgt_Erase_Pages() == 1;
  at[kWrite] = now();
  // Write: the flash routine loaded, every page that holds data written as
  // a range of its own (as the programming procedure writes them), 20 ms
  // after the last.
  count.phase = kWrite;
  if (ok) {
    Tgt_Dbg_Load_Flash_Routine();
    for (int32_t p = 0; ok && p < g_code.pageCount; ++p) {
      if (g_code.pages[p].write)
        ok = Tgt_Write_Range(g_code.pages[p].start, g_code.pages[p].size) == 1;
    }
    Delay_Ms(20);
  }
  at[kVerify] = now();
  count.phase = kVerify;
  ok = ok && Code_Word_Sum_Verify_Mask() == 1 && Tgt_Verify_Checksum() == 1;
  at[kPhases] = now();
  const uint64_t cpu = ThreadCpuNs() - cpuStart;

  result.ok =
      ok &&
      std::memcmp(port.chip()->Flash().main.data(), g_code.writeImage.data, kImageBytes) == 0 &&
      bench->Breaches().empty();
  for (int p = 0; p < kPhases; ++p) {
    result.simUs[p] = at[p + 1] - at[p];
    result.transfers[p] = count.transfers[p];
  }
  result.bytesOut = count.bytesOut;
  result.benchCpuNs = count.insideNs;
  uint64_t calls = 0;
  for (uint64_t n : count.transfers) calls += n;
  const uint64_t measuring = count.insideNs + calls * ClockReadNs();
  result.engineCpuNs = cpu > measuring ? cpu - measuring : 0;
  result.interfaceKhz = port.clockKhz();
  Link_Close();
  return result;
}

// The chip's own flash time for the image: the chip erase and every word.
double FloorSeconds() {
  const sim::timing::FlashTimes& t = sim::cc::FlashTimesOf(*sim::cc::FindChip("CC2530F256"));
  return (t.chipEraseUs + (kImageBytes / 4) * t.wordWriteUs) / 1e6;
}

void FullImageCc2530(benchmark::State& state) {
  const int speedIndex = static_cast<int>(state.range(0));
  const auto model = static_cast<sim::timing::Model>(state.range(1));
  state.SetLabel(std::string(sim::timing::ModelName(model)) + ", speed index " +
                 std::to_string(speedIndex));
  RunResult r;
  for (auto _ : state) {
    r = ProgramOnce(speedIndex, model);
    if (!r.ok) state.SkipWithError("the image did not reach the chip intact");
  }
  g_results[{speedIndex, static_cast<int>(model)}] = r;
  uint64_t transfers = 0, simUs = 0;
  for (int p = 0; p < kPhases; ++p) {
    transfers += r.transfers[p];
    simUs += r.simUs[p];
    state.counters[std::string(kPhaseNames[p]) + "_s"] = r.simUs[p] / 1e6;
    state.counters[std::string(kPhaseNames[p]) + "_xfers"] = static_cast<double>(r.transfers[p]);
  }
  state.counters["engine_cpu_ms"] = r.engineCpuNs / 1e6;
  state.counters["bench_cpu_ms"] = r.benchCpuNs / 1e6;
  state.counters["usb_transfers"] = static_cast<double>(transfers);
  state.counters["usb_out_B/KB"] = r.bytesOut / (kImageBytes / 1024.0);
  state.counters["sim_s"] = simUs / 1e6;
  state.counters["floor_s"] = FloorSeconds();
}

BENCHMARK(FullImageCc2530)
    ->ArgNames({"speed", "model"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void PrintSummary() {
  std::printf("\nSimulated time per phase (s), realistic / optimistic model; flash floor %.3f s\n",
              FloorSeconds());
  std::printf("%-12s %-10s", "speed index", "clock");
  for (int p = 0; p < kPhases; ++p) std::printf(" %19s", kPhaseNames[p]);
  std::printf(" %19s\n", "total");
  for (int speed = 0; speed <= 2; ++speed) {
    const auto real = g_results.find({speed, 0});
    const auto opt = g_results.find({speed, 1});
    if (real == g_results.end() || opt == g_results.end()) continue;
    std::printf("%-12d %6u kHz", speed, real->second.interfaceKhz);
    uint64_t totalReal = 0, totalOpt = 0;
    for (int p = 0; p < kPhases; ++p) {
      std::printf("     %6.3f / %6.3f", real->second.simUs[p] / 1e6, opt->second.simUs[p] / 1e6);
      totalReal += real->second.simUs[p];
      totalOpt += opt->second.simUs[p];
    }
    std::printf("     %6.3f / %6.3f\n", totalReal / 1e6, totalOpt / 1e6);
  }
  std::printf("\nHost CPU (ms), USB transfers and bytes sent per KB of image\n");
  std::printf("%-12s %-11s %11s %11s %10s %10s\n", "speed index", "model", "engine CPU",
              "bench CPU", "transfers", "out B/KB");
  for (const auto& [key, r] : g_results) {
    uint64_t transfers = 0;
    for (uint64_t t : r.transfers) transfers += t;
    std::printf("%-12d %-11s %11.1f %11.1f %10llu %10.1f\n", key.first,
                sim::timing::ModelName(static_cast<sim::timing::Model>(key.second)),
                r.engineCpuNs / 1e6, r.benchCpuNs / 1e6, static_cast<unsigned long long>(transfers),
                r.bytesOut / (kImageBytes / 1024.0));
  }
  const auto any = g_results.find({1, 0});
  if (any == g_results.end()) return;
  std::printf("\nUSB transfers per phase: measured, and derived by hand: the procedure's\n"
              "own and the status fetches of the write's check\n");
  std::printf("%-10s %10s %10s %15s %10s\n", "phase", "measured", "procedure", "status fetches",
              "derived");
  for (int p = 0; p < kPhases; ++p) {
    const uint64_t measured = any->second.transfers[p];
    const ExpectedCount& e = kExpectedTransfers[p];
    const uint64_t derived = e.procedure + e.statusFetches;
    std::printf("%-10s %10llu %10llu %15llu %10llu%s\n", kPhaseNames[p],
                static_cast<unsigned long long>(measured),
                static_cast<unsigned long long>(e.procedure),
                static_cast<unsigned long long>(e.statusFetches),
                static_cast<unsigned long long>(derived), measured == derived ? "" : "  DIFFERS");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}
