/*
 * Puts the adapters of a simulated bench behind the Backend and Device interfaces, and the bench's
 * time behind the process clock. The backend and each open device share ownership of one
 * sim::Bench. A transfer learns from the adapter when it is done and moves the bench clock there,
 * so code that reads the clock sees the transfer take time. A bench is put in place either for a
 * scope by ScopedBench, or for the whole process by YQD_SIM, which is read once.
 */
#include "platform/usb/bench.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "protocol/link.h"
#include "sim/bench/bench.h"

namespace platform::usb {

namespace {

// One open handle on an adapter. It is made only after Open has claimed the adapter, and holds
// that claim until it is destroyed. The adapter is a plain reference into the bench, which the
// shared pointer keeps alive.
class BenchDevice final : public Device {
 public:
  BenchDevice(std::shared_ptr<sim::Bench> bench, sim::Adapter& adapter)
      : bench_(std::move(bench)), adapter_(adapter) {}
  // Gives back the claim taken in Open; until then a second Open answers busy.
  ~BenchDevice() override { adapter_.Release(); }

  int BulkOut(uint8_t endpoint, const uint8_t* data, size_t length, size_t* sent,
              unsigned timeoutMs) override {
    *sent = 0;
    // A wrong endpoint fails before the adapter is asked, so no bench time passes.
    if (endpoint != protocol::kEndpointOut) return kUsbErrPipe;
    (void)timeoutMs;
    uint64_t done = 0;
    const sim::WireResult r = adapter_.Out(data, length, bench_->clock().NowUs(), &done);
    // The clock moves before the result is looked at, so a failed transfer takes its time as well.
    bench_->clock().AdvanceTo(done);
    if (r == sim::WireResult::kGone) return kUsbErrNoDevice;
    *sent = length;
    return kUsbOk;
  }

  int BulkIn(uint8_t endpoint, uint8_t* data, size_t length, size_t* received,
             unsigned timeoutMs) override {
    *received = 0;
    if (endpoint != protocol::kEndpointIn) return kUsbErrPipe;
    uint64_t done = 0;
    // Widened before multiplying: 5,000,000 ms is 5,000,000,000 us, more than 32 bits hold.
    const uint64_t timeoutUs = static_cast<uint64_t>(timeoutMs) * 1000;
    const sim::WireResult r =
        adapter_.In(data, length, received, bench_->clock().NowUs(), timeoutUs, &done);
    bench_->clock().AdvanceTo(done);
    if (r == sim::WireResult::kGone) return kUsbErrNoDevice;
    if (r == sim::WireResult::kTimeout) return kUsbErrTimeout;
    return kUsbOk;
  }

  // There is no halt state to clear here; the answer depends only on whether the adapter is still
  // present.
  int ClearHalt(uint8_t) override { return Present() ? kUsbOk : kUsbErrNoDevice; }
  int Reset() override { return Present() ? kUsbOk : kUsbErrNoDevice; }

 private:
  bool Present() { return adapter_.Present(); }

