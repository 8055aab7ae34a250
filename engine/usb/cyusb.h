// The vendor driver's device and endpoint objects, as the link uses them:
// the older adapters (and any adapter on that interface) counted and
// opened by position, with a bulk OUT and a bulk IN endpoint. On this
// platform they sit on the USB layer's backend (platform/usb) and take
// every adapter whose product id is not one of the newer adapters' own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/usb/link_transport.h"
#include "platform/usb/usb.h"

class CypressUsbDevice;

class CypressUsbEndpoint {
 public:
  CypressUsbEndpoint(CypressUsbDevice& device, uint8_t address)
      : m_device(device), m_address(address) {}
  // Moves up to `length` bytes; `length` is updated to the bytes moved.
  // True when the transfer completed.
  bool Transfer(uint8_t* buffer, int32_t& length);
  // The same for an OUT endpoint, which only reads the buffer.
  bool Transfer(const uint8_t* buffer, int32_t& length);
  uint8_t Address() const { return m_address; }

  uint32_t TimeOut = 10000;  // ms

 private:
  CypressUsbDevice& m_device;
  uint8_t m_address;
};

class CypressUsbDevice {
 public:
  // The driver version word and second name text that this platform's
  // binding reports.
  static constexpr uint32_t kDriverVersion = 0x03040020;
  static constexpr const char* kDriverName2 = "yqdbus libusb";

  CypressUsbDevice();  // opens device 0 when there is one
  // Opens nothing: the link's device object, which opens the device it is
  // asked for. An open claims the device, so opening one on the way would
  // keep it from a program or library copy that wants it at that moment.
  struct NoOpen {};
  explicit CypressUsbDevice(NoOpen) {}
  ~CypressUsbDevice();
  CypressUsbDevice(const CypressUsbDevice&) = delete;
  CypressUsbDevice& operator=(const CypressUsbDevice&) = delete;

  int DeviceCount();
  bool Open(int n);
  void Close();
  bool IsOpen() const { return m_device != nullptr; }
  bool Reset();      // port reset
  bool Reconnect();  // port cycle

  uint16_t VendorID = 0;
  uint16_t ProductID = 0;
  uint32_t DriverVersion = 0;
  std::string DriverName2;   // the driver's second name text
  std::string SerialNumber;  // the serial-number string
  CypressUsbEndpoint* BulkOutEndPt = nullptr;
  CypressUsbEndpoint* BulkInEndPt = nullptr;

  // The USB layer's result of the last failed operation.
  int LastUsbError() const { return m_lastUsbError; }

 private:
  friend class CypressUsbEndpoint;
  int List(std::vector<platform::usb::DeviceInfo>* devices);

  std::unique_ptr<platform::usb::Device> m_device;
  platform::usb::DeviceInfo m_info;
  CypressUsbEndpoint m_out{*this, 0x01};
  CypressUsbEndpoint m_in{*this, 0x81};
  int m_lastUsbError = 0;
};

// The link's transport over the vendor driver's objects. The device object
// is made on first use and deleted by Close. The figures are the link
// profile's, read at every use.
class CyUsbTransport final : public LinkTransport {
 public:
  explicit CyUsbTransport(const LinkTransportFigures& figures) : figures_(figures) {}
  int Kind() const override;
  bool Write(const uint8_t* data, int length) override;
  bool Read(uint8_t* data, int capacity, int* received) override;
  // The driver keeps its device across a failed transfer.
  void Reopen() override {}
  LinkRetryPolicy Retry() const override;

  CypressUsbDevice& Device();
  bool HasDevice() const { return device_ != nullptr; }
  void Close() { device_.reset(); }
  // The USB layer's result of the device's last failed operation.
  int LastUsbError() const { return device_ ? device_->LastUsbError() : 0; }

 private:
  const LinkTransportFigures& figures_;
  std::unique_ptr<CypressUsbDevice> device_;
};
