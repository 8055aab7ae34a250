// Adapter selection: enumeration into the adapter slots, opening by list
// index over either transport, and the serial text.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/link/link.h"
#include "engine/usb/cyusb.h"
#include "engine/usb/winusb_device.h"
#include "engine/util/text.h"
#include "platform/os/clock.h"

namespace {

constexpr int kListMax = 64;
// Marks a slot's deviceId as the vendor driver's: its device 2 is listed as 0x1002.
constexpr int kCyUsbDeviceFlag = 0x1000;
constexpr int kCyUsbSerial = 20040000;
constexpr int kIndexMask = 0x7F;
// Shares the index argument with the list position: 0x83 means entry 3, reset before it is opened.
constexpr int kResetFirst = 0x80;

void Wait(uint64_t ms) {
  platform::os::CurrentClock().DelayMs(ms);
}

void SetSerialText(const std::string& text) {
  std::snprintf(g_link.serialText, sizeof g_link.serialText, "%.8s", text.c_str());
}

bool DriverTakesFrames(const char* name) {
  char text[257];
  std::snprintf(text, sizeof text, "%s", name);
  Text_Skip_Separators(-1, text);  // leading separators
  Text_Skip_Separators(1, text);   // the first word
  static const char kPrefix[] = "(x64-d";
  // A name shorter than the prefix ends the loop at its zero byte, which matches no prefix
  // character, so nothing past the text is read.
  for (size_t i = 0; kPrefix[i]; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != kPrefix[i]) return true;
  }
  return false;
}

// Leaves no adapter open. WinUSB devices take the first slots and the vendor driver's follow, the
// order by which Link_Open_Adapter splits a list index.
void Enumerate() {
  g_link.transport = kLinkTransportNone;
  g_link.openFlag = 0;
  g_link.winUsbCount = 0;
  g_link.cyUsbCount = 0;
  Link_Slots_Clear(g_link.slots, kLinkSlots);
  int count = 0;
  // A failed listing counts as no WinUSB devices, so the vendor driver's then start at slot 0.
  if (g_link.profile.vendorDriverOnly ||
      g_link.winUsb->List(&count, g_link.slots, kLinkSlots) != 0)
    count = 0;
  g_link.winUsbCount = count;
  int cy = g_link.cyUsb->Device().DeviceCount();
  cy = std::clamp(cy, 0, kListMax);
  g_link.cyUsbCount = cy;
  for (int k = 0; k < cy && g_link.winUsbCount + k < kListMax; ++k) {
    LinkAdapterSlot& slot = g_link.slots[g_link.winUsbCount + k];
    slot.deviceId = k | kCyUsbDeviceFlag;
    slot.serial = kCyUsbSerial;
    slot.version = 0;
  }
}

// Gives 1 when opened, 0 when the open failed and -1 for an index outside the list.
int OpenWinUsb(int index, bool resetFirst) {
  if (index < 0 || index >= g_link.winUsbCount) return -1;
  const uint32_t path = static_cast<uint32_t>(g_link.slots[index].deviceId);
  g_link.requestedIndex = static_cast<int>(path);
  WinUsbTransport& winUsb = *g_link.winUsb;
  if (resetFirst) {
    winUsb.ResetOut();
    winUsb.ResetIn();
    Wait(500);
  }
  if (winUsb.Open(path) != 0) return 0;
  winUsb.SetPolicies();
  g_link.framesAllowed = 1;
  // Padded with zeros to eight digits: 1234 becomes "00001234".
  std::snprintf(g_link.serialText, sizeof g_link.serialText, "%8.8d", g_link.slots[index].serial);
  return 1;
}

