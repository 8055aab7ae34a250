/*
 * Maps a result code to the name of its libusb constant, as a plain lookup without state. The
 * names are string literals, so a caller may keep the pointer and must not free it.
 */
#include "platform/usb/usb.h"

namespace platform::usb {

const char* UsbErrorName(int error) {
  switch (error) {
    case kUsbOk:
      return "LIBUSB_SUCCESS";
    case kUsbErrIo:
      return "LIBUSB_ERROR_IO";
    case kUsbErrInvalidParam:
      return "LIBUSB_ERROR_INVALID_PARAM";
    case kUsbErrAccess:
      return "LIBUSB_ERROR_ACCESS";
    case kUsbErrNoDevice:
      return "LIBUSB_ERROR_NO_DEVICE";
    case kUsbErrNotFound:
      return "LIBUSB_ERROR_NOT_FOUND";
    case kUsbErrBusy:
      return "LIBUSB_ERROR_BUSY";
    case kUsbErrTimeout:
      return "LIBUSB_ERROR_TIMEOUT";
    case kUsbErrOverflow:
      return "LIBUSB_ERROR_OVERFLOW";
    case kUsbErrPipe:
      return "LIBUSB_ERROR_PIPE";
    case kUsbErrInterrupted:
      return "LIBUSB_ERROR_INTERRUPTED";
    case kUsbErrNoMem:
      return "LIBUSB_ERROR_NO_MEM";
    case kUsbErrNotSupported:
      return "LIBUSB_ERROR_NOT_SUPPORTED";
    // kUsbErrOther and every number without a case end here, so -13 or 5 also gives
    // LIBUSB_ERROR_OTHER and the result is never null.
    default:
      return "LIBUSB_ERROR_OTHER";
  }
}

}  // namespace platform::usb
