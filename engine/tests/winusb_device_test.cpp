// The WinUSB device class, the vendor driver's device, and both transports
// over a recording backend.
#include "engine/usb/winusb_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/link/link.h"
#include "engine/usb/cyusb.h"
#include "platform/os/clock.h"
#include "platform/usb/scripted.h"

namespace {

// Describes an adapter under the protocol's vendor id. The position tells the devices of one test
// apart in OpenLog: 3 becomes "1-3".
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
  // Starts at -1 so that a call which never writes the count fails the check below.
  int count = -1;
  ASSERT_EQ(device.ListAdapters(&count, slots, 4), 0u);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(
      device.Paths()[0],
      "\\\\?\\usb#vid_1495&pid_1021#19999999_0102_2100#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
  struct Want {
    int deviceId, serial, version, model, spare;
  };
  // The older adapter is skipped but keeps path index 1, so the device ids are 0, 2 and 3. Serial
  // 19999999 is raised to the lower limit and 20999999 is cut to the upper one. The last group is
  // split into two bytes: 2100 gives '!' (0x21) and 0x00, 31FE gives '1' (0x31) and 0xFE.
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
  // Starts at 7 to show that a closed device still clears the count, although it answers 0 like a
  // success.
  uint32_t done = 7;
  EXPECT_EQ(device.WritePipe(0x01, buffer, 64, &done), 0u);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(device.ReadPipe(0x81, buffer, 64, &done), 0u);
  EXPECT_EQ(device.ResetPipe(0x81), 0u);
  EXPECT_EQ(device.SetPipePolicy(0x81, kPipeTransferTimeout, 2000), 0u);
  EXPECT_TRUE(backend.Transfers().empty());

  uint32_t count = 0;
  // Counting fills the path list that OpenDevice checks its index against, so it has to come
  // before the opens. With one adapter listed, index 1 is just past the end.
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
    // Only the listing runs on this backend. The device keeps its paths when the scope ends, so
    // index 0 still passes the range check later and the failure has to come from the open on the
    // empty backend.
    platform::usb::ScopedBackend scoped(listed);
    ASSERT_EQ(device.EnumerateDevicePaths(), 0u);
  }
  platform::usb::ScriptedBackend empty;
  platform::usb::ScopedBackend scoped(empty);
  EXPECT_EQ(device.OpenDevice(0), kWinErrorDeviceNotConnected);
  EXPECT_EQ(device.LastUsbError(), platform::usb::kUsbErrNoDevice);
}

TEST(WinUsbTransport, TheVersionGateAndAnOffTransportListNothing) {
  // Major version 5 passes with minor 1 alone, and from major 6 on the minor version no longer
  // matters.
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
  // The adapter stays attached throughout and only the switch changes between the two opens, so
  // the differing results come from the transport being off or on.
  g_link.winUsb->SetOn(false);
  EXPECT_EQ(Link_Open_Adapter(-1), 0);
  g_link.winUsb->SetOn(true);
  EXPECT_EQ(Link_Open_Adapter(-1), 1);
  Link_Close();
}

// Notes the position of every device opened, and passes it on.
class OpenLog final : public platform::usb::Backend {
 public:
  // The inner backend is held by reference and has to outlive the log.
  explicit OpenLog(platform::usb::Backend& inner) : inner_(inner) {}
  const char* Name() const override { return inner_.Name(); }
  int List(std::vector<platform::usb::DeviceInfo>* devices) override {
    return inner_.List(devices);
  }
  int Open(const platform::usb::DeviceInfo& info,
           std::unique_ptr<platform::usb::Device>* device) override {
    // Noted before the attempt, so an open that the inner backend refuses is logged too.
    opened.push_back(info.position);
    return inner_.Open(info, device);
  }
  std::vector<std::string> opened;

 private:
  platform::usb::Backend& inner_;
};

// How long an unanswered read waits, in simulated ms.
template <typename Transport>
uint64_t UnansweredReadMs(Transport& transport, platform::os::VirtualClock& clock) {
  uint8_t in[64];
  // Starts at -1 so that a failed read is seen to set the count to 0.
  int received = -1;
  const uint64_t start = clock.NowUs();
  EXPECT_FALSE(transport.Read(in, 64, &received));
  EXPECT_EQ(received, 0);
  // The clock counts microseconds: an advance of 700000 us is returned as 700.
  return (clock.NowUs() - start) / 1000;
}

