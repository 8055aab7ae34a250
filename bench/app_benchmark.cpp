// AUTO PROGRAM of a full CC2530F256 image through the programmer's main
// window and its worker thread (headless), on the simulated bench, beside
// the same image programmed by the engine alone (firmware check, connect,
// chip erase, write, verify by checksum, as flash_benchmark does). Each variant runs
// once on a fresh bench; the summary prints per variant:
//   host CPU ms   CPU time of the whole process during the run (the
//                 program's threads and the simulated bench together),
//                 the least of three runs
//   transfers     OUT transfers to the adapter
//   sim s         simulated time from the press to the worker's end (for
//                 the engine alone: from the connect to the verify's end)
// and, for the application, what each variant adds on top of the one
// before it: the run frame (adapter check, supply switched on and its
// settle, the second connect after the erase; the procedure called on
// this thread with no window), the window updates (the same run from the
// window's button on its worker), the blank check, the IEEE address read before the erase, written
// back and read again, the label read, the lock bits.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/adapter/adapter.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_file.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/loops.h"
#include "engine/target/power.h"
#include "engine/util/timing.h"
#include "platform/os/clock.h"
#include "platform/ui/headless.h"
#include "platform/usb/bench.h"
#include "programmer/edition/app_state.h"
#include "programmer/files/code_file_read.h"
#include "programmer/edition/command_line.h"
#include "programmer/dialogs/about_dialog.h"
#include "programmer/edition/edition.h"
#include "programmer/run/frame.h"
#include "programmer/single/main_dialog.h"
#include "programmer/single/main_dialog_ids.h"
#include "programmer/single/procedures_single.h"
#include "programmer/edition/report.h"
#include "programmer/files/setup_file.h"
#include "programmer/run/single_run.h"
#include "programmer/run/steps.h"
#include "programmer/run/worker.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"
#include "sim/ports/target_port.h"

