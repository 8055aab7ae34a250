/*
 * Runs the boot loader of up to six targets in parallel: each command is sent once, and the reply
 * comes back as groups of eight bytes that are split into one byte per target. Connecting comes
 * first: it resets the targets, enters the loader, reads the info words and narrows the line mask
 * to answering targets of one known chip. Erase, page write and CRC then poll a status that counts
 * only when the active targets agree on it. g_gangBoot carries the pin level, statuses and info
 * words between calls, and the blank and image checks judge each target by the status the last CRC
 * poll left there.
 */
#include "gang/engine/boot_gang.h"

#include <algorithm>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/power.h"
#include "engine/target/progress.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/transfer.h"
#include "protocol/cc85xx.h"

namespace cc = protocol::cc85xx;

GangBootInfo g_gangBoot;

namespace {

constexpr uint16_t kPinHoldUs = 2500;
constexpr int32_t kPinDelayUs = 3000;
constexpr int32_t kResetDelayUs = 10000;
constexpr uint16_t kSpiSetupValue = 20000;

uint8_t Hi(uint32_t w) {
  return static_cast<uint8_t>(w >> 8);
}
uint8_t Lo(uint32_t w) {
  return static_cast<uint8_t>(w);
}

// The parameter count travels in one byte, so at most 255 fit. Four parameters make seven bytes:
// kAdpCommand, the id, 4 and the parameters.
void Command(uint8_t id, std::initializer_list<uint8_t> params) {
  std::vector<uint8_t> bytes = {cc::kAdpCommand, id, static_cast<uint8_t>(params.size())};
  bytes.insert(bytes.end(), params);
  Link_Add_Command(bytes.data(), static_cast<int>(bytes.size()));
}

// Splits `groups` groups of eight reply bytes into per-target bytes:
// out[g * 6 + t].
std::vector<uint8_t> SplitGroups(const uint8_t* raw, int groups) {
  // For a two-byte status this gives 12 bytes: target 2 has its high byte at index 2 and its low
  // byte at 8.
  std::vector<uint8_t> out(static_cast<size_t>(groups) * kGangTargets);
  for (int g = 0; g < groups; ++g) {
    const GangByteRecord r = Tgt_Gang_Split_Bytes(raw + 8 * g);
    std::copy(r.begin(), r.end(), out.begin() + g * kGangTargets);
  }
  return out;
}

}  // namespace

// Returns the status shared by the active targets, or 0 if they differ, report 0 or the reply is
// too short. A polling caller therefore waits for the slowest target, while the single statuses
// stay readable in g_gangBoot.status.
int32_t Boot_Read_Status_Gang() {
  Link_Add_Command({cc::kAdpStatus});
  uint8_t reply[protocol::kPacketSize];
  // 17 is one leading byte plus two groups of eight.
  const bool answered = Link_Send_Receive(protocol::kPacketSize, reply) >= 17;
  const std::vector<uint8_t> bytes =
      answered ? SplitGroups(reply + 1, 2) : std::vector<uint8_t>(2 * kGangTargets, 0);
  // -1 lies outside the 16-bit status range and marks that no target has been seen yet. Once it is
  // 0 it stays 0, since a later nonzero status differs from it.
  int32_t common = -1;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Target_Line_Active(t)) {
      g_gangBoot.status[t] = 0;
      continue;
    }
    g_gangBoot.status[t] = static_cast<uint16_t>(bytes[t] << 8 | bytes[kGangTargets + t]);
    if (common == -1)
      common = g_gangBoot.status[t];
    else if (common != g_gangBoot.status[t])
      common = 0;
  }
  return answered && common > 0 ? common : 0;
}

