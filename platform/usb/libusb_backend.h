// The libusb-1.0 backend of the USB layer.
#pragma once

#include <memory>

#include "platform/usb/usb.h"

namespace platform::usb {

// A libusb backend of its own. `startError` other than 0 makes one that
// behaves as on a machine where libusb cannot start and returned that
// error (tests of that path use it).
std::unique_ptr<Backend> MakeLibusbBackend(int startError = 0);

}  // namespace platform::usb
