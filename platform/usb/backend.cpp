// The choice of the process's backend: the one put in place, else the
// bench YQD_SIM names, else libusb. It sits above both the USB layer and
// its bench backend, so that neither includes the other's chooser.
#include <atomic>

#include "platform/usb/bench.h"
#include "platform/usb/usb.h"

namespace platform::usb {

namespace {

std::atomic<Backend*> g_installed{nullptr};

}  // namespace

Backend& CurrentBackend() {
  if (Backend* installed = g_installed.load(std::memory_order_acquire)) return *installed;
  if (Backend* bench = EnvBenchBackend()) return *bench;
  return LibusbBackend();
}

Backend* InstallBackend(Backend* backend) {
  return g_installed.exchange(backend, std::memory_order_acq_rel);
}

}  // namespace platform::usb
