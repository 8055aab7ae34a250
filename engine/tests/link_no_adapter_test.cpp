// Opening an adapter where there is none fails cleanly through the real
// USB layer, in virtual time.
#include <gtest/gtest.h>

#include "engine/link/link.h"
#include "engine/usb/cyusb.h"
#include "platform/os/clock.h"
#include "platform/usb/libusb_backend.h"
#include "platform/usb/usb.h"

namespace {

// Needs a machine with no adapter attached, since the real bus is searched.
TEST(LinkNoAdapter, OpenFailsWithTheBusOwnNotPresentResult) {
  platform::os::VirtualClock clock;
  platform::os::ScopedClock scopedClock(clock);
  ASSERT_STREQ(platform::usb::CurrentBackend().Name(), "libusb");
  Link_Construct();
  EXPECT_EQ(Link_Open_Adapter(-1), 0);
  EXPECT_EQ(Link_Open_Adapter(0), 0);
  EXPECT_EQ(g_link.openFlag, 0);
  ASSERT_TRUE(g_link.cyUsb);
  // Kept before the bus is listed again below. Where listing works the error must be "not found";
  // where it fails, the open must have passed on that same error.
  const int error = g_link.cyUsb->LastUsbError();
  std::vector<platform::usb::DeviceInfo> devices;
  const int listed = platform::usb::LibusbBackend().List(&devices);
  if (listed == platform::usb::kUsbOk) {
    EXPECT_EQ(error, platform::usb::kUsbErrNotFound);
  } else {
    EXPECT_EQ(error, listed);
  }
  // A request on a link that never opened returns -1 and does not hang.
  Link_New_Packet();
  EXPECT_EQ(Link_Send_Receive(64, nullptr), -1);
  Link_Close();
}

TEST(LinkNoAdapter, LibusbThatCannotStartFailsTheOpen) {
  platform::os::VirtualClock clock;
  platform::os::ScopedClock scopedClock(clock);
  // This backend fails to start with the given error, which must reach LastUsbError unchanged.
  auto backend = platform::usb::MakeLibusbBackend(platform::usb::kUsbErrOther);
  platform::usb::ScopedBackend scoped(*backend);
  Link_Construct();
  EXPECT_EQ(Link_Open_Adapter(-1), 0);
  EXPECT_EQ(Link_Open_Adapter(0), 0);
  EXPECT_EQ(g_link.cyUsb->LastUsbError(), platform::usb::kUsbErrOther);
  // Retries may use less than one second of virtual time.
  EXPECT_LT(clock.NowUs(), 1000000u);
  Link_Close();
}

}  // namespace
