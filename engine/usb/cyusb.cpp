/*
 * Reaches the older adapters through device and endpoint objects that sit on the current USB
 * backend. CypressUsbDevice lists the adapters, opens one by its position in that list and
 * publishes its ids and endpoint pointers, which are null while nothing is open. The endpoints run
 * bulk transfers on the device's handle and leave a failure code in the device. CyUsbTransport
 * makes the device on demand and copies the link's time-out into the endpoints before it
 * transfers.
 */
#include "engine/usb/cyusb.h"

#include <vector>

#include "protocol/link.h"

namespace {

bool IsWinUsbProduct(uint16_t productId) {
  return productId == protocol::kProductIdType7 || productId == protocol::kProductIdType8;
}

}  // namespace

bool CypressUsbEndpoint::Transfer(uint8_t* buffer, int32_t& length) {
  // Bit 7 of the address marks an IN endpoint. Without it the call goes to the const overload,
  // which in turn refuses IN addresses.
  if (!(m_address & 0x80)) return Transfer(static_cast<const uint8_t*>(buffer), length);
  platform::usb::Device* device = m_device.m_device.get();
  if (!device || length < 0) {
    length = 0;
    return false;
  }
  size_t moved = 0;
  const int rc = device->BulkIn(m_address, buffer, static_cast<size_t>(length), &moved, TimeOut);
  // Set on failure too, so bytes that arrived before an error are still reported.
  length = static_cast<int32_t>(moved);
  if (rc != platform::usb::kUsbOk) m_device.m_lastUsbError = rc;
  return rc == platform::usb::kUsbOk;
}

bool CypressUsbEndpoint::Transfer(const uint8_t* buffer, int32_t& length) {
  platform::usb::Device* device = m_device.m_device.get();
  if (!device || length < 0 || (m_address & 0x80)) {
    length = 0;
    return false;
  }
  size_t moved = 0;
  const int rc = device->BulkOut(m_address, buffer, static_cast<size_t>(length), &moved, TimeOut);
  // A short send fails even if the backend reports success: 3 of 4 bytes gives false, with length
  // set to 3.
  const bool complete = rc == platform::usb::kUsbOk && moved == static_cast<size_t>(length);
  length = static_cast<int32_t>(moved);
  if (rc != platform::usb::kUsbOk) m_device.m_lastUsbError = rc;
  return complete;
}

CypressUsbDevice::CypressUsbDevice() {
  Open(0);
}

CypressUsbDevice::~CypressUsbDevice() {
  Close();
}

int CypressUsbDevice::List(std::vector<platform::usb::DeviceInfo>* devices) {
  std::vector<platform::usb::DeviceInfo> all;
  const int rc = platform::usb::CurrentBackend().List(&all);
  devices->clear();
  if (rc != platform::usb::kUsbOk) {
    m_lastUsbError = rc;
    return rc;
  }
  for (auto& d : all) {
    if (d.vendorId == protocol::kVendorId && !IsWinUsbProduct(d.productId)) {
      devices->push_back(std::move(d));
    }
  }
  return rc;
}

int CypressUsbDevice::DeviceCount() {
  std::vector<platform::usb::DeviceInfo> devices;
  List(&devices);
  return static_cast<int>(devices.size());
}

bool CypressUsbDevice::Open(int n) {
  Close();
  std::vector<platform::usb::DeviceInfo> devices;
  // The list is taken afresh for each open, so n is a position among the adapters attached now,
  // counted after the product filter.
  if (List(&devices) != platform::usb::kUsbOk) return false;
  if (n < 0 || n >= static_cast<int>(devices.size())) {
    m_lastUsbError = platform::usb::kUsbErrNotFound;
    return false;
  }
  const int rc = platform::usb::CurrentBackend().Open(devices[n], &m_device);
  if (rc != platform::usb::kUsbOk) {
    m_device.reset();
    m_lastUsbError = rc;
    return false;
  }
  m_info = devices[n];
  VendorID = m_info.vendorId;
  ProductID = m_info.productId;
  DriverVersion = kDriverVersion;
  DriverName2 = kDriverName2;
  SerialNumber = m_info.serial;
  // The pointers refer to members of this object, which is one reason it cannot be copied.
  BulkOutEndPt = &m_out;
  BulkInEndPt = &m_in;
  return true;
}

void CypressUsbDevice::Close() {
  m_device.reset();
  VendorID = ProductID = 0;
  DriverVersion = 0;
  DriverName2.clear();
  SerialNumber.clear();
  BulkOutEndPt = BulkInEndPt = nullptr;
}

bool CypressUsbDevice::Reset() {
  if (!m_device) return false;
  const int rc = m_device->Reset();
  if (rc == platform::usb::kUsbOk) return true;
  m_lastUsbError = rc;
  // Only a vanished device drops the handle; after other errors it stays open.
  if (rc == platform::usb::kUsbErrNoDevice) Close();
  return false;
}

bool CypressUsbDevice::Reconnect() {
  // A port cycle brings the device back as a new one: it must be opened
  // again.
  const bool ok = Reset();
  Close();
  return ok;
}

int CyUsbTransport::Kind() const {
  return kLinkTransportCyUsb;
}

CypressUsbDevice& CyUsbTransport::Device() {
  if (!device_) device_ = std::make_unique<CypressUsbDevice>(CypressUsbDevice::NoOpen{});
  return *device_;
}

bool CyUsbTransport::Write(const uint8_t* data, int length) {
  // Open sets both endpoint pointers and Close clears both, so checking one covers the use of the
  // other below.
  if (!device_ || !device_->BulkOutEndPt) return false;
  device_->BulkOutEndPt->TimeOut = figures_.endpointTimeoutMs;
  device_->BulkInEndPt->TimeOut = figures_.endpointTimeoutMs;
  int32_t n = length;
  return device_->BulkOutEndPt->Transfer(data, n);
}

bool CyUsbTransport::Read(uint8_t* data, int capacity, int* received) {
  *received = 0;
  if (!device_ || !device_->BulkInEndPt) return false;
  device_->BulkInEndPt->TimeOut = figures_.endpointTimeoutMs;
  int32_t n = capacity;
  const bool ok = device_->BulkInEndPt->Transfer(data, n);
  *received = n;
  return ok;
}

LinkRetryPolicy CyUsbTransport::Retry() const {
  LinkRetryPolicy policy;
  policy.readTries = figures_.readTriesCyUsb;
  policy.afterWriteUs = 20;
  policy.beforeReadUs = 100;
  // By the policy's rule, a busy reply on try 3 waits 3 * 500 = 1500 us, and 2000 us more if it
  // came in under 1 ms.
  policy.foreignStepUs = 500;
  policy.foreignQuickPause = true;
  policy.reopenAfterFailure = false;
  return policy;
}
