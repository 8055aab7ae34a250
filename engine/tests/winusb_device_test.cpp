// The WinUSB device class and its transport over a recording backend.
#include "engine/usb/winusb_device.h"

#include <gtest/gtest.h>

#include "engine/link/link.h"
#include "engine/usb/cyusb.h"
#include "platform/os/clock.h"
#include "platform/usb/scripted.h"

namespace {

platform::usb::DeviceInfo Device(uint16_t productId, const std::string& serial, int position) {
  platform::usb::DeviceInfo info;
  info.vendorId = protocol::kVendorId;
  info.productId = productId;
  info.serial = serial;
  info.position = "1-" + std::to_string(position);
  return info;
}

TEST(CWinUsbDevice, ListAdaptersReadsSerialVersionAndModelFromThePaths) {
  platform::usb::ScriptedBackend backend;
  backend.AddDevice(Device(protocol::kProductIdType7, "19999999_0102_2100", 1));
  backend.AddDevice(Device(protocol::kProductIdOlder, "20040017", 2));  // not listed here
  backend.AddDevice(Device(protocol::kProductIdType8, "20999999_ABCD_31FE", 3));
  backend.AddDevice(Device(protocol::kProductIdType8, "20051234_0001_3100", 4));
  platform::usb::ScopedBackend scoped(backend);

  CWinUsbDevice device;
  LinkAdapterSlot slots[4];
  int count = -1;
  ASSERT_EQ(device.ListAdapters(&count, slots, 4), 0u);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(
      device.Paths()[0],
      "\\\\?\\usb#vid_1495&pid_1021#19999999_0102_2100#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
  struct Want {
    int deviceId, serial, version, model, spare;
  };
  const Want want[] = {
      {0, 20040000, 0x0102, '!', 0x00},
      {2, 20990000, 0xABCD, '1', 0xFE},
      {3, 20051234, 0x0001, '1', 0x00},
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(slots[i].deviceId, want[i].deviceId) << i;
    EXPECT_EQ(slots[i].serial, want[i].serial) << i;
    EXPECT_EQ(slots[i].version, want[i].version) << i;
    EXPECT_EQ(slots[i].model, want[i].model) << i;
    EXPECT_EQ(slots[i].spare, want[i].spare) << i;
  }
  // The list stops when the slots are full.
  ASSERT_EQ(device.ListAdapters(&count, slots, 2), 0u);
  EXPECT_EQ(count, 2);
}

TEST(CWinUsbDevice, AClosedDeviceTouchesNoUsbAndABadIndexIsRefused) {
  platform::usb::ScriptedBackend backend;
  backend.AddDevice(Device(protocol::kProductIdType8, "20051234_0001_3100", 1));
  platform::usb::ScopedBackend scoped(backend);
  CWinUsbDevice device;
  uint8_t buffer[64] = {};
  uint32_t done = 7;
  EXPECT_EQ(device.WritePipe(0x01, buffer, 64, &done), 0u);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(device.ReadPipe(0x81, buffer, 64, &done), 0u);
  EXPECT_EQ(device.ResetPipe(0x81), 0u);
  EXPECT_EQ(device.SetPipePolicy(0x81, kPipeTransferTimeout, 2000), 0u);
  EXPECT_TRUE(backend.Transfers().empty());

  uint32_t count = 0;
  ASSERT_EQ(device.GetDeviceCount(&count), 0u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(device.OpenDevice(1), kWinErrorInvalidParameter);
  EXPECT_EQ(device.OpenDevice(0), 0u);
  EXPECT_TRUE(device.IsOpen());
  EXPECT_EQ(device.WritePipe(0x01, buffer, 3, &done), 0u);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(backend.Outs().size(), 1u);
}

TEST(CWinUsbDevice, AVanishedDeviceIsReportedAsNotConnected) {
  platform::usb::ScriptedBackend listed;
  listed.AddDevice(Device(protocol::kProductIdType8, "20051234_0001_3100", 1));
  CWinUsbDevice device;
  {
    platform::usb::ScopedBackend scoped(listed);
    ASSERT_EQ(device.EnumerateDevicePaths(), 0u);
  }
  platform::usb::ScriptedBackend empty;
  platform::usb::ScopedBackend scoped(empty);
  EXPECT_EQ(device.OpenDevice(0), kWinErrorDeviceNotConnected);
  EXPECT_EQ(device.LastUsbError(), platform::usb::kUsbErrNoDevice);
}

TEST(WinUsbTransport, TheVersionGateAndAnOffTransportListNothing) {
  EXPECT_FALSE(WinUsb_Gate(5, 0));
  EXPECT_TRUE(WinUsb_Gate(5, 1));
  EXPECT_FALSE(WinUsb_Gate(5, 2));
  EXPECT_FALSE(WinUsb_Gate(4, 10));
  EXPECT_TRUE(WinUsb_Gate(6, 0));
  EXPECT_TRUE(WinUsb_Gate(10, 0));

  platform::os::VirtualClock clock;
  platform::os::ScopedClock scopedClock(clock);
  platform::usb::ScriptedBackend backend;
  backend.AddDevice(Device(protocol::kProductIdType8, "20051234_0001_3100", 1));
  platform::usb::ScopedBackend scoped(backend);
  Link_Construct();
  g_link.winUsb->SetOn(false);
  EXPECT_EQ(Link_Open_Adapter(-1), 0);
  g_link.winUsb->SetOn(true);
  EXPECT_EQ(Link_Open_Adapter(-1), 1);
  Link_Close();
}

TEST(CypressUsbDevice, TakesTheOlderAdaptersWithTheirSerialText) {
  platform::usb::ScriptedBackend backend;
  backend.AddDevice(Device(protocol::kProductIdType8, "20051234_0001_3100", 1));
  backend.AddDevice(Device(protocol::kProductIdOlder, "20040017", 2));
  platform::usb::ScopedBackend scoped(backend);
  CypressUsbDevice device;  // opens device 0
  EXPECT_EQ(device.DeviceCount(), 1);
  ASSERT_TRUE(device.IsOpen());
  EXPECT_EQ(device.VendorID, protocol::kVendorId);
  EXPECT_EQ(device.SerialNumber, "20040017");
  ASSERT_NE(device.BulkOutEndPt, nullptr);
  uint8_t data[4] = {0x11, 0x20, 0x20, 0};
  int32_t length = 4;
  EXPECT_TRUE(device.BulkOutEndPt->Transfer(data, length));
  EXPECT_EQ(length, 4);
  length = 64;
  uint8_t in[64];
  device.BulkInEndPt->TimeOut = 0;
  EXPECT_FALSE(device.BulkInEndPt->Transfer(in, length));  // nothing to read
  EXPECT_EQ(length, 0);
  EXPECT_FALSE(device.Open(1));
  EXPECT_FALSE(device.IsOpen());
}

}  // namespace
