// The real bus without adapters: calls fail with libusb's own results,
// promptly. Nothing here needs hardware, and nothing is opened when an
// adapter happens to be plugged in.
#include <gtest/gtest.h>

#include "platform/usb/libusb_backend.h"
#include "platform/usb/usb.h"
#include "protocol/link.h"

namespace {

using namespace platform::usb;

DeviceInfo Missing() {
  DeviceInfo info;
  info.vendorId = protocol::kVendorId;
  info.productId = protocol::kProductIdType8;
  info.position = "250-9.9.9";  // no such bus position
  return info;
}

TEST(LibusbBackend, WhenLibusbCannotStartEveryCallFailsWithItsError) {
  auto backend = MakeLibusbBackend(kUsbErrOther);
  std::vector<DeviceInfo> devices(1);
  EXPECT_EQ(backend->List(&devices), kUsbErrOther);
  EXPECT_TRUE(devices.empty());
  std::unique_ptr<Device> device;
  EXPECT_EQ(backend->Open(Missing(), &device), kUsbErrOther);
  EXPECT_EQ(device, nullptr);
}

TEST(LibusbBackend, AnAbsentAdapterIsNotPresent) {
  Backend& backend = LibusbBackend();
  std::vector<DeviceInfo> devices;
  const int listed = backend.List(&devices);
  std::unique_ptr<Device> device;
  const int opened = backend.Open(Missing(), &device);
  EXPECT_EQ(device, nullptr);
  if (listed == kUsbOk) {
    EXPECT_EQ(opened, kUsbErrNoDevice);  // libusb started: nothing at that position
    for (const auto& d : devices) EXPECT_EQ(d.vendorId, protocol::kVendorId);
  } else {
    EXPECT_EQ(opened, listed);  // libusb could not start here (no USB device folder)
  }
}

TEST(LibusbBackend, OtherVendorsAreNeverOpened) {
  DeviceInfo info = Missing();
  info.vendorId = 0x04B4;
  std::unique_ptr<Device> device;
  EXPECT_EQ(LibusbBackend().Open(info, &device), kUsbErrAccess);
}

TEST(UsbBackend, WithoutABenchTheRealBusIsChosen) {
  // ctest runs every test with YQD_SIM set empty.
  EXPECT_STREQ(CurrentBackend().Name(), "libusb");
  EXPECT_STREQ(UsbErrorName(kUsbErrNoDevice), "LIBUSB_ERROR_NO_DEVICE");
}

}  // namespace
