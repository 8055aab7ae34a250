// The USB bus as the engine sees it: one small backend interface with two
// backends behind it. libusb-1.0 drives real adapters; the simulated bench
// serves tests and the demo and is chosen when the environment variable
// YQD_SIM names a bench file, never otherwise. Tests can also put a backend
// of their own in place (a recording or scripted one).
//
// Only devices of the adapter vendor (protocol::kVendorId) are listed or
// opened. Every transfer has a time-out; a busy or vanished device is an
// error code, never a wait without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::usb {

// Results: 0 or a negative error, numbered as libusb-1.0 numbers them, so
// the codes of the real bus pass through unchanged.
enum UsbError : int {
  kUsbOk = 0,
  kUsbErrIo = -1,
  kUsbErrInvalidParam = -2,
  kUsbErrAccess = -3,
  kUsbErrNoDevice = -4,
  kUsbErrNotFound = -5,
  kUsbErrBusy = -6,
  kUsbErrTimeout = -7,
  kUsbErrOverflow = -8,
  kUsbErrPipe = -9,
  kUsbErrInterrupted = -10,
  kUsbErrNoMem = -11,
  kUsbErrNotSupported = -12,
  kUsbErrOther = -99,
};

// Name of a result, e.g. "LIBUSB_ERROR_NO_DEVICE".
const char* UsbErrorName(int error);

struct DeviceInfo {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string serial;    // serial-number string, empty when unreadable
  uint8_t bus = 0;       // bus number
  std::string position;  // bus position: "<bus>-<port>[.<port>...]"
};

// An open device with interface 0 claimed. Closed when destroyed.
class Device {
 public:
  virtual ~Device() = default;
  // Writes `length` bytes to a bulk OUT endpoint; `*sent` gets the bytes
  // that went out.
  virtual int BulkOut(uint8_t endpoint, const uint8_t* data, size_t length, size_t* sent,
                      unsigned timeoutMs) = 0;
  // Reads up to `length` bytes from a bulk IN endpoint; `*received` gets
  // the bytes that came.
  virtual int BulkIn(uint8_t endpoint, uint8_t* data, size_t length, size_t* received,
                     unsigned timeoutMs) = 0;
  virtual int ClearHalt(uint8_t endpoint) = 0;
  // Port reset. The device stays open when it comes back as itself;
  // otherwise later calls fail with kUsbErrNoDevice.
  virtual int Reset() = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  // The present adapters, in a stable order (by bus position).
  virtual int List(std::vector<DeviceInfo>* devices) = 0;
  // Opens the device at `info.position`; it must still carry the vendor
  // and product id of `info`.
  virtual int Open(const DeviceInfo& info, std::unique_ptr<Device>* device) = 0;
};

// The process's backend: one put in place by InstallBackend, else the
// simulated bench when YQD_SIM names a bench file, else libusb.
Backend& CurrentBackend();
// Puts `backend` in place (nullptr: back to the choice above) and returns
// the one it replaces. The caller keeps it alive while it is in place.
Backend* InstallBackend(Backend* backend);

class ScopedBackend {
 public:
  explicit ScopedBackend(Backend& backend) : previous_(InstallBackend(&backend)) {}
  ~ScopedBackend() { InstallBackend(previous_); }
  ScopedBackend(const ScopedBackend&) = delete;
  ScopedBackend& operator=(const ScopedBackend&) = delete;

 private:
  Backend* previous_;
};

// The libusb-1.0 backend, made on first use. When libusb cannot start
// (no USB device folder, as in a container), every call fails with the
// error libusb gave.
Backend& LibusbBackend();

}  // namespace platform::usb
