// The adapter firmware that the host ships and loads, and the fixed values of
// the adapters' firmware loaders. The host sends these bytes unchanged; the
// bench rebuilds the adapter's memories from what it receives and runs
// whatever the loaded bytes declare themselves to be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace protocol {

// ---- Older adapters: record tables loaded into the 16 KB adapter memory ----

struct FirmwareRecord {
  uint8_t length;    // 1..16; 0 ends a table
  uint32_t address;  // adapter-memory address, below 0x4000
  uint8_t type;      // always 0 (data)
  uint8_t data[16];
};

// The nine tables shipped with the system.
enum class OldFirmwareTableId {
  kBaseV1,       // hardware version 1 (and any version but 2)
  kBaseV2Probe,  // hardware version 2, before the model is known
  kBaseV2,       // hardware version 2 after model detection
  kType4Config2,
  kType4Config1,
  kType5Config2,
  kType5Config1,
  kType6Config2,
  kType6Config1,
};
constexpr int kOldFirmwareTableCount = 9;

// The records of a table, the end record (length 0) included.
std::span<const FirmwareRecord> OldFirmwareTable(OldFirmwareTableId id);

// A loaded configuration table heads its code with three bytes at this
// address: the firmware id, the adapter type and the configuration. The
// firmware answers its id from there.
constexpr uint16_t kOldFirmwareHeaderAddress = 320;
constexpr int kOldFirmwareHeaderSize = 3;

// Firmware ids of the configuration tables; 0 when the table is no
// configuration table.
uint8_t OldFirmwareId(OldFirmwareTableId id);

// ---- Newer adapters: images for the boot loader ----

struct FirmwareImageDescriptor {
  uint16_t bootTarget;
  uint16_t imageId;
  uint16_t version;
  uint16_t reserved;
  uint32_t loadAddress;
  const uint8_t* data;
  uint32_t size;
};
constexpr int kImageSetSize = 4;
// In the flash set the second descriptor is the image; in the RAM set the
// third and fourth. The others are empty (all zero).
constexpr int kFlashImageSlot = 1;
constexpr int kRamImageSlotA = 2;
constexpr int kRamImageSlotB = 3;

// The sets of a hardware version (17 or 21); an empty span for others.
std::span<const FirmwareImageDescriptor> FlashImageSet(int hwVersion);
std::span<const FirmwareImageDescriptor> RamImageSet(int hwVersion);

// The 48-bit firmware id that a newer adapter of this hardware version
// reports when it runs the shipped images: flash image id, third and fourth
// descriptor's image ids, high to low. 0 for other versions.
uint64_t ShippedFirmwareId(int hwVersion);

// Every image begins with a header of four little-endian words: the magic
// word, image id | version << 16, the size in bytes and the load address;
// its last word is the 32-bit sum of all words before it. The boot loader
// runs an image only when all of that holds where the image lies.
constexpr uint32_t kImageMagic = 0x46445159;  // "YQDF"
constexpr int kImageHeaderSize = 16;

// Boot-loader guard words and the ready status.
constexpr uint32_t kBootGuardEnter = 0xB0E7A11Du;       // enter the boot loader
constexpr uint32_t kBootGuardReadyQuery = 0xB0E75A7Eu;  // ask for the ready status
constexpr uint32_t kBootGuardStart = 0xB0E7C0DEu;       // leave the loader and run
constexpr uint32_t kBootGuardRamLoad = 0xB0E7BA5Eu;     // the next programs go to RAM
constexpr uint32_t kBootReadyStatus = 0x52454459u;      // "REDY"
constexpr uint32_t kBootBusyStatus = 0x42555359u;       // "BUSY"

// Piece and chunk sizes of an image load.
constexpr int kBootChunkBytes = 512;
constexpr int kBootPieceWords = 13;

}  // namespace protocol