  std::shared_ptr<sim::Bench> bench_;
  sim::Adapter& adapter_;
};

// Stands in for a bench that could not be loaded: every call fails.
class BrokenBench final : public Backend {
 public:
  const char* Name() const override { return "bench"; }
  // Reports an error instead of an empty success, so a bench that failed to load is not taken for
  // one without adapters.
  int List(std::vector<DeviceInfo>* devices) override {
    devices->clear();
    return kUsbErrIo;
  }
  int Open(const DeviceInfo&, std::unique_ptr<Device>* device) override {
    device->reset();
    return kUsbErrIo;
  }
};

}  // namespace

BenchBackend::BenchBackend(std::shared_ptr<sim::Bench> bench) : bench_(std::move(bench)) {}

int BenchBackend::List(std::vector<DeviceInfo>* devices) {
  devices->clear();
  for (size_t i = 0; i < bench_->AdapterCount(); ++i) {
    sim::Adapter& a = bench_->adapter(i);
    // Absent adapters are skipped, so an index in the list need not be the bench's index. Open
    // therefore searches by position and product id.
    if (!a.Present()) continue;
    DeviceInfo info;
    info.vendorId = protocol::kVendorId;
    info.productId = a.productId();
    info.serial = a.SerialString();
    info.bus = 1;
    info.position = a.position();
    devices->push_back(std::move(info));
  }
  return kUsbOk;
}

int BenchBackend::Open(const DeviceInfo& info, std::unique_ptr<Device>* device) {
  device->reset();
  if (info.vendorId != protocol::kVendorId) return kUsbErrAccess;
  for (size_t i = 0; i < bench_->AdapterCount(); ++i) {
    sim::Adapter& a = bench_->adapter(i);
    if (a.position() == info.position && a.productId() == info.productId) {
      // Presence is checked again because the adapter may have gone since it was listed.
      if (!a.Present()) return kUsbErrNoDevice;
      // An adapter that another handle holds answers busy.
      if (!a.Claim()) return kUsbErrBusy;
      a.Opened();
      *device = std::make_unique<BenchDevice>(bench_, a);
      return kUsbOk;
    }
  }
  return kUsbErrNoDevice;
}

// The BenchClock methods all pass on to the clock that BenchDevice advances, so delays, waits and
// transfers count the same time.
uint64_t BenchClock::NowUs() {
  return bench_->clock().NowUs();
}
void BenchClock::DelayUs(uint64_t us) {
  bench_->clock().Advance(us);
}
bool BenchClock::WaitFor(const std::function<bool()>& done, uint64_t timeoutUs,
                         uint64_t pollUs) {
  return bench_->clock().WaitFor(done, timeoutUs, pollUs);
}
uint64_t BenchClock::ForkLine() {
  return bench_->clock().Fork();
}
void BenchClock::EnterLine(uint64_t line) {
  bench_->clock().Enter(line);
}
void BenchClock::EndLine(uint64_t line) {
  bench_->clock().End(line);
}
void BenchClock::JoinLine(uint64_t line, const std::function<void()>& join) {
  bench_->clock().Join(line, join);
}
void BenchClock::LetLinesGo() {
  bench_->clock().LetGo();
}

// Installs pointers to its own members and remembers what they replace.
ScopedBench::ScopedBench(std::shared_ptr<sim::Bench> bench)
    : bench_(bench), backend_(bench), clock_(bench) {
  previousBackend_ = InstallBackend(&backend_);
  previousClock_ = os::InstallClock(&clock_);
}

// Scopes must end in the reverse order of their start. If an outer one ended first, the inner one
// would later put back pointers to the outer one's destroyed members.
ScopedBench::~ScopedBench() {
  os::InstallClock(previousClock_);
  InstallBackend(previousBackend_);
}

std::unique_ptr<BenchBackend> LoadBenchBackend(const std::string& path, std::string* error) {
  std::shared_ptr<sim::Bench> bench = sim::Bench::Load(path, error);
  if (!bench) return nullptr;
  return std::make_unique<BenchBackend>(bench);
}

Backend* EnvBenchBackend() {
  // Made once and never destroyed: the clock stays installed until the
  // process has ended.
  static Backend* const backend = []() -> Backend* {
    const char* path = std::getenv("YQD_SIM");
    // Unset or empty means no bench, and CurrentBackend goes on to libusb.
    if (!path || !*path) return nullptr;
    std::string error;
    std::unique_ptr<BenchBackend> chosen = LoadBenchBackend(path, &error);
    if (!chosen) {
      std::fprintf(stderr, "YQD_SIM: %s\n", error.c_str());
      // A null here would let CurrentBackend fall through to libusb and real devices although a
      // bench was asked for.
      return new BrokenBench;
    }
    // The clock is built on the backend's own bench, so both show the same time.
    os::InstallClock(new BenchClock(chosen->shared()));
    return chosen.release();
  }();
  return backend;
}

// The bench's clock must be in place before anything takes time, so the
// bench that YQD_SIM names is loaded when the library is.
[[maybe_unused]] static Backend* const g_envBench = EnvBenchBackend();

}  // namespace platform::usb
