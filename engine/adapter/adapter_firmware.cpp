// The adapter firmware: the check at the start of every procedure, record
// tables for the older adapters' memory and images through the newer
// adapters' boot loader. A load counts only when the adapter reports the
// firmware it was given afterwards.
#include "protocol/adapter_firmware.h"

#include <algorithm>
#include <vector>

#include "engine/adapter/adapter.h"
#include "engine/adapter/firmware_supply.h"
#include "engine/adapter/supply.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/util/errors.h"
#include "engine/util/timing.h"
#include "protocol/adapter_identity.h"
#include "protocol/opcodes.h"

namespace {

using protocol::FirmwareImageDescriptor;
using protocol::FirmwareRecord;
using protocol::OldFirmwareTableId;

constexpr int kPieceBytes = 56;  // memory bytes of one write piece
constexpr int kPiecesAFrame = 8;

// A run of defined bytes in the older adapter's memory; the address is also the index into the
// image being loaded.
struct Piece {
  uint16_t address;
  uint8_t length;
};

const FirmwareRecord* Table(OldFirmwareTableId id) {
  return Firmware_Old_Table(id);
}

// Sends one chunk of an image: pieces of at most 13 words, each word's
// bytes in reverse order, collected into a frame that goes out after the
// last piece.
void SendChunk(const uint8_t* data, uint32_t size) {
  // Only whole words are sent, so size should be a multiple of four; a size of 0 sends nothing.
  // The word offset travels in one byte, which limits a chunk to 256 words.
  const uint32_t words = size / 4;
  for (uint32_t w = 0; w < words; w += protocol::kBootPieceWords) {
    const uint32_t count = std::min<uint32_t>(protocol::kBootPieceWords, words - w);
    LinkCommand piece(protocol::ADP_BOOT_LOAD);
    piece.U8(static_cast<uint8_t>(count)).U8(static_cast<uint8_t>(w));
    for (uint32_t k = 0; k < count; ++k) {
      // The bytes 11 22 33 44 go out as 44 33 22 11.
      for (int j = 3; j >= 0; --j) piece.U8(data[4 * (w + k) + j]);
    }
    piece.Add();
    Link_Flush(w + count == words ? kFlushNow : kFlushCollect);
  }
}

void AddGuard(uint8_t target, uint32_t word) {
  // This only queues the command; the caller must flush or wait for the reply. The opcode is the
  // one that writes memory on older adapters, but here it carries a target and a guard word.
  LinkCommand(protocol::ADP_MEM_WRITE).U8(target).U32(word).Add();
}

void AddProgram(uint32_t address) {
  LinkCommand(protocol::ADP_BOOT_PROGRAM).U32(address).Add();
}

bool TypeIsOneOf(int type, int low, int high) {
  return type >= low && type <= high;
}

}  // namespace

const FirmwareRecord* Adapter_Old_Firmware_Table() {
  // Speed index 2 selects configuration 2; every other value, 0 included, selects configuration 1.
  const bool config2 = g_setup.SoCSpeedIndex == 2;
  OldFirmwareTableId id;
  switch (g_adapterType) {
    case 4:
      id = config2 ? OldFirmwareTableId::kType4Config2 : OldFirmwareTableId::kType4Config1;
      break;
    case 5:
      id = config2 ? OldFirmwareTableId::kType5Config2 : OldFirmwareTableId::kType5Config1;
      break;
    case 6:
      id = config2 ? OldFirmwareTableId::kType6Config2 : OldFirmwareTableId::kType6Config1;
      break;
    default:
      return nullptr;
  }
  // Adapter_Expected_Firmware_Id reads this field, so for types 4 to 6 the lookup must come before
  // the id is compared. Types without a table leave it unchanged.
  g_adapterFirmware.configuration = config2 ? 2 : 1;
  return Table(id);
}

uint64_t Adapter_Expected_Firmware_Id() {
  const bool config2 = g_adapterFirmware.configuration == 2;
  switch (g_adapterType) {
    case 4:
      return config2 ? 136 : 137;
    case 5:
      return config2 ? 140 : 141;
    case 6:
      return config2 ? 138 : 139;
    case 7:
      return protocol::ShippedFirmwareId(17);
    case 8:
      return protocol::ShippedFirmwareId(21);
    default:
      return 0;
  }
}

