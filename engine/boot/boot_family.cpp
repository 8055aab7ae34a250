/*
 * Programs CC85xx chips by queuing boot-loader commands on the link and reading back status words,
 * with the BootChannel row deciding how many targets answer and what counts as success. A typical
 * step asks Boot_Set_Mode for its interface mode, queues a command per channel, polls Boot_Status
 * and hands one outcome per column to the row's verdict. Boot_Connect comes first: it restarts the
 * targets, reads their identity and matches the chip. The steps share g_bootMode, g_bootStatus and
 * g_bootInfo, so each exchange overwrites what the one before it left. The slot functions near the
 * end fit these steps to the family row.
 */
#include "engine/boot/boot_family.h"

#include <algorithm>
#include <iterator>

#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/power.h"
#include "engine/target/progress.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "protocol/cc85xx.h"
#include "protocol/link.h"

namespace cc = protocol::cc85xx;

int32_t g_bootResultFlags = 0;
uint16_t g_bootStatus[kMaxTargets] = {};
uint16_t g_bootInfo[kMaxTargets][13] = {};
uint32_t g_bootTargetCrc[kMaxTargets] = {};
// -1 equals neither mode 0 nor mode 1, so the first Boot_Set_Mode sends its commands even without
// force.
int32_t g_bootMode = -1;
int32_t g_bootMasterChipId = 0;
int32_t g_bootMasterRevision = 0;
int32_t g_bootSlaveChipId = -1;
uint32_t g_bootMasterIdWord = 0;
uint32_t g_bootSlaveIdWord = 0;
uint32_t g_bootPairingId = 0;
int32_t g_bootSameChip = 0;

