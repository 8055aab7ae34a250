// The engine's editions: the single-target programmer, the gang programmer
// and the gang API library run the same engine and differ only by the
// figures and tables of one profile, chosen when the program or library
// starts. Code that differs by an algorithm (the bit-parallel transfers of
// the gang adapter) lives with its edition; every number and table that
// differs lives here, so no edition copies another's code.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// What FlashEraseModeIndex asks for.
enum class EraseKind : int8_t {
  kNone = 0,  // nothing erased (append)
  kAll,       // the whole flash
  kUsed,      // the pages that the code file defines bytes in
  kUser,      // the enabled user-defined ranges
  kRefused,   // no mode of the edition: an erase by it fails
};

// One firmware that the firmware check accepts as current.
struct FirmwareAcceptRow {
  int32_t adapterType;
  // -1 any configuration; otherwise the row holds only with SoCSpeedIndex 2
  // (configuration 2) or only without it (configuration 1).
  int32_t configuration;
  uint64_t firmwareId;  // high word << 32 | low word
  // The adapter must also confirm the record table of its configuration.
  bool tableCheck;
};

struct EngineEdition {
  const char* name;
  int32_t targets;  // targets one adapter drives: 1 or 6
  // Bytes of one same-data RAM, SFR or XDATA write command.
  int32_t dataPiece;
  // Addresses of one per-target write command (eight clock bytes each).
  int32_t perTargetPiece;
  // Bytes of one CODE, XDATA or RAM read command (per target in the gang:
  // each answer byte comes back as eight).
  int32_t readPiece;
  // Microseconds that one count of the adapter's line wait stands for.
  int32_t lineWaitDivisor;
  // Bytes that a range write hands to the family's block write at a time,
  // debug-interface and boot-command families.
  int32_t writeChunkDebug;
  int32_t writeChunkBoot;
  // Boot-command page pieces sent in one transfer.
  int32_t bootPiecesPerSend;
  // The wait after the adapter switched the target supply on: a fixed
  // number of milliseconds, or (-1) the setting VccSettleTime with
  // settleDefaultMs for 0.
  int32_t settleFixedMs;
  int32_t settleDefaultMs;
  // Adapter types the edition drives, and the firmware it accepts.
  std::span<const int32_t> adapterTypes;
  std::span<const FirmwareAcceptRow> firmware;
  // FlashEraseModeIndex 0..5, and what any other value asks for: the
  // single-target editions know 0..3 and refuse the others; the gang's take
  // 2, 5 and any other value as nothing to erase.
  std::array<EraseKind, 6> eraseModes;
  EraseKind eraseModeOther = EraseKind::kNone;
  // Data bytes that the first packet of a burst write carries (newer
  // chips); the later pieces carry dataPiece bytes.
  int32_t burstFirst = 38;
  // The gang debug entry's own pin set-up, where an edition has one: the
  // commands before the port attach and those after it, and what switches
  // the target supply on once they went out. Empty: the engine's set-up.
  std::span<const uint8_t> gangEntryPins = {};
  std::span<const uint8_t> gangEntryAfterAttach = {};
  void (*gangEntrySupplyOn)() = nullptr;

  // ---- write image and masks ----
  // Serial-number bytes are written per target: the shared write image
  // holds the serial range erased, and the write and verify masks leave it
  // out.
  bool serialPerTarget = false;
  // The masks read FlashEraseModeIndex through eraseModes; else it is taken
  // in the single-target numbering (0 nothing, 1 all, 2 used, 3 user
  // ranges), and a boot-family target sets it to 1.
  bool masksByEraseKind = false;
};

extern const EngineEdition kSingleEdition;
extern const EngineEdition kGangProgramEdition;
extern const EngineEdition kGangLibraryEdition;
// The debug library: the single-target firmware, reads of 896 bytes, write
// pieces of 50.
extern const EngineEdition kDebugLibraryEdition;
extern const EngineEdition kSingleLibraryEdition;

// The edition in use; the single-target programmer's until another is set.
const EngineEdition& Engine_Edition();
void Engine_Set_Edition(const EngineEdition& edition);

// What an erase mode asks for in the edition in use.
EraseKind Engine_Erase_Kind(int32_t mode);
// 1 when the edition drives adapters of this type.
int32_t Engine_Supports_Adapter(int32_t type);
// The settle wait in milliseconds after the supply came on from the
// adapter, for the setting `vccSettleTime`.
int32_t Engine_Settle_Ms(int32_t vccSettleTime);
// The row of an edition's firmware table (the one in use unless named) that
// holds for an adapter type and SoCSpeedIndex; nullptr when the type has
// none.
const FirmwareAcceptRow* Engine_Firmware_Row(int32_t type, int32_t socSpeedIndex,
                                             const EngineEdition& edition = Engine_Edition());