int32_t Adapter_Load_Old_Firmware(const FirmwareRecord* table) {
  if (Link_Is_Newer()) return Adapter_Load_Flash_Image();
  if (!table) return 0;
  // The records are laid over a zeroed memory image, with a flag for each byte they define. Where
  // records overlap, the later one wins.
  std::vector<uint8_t> image(protocol::kAdapterMemorySize, 0);
  std::vector<bool> defined(protocol::kAdapterMemorySize, false);
  uint32_t lowest = protocol::kAdapterMemorySize;
  uint32_t end = 0;
  for (const FirmwareRecord* r = table; r->length != 0; ++r) {
    // Records that fail this test are skipped, so the copy cannot run past the image. Subtracting
    // the length from the size, instead of adding it to the address, keeps a huge address from
    // wrapping round.
    if (r->length > 16 || r->address >= uint32_t{protocol::kAdapterMemorySize} - r->length)
      continue;
    std::copy_n(r->data, r->length, image.begin() + r->address);
    std::fill_n(defined.begin() + r->address, r->length, true);
    lowest = std::min(lowest, r->address);
    end = std::max(end, r->address + r->length);
  }
  std::vector<Piece> pieces;
  // Gaps end a piece, so bytes that no record defines are never written. A run of 130 bytes
  // becomes pieces of 56, 56 and 18.
  for (uint32_t a = lowest; a < end;) {
    if (!defined[a]) {
      ++a;
      continue;
    }
    uint32_t n = 0;
    while (a + n < end && defined[a + n] && n < kPieceBytes) ++n;
    pieces.push_back({static_cast<uint16_t>(a), static_cast<uint8_t>(n)});
    a += n;
  }
  for (size_t k = 0; k < pieces.size(); ++k) {
    const Piece& p = pieces[k];
    LinkCommand(protocol::ADP_MEM_WRITE)
        .U8(p.length)
        .U16(p.address)
        .Bytes(image.data() + p.address, p.length)
        .Add();
    // A frame goes out after every eighth piece and after the last: 20 pieces make frames of 8, 8
    // and 4.
    const bool send = k % kPiecesAFrame == kPiecesAFrame - 1 || k + 1 == pieces.size();
    Link_Flush(send ? kFlushNow : kFlushCollect);
  }
  // The first load of a run is not read back. In Adapter_Load_Firmware that is normally a base
  // table, so the configuration table after it does get compared.
  if (!g_adapterFirmware.loadedOnce) {
    g_adapterFirmware.loadedOnce = 1;
    return 1;
  }
  for (const Piece& p : pieces) {
    LinkCommand(protocol::ADP_MEM_READ).U8(p.length).U16(p.address).Add();
    // The data start at reply byte 1, hence the extra byte. The first missing answer or wrong byte
    // fails the load.
    if (Link_Send_Receive(p.length + 1, nullptr) <= 0) return 0;
    for (int i = 0; i < p.length; ++i) {
      if (Link_Reply_Byte(1 + i) != image[p.address + i]) return 0;
    }
  }
  return 1;
}

int32_t Adapter_Old_Firmware_Matches(const FirmwareRecord* table) {
  if (!table) return 0;
  uint8_t expected[protocol::kOldFirmwareHeaderSize];
  int found = 0;
  for (const FirmwareRecord* r = table; r->length != 0; ++r) {
    if (r->length > 16) continue;
    for (int i = 0; i < protocol::kOldFirmwareHeaderSize; ++i) {
      const uint32_t a = protocol::kOldFirmwareHeaderAddress + i;
      if (a >= r->address && a < r->address + r->length) {
        expected[i] = r->data[a - r->address];
        // Each header byte found in the table sets its own bit, and 7 means that bytes 0, 1 and 2
        // are all defined. Only then is the expected array fully set and fit to compare.
        found |= 1 << i;
      }
    }
  }
  if (found != 7) return 0;
  // Only the header is read from the adapter, which makes this a quick check and not a comparison
  // of the whole table.
  LinkCommand(protocol::ADP_MEM_READ)
      .U8(protocol::kOldFirmwareHeaderSize)
      .U16(protocol::kOldFirmwareHeaderAddress)
      .Add();
  if (Link_Send_Receive(protocol::kOldFirmwareHeaderSize + 1, nullptr) <= 0) return 0;
  for (int i = 0; i < protocol::kOldFirmwareHeaderSize; ++i) {
    if (Link_Reply_Byte(1 + i) != expected[i]) return 0;
  }
  return 1;
}

