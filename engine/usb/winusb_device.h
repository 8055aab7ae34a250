// The engine's WinUSB device class and the thin WinUSB transport that the
// link calls: newer adapters found by their device paths and reached over
// their bulk pipes. On this platform both sit on the USB layer's backend
// (platform/usb), so they run the same on real adapters and on the bench.
//
// A device path reads "\\?\usb#vid_1495&pid_1021#<serial string>#{guid}",
// the serial string being "DDDDDDDD_VVVV_MMSS" (serial number, version
// number, model character and spare byte).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/usb/link_transport.h"
#include "platform/usb/usb.h"

// Windows error codes that the WinUSB operations return.
inline constexpr uint32_t kWinErrorFileNotFound = 2;
inline constexpr uint32_t kWinErrorAccessDenied = 5;
inline constexpr uint32_t kWinErrorNotEnoughMemory = 8;
inline constexpr uint32_t kWinErrorGenFailure = 31;
inline constexpr uint32_t kWinErrorInvalidParameter = 87;
inline constexpr uint32_t kWinErrorSemTimeout = 121;
inline constexpr uint32_t kWinErrorBusy = 170;
inline constexpr uint32_t kWinErrorDeviceNotConnected = 1167;

// The Windows error that stands for a USB layer result.
uint32_t WinErrorFromUsb(int usbError);

// Pipe policies.
inline constexpr uint32_t kShortPacketTerminate = 1;
inline constexpr uint32_t kPipeTransferTimeout = 3;

// The interface class of every USB device.
inline constexpr const char* kGuidDevInterfaceUsbDevice = "{A5DCBF10-6530-11D2-901F-00C04FB951ED}";

class CWinUsbDevice {
 public:
  explicit CWinUsbDevice(const char* guid = kGuidDevInterfaceUsbDevice) : m_guid(guid) {}
  virtual ~CWinUsbDevice() { CloseDevice(); }
  CWinUsbDevice(const CWinUsbDevice&) = delete;
  CWinUsbDevice& operator=(const CWinUsbDevice&) = delete;

  uint32_t EnumerateDevicePaths();
  uint32_t GetDeviceCount(uint32_t* count);
  uint32_t OpenDevice(uint32_t index);
  uint32_t CloseDevice();
  uint32_t SetPipePolicy(uint8_t pipe, uint32_t policy, uint32_t value);
  uint32_t WritePipe(uint8_t pipe, const uint8_t* buffer, uint32_t length, uint32_t* transferred);
  uint32_t ReadPipe(uint8_t pipe, uint8_t* buffer, uint32_t length, uint32_t* transferred);
  uint32_t ResetPipe(uint8_t pipe);
  uint32_t ListAdapters(int* count, LinkAdapterSlot* slots, int max);

  bool IsOpen() const { return m_open; }
  const std::vector<std::string>& Paths() const { return m_paths; }
  // The USB layer's result of the last failed operation.
  int LastUsbError() const { return m_lastUsbError; }

 private:
  uint32_t Fail(int usbError);
  unsigned TimeoutMs(uint8_t pipe) const;

  const char* m_guid;
  std::unique_ptr<platform::usb::Device> m_device;  // the open device, or none
  std::vector<std::string> m_paths;
  std::vector<platform::usb::DeviceInfo> m_infos;  // beside each path
  bool m_open = false;
  uint32_t m_timeoutOutMs = 0;  // PIPE_TRANSFER_TIMEOUT; 0 takes the default
  uint32_t m_timeoutInMs = 0;
  uint32_t m_lastError = 0;  // of the listing
  int m_lastUsbError = 0;
};

// The gate of the WinUSB transport: on from Windows 5.1 and 6 on, off for
// every other version.
bool WinUsb_Gate(int majorVersion, int minorVersion);

// The link's WinUSB transport. Each operation does nothing (and answers 0)
// while the transport is off; the device object is made on first use and
// deleted by Close. The figures are the link profile's, read at every use.
class WinUsbTransport final : public LinkTransport {
 public:
  explicit WinUsbTransport(const LinkTransportFigures& figures) : m_figures(figures) {}
  void SetOn(bool on) { m_on = on; }
  bool IsOn() const { return m_on; }
  uint32_t List(int* count, LinkAdapterSlot* slots, int max);
  // Opens the device at a path index of the last listing; Reopen opens
  // the same one.
  uint32_t Open(uint32_t pathIndex);
  // SHORT_PACKET_TERMINATE off on the OUT pipe, the profile's time-out on
  // both pipes.
  uint32_t SetPolicies();
  uint32_t ResetOut();
  uint32_t ResetIn();
  void Close();
  // The device object, when one exists (tests look at it).
  CWinUsbDevice* Device() const { return m_device.get(); }

  int Kind() const override;
  bool Write(const uint8_t* data, int length) override;
  bool Read(uint8_t* data, int capacity, int* received) override;
  void Reopen() override;
  LinkRetryPolicy Retry() const override;

 private:
  CWinUsbDevice& Dev();

  const LinkTransportFigures& m_figures;
  bool m_on = true;
  uint32_t m_pathIndex = 0;  // of the last Open
  std::unique_ptr<CWinUsbDevice> m_device;
};