// The operations call this with force 0, so the pin sequence and loader entry are skipped while
// level 0 is already set. After a reset it must be forced, because the remembered level no longer
// tells whether the loader was entered.
void Boot_Set_Pins_Gang(int32_t force, int32_t level) {
  if (!force && level == g_gangBoot.pinLevel) return;
  g_gangBoot.pinLevel = level;
  Link_Add_Command({cc::kAdpSpiSetup, 2, 0xF0, Hi(kSpiSetupValue), Lo(kSpiSetupValue)});
  // The hold time goes high byte first, 2500 as 0x09 and 0xC4. The delay queued after it, 3000, is
  // longer than the hold.
  Link_Add_Command({level == 1 ? cc::kAdpMode1 : cc::kAdpMode0, Hi(kPinHoldUs), Lo(kPinHoldUs)});
  Link_Add_Delay(kPinDelayUs);
  Link_Flush(1);
  // Only level 0 goes on to the entry command. The status result is not used here; Boot_Enter_Gang
  // judges by the info words instead.
  if (level != 0) return;
  Command(cc::kCmdEntry,
          {cc::kEntryValue[0], cc::kEntryValue[1], cc::kEntryValue[2], cc::kEntryValue[3]});
  Link_Add_Delay(kPinDelayUs);
  Boot_Read_Status_Gang();
}

int32_t Boot_Read_Info_Gang() {
  Boot_Set_Pins_Gang(0, 0);
  Command(cc::kCmdInfo, {0x00, cc::kInfoSelector});
  Link_Add_Command({cc::kAdpRead, static_cast<uint8_t>(cc::kInfoBytes)});
  uint8_t raw[cc::kInfoBytes * 8] = {};
  const bool read = Link_Read_Bytes(0, sizeof raw, raw) == 1;
  const std::vector<uint8_t> bytes = SplitGroups(raw, static_cast<int>(cc::kInfoBytes));
  for (int t = 0; t < kGangTargets; ++t) {
    for (size_t k = 0; k < cc::kInfoWords; ++k) {
      // Words come high byte first: word 1 of target 2 is built from bytes 14 and 20. Inactive
      // targets and a failed read give 0, so no words of an earlier target remain.
      g_gangBoot.info[t][k] = read && Target_Line_Active(t)
                                  ? static_cast<uint16_t>(bytes[2 * k * kGangTargets + t] << 8 |
                                                          bytes[(2 * k + 1) * kGangTargets + t])
                                  : 0;
    }
  }
  return read ? 1 : 0;
}

int32_t Boot_Erase_Gang(int32_t progress) {
  Boot_Set_Pins_Gang(0, 0);
  if (progress) Show_Progress(1);
  Command(cc::kCmdErase,
          {Hi(cc::kGuardFirst), Lo(cc::kGuardFirst), Hi(cc::kGuardSecond), Lo(cc::kGuardSecond)});
  Link_Flush(1);
  // One active target that does not report the end keeps the common status from matching, and
  // after 100 polls the erase fails for all.
  for (int i = 0; i < 100; ++i) {
    if (Boot_Read_Status_Gang() == cc::kStatusEraseDone) return 1;
  }
  return 0;
}

int32_t Boot_Write_Page_Gang(int32_t addr, const uint8_t* data, int32_t len) {
  // Exactly one whole page is accepted, starting on a page boundary from kFlashStart up to but not
  // including kLastPage. Anything else returns 0 before a command is sent.
  if (addr % static_cast<int32_t>(cc::kPageSize) != 0 ||
      addr < static_cast<int32_t>(cc::kFlashStart) || addr >= static_cast<int32_t>(cc::kLastPage) ||
      len != static_cast<int32_t>(cc::kPageSize)) {
    return 0;
  }
  Boot_Set_Pins_Gang(0, 0);
  // The lower limit of 1 keeps the modulo below from dividing by zero. With 3, pieces 3 and 6 are
  // flushed with 1 and the others with 0.
  const int32_t perSend = std::max(Engine_Edition().bootPiecesPerSend, 1);
  int32_t pieces = 0;
  for (int32_t off = 0; off < len; off += cc::kRamPieceMax) {
    const int32_t count = std::min<int32_t>(cc::kRamPieceMax, len - off);
    const uint32_t ram = cc::kProgramRamAddr + off;
    Link_Add_Command({cc::kAdpRamAddr, Hi(ram), Lo(ram)});
    const uint8_t head[2] = {cc::kAdpRamWrite, static_cast<uint8_t>(count)};
    Link_Add_Command(head, 2, data + off, count);
    Link_Flush(++pieces % perSend == 0 ? 1 : 0);
  }
  const uint32_t a = static_cast<uint32_t>(addr);
  // The page must be complete in RAM by now, since this command names only its RAM address, the
  // flash address and the word count.
  Command(cc::kCmdProgram, {Hi(cc::kProgramRamAddr), Lo(cc::kProgramRamAddr), Hi(a), Lo(a),
                            Hi(cc::kProgramWords), Lo(cc::kProgramWords), Hi(cc::kGuardFirst),
                            Lo(cc::kGuardFirst), Hi(cc::kGuardSecond), Lo(cc::kGuardSecond)});
  Link_Flush(1);
  for (int i = 0; i < 50; ++i) {
    if (Boot_Read_Status_Gang() == cc::kStatusPageDone) return 1;
  }
  return 0;
}