int32_t Adapter_Load_Flash_Image() {
  const auto set = Firmware_Flash_Set(g_link.hwVersion);
  if (set.empty()) return 0;
  const FirmwareImageDescriptor& d = set[protocol::kFlashImageSlot];
  Link_Add_Command({protocol::ADP_FW_INFO_A, 34});
  if (Link_Send_Receive(5, nullptr) <= 0) return 0;
  const uint16_t current = Link_Reply_U16(1);
  const uint16_t version = Link_Reply_U16(3);
  // The image is written only when none is reported or when the same image id has another version.
  // A different image id is left alone and counts as success.
  if (current != 0 && (current != d.imageId || version == d.version)) return 1;

  const uint8_t target = static_cast<uint8_t>(d.bootTarget);
  AddGuard(target, protocol::kBootGuardEnter);
  // The boot loader must answer the enter guard before anything is erased; without an answer the
  // stored image is still untouched.
  if (Link_Send_Receive(5, nullptr) <= 0) return 0;
  // The end address is inclusive: 0x200 bytes at 0x1000 erase 0x1000 to 0x11FF.
  LinkCommand(protocol::ADP_BOOT_ERASE).U32(d.loadAddress).U32(d.loadAddress + d.size - 1).Add();
  Link_Flush(kFlushNow);
  Delay_Ms(500);
  bool ready = false;
  for (int attempt = 0; attempt < 10 && !ready; ++attempt) {
    AddGuard(target, protocol::kBootGuardReadyQuery);
    // The status word is looked at only after a reply has arrived; a missing reply just uses up
    // one of the ten attempts.
    ready = Link_Send_Receive(5, nullptr) > 0 && Link_Reply_U32(1) == protocol::kBootReadyStatus;
  }
  // Without the ready status the erase did not finish: writing now would
  // leave a broken image behind.
  if (!ready) return 0;
  for (uint32_t offset = 0; offset < d.size; offset += protocol::kBootChunkBytes) {
    const uint32_t n = std::min<uint32_t>(protocol::kBootChunkBytes, d.size - offset) & ~3u;
    SendChunk(d.data + offset, n);
    // The program command names the flash address for the chunk just sent, so it must follow the
    // chunk's data, and the pause comes before the next chunk.
    AddProgram(d.loadAddress + offset);
    Link_Flush(kFlushNow);
    Delay_Ms(5);
  }
  AddGuard(0, protocol::kBootGuardStart);
  return Link_Send_Receive(5, nullptr) > 0 ? 1 : 0;
}

int32_t Adapter_Load_Ram_Images() {
  return Adapter_Load_Ram_Image_Set(Firmware_Ram_Set(g_link.hwVersion));
}

int32_t Adapter_Load_Ram_Image_Set(std::span<const FirmwareImageDescriptor> set) {
  if (!Link_Is_Newer()) return 0;
  if (set.empty()) return 0;
  // Slot B is loaded before slot A, and a single start command follows both, so the set must hold
  // both slots.
  for (int slot : {protocol::kRamImageSlotB, protocol::kRamImageSlotA}) {
    const FirmwareImageDescriptor& d = set[slot];
    AddGuard(static_cast<uint8_t>(d.bootTarget), protocol::kBootGuardRamLoad);
    for (uint32_t offset = 0; offset < d.size; offset += protocol::kBootChunkBytes) {
      const uint32_t n = std::min<uint32_t>(protocol::kBootChunkBytes, d.size - offset) & ~3u;
      SendChunk(d.data + offset, n);
      // Goes out at the head of the next packet.
      AddProgram(d.loadAddress + offset);
    }
  }
  // This is only queued, together with the last program command; nothing here has waited for a
  // reply yet, so the result rests on the read-back below.
  AddGuard(0, protocol::kBootGuardStart);
  // The model detection sends what is queued.
  return Adapter_Read_Firmware_Info();
}

int32_t Adapter_Load_Base_Firmware() {
  if (Link_Is_Newer()) return Adapter_Load_Flash_Image();
  if (g_link.hwVersion != 2) return Adapter_Load_Old_Firmware(Table(OldFirmwareTableId::kBaseV1));
  Adapter_Detect_Model();
  // Hardware version 2 takes its real base table only for types 6 to 8. For other types the probe
  // table is loaded and the model detected again; if the type is still outside that range, the
  // probe load's result stands.
  if (!TypeIsOneOf(g_adapterType, 6, 8)) {
    const int32_t result = Adapter_Load_Old_Firmware(Table(OldFirmwareTableId::kBaseV2Probe));
    Adapter_Detect_Model();
    if (!TypeIsOneOf(g_adapterType, 6, 8)) return result;
  }
  return Adapter_Load_Old_Firmware(Table(OldFirmwareTableId::kBaseV2));
}

// Checks everything a load might need without sending anything. Hardware version 2 needs both base
// tables at hand, because the model detection during the load decides which of them are used.
int32_t Adapter_Firmware_Available() {
  if (Link_Is_Newer()) {
    return !Firmware_Flash_Set(g_link.hwVersion).empty() &&
                   !Firmware_Ram_Set(g_link.hwVersion).empty()
               ? 1
               : 0;
  }
  if (g_link.hwVersion != 2) {
    if (!Table(OldFirmwareTableId::kBaseV1)) return 0;
  } else if (!Table(OldFirmwareTableId::kBaseV2Probe) || !Table(OldFirmwareTableId::kBaseV2)) {
    return 0;
  }
  // Types without a configuration table have nothing more to load.
  if (TypeIsOneOf(g_adapterType, 4, 6) && !Adapter_Old_Firmware_Table()) return 0;
  return 1;
}

