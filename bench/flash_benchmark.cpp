// Erases, writes and verifies a full 256 KB image on a simulated CC2530
// behind a newer adapter, the way a programming run does, and reports:
//   host CPU time (the table's CPU column),
//   usb_transfers    OUT and IN transfers on the bus,
//   usb_out_B/KB     bytes sent per KB of image written,
//   sim_s            the simulated hardware time of connect, erase, write and
//                    verify by sums (erase_s, write_s, verify_s: the parts),
//   floor_s          the chip's own flash timing: chip erase and every word.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/loops.h"
#include "platform/os/clock.h"
#include "platform/usb/bench.h"
#include "platform/usb/usb.h"
#include "sim/bench.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/target_port.h"
#include "sim/timing.h"

namespace {

using platform::usb::Backend;
using platform::usb::Device;
using platform::usb::DeviceInfo;

struct UsbCount {
  uint64_t transfers = 0;
  uint64_t bytesOut = 0;
};

// Passes every call to the bench's backend and counts the traffic.
class CountingDevice final : public Device {
 public:
  CountingDevice(std::unique_ptr<Device> inner, UsbCount& count)
      : inner_(std::move(inner)), count_(count) {}
  int BulkOut(uint8_t ep, const uint8_t* data, size_t length, size_t* sent,
              unsigned timeoutMs) override {
    ++count_.transfers;
    count_.bytesOut += length;
    return inner_->BulkOut(ep, data, length, sent, timeoutMs);
  }
  int BulkIn(uint8_t ep, uint8_t* data, size_t length, size_t* received,
             unsigned timeoutMs) override {
    ++count_.transfers;
    return inner_->BulkIn(ep, data, length, received, timeoutMs);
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

void FullImageCc2530(benchmark::State& state) {
  const sim::cc::ChipFigures* figures = sim::cc::FindChip("CC2530F256");
  double simSeconds = 0;
  double eraseSeconds = 0;
  double writeSeconds = 0;
  double verifySeconds = 0;
  UsbCount count;
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_shared<sim::Bench>();
    sim::AdapterConfig config;
    config.type = 8;
    config.serial = 20041234;
    sim::Adapter& adapter = bench->AddAdapter(config);
    sim::TargetPort& port = adapter.Part<sim::TargetPort>();
    port.ownSupplyMv = 3300;
    port.Attach(std::make_unique<sim::cc::CcChip>(*figures));
    platform::usb::ScopedBench scoped(bench);
    count = {};
    CountingBackend counting(platform::usb::CurrentBackend(), count);
    platform::usb::ScopedBackend scopedCounting(counting);
    Link_Construct();
    Link_Open_Adapter(-1);
    Link_Open_Adapter(0);
    g_link.hwVersion = adapter.hwVersion();
    Setup_Reset_Defaults();
    SelectedProcessorIndex = 26;
    Devtable_Select();
    Code_Clear_Main_Image();
    std::mt19937 random(1);
    for (int32_t a = 0; a < 0x40000 - 2048; ++a) {  // the last page holds the lock bits
      g_codeImage.data[a] = static_cast<uint8_t>(random());
      g_codeImage.defined[a] = 1;
    }
    g_codeLoaded = 1;
    FlashEraseModeIndex = 1;
    const uint64_t start = platform::os::CurrentClock().NowUs();
    state.ResumeTiming();

    auto now = [] { return platform::os::CurrentClock().NowUs(); };
    bool ok = Tgt_Connect() == 1 && Code_Build_Masks(1, 0) == 1;
    const uint64_t t1 = now();
    ok = ok && Tgt_Erase_Pages() == 1;
    const uint64_t t2 = now();
    ok = ok && Tgt_Write_Range(0, 0x40000) == 1;
    const uint64_t t3 = now();
    ok = ok && Code_Word_Sum_Verify_Mask() == 1 && Tgt_Verify_Checksum() == 1;
    const uint64_t t4 = now();
    eraseSeconds = (t2 - t1) / 1e6;
    writeSeconds = (t3 - t2) / 1e6;
    verifySeconds = (t4 - t3) / 1e6;

    state.PauseTiming();
    simSeconds = (platform::os::CurrentClock().NowUs() - start) / 1e6;
    ok = ok &&
         std::memcmp(port.chip()->Flash().main.data(), g_writeImage.data, 0x40000 - 2048) == 0 &&
         bench->Breaches().empty();
    if (!ok) state.SkipWithError("the image did not reach the chip intact");
    Link_Close();
    state.ResumeTiming();
  }
  const double kb = (0x40000 - 2048) / 1024.0;
  const double words = (0x40000 - 2048) / 4.0;
  state.counters["usb_transfers"] = static_cast<double>(count.transfers);
  state.counters["usb_out_B/KB"] = count.bytesOut / kb;
  state.counters["sim_s"] = simSeconds;
  state.counters["erase_s"] = eraseSeconds;
  state.counters["write_s"] = writeSeconds;
  state.counters["verify_s"] = verifySeconds;
  state.counters["floor_s"] =
      (sim::cc::FlashTimesOf(*figures).chipEraseUs + words * sim::cc::FlashTimesOf(*figures).wordWriteUs) / 1e6;
}

BENCHMARK(FullImageCc2530)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
