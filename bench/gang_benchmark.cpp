// A full random CC2530F256 image (254 KB; the last page holds the lock
// bits) erased, blank-checked, written and verified by sums through the
// gang adapter, once with one target enabled and once with all six, and
// the same run on one chip through a single-target adapter. Prints, per
// run, the simulated hardware time (the bench's realistic timing model),
// the host CPU of the whole run (engine and bench), and the USB traffic
// (OUT transfers, their packets, and replies); then the six-target run's
// time against the one-target run's.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "bench/bench_common.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "engine/target/loops.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/gang_state.h"
#include "gang/engine/transfer.h"
#include "platform/usb/bench.h"
#include "sim/bench/bench.h"

namespace {

using benchcommon::Figures;
using benchcommon::LoadImage;
using benchcommon::ThreadCpuNs;

// The values double as the benchmark arguments 0, 1 and 2 and as indexes into g_figures and the
// names in main, so the order must stay in step with both.
enum class Run { kGangOne, kGangSix, kSingle };

Figures g_figures[3];

std::string BenchText(Run run) {
  std::string text = run == Run::kSingle
                         ? "adapter serial=20041234 type=8 firmware=current vtarget=3300\n"
                         : "adapter serial=20041234 type=8 firmware=gang vtarget=3300\n";
  // Both gang runs get all six targets on the bench, so they differ in the enabled mask alone.
  const int ports = run == Run::kSingle ? 1 : 6;
  for (int p = 1; p <= ports; ++p)
    text += "target port=" + std::to_string(p) + " chip=CC2530F256\n";
  return text;
}

Figures Program(Run run) {
  Figures f;
  std::string error;
  auto bench = sim::Bench::Parse(BenchText(run), &error);
  if (!bench) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    return f;
  }
  platform::usb::ScopedBench scoped(bench);
  Setup_Reset_Defaults();
  Engine_Set_Edition(run == Run::kSingle ? kSingleEdition : kGangProgramEdition);
  Link_Construct();
  if (Link_Open_Adapter(-1) != 1 || Link_Open_Adapter(0) != 1) return f;
  g_link.hwVersion = bench->adapter(0).hwVersion();
  g_setup.SelectedProcessorIndex = Devtable_Find_By_Name("CC2530F256");
  Devtable_Select();
  LoadImage();
  g_setup.FlashEraseModeIndex = 1;
  // Both clocks start after the link is open and the image loaded, so the times cover connecting
  // through verifying and leave the setup out.
  const uint64_t simStart = bench->clock().NowUs();
  const uint64_t cpuStart = ThreadCpuNs();
  bool ok = true;
  if (run == Run::kSingle) {
    // The chain stops at the first step that does not return 1, so no later step runs on a chip
    // left half done. g_flashEnd is the last address, hence the + 1.
    ok = Tgt_Connect() == 1 && Code_Build_Masks(1, 0) == 1 && Tgt_Erase_All() == 1 &&
         Tgt_Blank_Check() == 1 && Tgt_Write_Range(0, g_flashEnd + 1) == 1 &&
         Code_Word_Sum_Verify_Mask() == 1 && Tgt_Verify_Checksum() == 1;
  } else {
    Gang_State_Start_Run();
    // 0x3F sets bits 0 to 5, one per target; 0x20 sets bit 5 alone, which leaves a single target
    // enabled.
    Adapter_Set_Target_Mask(run == Run::kGangSix ? 0x3F : 0x20);
    ok = Tgt_Connect(kGangAccess) == 1 && Code_Build_Masks(1, 0) == 1 &&
         Tgt_Erase_All(kGangAccess) == 1 && Tgt_Blank_Check_All(kGangAccess) == 1 &&
         Tgt_Write_Range(0, g_flashEnd + 1, kGangAccess) == 1 &&
         Tgt_Verify_Checksum(kGangAccess) == 1;
    // The calls above answer for the gang as a whole; here each active target's own verify result
    // must be 1 too. Inactive targets are passed over, as they took no part.
    for (int t = 0; t < kGangTargets; ++t) {
      if (Target_Line_Active(t)) ok = ok && g_gangState.verify[t] == 1;
    }
  }
  f.cpuMs = (ThreadCpuNs() - cpuStart) / 1e6;
  f.simS = (bench->clock().NowUs() - simStart) / 1e6;
  // The counters are read whole, with no starting value taken off, so unlike the times they
  // include any traffic from opening the link.
  const auto c = bench->adapter(0).counters();
  f.transfersOut = c.transfersOut;
  f.packets = c.packets;
  f.replies = c.replies;
  f.ok = ok && bench->Breaches().empty();
  Link_Close();
  // The edition and the active mask are globals that outlive this run, so they go back to the
  // single edition and all six lines before the next run starts.
  Engine_Set_Edition(kSingleEdition);
  g_targetLineBits.activeMask = 0x3F;
  return f;
}

void BM_Program(benchmark::State& state) {
  const Run run = static_cast<Run>(state.range(0));
  Figures f;
  for (auto _ : state) f = Program(run);
  // Stored even when the run failed, so that main can still print the row and mark it.
  g_figures[state.range(0)] = f;
  if (!f.ok) state.SkipWithError("the run failed");
  state.counters["sim_s"] = f.simS;
  state.counters["host_cpu_ms"] = f.cpuMs;
  state.counters["usb_out"] = f.transfersOut;
  state.counters["usb_packets"] = f.packets;
  state.counters["usb_replies"] = f.replies;
}

// One iteration is fixed because the library would otherwise repeat the run until its minimum time
// is reached. The time it reports itself spans all of Program, setup included; the counters carry
// the measured part.
BENCHMARK(BM_Program)->Arg(0)->Name("gang_1_target")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Program)->Arg(1)->Name("gang_6_targets")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Program)->Arg(2)->Name("single_adapter")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const char* names[3] = {"gang, 1 target", "gang, 6 targets", "single adapter"};
  std::printf("\n%-16s %10s %12s %8s %8s %8s\n", "run", "sim s", "host CPU ms", "OUT", "packets",
              "replies");
  for (int i = 0; i < 3; ++i) {
    const Figures& f = g_figures[i];
    std::printf("%-16s %10.3f %12.1f %8d %8d %8d%s\n", names[i], f.simS, f.cpuMs, f.transfersOut,
                f.packets, f.replies, f.ok ? "" : "  FAILED");
  }
  // The ratio needs a one-target time above zero to divide by. Runs of 30 s and 33 s, for example,
  // would print 1.100.
  if (g_figures[0].simS > 0) {
    std::printf("6 targets / 1 target: %.3f of the time (target: within 1.2)\n",
                g_figures[1].simS / g_figures[0].simS);
  }
  return 0;
}