int32_t Adapter_Load_Firmware() {
  // Without the firmware fit for this adapter nothing is sent at all.
  if (!Adapter_Firmware_Available()) {
    g_adapterFirmware.confirmed = 0;
    return 0;
  }
  // The result is ignored on purpose: the later load and the reported firmware id decide the
  // outcome.
  Adapter_Load_Base_Firmware();
  // The type may read differently once the base firmware runs, and it selects the configuration
  // table and the expected id.
  Adapter_Detect_Model();
  int32_t confirmed;
  if (!Link_Is_Newer()) {
    confirmed = Adapter_Load_Old_Firmware(Adapter_Old_Firmware_Table());
  } else {
    // The base load has already handled the flash image, so this call writes again only if the
    // adapter still reports none or another version. The RAM images are loaded only after it
    // succeeds.
    confirmed = Adapter_Load_Flash_Image() && Adapter_Load_Ram_Images() ? 1 : 0;
  }
  const int64_t id = Adapter_Read_Firmware_Id();
  // A failed read is negative and is stored as 0, since the cast would turn it into a huge id.
  g_adapterFirmware.savedId = id < 0 ? 0 : static_cast<uint64_t>(id);
  // The adapter must now report the firmware it was given.
  if (id < 0 || static_cast<uint64_t>(id) != Adapter_Expected_Firmware_Id()) confirmed = 0;
  g_adapterFirmware.confirmed = confirmed;
  return confirmed;
}

// Accepts the firmware already in the adapter if its id matches the edition's row and, where the
// row asks for it, the table header matches too; otherwise it loads the firmware through the given
// kind.
int32_t Adapter_Check_Firmware(const AdapterFirmwareKind& kind) {
  if (!Adapter_Verify_Selected()) return kErrAdapterAccess;
  // An adapter listed from its identity block alone was never probed; its
  // generation decides every command that follows.
  if (g_link.hwVersion == 0 && !Adapter_Probe_Hw_Version()) return kErrAdapterAccess;
  const int64_t id = Adapter_Read_Firmware_Id();
  if (id < 0 && !kind.loadUnanswered) return kErrAdapterAccess;
  // The raw index is stored first, so 0 stays distinct from 1 unless a table lookup replaces it;
  // SingleClockKhz depends on that.
  g_adapterFirmware.configuration = g_setup.SoCSpeedIndex;
  const EngineEdition& rows = kind.accepted != nullptr ? *kind.accepted : Engine_Edition();
  const FirmwareAcceptRow* row =
      id < 0 ? nullptr : Engine_Firmware_Row(g_adapterType, g_setup.SoCSpeedIndex, rows);
  bool accepted = false;
  if (row != nullptr) {
    // The table is looked up whatever the id: that records the configuration.
    const FirmwareRecord* table = row->tableCheck ? kind.table() : nullptr;
    // The id is compared first, so the adapter's memory is read only when the id already fits.
    accepted = static_cast<uint64_t>(id) == row->firmwareId &&
               (!row->tableCheck || Adapter_Old_Firmware_Matches(table) == 1);
  }
  if (!accepted && kind.load() != 1) return kErrFirmwareDownload;
  // The clock is set after any load, because the kind's clock applies to firmware that is current.
  if (Link_Is_Newer()) Adapter_Set_Clock(kind.clockKhz());
  g_adapterFirmware.confirmed = 1;
  // The id is read again because a load may have changed it since the first read.
  const int64_t saved = Adapter_Read_Firmware_Id();
  g_adapterFirmware.savedId = saved < 0 ? 0 : static_cast<uint64_t>(saved);
  return 1;
}

namespace {

int32_t SingleClockKhz() {
  const int32_t config = g_adapterFirmware.configuration;
  // Configuration 0 gives 8000 kHz, 2 gives 1000 kHz and all others 3000 kHz.
  return config == 0 ? 8000 : config == 2 ? 1000 : 3000;
}

}  // namespace

// The single-target check uses its own edition's rows whatever edition is in use, and a silent
// adapter gets a load instead of an access error.
const AdapterFirmwareKind kAdapterFirmware = {
    .name = "single",
    .accepted = &kSingleEdition,
    .table = Adapter_Old_Firmware_Table,
    .load = Adapter_Load_Firmware,
    .clockKhz = SingleClockKhz,
    .loadUnanswered = true,
};
