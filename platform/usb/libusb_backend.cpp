/*
 * Lists and opens the adapters of one vendor over libusb. List and Open first go through Start,
 * which brings up the libusb context on first use and remembers the outcome. List describes each
 * matching device by product, bus position and serial; Open enumerates again, picks the device
 * whose product and position match, and passes its claimed handle to a LibusbDevice, which owns it
 * from then on. Such a device works on the backend's context, so it has to be destroyed before the
 * backend is.
 */
#include "platform/usb/libusb_backend.h"

#include <libusb.h>

#include <algorithm>
#include <mutex>

#include "protocol/link.h"

namespace platform::usb {

// Results of libusb calls are returned to callers unconverted, so these codes must keep libusb's
// numeric values.
static_assert(int{kUsbErrNoDevice} == int{LIBUSB_ERROR_NO_DEVICE});
static_assert(int{kUsbErrNotFound} == int{LIBUSB_ERROR_NOT_FOUND});
static_assert(int{kUsbErrBusy} == int{LIBUSB_ERROR_BUSY});
static_assert(int{kUsbErrTimeout} == int{LIBUSB_ERROR_TIMEOUT});
static_assert(int{kUsbErrAccess} == int{LIBUSB_ERROR_ACCESS});
static_assert(int{kUsbErrOther} == int{LIBUSB_ERROR_OTHER});

namespace {

// Builds the bus position that Open later matches on: bus 1 with ports 2 and 4 gives "1-2.4".
// Without port numbers (a root hub, or a failed query) the device address stands after the dash
// instead, so a device with address 5 on bus 1 becomes "1-5".
std::string Position(libusb_device* dev) {
  uint8_t ports[8];
  const int n = libusb_get_port_numbers(dev, ports, sizeof ports);
  std::string text = std::to_string(libusb_get_bus_number(dev)) + "-";
  for (int i = 0; i < n; ++i) {
    if (i) text += '.';
    text += std::to_string(ports[i]);
  }
  if (n <= 0) text += std::to_string(libusb_get_device_address(dev));
  return text;
}

class LibusbDevice final : public Device {
 public:
  explicit LibusbDevice(libusb_device_handle* handle) : handle_(handle) {}
  ~LibusbDevice() override {
    // The handle is null after a Reset that lost the device; it was closed there already.
    if (handle_) {
      libusb_release_interface(handle_, protocol::kInterface);
      libusb_close(handle_);
    }
  }

  int BulkOut(uint8_t endpoint, const uint8_t* data, size_t length, size_t* sent,
              unsigned timeoutMs) override {
    *sent = 0;
    if (!handle_) return kUsbErrNoDevice;
    int done = 0;
    // The cast is needed because libusb takes one non-const buffer type for both directions; an
    // OUT transfer only reads it. The count is passed on even when the result is an error, since a
    // transfer that times out may have moved part of its data.
    const int rc = libusb_bulk_transfer(handle_, endpoint, const_cast<uint8_t*>(data),
                                        static_cast<int>(length), &done, timeoutMs);
    *sent = static_cast<size_t>(std::max(done, 0));
    return rc;
  }

  int BulkIn(uint8_t endpoint, uint8_t* data, size_t length, size_t* received,
             unsigned timeoutMs) override {
    *received = 0;
    if (!handle_) return kUsbErrNoDevice;
    int done = 0;
    const int rc =
        libusb_bulk_transfer(handle_, endpoint, data, static_cast<int>(length), &done, timeoutMs);
    *received = static_cast<size_t>(std::max(done, 0));
    return rc;
  }

  int ClearHalt(uint8_t endpoint) override {
    if (!handle_) return kUsbErrNoDevice;
    return libusb_clear_halt(handle_, endpoint);
  }

  int Reset() override {
    if (!handle_) return kUsbErrNoDevice;
    const int rc = libusb_reset_device(handle_);
    if (rc == LIBUSB_ERROR_NOT_FOUND || rc == LIBUSB_ERROR_NO_DEVICE) {
      // The device came back as another one (or not at all).
      libusb_close(handle_);
      // A null handle makes later calls return kUsbErrNoDevice and keeps the destructor from
      // closing it a second time. The caller has to open the device anew.
      handle_ = nullptr;
      return kUsbErrNoDevice;
    }
    return rc;
  }

 private:
  libusb_device_handle* handle_;
};

class Libusb final : public Backend {
 public:
  explicit Libusb(int startError) : startError_(startError) {}
  ~Libusb() override {
    if (context_) libusb_exit(context_);
  }

