// The driver options that the host passes ("Debugger Extra Options").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace idedriver {

enum OptionRow {
  kOptMcuType = 0,
  kOptYqdSN,
  kOptYqdVcc,
  kOptYqdSpeed,
  kOptIeeeLocation,
  kOptRetainIeee,
  kOptIeeeValue,
  kOptionRows,
};

struct DriverOption {
  char name[32];
  char value[32];  // at most 31 characters and a zero
  uint8_t set;
  int32_t extra;   // cleared with the row
};

class DriverOptions {
 public:
  DriverOptions();
  // Clears every row, then takes the arguments in order: an argument that
  // begins with a row's name (any case, over the name's length) and has a
  // next argument gives that next argument to the row, which then stands
  // as the current argument for the rows after it. An option without a
  // following argument is ignored.
  void Parse(const std::vector<std::string>& arguments);
  void Clear();

  bool IsSet(OptionRow row) const { return rows_[row].set != 0; }
  const char* Value(OptionRow row) const { return rows_[row].value; }
  const DriverOption& Row(OptionRow row) const { return rows_[row]; }

 private:
  std::array<DriverOption, kOptionRows> rows_;
};

// A hexadecimal option value in 64 bits: lower-case digits and a-f shift
// in, an 'x' starts again at 0 (so "0x" prefixes work), any other
// character ends the number; an empty text gives 0.
uint64_t ParseHexOption(const char* text);

// "-yqdVcc" read as a decimal number of volts, in millivolts.
int VoltsToMillivolts(const char* text);

// Whether `text` begins with `prefix`, compared without regard to case.
bool StartsWithNoCase(const char* text, const char* prefix);

}  // namespace idedriver
