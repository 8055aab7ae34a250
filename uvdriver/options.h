// The driver's settings (adapter supply, interface speed, which adapter,
// cache and download flags) and the option text the host keeps for the
// driver: "-V%d -C%d -A%d -S%d -O%d".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace uvdrv {

// Bits of UvDriverSettings::flags.
inline constexpr int32_t kCacheIdata = 0x001;
inline constexpr int32_t kCacheXdata = 0x002;
inline constexpr int32_t kCacheCode = 0x004;
inline constexpr int32_t kDownloadErase = 0x100;
inline constexpr int32_t kDownloadProgram = 0x200;
inline constexpr int32_t kDownloadVerify = 0x400;
inline constexpr int32_t kDownloadFlags = kDownloadErase | kDownloadProgram | kDownloadVerify;

// The lowest and highest serial number an adapter carries; a stored
// number below the lowest means any adapter.
inline constexpr int32_t kFirstAdapterSerial = 20000001;
inline constexpr int32_t kLastAdapterSerial = 20999999;

struct UvDriverSettings {
  int32_t vccIndex = 5;       // V: 0 external supply, n: 2000 + 200 n mV
  int32_t speedIndex = 0;     // C: bit 0 selects the slow interface
  int32_t anyAdapter = 1;     // A: 1 any adapter
  int32_t serial = 20080000;  // S: the adapter to use when A is 0
  int32_t flags = 0x700;      // O: cache and download bits above
  bool operator==(const UvDriverSettings&) const = default;
};

// The settings an option text gives: the defaults, then every "-A", "-C",
// "-O", "-S" or "-V" followed by a decimal number (read as "%d" reads it:
// blanks, a sign, digits) replaces that setting. A number that does not
// fit 32 bits, or no number, leaves the setting as it is. A null text
// gives the defaults.
UvDriverSettings SettingsFromOptionText(const char* text);
void ReadOptionText(const char* text, UvDriverSettings* settings);

// "-V%d -C%d -A%d -S%d -O%d" with the five settings in that order.
std::string OptionText(const UvDriverSettings& settings);

// Writes the option text, with its terminating zero, into the host's
// field of `size` bytes. A text that does not fit is not cut short:
// the field is left as it is.
void WriteOptionText(const UvDriverSettings& settings, char* field, size_t size);

// The Vcc index held to 0..8.
int32_t ClampedVccIndex(int32_t index);
// The adapter supply the settings ask for: 0 (external) or 2200..3600 mV.
int32_t SupplyMillivolts(const UvDriverSettings& settings);
// The interface speed word: 1 for the slow interface.
int32_t SpeedWord(const UvDriverSettings& settings);
// The adapter to open: "*" when any adapter will do (chosen, or a stored
// serial number below the first one), else the number as "%8.8li".
std::string AdapterText(const UvDriverSettings& settings);

}  // namespace uvdrv
