#include "engine/setup/edition.h"

#include <atomic>

namespace {

constexpr int32_t kSingleTypes[] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr int32_t kGangTypes[] = {5, 6, 7, 8};

constexpr uint64_t Id(uint32_t high, uint32_t low) {
  return uint64_t{high} << 32 | low;
}

constexpr FirmwareAcceptRow kSingleFirmware[] = {
    {4, 2, 136, true},
    {4, 1, 137, true},
    {5, 2, 140, true},
    {5, 1, 141, true},
    {6, 2, 138, true},
    {6, 1, 139, true},
    {7, -1, Id(0xC011, 0xA421A021), false},
    {8, -1, Id(0xC111, 0xA521A121), false},
};

// The gang firmware: its own RAM images on the newer adapters (the flash
// image of hardware version 21 is the single-target one), its own record
// tables on the older ones.
constexpr FirmwareAcceptRow kGangFirmware[] = {
    {5, 2, 128, true},
    {5, 1, 129, true},
    {6, 2, 128, true},
    {6, 1, 129, true},
    {7, -1, Id(0xC011, 0xA429A029), false},
    {8, -1, Id(0xC111, 0xA529A129), false},
};

// The gang library also drives the first-generation gang adapter (type 3,
// one configuration).
constexpr int32_t kGangLibraryTypes[] = {3, 5, 6, 7, 8};
constexpr FirmwareAcceptRow kGangLibraryFirmware[] = {
    {3, -1, 129, true},
    {5, 2, 128, true},
    {5, 1, 129, true},
    {6, 2, 128, true},
    {6, 1, 129, true},
    {7, -1, Id(0xC011, 0xA429A029), false},
    {8, -1, Id(0xC111, 0xA529A129), false},
};

std::atomic<const EngineEdition*> g_edition{&kSingleEdition};

}  // namespace

const EngineEdition kSingleEdition = {
    .name = "single",
    .targets = 1,
    .dataPiece = 52,
    .perTargetPiece = 0,
    .readPiece = 512,
    .lineWaitDivisor = 13,
    .writeChunkDebug = 64,
    .writeChunkBoot = 1024,
    .bootPiecesPerSend = 4,
    .settleFixedMs = 50,
    .settleDefaultMs = 50,
    .adapterTypes = kSingleTypes,
    .firmware = kSingleFirmware,
    .eraseModes = {EraseKind::kNone, EraseKind::kAll, EraseKind::kUsed, EraseKind::kUser,
                   EraseKind::kRefused, EraseKind::kRefused},
    .eraseModeOther = EraseKind::kRefused,
};

// Modes 2 and 5 are accepted from setup files but name no erase.
const EngineEdition kGangProgramEdition = {
    .name = "gang",
    .targets = 6,
    .dataPiece = 50,
    .perTargetPiece = 6,
    .readPiece = 64,
    .lineWaitDivisor = 22,
    .writeChunkDebug = 64,
    .writeChunkBoot = 1024,
    .bootPiecesPerSend = 2,
    .settleFixedMs = -1,
    .settleDefaultMs = 100,
    .adapterTypes = kGangTypes,
    .firmware = kGangFirmware,
    .eraseModes = {EraseKind::kNone, EraseKind::kAll, EraseKind::kNone, EraseKind::kUsed,
                   EraseKind::kUser, EraseKind::kNone},
    .serialPerTarget = true,
    .masksByEraseKind = true,
};

// The library's reply buffer carries 120 bytes of every target a read.
const EngineEdition kGangLibraryEdition = [] {
  EngineEdition e = kGangProgramEdition;
  e.name = "gang library";
  e.readPiece = 120;
  e.adapterTypes = kGangLibraryTypes;
  e.firmware = kGangLibraryFirmware;
  // The library builds its write image and masks as the single-target
  // programmer does (its setup block numbers the erase modes that way).
  e.serialPerTarget = false;
  e.masksByEraseKind = false;
  return e;
}();

// The debug library reads 896 bytes a command and writes bursts in pieces
// of 36, then 50, as the single-target library does.
const EngineEdition kDebugLibraryEdition = [] {
  EngineEdition e = kSingleEdition;
  e.name = "debug library";
  e.readPiece = 896;
  e.dataPiece = 50;
  e.burstFirst = 36;
  return e;
}();

// The single-target library reads 896 bytes a command and writes bursts
// in pieces of 36, then 50.
const EngineEdition kSingleLibraryEdition = [] {
  EngineEdition e = kSingleEdition;
  e.name = "single library";
  e.readPiece = 896;
  e.dataPiece = 50;
  e.burstFirst = 36;
  return e;
}();

const EngineEdition& Engine_Edition() {
  return *g_edition.load(std::memory_order_acquire);
}

void Engine_Set_Edition(const EngineEdition& edition) {
  g_edition.store(&edition, std::memory_order_release);
}

EraseKind Engine_Erase_Kind(int32_t mode) {
  const EngineEdition& e = Engine_Edition();
  if (mode < 0 || mode >= static_cast<int32_t>(e.eraseModes.size())) return e.eraseModeOther;
  return e.eraseModes[static_cast<size_t>(mode)];
}

int32_t Engine_Supports_Adapter(int32_t type) {
  for (int32_t t : Engine_Edition().adapterTypes) {
    if (t == type) return 1;
  }
  return 0;
}

int32_t Engine_Settle_Ms(int32_t vccSettleTime) {
  const EngineEdition& e = Engine_Edition();
  if (e.settleFixedMs >= 0) return e.settleFixedMs;
  return vccSettleTime > 0 ? vccSettleTime : e.settleDefaultMs;
}

const FirmwareAcceptRow* Engine_Firmware_Row(int32_t type, int32_t socSpeedIndex,
                                             const EngineEdition& edition) {
  const int32_t configuration = socSpeedIndex == 2 ? 2 : 1;
  for (const FirmwareAcceptRow& row : edition.firmware) {
    if (row.adapterType == type && (row.configuration < 0 || row.configuration == configuration))
      return &row;
  }
  return nullptr;
}