// Only the low 16 bits of `len` are sent, so it must stay below 65536. The result is the common
// status, but the values are read even when the polls run out. If some targets report
// kStatusCrcImageOk and others kStatusCrc, all 150 polls pass and the per-target statuses still
// hold each outcome.
int32_t Boot_Crc_Gang(int32_t len, uint32_t values[kGangTargets]) {
  Boot_Set_Pins_Gang(0, 0);
  const uint32_t n = static_cast<uint32_t>(len);
  Command(cc::kCmdCrc, {0, 0, Hi(cc::kFlashStart), Lo(cc::kFlashStart), 0, 0, Hi(n), Lo(n)});
  Link_Flush(1);
  int32_t status = 0;
  for (int i = 0; i < 150; ++i) {
    status = Boot_Read_Status_Gang();
    if (status == cc::kStatusCrcImageOk || status == cc::kStatusCrc) break;
  }
  Link_Add_Command({cc::kAdpRead, 4});
  uint8_t raw[32] = {};
  const bool read = Link_Read_Bytes(0, 32, raw) == 1;
  const std::vector<uint8_t> bytes = SplitGroups(raw, 4);
  for (int t = 0; t < kGangTargets; ++t) {
    uint32_t v = 0;
    if (read && Target_Line_Active(t)) {
      // The first group is the highest byte: 0x12, 0x34, 0x56, 0x78 become 0x12345678.
      for (int g = 0; g < 4; ++g) v = v << 8 | bytes[g * kGangTargets + t];
    }
    values[t] = v;
  }
  return status;
}

int32_t Boot_Blank_Check_Gang() {
  uint32_t crc[kGangTargets];
  Boot_Crc_Gang(static_cast<int32_t>(cc::kImageArea), crc);
  bool all = true;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Target_Line_Active(t)) continue;
    // The CRC value alone is not enough: a target whose status is missing or reports a good image
    // is not blank.
    const bool blank = g_gangBoot.status[t] == cc::kStatusCrc && crc[t] == cc::kErasedCrc;
    g_gangState.blank[t] = blank ? 1 : 0;
    all &= blank;
  }
  return all ? 1 : 0;
}

int32_t Boot_Image_Check_Gang() {
  const uint8_t* p = &g_codeImage.data[cc::kImageLengthAddr];
  const uint32_t length = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  // The limit is applied before the cast, so a length field of 0xFFFFFFFF becomes kMaxImageLength
  // and not -1.
  const int32_t len = static_cast<int32_t>(std::min<uint32_t>(length, cc::kMaxImageLength));
  // The boot loader proves a target holds some image with its own CRC; the
  // CRC must also be the one of the image that was written.
  const uint8_t* e = &g_codeImage.data[cc::kFlashStart + len];
  const uint32_t expected = uint32_t{e[0]} << 24 | uint32_t{e[1]} << 16 | uint32_t{e[2]} << 8 | e[3];
  uint32_t crc[kGangTargets];
  Boot_Crc_Gang(len, crc);
  bool all = true;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Target_Line_Active(t)) continue;
    // `crc` is 0 after a failed read, and the sums below are kept for failed targets too.
    const bool good = g_gangBoot.status[t] == cc::kStatusCrcImageOk && crc[t] == expected;
    g_gangState.verify[t] = good ? 1 : 0;
    g_gangTargetSums[t] = crc[t];
    g_gangBoot.crc[t] = crc[t];
    all &= good;
  }
  return all ? 1 : 0;
}

// Sends nothing: the IDs come from the info words of the last Boot_Read_Info_Gang, so the loader
// must have been entered before. High word 0x0012 and low word 0x3456 give 0x00123456.
int32_t Boot_Read_Ids_Gang() {
  for (int t = 0; t < kGangTargets; ++t) {
    g_gangDebug.ieeeRead[t] = Target_Line_Active(t)
                                  ? (uint32_t{g_gangBoot.info[t][cc::kInfoIdHigh]} << 16 |
                                     g_gangBoot.info[t][cc::kInfoIdLow])
                                  : 0;
  }
  return 1;
}

