// The connect: open the adapter and the target, check the supply and the
// device, keep the IEEE address across the mass erase, clear the
// hardware breakpoints.
#include <cstdio>
#include <cstring>

#include "idedriver/binding.h"
#include "idedriver/messages.h"
#include "idedriver/td_driver.h"

namespace idedriver {

namespace {

constexpr int kDefaultMillivolts = 3000;
constexpr int kLowestMillivolts = 1800;

bool NotBound(int r) { return r == HIL_LIBRARY_NOT_LOADED || r == HIL_FUNCTION_MISSING; }

}  // namespace

int TdDriver::Connect() {
  ide::DpCriticalSectionLock lock(LockObject());
  bool answered = false;
  int answer = 0;
  const int code = ConnectSteps(&answered, &answer);
  Globals().lastResult = code;
  if (answered) return answer;
  return MessageBoxResult(code, Globals().detail);
}

int TdDriver::ConnectSteps(bool* answered, int* answer) {
  DriverGlobals& g = Globals();
  hilclient::HilBinding& hil = Hil();
  const DriverOptions& o = g.options;

  int version = 0;
  int r = hil.DLLTypeVer(&version);
  if (NotBound(r)) return r;

  if (o.IsSet(kOptYqdSpeed) && StartsWithNoCase(o.Value(kOptYqdSpeed), "slow")) g.config[0] = 1;
  const int millivolts = o.IsSet(kOptYqdVcc) ? VoltsToMillivolts(o.Value(kOptYqdVcc))
                                             : kDefaultMillivolts;
  r = hil.SetYqdCfg(g.config);
  if (NotBound(r)) return r;

  r = hil.InitYQD(o.IsSet(kOptYqdSN) ? o.Value(kOptYqdSN) : "*");
  if (r == HIL_LIBRARY_NOT_LOADED) return r;
  if (r == 0) return HIL_NO_ADAPTER;
  if (r != 1) return HIL_ADAPTER_NOT_OPENED;

  r = hil.SetVcc(millivolts);
  if (NotBound(r)) return r;
  if (hil.GetVcc() < kLowestMillivolts) return HIL_SUPPLY_LOW;

  // The selected device's name: at most the 15 characters of the field;
  // the byte after it stays 0.
  g.device = TargetDeviceInfo{};
  if (o.IsSet(kOptMcuType))
    std::memcpy(g.device.name, o.Value(kOptMcuType),
                std::min(std::strlen(o.Value(kOptMcuType)), sizeof g.device.name));
  r = hil.GetTargetDevice(&g.device);
  g.device.nameEnd = 0;
  if (r != 1) return HIL_TARGET_NOT_DETECTED;

  char text[160];
  if (g.device.status == 0) {
    std::snprintf(text, sizeof text, "ID = 0x%2.2X  rev = 0x%2.2X", g.device.chipId,
                  g.device.revision);
    g.detail = text;
    return HIL_UNKNOWN_DEVICE;
  }
  if (o.IsSet(kOptMcuType) && (g.device.status & 0x10) == 0) {
    char detected[sizeof g.device.name + 1] = {};
    std::memcpy(detected, g.device.name, sizeof g.device.name);
    g.detail = std::string("Selected  MCU: ") + o.Value(kOptMcuType) + "  \r\nDetected MCU: " +
               detected;
    const int choice = MessageBoxResult(HIL_DEVICE_DIFFERS, g.detail);
    if (choice != 0) {
      *answered = true;
      *answer = choice;
      return HIL_DEVICE_DIFFERS;
    }
    // OK: the session goes on with the detected chip.
  }

  HwBreakpoints().SetUsable(std::min<int>(g.device.breakpoints, 4));

  uint32_t location = 0;
  std::array<uint8_t, 8> ieee{};
  bool keep = false;
  r = PrepareIeee(&location, &ieee, &keep);
  if (r != 1) return r;

  // A failed erase may still have wiped the chip: the bytes read before it
  // are kept for the next connect, as after a failed write-back.
  r = hil.EraseMassMemory();
  if (r != 1) {
    if (keep) g.pendingIeee = std::make_pair(location, ieee);
    return NotBound(r) ? r : HIL_TARGET_NOT_DETECTED;
  }

  if (keep) {
    r = RestoreIeee(location, ieee);
    if (r != 1) {
      g.pendingIeee = std::make_pair(location, ieee);
      return NotBound(r) ? r : HIL_TARGET_NOT_DETECTED;
    }
    g.pendingIeee.reset();
  }

  char id = 0, revision = 0, config = 0, status = 0;
  hil.GetChipID(&id, &revision);
  hil.ReadConfig(&config);
  hil.ReadStatus(&status);

  r = HwBreakpoints().ClearAll();
  if (NotBound(r)) return r;
  return HIL_OK;
}

// The 8 bytes to keep at the IEEE location: read before the erase (or
// kept from a connect whose write-back failed), or the option's value.
// 1 when there is nothing to keep or the bytes are ready; a message code
// otherwise, before anything is erased.
int TdDriver::PrepareIeee(uint32_t* location, std::array<uint8_t, 8>* bytes, bool* keep) {
  DriverGlobals& g = Globals();
  const DriverOptions& o = g.options;
  *keep = false;
  if (!o.IsSet(kOptIeeeLocation)) return 1;
  const uint64_t at = ParseHexOption(o.Value(kOptIeeeLocation));
  const bool retain = o.IsSet(kOptRetainIeee);
  const bool value = o.IsSet(kOptIeeeValue);
  if (!retain && !value) return 1;
  if (at < g.device.flashStart || at + 8 > uint64_t{g.device.flashEnd} + 1)
    return HIL_TARGET_NOT_DETECTED;
  *location = static_cast<uint32_t>(at);
  if (retain) {
    if (g.pendingIeee && g.pendingIeee->first == *location) {
      *bytes = g.pendingIeee->second;
    } else {
      char read[8];
      const int r = Hil().ReadFlash(static_cast<int>(*location), read, 8);
      if (r != 1) return NotBound(r) ? r : HIL_TARGET_NOT_DETECTED;
      std::memcpy(bytes->data(), read, 8);
    }
  } else {
    const uint64_t v = ParseHexOption(o.Value(kOptIeeeValue));
    for (int i = 0; i < 8; ++i) (*bytes)[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  *keep = true;
  return 1;
}

// Writes the kept bytes back and reads them again; 1 when they are there.
int TdDriver::RestoreIeee(uint32_t location, const std::array<uint8_t, 8>& bytes) {
  hilclient::HilBinding& hil = Hil();
  int r = hil.WriteFlash(static_cast<int>(location), reinterpret_cast<const char*>(bytes.data()), 8);
  if (r != 1) return r;
  char back[8];
  r = hil.ReadFlash(static_cast<int>(location), back, 8);
  if (r != 1) return r;
  return std::memcmp(back, bytes.data(), 8) == 0 ? 1 : 0;
}

}  // namespace idedriver
