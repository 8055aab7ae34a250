/*
 * Lists, opens and drives the newer adapters through a WinUSB-style device class on the current
 * USB backend. Enumeration fills two parallel lists, path texts and device infos; an open checks
 * its index against the first and uses the second. ListAdapters decodes serial, version and model
 * from the paths. WinUsbTransport makes the device on demand and remembers the last index for
 * Reopen; the time-outs are to be set after each open. Device calls return Windows error codes,
 * with 0 for success, and a transport that is switched off touches no USB.
 */
#include "engine/usb/winusb_device.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "protocol/link.h"

namespace {

// A pipe without a time-out policy still never waits without end.
constexpr unsigned kDefaultPipeTimeoutMs = 2000;

}  // namespace

// Codes without a case of their own, kUsbErrIo among them, become the general failure.
uint32_t WinErrorFromUsb(int usbError) {
  using namespace platform::usb;
  switch (usbError) {
    case kUsbOk:
      return 0;
    case kUsbErrNoDevice:
      return kWinErrorDeviceNotConnected;
    case kUsbErrNotFound:
      return kWinErrorFileNotFound;
    case kUsbErrAccess:
      return kWinErrorAccessDenied;
    case kUsbErrBusy:
      return kWinErrorBusy;
    case kUsbErrTimeout:
      return kWinErrorSemTimeout;
    case kUsbErrInvalidParam:
      return kWinErrorInvalidParameter;
    case kUsbErrNoMem:
      return kWinErrorNotEnoughMemory;
    default:
      return kWinErrorGenFailure;
  }
}

// Keeps the USB code beside the translated one, since several USB codes share the general failure
// and could not be told apart afterwards.
uint32_t CWinUsbDevice::Fail(int usbError) {
  m_lastUsbError = usbError;
  return WinErrorFromUsb(usbError);
}