// Returns 0 when at least one active target answered and 1 when none did; `states` tells which.
int32_t Boot_Enter_Gang(GangByteRecord& states) {
  std::fill(std::begin(g_gangBoot.status), std::end(g_gangBoot.status), 0);
  std::fill(std::begin(g_gangDebug.chipId), std::end(g_gangDebug.chipId), 0);
  std::fill(std::begin(g_gangDebug.version), std::end(g_gangDebug.version), 0);
  states.fill(0);
  Link_Add_Command({cc::kAdpResetBoth, Reset_Line_Opcode(0)});
  Link_Add_Delay(kResetDelayUs);
  Link_Add_Command({Reset_Line_Opcode(1)});
  Link_Add_Delay(kResetDelayUs);
  Link_Flush(1);
  // Forced, because a second entry finds level 0 remembered from the first and would otherwise
  // skip the entry command after the reset.
  Boot_Set_Pins_Gang(1, 0);
  Boot_Read_Info_Gang();
  bool any = false;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Target_Line_Active(t)) continue;
    g_gangDebug.chipId[t] = g_gangBoot.info[t][cc::kInfoChipId];
    g_gangDebug.version[t] = g_gangBoot.info[t][cc::kInfoRevision];
    g_gangDebug.status[t] = 0;
    // The loader ID word must equal kGuardFirst; a failed read leaves 0 in it.
    states[t] = g_gangBoot.info[t][cc::kInfoLoaderId] == cc::kGuardFirst ? 1 : 0;
    g_gangState.connect[t] = states[t];
    any |= states[t] == 1;
  }
  return any ? 0 : 1;
}

int32_t Boot_Detect_Targets_Gang() {
  GangByteRecord states{};
  uint8_t mask = 0;
  // Up to two passes, each entering once more if no target answered, so at most four entries. The
  // later pass replaces the result of the first, and targets still silent after it are left out.
  for (int pass = 0; pass < 2; ++pass) {
    if (Boot_Enter_Gang(states) == 1) Boot_Enter_Gang(states);
    uint8_t good = 0;
    for (int t = 0; t < kGangTargets; ++t) {
      if (Target_Line_Active(t) && states[t] == 1) good |= g_targetLineBits.lineBit[t];
    }
    mask = good;
    if (good == g_targetLineBits.activeMask) break;
    if (pass == 1 && good == 0) return 0;
  }
  Adapter_Set_Target_Mask(mask);
  int32_t first = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!(mask & g_targetLineBits.lineBit[t])) continue;
    const int32_t chip = g_gangDebug.chipId[t];
    bool known = false;
    // The table ends at the record whose flashSize is 0.
    for (int32_t i = 0; g_deviceTable[i].flashSize != 0; ++i)
      known |= g_deviceTable[i].chipId == chip;
    // Every target must be the chip the first one is.
    if (!known || (first != 0 && chip != first)) {
      mask &= static_cast<uint8_t>(~g_targetLineBits.lineBit[t]);
      continue;
    }
    if (first == 0) first = chip;
  }
  Adapter_Set_Target_Mask(mask);
  for (int t = 0; t < kGangTargets; ++t) {
    if (mask & g_targetLineBits.lineBit[t]) g_gangState.present[t] = 1;
  }
  return mask != 0 ? first : 0;
}

int32_t Boot_Connect_Gang() {
  g_targetInitialised = 0;
  // -1 matches neither level, so no pin state from an earlier connection is taken as current.
  g_gangBoot.pinLevel = -1;
  const int32_t chip = Boot_Detect_Targets_Gang();
  if (chip == 0) return kErrTargetInit;
  g_targetInitialised = 1;
  const DeviceRecord* record = Devtable_Record(g_setup.SelectedProcessorIndex);
  // Without a record for the selected processor both sizes are passed as 0. The page table and
  // flags are rebuilt only after a successful detection.
  Devtable_Match_Chip(chip, record ? record->ramSize : 0, record ? record->flashSize : 0);
  Code_Build_Page_Table();
  Code_Update_Page_Flags();
  return kResultOk;
}