TEST(WinUsbTransport, ReopensTheDeviceItOpenedLastAndReadsTheFiguresAtEachUse) {
  platform::os::VirtualClock clock;
  platform::os::ScopedClock scopedClock(clock);
  platform::usb::ScriptedBackend backend;
  for (int i = 1; i <= 3; ++i) {
    backend.AddDevice(
        Device(protocol::kProductIdType8, "2005123" + std::to_string(i) + "_0001_3100", i));
  }
  OpenLog log(backend);
  platform::usb::ScopedBackend scoped(log);

  // The transport keeps a reference to the figures, so they must outlive it, and the changes made
  // below reach it without building a new one.
  LinkTransportFigures figures;
  WinUsbTransport transport(figures);
  int count = 0;
  LinkAdapterSlot slots[4];
  ASSERT_EQ(transport.List(&count, slots, 4), 0u);
  ASSERT_EQ(count, 3);
  ASSERT_EQ(transport.Open(2), 0u);
  // The pipe time-out reaches the device only through SetPolicies, so the figure is changed before
  // that call.
  figures.pipeTimeoutMs = 700;
  ASSERT_EQ(transport.SetPolicies(), 0u);
  EXPECT_EQ(UnansweredReadMs(transport, clock), 700u);
  // The read tries need no such step, because Retry copies the figure each time it is called.
  figures.readTriesWinUsb = 4;
  EXPECT_EQ(transport.Retry().readTries, 4);
  EXPECT_TRUE(transport.Retry().reopenAfterFailure);

  backend.FailNextOut(platform::usb::kUsbErrIo);
  const uint8_t out[2] = {0x11, 0};
  EXPECT_FALSE(transport.Write(out, 2));
  // Changed without a SetPolicies call here: Reopen has to apply the policies itself for the read
  // below to wait 300 ms.
  figures.pipeTimeoutMs = 300;
  transport.Reopen();
  // Index 2 is the third device, at "1-3". It is logged once for Open and once for Reopen; the
  // failed write opens nothing by itself.
  EXPECT_EQ(log.opened, (std::vector<std::string>{"1-3", "1-3"}));
  EXPECT_EQ(UnansweredReadMs(transport, clock), 300u);
  transport.Close();
}

TEST(CyUsbTransport, TakesTheEndpointTimeOutAndReadTriesFromTheFigures) {
  platform::os::VirtualClock clock;
  platform::os::ScopedClock scopedClock(clock);
  platform::usb::ScriptedBackend backend;
  backend.AddDevice(Device(protocol::kProductIdOlder, "20040017", 1));
  platform::usb::ScopedBackend scoped(backend);

  LinkTransportFigures figures;
  CyUsbTransport transport(figures);
  // Device() makes the object without opening an adapter, so this Open is what claims it.
  ASSERT_TRUE(transport.Device().Open(0));
  EXPECT_EQ(UnansweredReadMs(transport, clock), 500u);
  // The endpoint is given its time-out at each read, so unlike the WinUSB pipes the new figure
  // counts at once.
  figures.endpointTimeoutMs = 200;
  EXPECT_EQ(UnansweredReadMs(transport, clock), 200u);
  figures.readTriesCyUsb = 2;
  EXPECT_EQ(transport.Retry().readTries, 2);
  EXPECT_FALSE(transport.Retry().reopenAfterFailure);
}

TEST(CypressUsbDevice, TakesTheOlderAdaptersWithTheirSerialText) {
  platform::usb::ScriptedBackend backend;
  // Listed first but left out by the product filter, so device 0 of this class is the adapter
  // added second.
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
  // Transfer overwrites the length with the bytes moved, so it has to be set again before each
  // call.
  length = 64;
  uint8_t in[64];
  device.BulkInEndPt->TimeOut = 0;
  EXPECT_FALSE(device.BulkInEndPt->Transfer(in, length));  // nothing to read
  EXPECT_EQ(length, 0);
  // Open closes the current device before it checks the position, so a refused open leaves the
  // object closed.
  EXPECT_FALSE(device.Open(1));
  EXPECT_FALSE(device.IsOpen());
}

}  // namespace
