// Auto Program of a full random CC2530F256 image (the last page holds the
// lock bits) through the API library's operations, and a blank check of
// the largest range F_Sectors_Blank_Check takes on erased chips: the gang
// build on six targets against the single-target build on one. Prints, per
// run, the simulated hardware time (the bench's realistic timing model),
// the host CPU of the whole run (library, engine and bench) and the USB
// traffic, then the six-target run's time against the one-target run's.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "apilib/api_ops.h"
#include "apilib/api_state.h"
#include "engine/adapter/adapter.h"
#include "bench/bench_common.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "gang/engine/gang_state.h"
#include "platform/usb/bench.h"
#include "sim/bench/bench.h"

namespace {

using benchcommon::Figures;
using benchcommon::LoadImage;
using benchcommon::ThreadCpuNs;

Figures g_figures[2];
Figures g_blankFigures[2];

// Runs `operation` on a fresh bench with CC2530F256 targets, taking the
// figures of the operation alone.
Figures Measure(bool gang, int32_t (*operation)(), int32_t wanted) {
  Figures f;
  std::string text = gang ? "adapter serial=20041234 type=8 firmware=gang\n"
                          : "adapter serial=20041234 type=8 firmware=current\n";
  for (int p = 1; p <= (gang ? 6 : 1); ++p)
    text += "target port=" + std::to_string(p) + " chip=CC2530F256\n";
  std::string error;
  auto bench = sim::Bench::Parse(text, &error);
  if (!bench) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    return f;
  }
  platform::usb::ScopedBench scoped(bench);
  Engine_Set_Edition(kSingleEdition);
  Api_Ops_Use(gang);
  Link_Construct();
  Adapter_Reset_State();
  Setup_Reset_Defaults();
  Adapter_Enumerate();
  if (Adapter_Open_Index(0) != 1) return f;
  std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
  g_setup.SelectedProcessorIndex = Devtable_Find_By_Name("CC2530F256");
  Devtable_Select();
  g_setup.PowerFromPODEnable = 1;
  g_setup.TargetsEnableMask = kAllTargets;
  g_setup.FlashEraseModeIndex = 1;
  g_setup.VerifyModeIndex = 2;
  LoadImage();
  const auto before = bench->adapter(0).counters();
  const uint64_t simStart = bench->clock().NowUs();
  const uint64_t cpuStart = ThreadCpuNs();
  const int32_t result = operation();
  f.cpuMs = (ThreadCpuNs() - cpuStart) / 1e6;
  f.simS = (bench->clock().NowUs() - simStart) / 1e6;
  const auto c = bench->adapter(0).counters();
  f.transfersOut = c.transfersOut - before.transfersOut;
  f.packets = c.packets - before.packets;
  f.replies = c.replies - before.replies;
  f.ok = result == (wanted < 0 ? (gang ? 0x3F : 1) : wanted) && bench->Breaches().empty();
  Link_Close();
  Engine_Set_Edition(kSingleEdition);
  g_targetLineBits.activeMask = 0x3F;
  return f;
}

int32_t AutoProgram() {
  const int32_t result = Api_Run_Operation(kOpAutoProgram);
  int passed = 0;
  for (int t = 0; t < 6; ++t) passed += g_apiTargetResult[t] == 1 ? 1 : 0;
  return result == 1 && passed == (Api_Ops_Gang() ? 6 : 1) ? 1 : 0;
}

// The target opened first; the check alone is measured.
int32_t LargestBlankCheck() {
  if (Api_Run_Operation(kOpOpenTarget) != 1) return 0;
  return Api_Sectors_Blank_Check(0, 0x3FFFD);
}

void Count(benchmark::State& state, const Figures& f) {
  if (!f.ok) state.SkipWithError("the run failed");
  state.counters["sim_s"] = f.simS;
  state.counters["host_cpu_ms"] = f.cpuMs;
  state.counters["usb_out"] = f.transfersOut;
  state.counters["usb_packets"] = f.packets;
  state.counters["usb_replies"] = f.replies;
}

void BM_AutoProgram(benchmark::State& state) {
  const bool gang = state.range(0) == 1;
  Figures f;
  for (auto _ : state) f = Measure(gang, AutoProgram, 1);
  g_figures[state.range(0)] = f;
  Count(state, f);
}

void BM_BlankCheck(benchmark::State& state) {
  const bool gang = state.range(0) == 1;
  Figures f;
  for (auto _ : state) {
    Figures open = Measure(gang, [] { return Api_Run_Operation(kOpOpenTarget) != 0 ? 1 : 0; }, 1);
    Figures whole = Measure(gang, LargestBlankCheck, -1);
    // The open's share taken out.
    f = whole;
    f.simS -= open.simS;
    f.cpuMs -= open.cpuMs;
    f.transfersOut -= open.transfersOut;
    f.packets -= open.packets;
    f.replies -= open.replies;
    f.ok = whole.ok && open.ok;
  }
  g_blankFigures[state.range(0)] = f;
  Count(state, f);
}

BENCHMARK(BM_AutoProgram)->Arg(0)->Name("single_1_target")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoProgram)->Arg(1)->Name("gang_6_targets")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlankCheck)->Arg(0)->Name("blank_check_single_1_target")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlankCheck)->Arg(1)->Name("blank_check_gang_6_targets")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const char* names[2] = {"single, 1", "gang, 6"};
  const char* titles[2] = {"Auto Program", "F_Sectors_Blank_Check(0, 0x3FFFD), erased chips"};
  const Figures* runs[2] = {g_figures, g_blankFigures};
  for (int r = 0; r < 2; ++r) {
    std::printf("\n%s\n%-12s %10s %12s %8s %8s %8s\n", titles[r], "run", "sim s", "host CPU ms",
                "OUT", "packets", "replies");
    for (int i = 0; i < 2; ++i) {
      const Figures& f = runs[r][i];
      std::printf("%-12s %10.3f %12.1f %8d %8d %8d%s\n", names[i], f.simS, f.cpuMs,
                  f.transfersOut, f.packets, f.replies, f.ok ? "" : "  FAILED");
    }
    if (runs[r][0].simS > 0) {
      std::printf("gang on 6 / single on 1: %.3f of the time\n", runs[r][1].simS / runs[r][0].simS);
    }
  }
  return 0;
}