namespace {

constexpr uint16_t kModeHoldUs = 2500;
constexpr int32_t kModeDelayUs = 3000;
constexpr int32_t kResetDelayUs = 10000;
constexpr uint16_t kSpiSetupValue = 20000;
// The poll limits count status exchanges, not time; how long a step waits depends on how fast the
// link turns them round.
constexpr int32_t kErasePolls = 100;
constexpr int32_t kPagePolls = 50;
constexpr int32_t kCrcPolls = 150;
constexpr int32_t kPairingPolls = 50;
constexpr uint16_t kMixedStatus = 1;  // what a status read of targets that differ gives

// Hi and Lo see only the low 16 bits, so a 32-bit value goes out as Hi(w >> 16), Lo(w >> 16),
// Hi(w), Lo(w).
uint8_t Hi(uint32_t w) {
  return static_cast<uint8_t>(w >> 8);
}
uint8_t Lo(uint32_t w) {
  return static_cast<uint8_t>(w);
}

uint32_t Be32(const uint8_t* p) {
  // Each byte is widened before its shift; a plain uint8_t would become a signed int, and a top
  // byte of 0x80 or more would be shifted into the sign bit.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Bytes i and i + 1 of target t in answer records, high byte first.
uint16_t Word(const uint8_t* records, int32_t i, const BootChannel& channel, int32_t t) {
  // Records are interleaved by target. With six targets, i = 2 and t = 3 the word is bytes 15 and
  // 21; with the link's single target it is simply bytes 2 and 3.
  return static_cast<uint16_t>(records[i * channel.targets + t] << 8 |
                               records[(i + 1) * channel.targets + t]);
}

int32_t Pair(const BootChannel& channel) {
  // A row that cannot pair gets 0 even while the setup asks for pair mode, so its steps never
  // address channel 1.
  return channel.pairs ? Boot_Pair_Mode() : 0;
}

// Columns that the steps reach: every target of channel 0, and of channel 1
// in pair mode.
int32_t Columns(const BootChannel& channel, int32_t pair) {
  // The link in pair mode gives 1 * 2 = 2 columns; a row of six targets that does not pair gives 6
  // * 1 = 6.
  return channel.targets * (pair + 1);
}

bool Column_Active(const BootChannel& channel, int32_t column) {
  // The remainder turns a column back into a target within its channel: the slave's column 1 on
  // the link is target 1 % 1 = 0.
  return channel.active(column % channel.targets) != 0;
}

// A boot-loader command on channel n: id, parameter length, parameters (at
// most the program command's ten).
void Command(int32_t n, uint8_t id, std::initializer_list<uint8_t> params) {
  // The clamp keeps the copy inside the command array; parameters beyond the limit would be
  // dropped, so a longer command needs a larger limit first.
  const uint8_t length = static_cast<uint8_t>(std::min<size_t>(params.size(), cc::kLenProgram));
  uint8_t command[3 + cc::kLenProgram] = {static_cast<uint8_t>(cc::kAdpCommand + n), id, length};
  std::copy(params.begin(), params.begin() + length, command + 3);
  Link_Add_Command(command, 3 + length);
}

void Read_Answer(int32_t n, int32_t count) {
  // This only queues the read. The bytes arrive with the next receiveAnswer, which has to ask for
  // the same count.
  Link_Add_Command({static_cast<uint8_t>(cc::kAdpRead + n), static_cast<uint8_t>(count)});
}

// The image length of the main or slave image, at most the largest image.
int32_t Image_Length(const CodeImage& image) {
  // The comparison is made unsigned, before the cast: a length field of 0xFFFFFFFF becomes the
  // maximum, not -1, which keeps the CRC lookup in Boot_Verify from indexing below the image.
  const uint32_t length = Be32(&image.data[cc::kImageLengthAddr]);
  return static_cast<int32_t>(std::min<uint32_t>(length, cc::kMaxImageLength));
}

// Polls the status of every channel until it is `done`; the verdict over
// the targets' last status words.
int32_t Poll(const BootChannel& channel, int32_t pair, int32_t polls, uint16_t done) {
  TargetBytes ok{};
  for (int32_t i = 0; i < polls; ++i) {
    // Boot_Status returns `done` only when the targets taking part share that word, so one slow
    // target keeps the loop going for the rest.
    if (Boot_Status(channel, pair ? 2 : 0) == done) {
      ok.fill(1);
      return channel.verdict(ok, nullptr);
    }
  }
  // Out of polls: each column is judged by its last word, so targets that did finish still count.
  // Had the last reply been lost, Boot_Status would have set all the words to 0.
  for (int32_t c = 0; c < Columns(channel, pair); ++c) ok[c] = g_bootStatus[c] == done ? 1 : 0;
  return channel.verdict(ok, nullptr);
}

// The pairing word of the first target of channel n; 0 when no answer came.
uint32_t Read_Pairing(const BootChannel& channel, int32_t n) {
  Boot_Set_Mode(channel, 0, 1);
  Command(n, cc::kCmdReadPairing, {0x00});
  Read_Answer(n, 4);
  // Room for every target's four bytes, since the receive function fills the whole interleaved
  // record although only target 0 is used.
  uint8_t records[4 * kMaxTargets];
  const bool answered = channel.receiveAnswer(4, records) != 0;
  return answered ? uint32_t{Word(records, 0, channel, 0)} << 16 | Word(records, 2, channel, 0) : 0;
}

// Restarts the targets into the boot loader and reads who they are:
// `answered` 1 in the column of every target that names itself as the boot
// loader.
void Enter(const BootChannel& channel, int32_t pair, TargetBytes& answered) {
  Link_Add_Command({cc::kAdpResetBoth, Reset_Line_Opcode(0)});
  Link_Add_Delay(kResetDelayUs);
  Link_Add_Command({Reset_Line_Opcode(1)});
  Link_Add_Delay(kResetDelayUs);
  Link_Flush(1);
  // Forced, because g_bootMode may still hold 0 from before the restart; an unforced call would
  // then skip the mode lines and the entry command.
  Boot_Set_Mode(channel, 1, 0);
  for (int32_t n = 0; n <= pair; ++n) Boot_Read_Info(channel, n);
  // This comes after the information reads because it switches to mode 1. g_bootMode stays at 1,
  // so the next step that needs mode 0 enters it again.
  if (pair) g_bootPairingId = Read_Pairing(channel, 1);
  answered.fill(0);
  for (int32_t c = 0; c < Columns(channel, pair); ++c) {
    // The result of Boot_Read_Info can be ignored above: a failed read zeroes the words, so a
    // loader ID from an earlier connect cannot pass for an answer.
    answered[c] =
        Column_Active(channel, c) && g_bootInfo[c][cc::kInfoLoaderId] == cc::kGuardFirst ? 1 : 0;
  }
}

// Probes in two rounds until every target answers; the row takes the last
// probe's answers and names the chip.
int32_t Detect(const BootChannel& channel, TargetBytes& answered) {
  const int32_t pair = Pair(channel);
  // Whether every target taking part answered, or (every false) some did.
  auto heard = [&](bool every) {
    bool some = false;
    for (int32_t c = 0; c < Columns(channel, pair); ++c) {
      if (!Column_Active(channel, c)) continue;
      if (answered[c] != 0) some = true;
      if (answered[c] == 0 && every) return false;
    }
    return every || some;
  };
  // At most two rounds of two probes, so up to four restarts. Each Enter overwrites `answered`,
  // and an earlier probe that found more targets is not remembered.
  bool done = false;
  for (int32_t round = 0; round < 2 && !done; ++round) {
    for (int32_t i = 0; i < 2; ++i) {
      Enter(channel, pair, answered);
      if (!heard(false)) continue;  // nobody answered: once more
      // With partialProbedAtOnce, a partial first probe is repeated and a partial second one is
      // accepted. Without it, a partial answer ends the round, and `done` stays false so that the
      // next round starts.
      if (channel.partialProbedAtOnce && i == 0 && !heard(true)) continue;
      break;
    }
    done = heard(true) || (channel.partialProbedAtOnce && heard(false));
  }
  // Called even when nobody answered, so that the row can replace the identity kept from an
  // earlier connect.
  return channel.take(answered);
}

}  // namespace

int32_t Boot_Pair_Mode() {
  return g_setup.TwoMCUEnable == 1 && g_twoMcuMode == 1 ? 1 : 0;
}

void Boot_Clear_Identity() {
  g_bootMasterIdWord = 0;
  g_bootSlaveIdWord = 0;
  g_bootPairingId = 0;
  // Forgetting the mode as well makes the next Boot_Set_Mode send everything again.
  g_bootMode = -1;
}

int32_t Boot_Result(int32_t flags) {
  g_bootResultFlags = flags;
  // Half a pair gives a nonzero result: flags 0x10 return 16 and only 0x30 returns 1. Callers must
  // therefore compare with 1, not test for nonzero.
  if (Boot_Pair_Mode()) return flags == (kBootMasterOk | kBootSlaveOk) ? 1 : flags;
  return flags & kBootMasterOk ? 1 : 0;
}

void Boot_Set_Mode(const BootChannel& channel, int32_t force, int32_t mode) {
  if (!force && mode == g_bootMode) return;
  g_bootMode = mode;
  const int32_t pair = Pair(channel);
  // The clock is in kHz, so this is 1 MHz.
  if (channel.clockOnType7 && g_adapterType == 7) Adapter_Set_Clock(1000);
  Link_Add_Command({cc::kAdpSpiSetup, 2, 0xF0, Hi(kSpiSetupValue), Lo(kSpiSetupValue)});
  const uint8_t line = mode == 0 ? cc::kAdpMode0 : cc::kAdpMode1;
  for (int32_t n = 0; n <= pair; ++n) {
    Link_Add_Command({static_cast<uint8_t>(line + n), Hi(kModeHoldUs), Lo(kModeHoldUs)});
  }
  Link_Add_Delay(kModeDelayUs);
  Link_Flush(1);
  // Mode 1 is complete here; only mode 0 needs the entry command.
  if (mode != 0) return;
  for (int32_t n = 0; n <= pair; ++n) {
    Command(n, cc::kCmdEntry,
            {cc::kEntryValue[0], cc::kEntryValue[1], cc::kEntryValue[2], cc::kEntryValue[3]});
    Link_Add_Delay(kModeDelayUs);
    // The returned status is not used. The exchange sends the queued entry command and its delay
    // before the next channel's entry is queued.
    Boot_Status(channel, n);
  }
}

int32_t Boot_Status(const BootChannel& channel, int32_t which) {
  const int32_t channels = which == 2 ? 2 : 1;
  if (which == 2) {
    // Both requests travel in one command, so the link answers with four bytes: the master's word
    // in bytes 0 and 1, the slave's in bytes 2 and 3.
    Link_Add_Command({cc::kAdpStatus, cc::kAdpStatus + 1});
  } else {
    Link_Add_Command({static_cast<uint8_t>(cc::kAdpStatus + which)});
  }
  uint8_t records[4 * kMaxTargets];
  if (!channel.receiveStatus(2 * channels, records)) {
    // Every column is cleared, also those of a channel that was not asked, so no caller can
    // mistake an older word for a fresh one.
    std::fill(std::begin(g_bootStatus), std::end(g_bootStatus), 0);
    return 0;
  }
  int32_t common = -1;
  for (int32_t k = 0; k < channels; ++k) {
    // k is the position in the reply, n the channel. For `which` = 1 the only word sits at bytes 0
    // and 1 but belongs to channel 1.
    const int32_t n = which == 2 ? k : which;
    for (int32_t t = 0; t < channel.targets; ++t) {
      uint16_t& word = g_bootStatus[n * channel.targets + t];
      word = 0;
      if (!channel.active(t)) continue;
      word = Word(records, 2 * k, channel, t);
      // Once two words differ, the result stays at kMixedStatus: words A, A, B, B give A, A, 1, 1.
      // The -1 start cannot clash with a 16-bit word.
      common = common == -1 || common == word ? word : kMixedStatus;
    }
  }
  // With no target taking part, `common` is still -1 and becomes 0, the same result as no answer.
  return std::max(common, 0);
}

int32_t Boot_Read_Info(const BootChannel& channel, int32_t n) {
  Boot_Set_Mode(channel, 0, 0);
  Command(n, cc::kCmdInfo, {0x00, cc::kInfoSelector});
  Read_Answer(n, cc::kInfoBytes);
  uint8_t records[cc::kInfoBytes * kMaxTargets];
  const bool ok = channel.receiveAnswer(cc::kInfoBytes, records) != 0;
  for (int32_t t = 0; t < channel.targets; ++t) {
    const bool take = ok && channel.active(t);
    for (size_t k = 0; k < cc::kInfoWords; ++k) {
      // Targets that take no part, or all of them after a failed read, get zeros in place of their
      // former words.
      g_bootInfo[n * channel.targets + t][k] =
          take ? Word(records, static_cast<int32_t>(2 * k), channel, t) : 0;
    }
  }
  return ok ? 1 : 0;
}

// Only channel n's columns of `crcs` are written, so a caller can gather both channels in one
// array by calling once for each.
int32_t Boot_Crc(const BootChannel& channel, int32_t n, int32_t length, uint32_t* crcs) {
  Boot_Set_Mode(channel, 0, 0);
  const uint32_t start = cc::kFlashStart;
  const uint32_t len = static_cast<uint32_t>(length);
  Command(n, cc::kCmdCrc,
          {Hi(start >> 16), Lo(start >> 16), Hi(start), Lo(start), Hi(len >> 16), Lo(len >> 16),
           Hi(len), Lo(len)});
  Link_Flush(1);
  int32_t status = 0;
  for (int32_t i = 0; i < kCrcPolls; ++i) {
    status = Boot_Status(channel, n);
    // Either word ends the wait, and the caller decides which one it wanted. When the polls run
    // out the CRC is read all the same, and callers judge each column by g_bootStatus.
    if (status == cc::kStatusCrcImageOk || status == cc::kStatusCrc) break;
  }
  Read_Answer(n, 4);
  uint8_t records[4 * kMaxTargets];
  const bool ok = channel.receiveAnswer(4, records) != 0;
  for (int32_t t = 0; t < channel.targets; ++t) {
    crcs[n * channel.targets + t] =
        ok && channel.active(t)
            ? uint32_t{Word(records, 0, channel, t)} << 16 | Word(records, 2, channel, t)
            : 0;
  }
  return status;
}

uint32_t Boot_Id_Word(int32_t column) {
  return uint32_t{g_bootInfo[column][cc::kInfoIdHigh]} << 16 | g_bootInfo[column][cc::kInfoIdLow];
}

int32_t Boot_Chip_Known(int32_t chip) {
  // The table ends at the first record with flash size 0; without that record the search would run
  // past the end.
  for (int32_t i = 0; g_deviceTable[i].flashSize != 0; ++i) {
    if (g_deviceTable[i].chipId == chip) return 1;
  }
  return 0;
}

int32_t Boot_Connect(const BootChannel& channel) {
  g_bootResultFlags = 0;
  Tgt_Refresh_Reset();
  TargetBytes answered{};
  const int32_t chip = Detect(channel, answered);
  // Nothing usable answered, or the row rejected the chip: return before the target is marked
  // initialised and before the device selection is touched.
  if (chip == 0) return kErrTargetInit;
  g_targetInitialised = 1;
  const DeviceRecord* selected = Devtable_Record(g_setup.SelectedProcessorIndex);
  // With no device selected the record is null, and the match is given sizes of 0.
  Devtable_Match_Chip(chip, selected ? selected->ramSize : 0, selected ? selected->flashSize : 0);
  Code_Build_Page_Table();
  Code_Update_Page_Flags();
  // A pair of which only one chip answered gets this far, yet returns 16 or 32 rather than 1.
  return channel.verdict(answered, nullptr);
}

int32_t Boot_Erase(const BootChannel& channel, int32_t progress) {
  if (progress) Show_Progress(1);
  const int32_t pair = Pair(channel);
  Boot_Set_Mode(channel, 0, 0);
  // Both erase commands are queued before the flush, so a pair erases side by side and a single
  // Poll waits for both.
  for (int32_t n = 0; n <= pair; ++n) {
    Command(n, cc::kCmdErase,
            {Hi(cc::kGuardFirst), Lo(cc::kGuardFirst), Hi(cc::kGuardSecond), Lo(cc::kGuardSecond)});
  }
  Link_Flush(1);
  return Poll(channel, pair, kErasePolls, cc::kStatusEraseDone);
}

int32_t Boot_Write_Page(const BootChannel& channel, int32_t pair, int32_t addr, const uint8_t* main,
                        const uint8_t* slave, int32_t len) {
  // The page at kLastPage itself is refused too. A negative multiple of the page size passes the
  // first test and is caught by the lower bound.
  if (addr % static_cast<int32_t>(cc::kPageSize) != 0 ||
      addr < static_cast<int32_t>(cc::kFlashStart) || addr >= static_cast<int32_t>(cc::kLastPage) ||
      len != static_cast<int32_t>(cc::kPageSize)) {
    return 0;
  }
  Boot_Set_Mode(channel, 0, 0);
  // At least 1, since the count divides the piece number below. With 2, Link_Flush is passed 0, 1,
  // 0, 1 for pieces 1 to 4.
  const int32_t perSend = std::max(Engine_Edition().bootPiecesPerSend, 1);
  for (int32_t n = 0; n <= pair; ++n) {
    const uint8_t* bytes = n == 0 ? main : slave;
    int32_t pieces = 0;
    for (int32_t off = 0; off < len; off += cc::kRamPieceMax) {
      const int32_t count = std::min<int32_t>(cc::kRamPieceMax, len - off);
      const uint32_t ram = cc::kProgramRamAddr + off;
      // The RAM address goes out with every piece, so no piece depends on where the one before it
      // ended.
      Link_Add_Command({static_cast<uint8_t>(cc::kAdpRamAddr + n), Hi(ram), Lo(ram)});
      const uint8_t head[2] = {static_cast<uint8_t>(cc::kAdpRamWrite + n),
                               static_cast<uint8_t>(count)};
      Link_Add_Command(head, 2, bytes + off, count);
      Link_Flush(++pieces % perSend == 0 ? 1 : 0);
    }
    const uint32_t a = static_cast<uint32_t>(addr);
    // Five 16-bit words, RAM source, flash address, word count and two guards, fill the ten
    // parameter bytes that Command allows. Only the low 16 bits of the flash address are sent.
    Command(n, cc::kCmdProgram,
            {Hi(cc::kProgramRamAddr), Lo(cc::kProgramRamAddr), Hi(a), Lo(a), Hi(cc::kProgramWords),
             Lo(cc::kProgramWords), Hi(cc::kGuardFirst), Lo(cc::kGuardFirst), Hi(cc::kGuardSecond),
             Lo(cc::kGuardSecond)});
    Link_Flush(1);
  }
  // A pair programs its page while nothing else reaches it: the next page
  // may be loaded only after both have finished this one.
  return Poll(channel, pair, kPagePolls, cc::kStatusPageDone);
}

int32_t Boot_Blank_Check(const BootChannel& channel, uint8_t* row) {
  const int32_t pair = Pair(channel);
  // A local array, so a blank check leaves g_bootTargetCrc with the CRCs of the last image check.
  uint32_t crcs[kMaxTargets] = {};
  TargetBytes ok{};
  for (int32_t n = 0; n <= pair; ++n) {
    Boot_Crc(channel, n, cc::kImageArea, crcs);
    for (int32_t t = 0; t < channel.targets; ++t) {
      const int32_t c = n * channel.targets + t;
      // The status must be the plain CRC word, not the one for a valid image. Each channel is
      // judged before the next is asked, because a lost reply there clears every column of
      // g_bootStatus.
      ok[c] = g_bootStatus[c] == cc::kStatusCrc && crcs[c] == cc::kErasedCrc ? 1 : 0;
    }
  }
  return channel.verdict(ok, row);
}

int32_t Boot_Verify(const BootChannel& channel, uint8_t* row) {
  // The boot loader's image check proves the flash holds some image with
  // its own CRC; the CRC must also be the one of the image that was written.
  const int32_t pair = Pair(channel);
  TargetBytes ok{};
  for (int32_t n = 0; n <= pair; ++n) {
    const CodeImage& image = n == 0 ? g_code.image : g_code.slaveImage;
    const int32_t length = Image_Length(image);
    // The expected CRC is the four bytes right behind the image, and the data is indexed by flash
    // address: with a length of 0x1000 from 0x8000 it is read at 0x9000.
    const uint32_t expected = Be32(&image.data[cc::kFlashStart + length]);
    Boot_Crc(channel, n, length, g_bootTargetCrc);
    for (int32_t t = 0; t < channel.targets; ++t) {
      const int32_t c = n * channel.targets + t;
      ok[c] = g_bootStatus[c] == cc::kStatusCrcImageOk && g_bootTargetCrc[c] == expected ? 1 : 0;
    }
  }
  return channel.verdict(ok, row);
}

int32_t Boot_Write_Pair_Id(uint32_t value) {
  // Without a pair there is no slave to write to, which counts as success.
  if (!Boot_Pair_Mode()) return 1;
  Boot_Set_Mode(kLinkBootChannel, 0, 1);
  Command(1, cc::kCmdWritePairing, {0x00, Hi(value >> 16), Lo(value >> 16), Hi(value), Lo(value)});
  Link_Flush(1);
  for (int32_t i = 0; i < kPairingPolls; ++i) {
    // The write is confirmed by reading the word back, and g_bootPairingId keeps the last value
    // read even when it never matches.
    g_bootPairingId = Read_Pairing(kLinkBootChannel, 1);
    if (g_bootPairingId == value) return 1;
  }
  // Pair mode is certain here, so this returns 16: the master is fine, the slave failed.
  return Boot_Result(kBootMasterOk);
}

// ---- the link's row ----------------------------------------------------------

namespace {

// Whether the slave takes part is settled by pair mode, through the number of columns and
// Link_Verdict, not here.
int32_t Link_Active(int32_t) {
  return 1;
}

// The answer bytes of the reply, in order.
int32_t Link_Receive(int32_t bytes, uint8_t* records) {
  uint8_t reply[protocol::kPacketSize];
  if (Link_Send_Receive(protocol::kPacketSize, reply) <= 0) return 0;
  // The first reply byte is not part of the answer. With one target per channel the interleaved
  // layout equals the reply order, so a plain copy will do; bytes + 1 must fit in a packet.
  std::copy(reply + 1, reply + 1 + bytes, records);
  return 1;
}

// The master's chip, or the slave's when only the slave answered.
int32_t Link_Take(const TargetBytes& answered) {
  const int32_t pair = Boot_Pair_Mode();
  g_bootMasterIdWord = Boot_Id_Word(0);
  if (pair) g_bootSlaveIdWord = Boot_Id_Word(1);
  g_bootMasterChipId = g_bootInfo[0][cc::kInfoChipId];
  g_bootMasterRevision = g_bootInfo[0][cc::kInfoRevision];
  g_bootSlaveChipId = pair ? g_bootInfo[1][cc::kInfoChipId] : -1;
  g_bootSameChip = 0;
  g_targetStatus = 0;
  g_clockMeasured = 1;
  // Outside pair mode answered[1] is 0, because Enter clears all columns and then fills only those
  // in use.
  if (!answered[0] && !answered[1]) return 0;
  const int32_t chip = answered[0] ? g_bootMasterChipId : g_bootSlaveChipId;
  g_bootSameChip = g_bootMasterChipId == g_bootSlaveChipId ? 1 : 0;
  // A chip the device table does not carry makes the connect fail, though its ID and revision
  // remain in the globals.
  return Boot_Chip_Known(chip) ? chip : 0;
}

int32_t Link_Verdict(const TargetBytes& ok, uint8_t*) {
  int32_t flags = ok[0] ? kBootMasterOk : 0;
  // The slave's column counts only in pair mode, since Poll marks every column on success whether
  // or not a slave is there.
  if (Boot_Pair_Mode() && ok[1]) flags |= kBootSlaveOk;
  return Boot_Result(flags);
}

uint32_t Link_Id_Word(int32_t) {
  // The column is ignored: this is the master's word as Link_Take kept it, unaffected by later
  // reads into g_bootInfo.
  return g_bootMasterIdWord;
}

}  // namespace

// One function serves both receives because status and answer replies have the same layout.
// Link_Verdict ignores its row, so the null result rows are never written.
const BootChannel kLinkBootChannel = {
    .name = "link",
    .targets = 1,
    .pairs = true,
    .clockOnType7 = true,
    .partialProbedAtOnce = true,
    .active = Link_Active,
    .receiveStatus = Link_Receive,
    .receiveAnswer = Link_Receive,
    .take = Link_Take,
    .verdict = Link_Verdict,
    .blankRow = nullptr,
    .verifyRow = nullptr,
    .idWord = Link_Id_Word,
};

// ---- the family row ------------------------------------------------------------
// Written once over the access's boot channel: the link's or the gang's.

namespace {

int32_t Boot_Read_Nothing(const TargetAccess&) {
  return 0;
}

// The pairing word goes to the slave of a pair: only a channel that pairs
// has one (the gang's writes none: 0).
int32_t Boot_Write_Pair_Id_Slot(const uint64_t values[kMaxTargets], const TargetAccess& access) {
  // Only the first value is used, cut to its low 32 bits.
  return access.bootChannel->pairs ? Boot_Write_Pair_Id(static_cast<uint32_t>(values[0])) : 0;
}

int32_t Boot_Erase_Slot(int32_t progress, const TargetAccess& access) {
  return Boot_Erase(*access.bootChannel, progress);
}

int32_t Boot_Write_Block(int32_t addr, const uint8_t* data, int32_t len,
                         const TargetAccess& access) {
  // With pair 0 the slave pointer is not read, so passing the same data twice writes one copy.
  return Boot_Write_Page(*access.bootChannel, 0, addr, data, data, len);
}

int32_t Boot_Write_Block_Pair(int32_t addr, const uint8_t* main, const uint8_t* slave,
                              int32_t len) {
  // Pair mode is looked up on each call; while it is off, only `main` is written and `slave` is
  // not read.
  return Boot_Write_Page(kLinkBootChannel, Boot_Pair_Mode(), addr, main, slave, len);
}

// Each target's ID word, kept by the access as its IEEE address.
int32_t Boot_Read_Id_Slot(const TargetAccess& access) {
  const BootChannel& channel = *access.bootChannel;
  uint64_t values[kMaxTargets] = {};
  for (int32_t t = 0; t < channel.targets && t < kMaxTargets; ++t)
    values[t] = channel.active(t) ? channel.idWord(t) : 0;
  // Targets that take no part are handed over as 0. The link's words come from its connect, so
  // that must have run before.
  access.keepIeee(values);
  return 1;
}

// Each target's image CRC goes where the access keeps its verification's
// sums, where it keeps any.
int32_t Boot_Verify_Slot(const TargetAccess& access) {
  const BootChannel& channel = *access.bootChannel;
  const int32_t result = Boot_Verify(channel, channel.verifyRow);
  if (access.verifySums != nullptr) {
    // This must follow Boot_Verify, which fills g_bootTargetCrc. Entries of targets that take no
    // part keep their old sums, and on the link only the master's CRC is passed on.
    for (int32_t t = 0; t < channel.targets && t < kMaxTargets; ++t) {
      if (channel.active(t)) access.verifySums[t] = g_bootTargetCrc[t];
    }
  }
  return result;
}

int32_t Boot_Blank_Check_Slot(const TargetAccess& access) {
  const BootChannel& channel = *access.bootChannel;
  return Boot_Blank_Check(channel, channel.blankRow);
}

int32_t Boot_Connect_Slot(const TargetAccess& access) {
  return Boot_Connect(*access.bootChannel);
}

// One boot-loader page a call.
int32_t WriteChunk() {
  // It has to equal the page size, because Boot_Write_Page refuses any other length.
  return static_cast<int32_t>(cc::kPageSize);
}

}  // namespace

// The boot loader neither reads flash nor lock bits.
const TargetFamilyRow g_bootFamilyRow = {
    .name = "CC85xx boot-command pair",
    .pairMode = 1,
    .ops = {
        .writeIeeeAddress = Boot_Write_Pair_Id_Slot,
        .readLockBits = [](TargetBytes&, const TargetAccess&) { return int32_t{0}; },
        .chipErase = Boot_Erase_Slot,
        .empty = nullptr,
        .writeBlockPair = Boot_Write_Block_Pair,
        .writeBlock = Boot_Write_Block,
        .readBlock = [](int32_t, uint8_t*, int32_t, const TargetAccess&) { return int32_t{0}; },
        .readCodeByte = [](int32_t, TargetBytes&, const TargetAccess&) { return int32_t{0}; },
        .readIeeeAddress = Boot_Read_Id_Slot,
        .verifyChecksum = Boot_Verify_Slot,
        .blankCheck = Boot_Blank_Check_Slot,
        .writeLockBits = Boot_Read_Nothing,
        .connect = Boot_Connect_Slot,
    },
    // The boot loader neither reads flash back nor erases single pages.
    .hooks =
        {
            .writeChunk = WriteChunk,
            .clearIdentity = Boot_Clear_Identity,
            .quickFillKbyte = nullptr,
            .readXdata = nullptr,
            .erasePage = nullptr,
            .rangeSum = nullptr,
            .writeFollows = nullptr,
        },
};