int OpenCyUsb(int k, bool resetFirst) {
  CypressUsbDevice& dev = g_link.cyUsb->Device();
  int count = dev.DeviceCount();
  // With no device counted, k = 0 is still tried, so the recovery below gets its chance.
  if (count == 0) count = 1;
  if (k < 0 || k >= count) return -1;
  g_link.requestedIndex = k;
  bool opened;
  if (resetFirst) {
    dev.Open(k);
    dev.Reset();
    Wait(500);
    dev.Reconnect();
    opened = dev.Open(k);
  } else {
    opened = dev.Open(k);
  }
  // One recovery attempt. Its Open result is not kept, because IsOpen below decides.
  if (!opened) {
    dev.Reset();
    dev.Reconnect();
    Wait(200);
    dev.Open(k);
  }
  // Only adapters of the adapter vendor are ever accepted.
  const bool accepted = dev.IsOpen() && dev.VendorID == protocol::kVendorId;
  if (accepted) {
    dev.BulkInEndPt->TimeOut = g_link.profile.transports.endpointTimeoutMs;
    SetSerialText(dev.SerialNumber);
    const int frames = Link_Frames_For_Driver(dev.DriverVersion, dev.DriverName2.c_str());
    // A negative answer keeps the framesAllowed already in force.
    if (frames >= 0) g_link.framesAllowed = frames;
  }
  g_link.sendFlags = 0;
  return accepted ? 1 : 0;
}

}  // namespace

int Link_Frames_For_Driver(uint32_t driverVersion, const char* name2) {
  if (driverVersion <= 0x0304001F) return -1;
  return DriverTakesFrames(name2 ? name2 : "") ? 1 : 0;
}

// A negative index only lists and returns the number of adapters; otherwise the result is 1, 0 or
// -1 as from the openers. While an adapter is open, an index is looked up in the existing list
// without a new enumeration.
int Link_Open_Adapter(int index) {
  LinkBusy busy;
  g_link.serialText[0] = 0;
  // A failure left from earlier requests would otherwise make the next receive fail.
  g_link.overrun = 0;
  g_link.sendFailed = 0;
  if (index < 0 || !g_link.openFlag) {
    Enumerate();
    if (index < 0) return g_link.winUsbCount + g_link.cyUsbCount;
  }
  // Cleared before the attempt, so after a failed open Link_Transport gives nullptr.
  g_link.openFlag = 0;
  g_link.transport = kLinkTransportNone;
  g_link.sendFlags = 0;
  const int listIndex = index & kIndexMask;
  const bool resetFirst = (index & kResetFirst) != 0;
  // Bit 8 (0x100) once let a device of another vendor in; only the
  // adapter vendor's devices are ever opened.
  int result;
  // With two WinUSB adapters, index 3 is the vendor driver's device 1.
  if (listIndex < g_link.winUsbCount) {
    result = OpenWinUsb(listIndex, resetFirst);
    if (result == 1) g_link.transport = kLinkTransportWinUsb;
  } else {
    result = OpenCyUsb(listIndex - g_link.winUsbCount, resetFirst);
    if (result == 1) g_link.transport = kLinkTransportCyUsb;
  }
  if (result == 1) {
    g_link.openFlag = 1;
    g_link.openIndex = listIndex;
  }
  return result;
}

int Link_Select_Adapter(int index) {
  // openIndex is stored without the reset bit, so 0x83 never matches an open entry 3 and goes
  // through the reset and open.
  if (g_link.openFlag && index == g_link.openIndex) return 1;
  return Link_Open_Adapter(index);
}

void Link_Close() {
  g_link.cyUsb->Close();
  g_link.winUsb->Close();
  g_link.openFlag = 0;
  g_link.transport = kLinkTransportNone;
}

// The caller's buffer must hold as many bytes as g_link.serialText, 22.
int Link_Serial_Text(char* text) {
  if (g_link.transport == kLinkTransportCyUsb && g_link.cyUsb->HasDevice()) {
    CypressUsbDevice& dev = g_link.cyUsb->Device();
    // Opens by the driver's own device number, not the list index; if that fails, the text stored
    // earlier is returned.
    if (dev.Open(g_link.requestedIndex)) SetSerialText(dev.SerialNumber);
  }
  std::snprintf(text, sizeof g_link.serialText, "%s", g_link.serialText);
  return static_cast<int>(std::strlen(text));
}