  const char* Name() const override { return "libusb"; }

  int List(std::vector<DeviceInfo>* devices) override {
    devices->clear();
    const int rc = Start();
    if (rc != kUsbOk) return rc;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context_, &list);
    if (n < 0) return static_cast<int>(n);
    for (ssize_t i = 0; i < n; ++i) {
      libusb_device_descriptor desc{};
      if (libusb_get_device_descriptor(list[i], &desc) != 0) continue;
      if (desc.idVendor != protocol::kVendorId) continue;
      DeviceInfo info;
      info.vendorId = desc.idVendor;
      info.productId = desc.idProduct;
      info.bus = libusb_get_bus_number(list[i]);
      info.position = Position(list[i]);
      libusb_device_handle* handle = nullptr;
      // The serial can only be read through an open handle. If opening or reading fails, the
      // device is still listed, with its serial left as DeviceInfo sets it up.
      if (desc.iSerialNumber && libusb_open(list[i], &handle) == 0) {
        unsigned char text[256];
        const int len =
            libusb_get_string_descriptor_ascii(handle, desc.iSerialNumber, text, sizeof text);
        if (len > 0) info.serial.assign(reinterpret_cast<char*>(text), static_cast<size_t>(len));
        libusb_close(handle);
      }
      devices->push_back(std::move(info));
    }
    // The 1 also drops the list's reference on each device, so no pointer from the list may be
    // used afterwards.
    libusb_free_device_list(list, 1);
    // Gives callers an order that does not depend on enumeration. Positions compare as text, so
    // "1-10" comes before "1-2".
    std::sort(devices->begin(), devices->end(),
              [](const DeviceInfo& a, const DeviceInfo& b) { return a.position < b.position; });
    return kUsbOk;
  }

  int Open(const DeviceInfo& info, std::unique_ptr<Device>* device) override {
    device->reset();
    // Checked before Start, so another vendor's device is refused with this code even where libusb
    // cannot start.
    if (info.vendorId != protocol::kVendorId) return kUsbErrAccess;
    const int rc = Start();
    if (rc != kUsbOk) return rc;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context_, &list);
    if (n < 0) return static_cast<int>(n);
    libusb_device* found = nullptr;
    for (ssize_t i = 0; i < n && !found; ++i) {
      libusb_device_descriptor desc{};
      if (libusb_get_device_descriptor(list[i], &desc) != 0) continue;
      if (desc.idVendor == info.vendorId && desc.idProduct == info.productId &&
          Position(list[i]) == info.position) {
        found = list[i];
      }
    }
    int result = kUsbErrNoDevice;
    if (found) {
      libusb_device_handle* handle = nullptr;
      result = libusb_open(found, &handle);
      if (result == 0) {
        // Has to come before the claim, which then detaches a kernel driver bound to the
        // interface; releasing the interface attaches it again. The result is ignored because
        // platforms without this feature report an error here, and the claim decides anyway.
        libusb_set_auto_detach_kernel_driver(handle, 1);
        result = libusb_claim_interface(handle, protocol::kInterface);
        if (result == 0) {
          *device = std::make_unique<LibusbDevice>(handle);
        } else {
          libusb_close(handle);
        }
      }
    }
    // Freed only after libusb_open, which takes its own reference on the device; until then the
    // list's reference is what keeps `found` valid.
    libusb_free_device_list(list, 1);
    return result;
  }

 private:
  // Runs libusb_init at most once. The first result is kept, so a failed start is not tried again
  // and later calls get the same error. A start error given to the constructor skips libusb_init
  // altogether. The lock lets List and Open race for the first start.
  int Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_) {
      started_ = true;
      if (startError_ == kUsbOk) startError_ = libusb_init(&context_);
      if (startError_ != kUsbOk) context_ = nullptr;
    }
    return startError_;
  }

  std::mutex mutex_;
  bool started_ = false;
  int startError_;
  libusb_context* context_ = nullptr;
};

}  // namespace

std::unique_ptr<Backend> MakeLibusbBackend(int startError) {
  return std::make_unique<Libusb>(startError);
}

Backend& LibusbBackend() {
  // Never destroyed: devices still open while the process ends (the
  // engine's link among them) close against a live libusb.
  static Backend* const backend = MakeLibusbBackend().release();
  return *backend;
}

}  // namespace platform::usb
