// The bench file: a text file, one item per line. '#' starts a comment;
// blank lines are passed over. A line is a keyword and then key=value
// pairs separated by blanks; numbers are decimal or hexadecimal after 0x.
//
//   adapter serial=20041234 type=8 firmware=current
//   adapter serial=20040017 type=4 hw=2 firmware=old
//
// Keywords (one row each in kBenchKeywords, bench_file.cpp):
//   timing    the bench's timing model (sim/timing/timing.h). Key:
//               model     realistic (the default: USB frames, the adapter's
//                         handling, exact debug clocks) or optimistic (flat
//                         transfer costs, a lower bound)
//   adapter   an adapter on the bus, in bus order. Keys:
//               serial    serial number (required), 20000001..20999999
//               type      adapter type 0, 2..8 (default 8)
//               hw        hardware version (default: the type's own,
//                         1 for types 0, 2 and 3, 2 for 4..6, 17 for 7,
//                         21 for 8)
//               firmware  firmware state: current, old, none, or gang (the
//                         gang firmware, types 3 and 5 to 8; default current)
//               pid       USB product id (default: the type's own)
//               version   version number in a newer adapter's serial string
//               name      a label for reports
//               aux       1: an older adapter with the auxiliary measurement
//                         channel (default 0)
//               vtarget   the target's own supply in mV (default 0)
//               load      the target's load on the supply in ohms (default 330)
//               vmax      a weak supply: the most it reaches while on, in mV
//               short     1: the target's supply line is shorted to ground
//               switch    neveron: the supply switch never closes; neveroff:
//                         it never opens (the target sees the set level
//                         from the first level command on)
//               vdelta    the supply's level is off by this many mV (signed)
//             Further keys are one row each in kAdapterOptions
//             (bench_file.cpp); their values land in AdapterConfig::options.
//   Lines that describe targets belong to the adapter above them.
//   target    a chip on the adapter above. Each kind of chip is one row of
//             kTargetKinds (bench_target.cpp): the part numbers it answers
//             to, its own keys and faults, and how it is wired. Keys of
//             every kind:
//               port      target connector 1..6 (default 1); adapter types 3
//                         and 5 to 8 have six, each with its own chip and faults
//                         (RESET and the supply are shared); ports 2 to 6
//                         are reached through the gang firmware only
//               chip      part number (required): a CC debug-interface chip
//                         from sim/cc/figures.cpp (one per port), CC1010
//                         on the SPI port, or CC8520, CC8521, CC8530, CC8531
//                         for a CC85xx boot loader on the SPI port
//               flash     file to load the flash from: Intel HEX (.hex, chip
//                         addresses: a CC85xx's flash starts at 0x8000) or a
//                         raw binary image from the flash's first byte; a
//                         missing file leaves it erased
//               save      file the flash is written to when the bench ends
//                         (may be the same file as flash)
//               faults    comma-separated: absent, unpowered (the connector's
//                         supply line is broken), and for a CC debug chip
//                         locked and badram (internal RAM 0x70 loses what
//                         is written to it)
//               stuck     stuck flash bits addr:mask:value[,addr:mask:value...]
//               slowerase erases take this many times longer
//               chipid    the chip answers this chip ID (a CC85xx: 16 bits)
//               lost, garbled, busy
//                         this many of the adapter's replies are lost, carry
//                         a spoilt check word, or are answered busy first
//                         (the lines of one adapter add up, each sum up to
//                         1000000000)
//               after     the reply faults begin after this many OUT
//                         transfers to the adapter (counted from the start)
//               at        ... and then at the first command with this opcode
//                         (the reply of its transfer is the first one hit)
//             Keys of one kind:
//               ieee      CC debug chip: the factory IEEE address, 64-bit hex
//               clock     CC debug chip: its system clock in kHz, whatever
//                         the oscillator (default: the part's own)
//               xtal      CC1010: crystal in kHz (default 14746)
//               lock      CC1010: lock bits (default 0x1F, unlocked)
//               revision  CC1010, CC85xx: the chip's revision
//               mcu       CC85xx: 0 the master (default), 1 the slave; one
//                         line per MCU, each with its own flash and save
//               id        CC85xx: the 32-bit device ID
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/adapter/adapter.h"
#include "sim/bench/flash_file.h"
#include "sim/cc/cc1010.h"
#include "sim/cc/cc85xx.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/timing/timing.h"

namespace sim {

// What a bench file describes, as its reader gives it: a plain value that
// the reader has checked whole (flash files read included), so that
// Bench::Build makes the adapters and chips of it without fail.

// The chip of a target line, by kind.
struct CcDebugTarget {
  const cc::ChipFigures* figures = nullptr;
  cc::ChipFaults faults;  // its stuck bits are the target's own
  std::optional<uint64_t> ieee;
  bool locked = false;
};
struct Cc1010Target {
  Cc1010Config config;
  uint8_t lockBits = 0;
};
struct Cc85xxTarget {
  Cc85xxConfig config;
  int mcu = 0;  // 0 the master, 1 the slave
};

// One target line.
struct TargetDescription {
  std::variant<CcDebugTarget, Cc1010Target, Cc85xxTarget> chip;
  int port = 1;            // the target connector, 1..6 on a gang adapter
  bool absent = false;     // the connector is described but empty
  bool unpowered = false;  // the connector's supply line is broken
  std::vector<cc::StuckBits> stuck;  // chip addresses, inside the flash
  FlashImage flash;                  // what the flash file gives
  std::string savePath;              // "" when the flash is not saved
};
// The size of a target's flash in bytes.
size_t FlashSize(const TargetDescription& target);

struct AdapterDescription {
  AdapterConfig config;
  std::vector<TargetDescription> targets;  // in the order of their lines
  AdapterFaults faults;                    // the reply faults of its target lines
};

struct BenchDescription {
  std::string folder;  // where relative file names are found
  timing::Model model = timing::Model::kRealistic;
  std::vector<AdapterDescription> adapters;  // in bus order
};

// Reads a bench file's text; false with `*error` set (naming the line)
// when it is not valid. `folder` is the bench file's.
bool ReadBenchText(std::string_view text, const std::string& folder, BenchDescription* bench,
                   std::string* error);

// One parsed line.
struct BenchLine {
  int number = 0;
  std::string keyword;
  std::map<std::string, std::string> values;

  bool Has(const std::string& key) const { return values.count(key) != 0; }
  // The value of `key` as a number, `fallback` when absent; false (with
  // `*error` set) when present but not a number.
  bool Int(const std::string& key, long fallback, long* out, std::string* error) const;
  std::string Text(const std::string& key, const std::string& fallback) const;
};

using BenchKeywordHandler = bool (*)(BenchDescription& bench, const BenchLine& line,
                                     std::string* error);

struct BenchKeyword {
  const char* keyword;
  BenchKeywordHandler handler;
  // The keys a line may carry, separated by blanks; nullptr when the
  // handler checks them itself.
  const char* keys;
};

// The target line's reader, and the maker of what it describes
// (bench_target.cpp).
bool ReadTargetLine(BenchDescription& bench, const BenchLine& line, std::string* error);
void BuildTarget(Adapter& adapter, const TargetDescription& target);

}  // namespace sim