namespace {

constexpr int32_t kImageBytes = 0x40000 - 2048;  // the last page holds the lock bits
constexpr const char* kBenchText =
    "adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC2530F256\n";

enum Variant {
  kEngineOnly,
  kAutoNoWindow,
  kAutoPlain,
  kAutoBlank,
  kAutoIeee,
  kAutoLabel,
  kAutoLock,
  kVariants
};
constexpr const char* kVariantNames[kVariants] = {
    "engine alone",   "AUTO, no window", "AUTO PROGRAM", "+ blank check",
    "+ IEEE address", "+ label read",    "+ lock bits"};
constexpr const char* kAdds[kVariants] = {
    "",
    "run frame: adapter check, supply on and settled, 2nd connect after the erase",
    "window: report, lamps, progress bar and fields, carried to the GUI thread",
    "blank check of the whole flash",
    "IEEE address read before the erase, written back, read again",
    "target label read (SN and model locations)",
    "lock bits written and read back"};

struct Figures {
  bool ok = false;
  double cpuMs = 0;
  int transfers = 0;
  double simS = 0;
};
std::map<int, Figures> g_figures;

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void FillImage() {
  Code_Clear_Main_Image();
  std::mt19937 random(17);
  for (int32_t a = 0; a < kImageBytes; ++a) {
    Code_Image_Put(g_code.image, a, static_cast<uint8_t>(random()));
  }
  g_code.loaded = 1;
}

bool FlashHoldsImage(sim::Bench& bench, const std::vector<uint8_t>& image) {
  const std::vector<uint8_t>& flash = bench.adapter(0).Part<sim::TargetPort>().chip()->Flash().main;
  for (int32_t a = 0; a < kImageBytes; ++a) {
    if (flash[a] != image[a]) return false;
  }
  return true;
}

int32_t Record(const char* name) {
  for (int32_t i = 0; const DeviceRecord* r = Devtable_Record(i); ++i) {
    if (std::string(name) == r->name) return i;
  }
  return -1;
}

Figures EngineOnce() {
  Figures f;
  std::string error;
  std::shared_ptr<sim::Bench> bench = sim::Bench::Parse(kBenchText, &error);
  platform::usb::ScopedBench scoped(bench);
  Link_Construct();
  Adapter_Reset_State();
  Setup_Reset_Defaults();
  g_setup.SelectedProcessorIndex = Record("CC2530F256");
  Devtable_Select();
  FillImage();
  const std::vector<uint8_t> image(g_code.image.data, g_code.image.data + kImageBytes);
  Adapter_Enumerate();
  Adapter_Open_Index(0);
  std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
  const double cpu = ProcessCpuMs();
  const double sim = Clock_Ms();
  const int transfers = bench->adapter(0).counters().transfersOut;
  // As flash_benchmark: the firmware check, the connect, the chip erase,
  // every page that holds data written as a range, the verify by sums.
  bool ok = Adapter_Check_Firmware() == 1 && Tgt_Connect() == 1 && Code_Build_Masks(1, 0) == 1;
  ok = ok && Tgt_Erase_Pages() == 1;
  if (ok) {
    Tgt_Dbg_Load_Flash_Routine();
    for (int32_t p = 0; ok && p < g_code.pageCount; ++p) {
      if (g_code.pages[p].write)
        ok = Tgt_Write_Range(g_code.pages[p].start, g_code.pages[p].size) == 1;
    }
    Delay_Ms(20);
  }
  ok = ok && Code_Word_Sum_Verify_Mask() == 1 && Tgt_Verify_Checksum() == 1;
  f.cpuMs = ProcessCpuMs() - cpu;
  f.simS = (Clock_Ms() - sim) / 1e3;
  f.transfers = bench->adapter(0).counters().transfersOut - transfers;
  f.ok = ok && FlashHoldsImage(*bench, image);
  Link_Close();
  return f;
}

Figures AutoProgramOnce(int variant) {
  using namespace programmer;
  Figures f;
  std::string error;
  std::shared_ptr<sim::Bench> bench = sim::Bench::Parse(kBenchText, &error);
  platform::usb::ScopedBench scoped(bench);
  platform::ui::HeadlessBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  App_State_Reset();
  Frame_State_Reset();
  Steps_State_Reset();
  Report_Clear_All();
  Link_Construct();
  Adapter_Reset_State();
  Setup_Reset_Defaults();
  g_setup.SelectedProcessorIndex = Record("CC2530F256");
  g_setup.Vcc_in_mV = 3300;
  Devtable_Select();
  FillImage();
  const std::vector<uint8_t> image(g_code.image.data, g_code.image.data + kImageBytes);
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("yqd-app-bench-" + std::to_string(::getpid()) + ".hex");
  Code_Write_Main_File(kCodeFileIntelHex, file.string().c_str());
  Code_Clear_Main_Image();
  g_commandLine = "-cf " + file.string();
  g_setup.EnableBlankCheck = variant >= kAutoBlank ? 1 : 0;
  if (variant >= kAutoIeee) g_setup.IEEEAddressOption = 4;
  if (variant >= kAutoLabel) g_setup.ModelTextEnable = 1;
  if (variant >= kAutoLock) {
    g_setup.LockSecurityBitsEnable = 1;
    g_setup.LockBitsFromCodeEnable = 0;
    g_setup.FlashLockProtectionBits = 31;  // debug access stays open
    g_setup.LockBitsPage7_0 = 0xFE;
  }
  if (variant == kAutoNoWindow) {
    // The procedure itself on this thread, with no window to update.
    ConnectAdapter();
    ReadCodeFile(CodeRead::kMain, file.string());
    const double cpu = ProcessCpuMs();
    const double sim = Clock_Ms();
    const int transfers = bench->adapter(0).counters().transfersOut;
    SingleRun run;
    const int32_t result = RunAutoProgram(run);
    f.cpuMs = ProcessCpuMs() - cpu;
    f.simS = (Clock_Ms() - sim) / 1e3;
    f.transfers = bench->adapter(0).counters().transfersOut - transfers;
    f.ok = result == 1 && FlashHoldsImage(*bench, image);
  } else {
    // The window starts from config.ini in its working folder, which holds
    // the setup made above; a folder of its own keeps the caller's clean.
    const std::filesystem::path caller = std::filesystem::current_path();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("yqd-app-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    WriteSetupFile(Config_Ini_Path(), kSetupFlagsBase | kSetupConfigIni);
    ui.OnModal(StartUp2View::kDialogId,
               [](platform::ui::Dialog& d) { d.EndDialog(platform::ui::IDOK); });
    CVELDRANDlg dialog(kQuelvaneEdition);
    ui.Open(dialog);
    ui.Pump();
    const double cpu = ProcessCpuMs();
    const double sim = Clock_Ms();
    const int transfers = bench->adapter(0).counters().transfersOut;
    ui.Click(dialog, ids::kAutoProgram);
    ui.PumpUntil([] { return !Procedure_Busy(); }, 3600000);
    Procedure_Shutdown();  // joins the worker: this thread takes its time
    f.cpuMs = ProcessCpuMs() - cpu;
    f.simS = (Clock_Ms() - sim) / 1e3;
    f.transfers = bench->adapter(0).counters().transfersOut - transfers;
    f.ok = Report_Last().find(" -------- D O N E ---") != std::string::npos &&
           FlashHoldsImage(*bench, image);
    std::filesystem::current_path(caller);
    std::filesystem::remove_all(folder);
  }
  g_app.mainDialog = nullptr;
  Link_Close();
  std::filesystem::remove(file);
  g_commandLine.clear();
  return f;
}

void AutoProgramCc2530(benchmark::State& state) {
  const int variant = static_cast<int>(state.range(0));
  state.SetLabel(kVariantNames[variant]);
  // Three runs; the least CPU of them is kept (the transfers and the
  // simulated time are the same every run).
  Figures f;
  for (auto _ : state) {
    for (int run = 0; run < 3; ++run) {
      const Figures once = variant == kEngineOnly ? EngineOnce() : AutoProgramOnce(variant);
      if (run == 0 || once.cpuMs < f.cpuMs) f = once;
      if (!once.ok) f.ok = false;
    }
    if (!f.ok) state.SkipWithError("the image did not reach the chip intact");
  }
  g_figures[variant] = f;
  state.counters["host_cpu_ms"] = f.cpuMs;
  state.counters["usb_transfers"] = f.transfers;
  state.counters["sim_s"] = f.simS;
}

BENCHMARK(AutoProgramCc2530)
    ->ArgName("variant")
    ->DenseRange(0, kVariants - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void PrintSummary() {
  std::printf("\nFull CC2530F256 image (%d KB), newer adapter, realistic timing\n",
              kImageBytes / 1024);
  std::printf("%-16s %12s %10s %9s   %s\n", "variant", "host CPU ms", "transfers", "sim s",
              "adds (beside the row above)");
  const Figures* before = nullptr;
  for (int v = 0; v < kVariants; ++v) {
    auto it = g_figures.find(v);
    if (it == g_figures.end()) continue;
    const Figures& f = it->second;
    std::printf("%-16s %12.1f %10d %9.3f", kVariantNames[v], f.cpuMs, f.transfers, f.simS);
    if (before != nullptr) {
      std::printf("   %+8.1f ms %+5d xfers %+7.3f s  %s", f.cpuMs - before->cpuMs,
                  f.transfers - before->transfers, f.simS - before->simS, kAdds[v]);
    }
    std::printf("%s\n", f.ok ? "" : "  (FAILED)");
    before = &f;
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
