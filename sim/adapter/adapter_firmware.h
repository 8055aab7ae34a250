// The firmware side of a simulated adapter. An older adapter runs from a
// 16 KB RAM that the host fills with record tables; the firmware it runs
// names itself by the header at 320. A newer adapter has a boot loader that
// takes images into its flash and RAM; on start it runs the images whose
// headers and sums hold, and reports their ids. A power cycle clears RAM.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/adapter_firmware.h"
#include "protocol/adapter_identity.h"

namespace sim {

// What an adapter runs when the bench starts.
enum class FirmwarePreset {
  kCurrent,  // the shipped firmware, as the host last loaded it
  kOld,      // an older release
  kNone,     // nothing loaded
  kGang,     // the gang firmware (gang adapter types 3 and 5 to 8)
};

class OlderMemory {
 public:
  OlderMemory() { bytes_.fill(0); }
  // False when the range leaves the memory.
  bool Write(uint32_t address, const uint8_t* data, size_t n);
  bool Read(uint32_t address, uint8_t* out, size_t n) const;
  // The running firmware's id: the first byte of its header.
  uint8_t FirmwareId() const { return bytes_[protocol::kOldFirmwareHeaderAddress]; }
  // Places a record table as a host would.
  void Load(std::span<const protocol::FirmwareRecord> table);
  void PowerCycle() { bytes_.fill(0); }
  // Fault: a defective cell that keeps its content on writes (-1: none).
  int stuckAddress = -1;
  const std::array<uint8_t, protocol::kAdapterMemorySize>& bytes() const { return bytes_; }

 private:
  std::array<uint8_t, protocol::kAdapterMemorySize> bytes_;
};

// A memory region of a newer adapter.
struct AdapterRegion {
  uint32_t base;
  std::vector<uint8_t> bytes;
  bool flash;
  bool Contains(uint32_t address, size_t n) const {
    return address >= base && address - base + n <= bytes.size();
  }
};

// An image found at its place: id and version from its header.
struct RunningImage {
  uint16_t imageId = 0;
  uint16_t version = 0;
  uint32_t size = 0;
  uint32_t sum = 0;
};

class BootLoader {
 public:
  explicit BootLoader(int hwVersion);

  // Sets the flash and RAM as the preset says, and runs it.
  void Preset(FirmwarePreset preset);

  // Commands. A breach of the loader's protocol returns false with
  // `*breach` set; the command is then ignored.
  // Command 8: a guard word for a boot target. Returns the status word it
  // answers, if any.
  std::optional<uint32_t> Guard(uint8_t target, uint32_t word, uint64_t nowUs, std::string* breach);
  bool Erase(uint32_t first, uint32_t last, uint64_t nowUs, std::string* breach);
  // `wire` holds `count` words, each with its 4 bytes in reverse order.
  bool LoadWords(int count, int offset, const uint8_t* wire, std::string* breach);
  bool Program(uint32_t address, uint64_t nowUs, std::string* breach);

  // What the running firmware reports.
  uint16_t FirmwareIdWord(int which) const;  // 0 flash, 1 first RAM image, 2 second
  const RunningImage& flashImage() const { return flash_; }
  const RunningImage& ramImageA() const { return ramA_; }
  const RunningImage& ramImageB() const { return ramB_; }
  bool inLoader() const { return mode_ != Mode::kRunning; }

  void PowerCycle();

  // The memories, for tests: the bytes at an address, empty when the range
  // lies outside every region.
  std::vector<uint8_t> Bytes(uint32_t address, size_t n) const;

  // Where this adapter's boot ROM looks for its images.
  uint32_t flashAppAddress() const { return flashApp_; }
  static constexpr uint32_t kRamAppAddressA = 0x20000000u;
  static constexpr uint32_t kRamAppAddressB = 0x10080000u;

  // Faults.
  bool neverReady = false;       // the loader never reports ready
  uint64_t eraseUsPerKb = 2000;  // erase time
  uint32_t stuckBitAddress = 0;  // a flash byte whose bit 0 stays 0 (0: none)
  // Counters for tests.
  int erases = 0;

 private:
  enum class Mode { kRunning, kLoader, kRamLoad };
  AdapterRegion* RegionOf(uint32_t address, size_t n);
  const AdapterRegion* RegionOf(uint32_t address, size_t n) const;
  RunningImage Validate(uint32_t address) const;
  void Run();
  void ApplyStuckBit();

  int hwVersion_;
  uint32_t flashApp_;
  std::vector<AdapterRegion> regions_;
  Mode mode_ = Mode::kRunning;
  uint64_t busyUntilUs_ = 0;
  std::array<uint8_t, protocol::kBootChunkBytes> buffer_{};
  size_t bufferUsed_ = 0;
  RunningImage flash_, ramA_, ramB_;
};

}  // namespace sim