uint32_t CWinUsbDevice::EnumerateDevicePaths() {
  // Both lists are cleared and filled together, so an index means the same device in each. After a
  // failed listing both are empty and OpenDevice refuses every index.
  m_paths.clear();
  m_infos.clear();
  std::vector<platform::usb::DeviceInfo> devices;
  const int rc = platform::usb::CurrentBackend().List(&devices);
  if (rc != platform::usb::kUsbOk) return Fail(rc);
  // The interface GUID in lower case ends every path (made only when a
  // device needs it).
  std::string guid;
  // A std::string must not be assigned from a null pointer; without a GUID the paths simply end in
  // "#".
  if (!devices.empty() && m_guid != nullptr) {
    guid = m_guid;
    std::transform(guid.begin(), guid.end(), guid.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }
  for (const auto& d : devices) {
    // The text takes 26 characters and the terminator with four-digit ids, and the serial is
    // appended outside this buffer.
    char head[48];
    std::snprintf(head, sizeof head, "\\\\?\\usb#vid_%04x&pid_%04x#", d.vendorId, d.productId);
    m_paths.push_back(head + d.serial + "#" + guid);
    m_infos.push_back(d);
  }
  return 0;
}

uint32_t CWinUsbDevice::GetDeviceCount(uint32_t* count) {
  const uint32_t error = EnumerateDevicePaths();
  *count = error ? 0 : static_cast<uint32_t>(m_paths.size());
  return error;
}

uint32_t CWinUsbDevice::OpenDevice(uint32_t index) {
  CloseDevice();
  // The index refers to the last enumeration, so one has to run first. The old device is already
  // closed here, even if the new index is refused.
  if (!m_guid || index >= m_paths.size()) return kWinErrorInvalidParameter;
  const int rc = platform::usb::CurrentBackend().Open(m_infos[index], &m_device);
  if (rc != platform::usb::kUsbOk) {
    m_device.reset();
    return Fail(rc);
  }
  m_open = true;
  return 0;
}

uint32_t CWinUsbDevice::CloseDevice() {
  if (m_open) {
    m_device.reset();
    m_open = false;
  }
  return 0;
}

uint32_t CWinUsbDevice::SetPipePolicy(uint8_t pipe, uint32_t policy, uint32_t value) {
  // On a closed device the value is dropped, so policies have to be set after the open. Bit 7 of
  // the pipe picks the direction: 0x81 sets the read time-out, 0x01 the write one.
  if (!m_open) return 0;
  if (policy == kPipeTransferTimeout) {
    (pipe & 0x80 ? m_timeoutInMs : m_timeoutOutMs) = value;
  }
  return 0;  // other policies have no meaning on this bus
}

unsigned CWinUsbDevice::TimeoutMs(uint8_t pipe) const {
  const uint32_t ms = pipe & 0x80 ? m_timeoutInMs : m_timeoutOutMs;
  return ms ? ms : kDefaultPipeTimeoutMs;
}

uint32_t CWinUsbDevice::WritePipe(uint8_t pipe, const uint8_t* buffer, uint32_t length,
                                  uint32_t* transferred) {
  *transferred = 0;
  // A closed device answers 0 with nothing transferred, so the result alone does not prove a
  // transfer; WinUsbTransport checks IsOpen first for this reason.
  if (!m_open) return 0;
  size_t sent = 0;
  const int rc = m_device->BulkOut(pipe, buffer, length, &sent, TimeoutMs(pipe));
  *transferred = static_cast<uint32_t>(sent);
  if (rc != platform::usb::kUsbOk) return Fail(rc);
  // A short send is an error even if the backend reports success. ReadPipe differs: a short read
  // succeeds and the count tells how much came.
  return sent == length ? 0 : Fail(platform::usb::kUsbErrIo);
}

uint32_t CWinUsbDevice::ReadPipe(uint8_t pipe, uint8_t* buffer, uint32_t length,
                                 uint32_t* transferred) {
  *transferred = 0;
  if (!m_open) return 0;
  size_t received = 0;
  const int rc = m_device->BulkIn(pipe, buffer, length, &received, TimeoutMs(pipe));
  *transferred = static_cast<uint32_t>(received);
  return rc == platform::usb::kUsbOk ? 0 : Fail(rc);
}

uint32_t CWinUsbDevice::ResetPipe(uint8_t pipe) {
  if (!m_open) return 0;
  const int rc = m_device->ClearHalt(pipe);
  return rc == platform::usb::kUsbOk ? 0 : Fail(rc);
}

void Link_Slots_Clear(LinkAdapterSlot* slots, int count) {
  for (int i = 0; i < count; ++i) slots[i] = LinkAdapterSlot{};
}

uint32_t CWinUsbDevice::ListAdapters(int* count, LinkAdapterSlot* slots, int max) {
  // Clears all slots before listing, so those not filled hold defaults, also when the listing
  // fails.
  Link_Slots_Clear(slots, max);
  *count = 0;
  uint32_t n = 0;
  m_lastError = GetDeviceCount(&n);
  if (m_lastError) return m_lastError;
  // i is the path index and *count the next free slot. A device that is no newer adapter advances
  // only i, so deviceId stays valid for OpenDevice.
  for (uint32_t i = 0; i < n && *count < max; ++i) {
    std::string text = std::to_string(i) + ": " + m_paths[i] + ".";
    // Upper case lets the search match whichever case the hex digits of the ids have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    size_t q = text.find("VID_1495&PID_1022");
    if (q == std::string::npos) q = text.find("VID_1495&PID_1021");
    if (q == std::string::npos) continue;
    // strtol stops at the "_" or "#" behind a field, and a position past the end reads as 0.
    auto number = [&](size_t at, int base) -> long {
      return at < text.size() ? std::strtol(text.c_str() + at, nullptr, base) : 0;
    };
    LinkAdapterSlot& slot = slots[*count];
    slot.deviceId = static_cast<int>(i);
    // The offsets count from "VID_": 17 characters of ids and a "#" put the serial at 18. In
    // "20051234_0001_3100" the version then starts at 27 and the model at 32. The fixed offsets
    // need an eight-digit serial and a four-digit version.
    slot.serial = static_cast<int>(std::clamp(number(q + 18, 10), 20040000L, 20990000L));
    slot.version = static_cast<int>(number(q + 27, 16) & 0xFFFF);
    const long model = number(q + 32, 16);
    slot.model = static_cast<int>((model >> 8) & 0xFF);
    slot.spare = static_cast<int>(model & 0xFF);
    ++*count;
  }
  return 0;
}

// --- The transport ---

bool WinUsb_Gate(int majorVersion, int minorVersion) {
  return (majorVersion == 5 && minorVersion == 1) || majorVersion >= 6;
}

CWinUsbDevice& WinUsbTransport::Dev() {
  if (!m_device) m_device = std::make_unique<CWinUsbDevice>();
  return *m_device;
}

uint32_t WinUsbTransport::List(int* count, LinkAdapterSlot* slots, int max) {
  *count = 0;
  // An off transport reports success with no adapters and leaves the slots as they were.
  if (!m_on) return 0;
  return Dev().ListAdapters(count, slots, max);
}

uint32_t WinUsbTransport::Open(uint32_t pathIndex) {
  // Kept before anything can fail, so Reopen tries the same index even after a failed open.
  m_pathIndex = pathIndex;
  if (!m_on) return 0;
  return Dev().OpenDevice(pathIndex);
}

uint32_t WinUsbTransport::SetPolicies() {
  if (!m_on) return 0;
  CWinUsbDevice& d = Dev();
  const uint32_t timeout = m_figures.pipeTimeoutMs;
  // The first error ends the chain. CWinUsbDevice accepts the short-packet policy without acting
  // on it; only the time-outs take effect.
  uint32_t rc = d.SetPipePolicy(protocol::kEndpointOut, kShortPacketTerminate, 0);
  if (!rc) rc = d.SetPipePolicy(protocol::kEndpointOut, kPipeTransferTimeout, timeout);
  if (!rc) rc = d.SetPipePolicy(protocol::kEndpointIn, kPipeTransferTimeout, timeout);
  return rc;
}

uint32_t WinUsbTransport::ResetOut() {
  return m_on ? Dev().ResetPipe(protocol::kEndpointOut) : 0;
}

uint32_t WinUsbTransport::ResetIn() {
  return m_on ? Dev().ResetPipe(protocol::kEndpointIn) : 0;
}

void WinUsbTransport::Close() {
  if (m_device && m_on) {
    m_device->CloseDevice();
    m_device.reset();
  }
}

int WinUsbTransport::Kind() const {
  return kLinkTransportWinUsb;
}

bool WinUsbTransport::Write(const uint8_t* data, int length) {
  // Off counts as sent, whereas a transport that is on but has no open device fails.
  if (!m_on) return true;
  CWinUsbDevice& d = Dev();
  if (!d.IsOpen()) return false;
  uint32_t done = 0;
  return d.WritePipe(protocol::kEndpointOut, data, static_cast<uint32_t>(length), &done) == 0;
}

bool WinUsbTransport::Read(uint8_t* data, int capacity, int* received) {
  *received = 0;
  if (!m_on) return true;
  CWinUsbDevice& d = Dev();
  if (!d.IsOpen()) return false;
  uint32_t n = 0;
  const bool ok = d.ReadPipe(protocol::kEndpointIn, data, static_cast<uint32_t>(capacity), &n) == 0;
  *received = static_cast<int>(n);
  return ok;
}

void WinUsbTransport::Reopen() {
  // The policies need an open device, and they take the time-out that the figures hold now. If the
  // open fails, the next Write or Read finds the device closed and returns false.
  if (Open(m_pathIndex) == 0) SetPolicies();
}

LinkRetryPolicy WinUsbTransport::Retry() const {
  LinkRetryPolicy policy;
  policy.readTries = m_figures.readTriesWinUsb;
  // The waits keep their zero defaults; recovery here relies on opening the device again through
  // Reopen.
  policy.reopenAfterFailure = true;
  return policy;
}
