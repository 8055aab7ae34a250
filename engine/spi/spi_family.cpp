/*
 * Connects to, reads, erases and programs one CC1010 by queuing SPI instructions for the adapter
 * and sending them over the link. Spi_Connect runs the probe, which derives the clock figures,
 * sets up the adapter, enters programming mode and reads the ID and lock byte into shared globals.
 * The later reads, erases and writes call Spi_Check_Resync before they address the chip, because
 * g_spiEntryMs and g_spiLifetimeMs decide whether the mode must be entered anew. g_spiFamilyRow
 * hands these functions to the general target code as slots and hooks.
 */
#include "engine/spi/spi_family.h"

#include <algorithm>
#include <cstring>

#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "engine/target/power.h"
#include "engine/target/progress.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "engine/util/timing.h"
#include "protocol/cc1010.h"

namespace cc = protocol::cc1010;

// The starting values of the divider, timing byte and lifetime equal what Spi_Set_Clock_Params
// derives for 14746 kHz.
int32_t g_spiDivider = 2;
int32_t g_spiTimingByte = 19;
int32_t g_spiLifetimeMs = 284;
double g_spiEntryMs = 0;

namespace {

constexpr int32_t kReplyBytes = 64;  // one reply packet
constexpr int32_t kEnableTries = 33;
constexpr int32_t kPageWriteDelayUs = 7000;
constexpr int32_t kEraseWaitUs = 600000;
constexpr int32_t kEraseStepUs = 500;
// Twelve load instructions of five queued bytes each make 60 bytes a send.
constexpr int32_t kLoadsPerSend = 12;

constexpr uint8_t kResultClear = protocol::ADP_RESULT_CLEAR;

// The reply of the request just queued; false when none came.
bool Receive(uint8_t* reply) {
  return Link_Send_Receive(kReplyBytes, reply) > 0;
}

// Only queues the instruction; it goes out with a later Link_Flush or Receive.
void Instr(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  Link_Add_Command({cc::kAdpInstr, a, b, c, d});
}

void Read(uint8_t a, uint8_t b, uint8_t c) {
  Link_Add_Command({cc::kAdpRead, a, b, c});
}

void Read_Program_Byte(int32_t addr) {
  // Bit 0 picks the high or low byte of a program word, and bits 7 to 14 form the second
  // instruction byte: 0x1235 reads a high byte with 0x24 there.
  Read(addr & 1 ? cc::kInstrReadHigh : cc::kInstrReadLow, static_cast<uint8_t>(addr >> 7),
       cc::WordField(static_cast<uint32_t>(addr)));
}

// A device record carries `chip`; the CC1010's ID is also a CC2533's, so
// past the first records the first two are passed over.
bool Record_Carries(int32_t chip) {
  for (int32_t i = 0; g_deviceTable[i].flashSize != 0; ++i) {
    if (chip == 0x95 && g_setup.SelectedProcessorIndex > 2 && i < 2) continue;
    if (g_deviceTable[i].chipId == chip) return true;
  }
  return false;
}

int32_t Spi_Blank_Check() {
  Code_Update_Page_Flags();
  return Tgt_Blank_Check_All();
}

int32_t Spi_Write_Pair(int32_t addr, const uint8_t* main, const uint8_t*, int32_t len) {
  return Spi_Write_Flash(addr, main, len);
}

}  // namespace

int32_t Spi_Set_Clock_Params() {
  g_setup.XTAL_freq_kHz = std::clamp<int32_t>(g_setup.XTAL_freq_kHz, 3000, 24000);
  const double f = g_setup.XTAL_freq_kHz;
  // Truncating and adding 1 gives a whole divider above 16000 / f: 24000 kHz gives 0.67 and 1,
  // 8000 kHz gives 2.0 and 3, 3000 kHz gives 5.33 and 6.
  g_spiDivider = static_cast<int32_t>(std::clamp(48000.0 / f / 3.0, 0.5, 5.5)) + 1;
  g_spiTimingByte = std::clamp<int32_t>(1 + g_setup.XTAL_freq_kHz / 800, 4, 31);
  // 2^22 periods divided by kHz come out in ms: 1398 at 3000 kHz, 174 at 24000 kHz.
  g_spiLifetimeMs = 4194304 / g_setup.XTAL_freq_kHz;
  g_clockKhz = g_setup.XTAL_freq_kHz;
  return g_spiLifetimeMs;
}

int32_t Spi_Enter_Program_Mode() {
  // Taken before the reset pulse, so the mode's age is over-estimated rather than under-estimated
  // and a re-entry comes early, not late.
  g_spiEntryMs = Clock_Ms();
  Link_Add_Command({protocol::ADP_IO_B_LOW, protocol::ADP_DEBUG_CLOCK_LOW, protocol::ADP_IO_A_HIGH,
                    Reset_Line_Opcode(0)});
  Link_Add_Delay(50);
  Link_Add_Command({Reset_Line_Opcode(1)});
  Link_Add_Delay(20);
  Link_Add_Command({protocol::ADP_IO_A_LOW});
  Link_Add_Delay(20);
  uint8_t reply[kReplyBytes];
  bool entered = false;
  for (int32_t i = 0; i < kEnableTries && !entered; ++i) {
    // Clearing the kept results on each try makes reply[1] this try's answer. A try without a
    // reply counts as failed, and RESET is not pulsed again between tries.
    Link_Add_Command({kResultClear, cc::kAdpEnable, cc::kInstrControl, cc::kControlEnable, 0x00});
    entered = Receive(reply) && reply[1] == cc::kEnableAnswer;
  }
  if (!entered) return 0;
  // Sent on every entry, so the operations that re-enter the mode need not send the timing byte
  // themselves.
  Instr(cc::kInstrControl, cc::kControlFlashTiming, 0x00, static_cast<uint8_t>(g_spiTimingByte));
  Link_Flush(1);
  return 1;
}

int32_t Spi_Check_Resync(int32_t margin) {
  // With a lifetime of 284 ms and a margin of 100, the mode is entered again once more than 184 ms
  // have passed.
  if (Clock_Ms() - g_spiEntryMs > g_spiLifetimeMs - margin) return Spi_Enter_Program_Mode();
  return 1;
}

int32_t Spi_Read_Code_Byte(int32_t addr) {
  Spi_Check_Resync(100);
  Link_Add_Command({kResultClear});
  Read_Program_Byte(addr);
  uint8_t reply[kReplyBytes];
  return Receive(reply) ? reply[1] : 0;
}

int32_t Spi_Read_Block(int32_t addr, uint8_t* buffer, int32_t len) {
  uint8_t reply[kReplyBytes];
  for (int32_t done = 0; done < len;) {
    const int32_t n = std::min(len - done, cc::kBlockReadMax);
    // Checked for each piece, since a long read can outlast one lifetime of the mode.
    Spi_Check_Resync(50);
    const int32_t a = addr + done;
    Link_Add_Command({cc::kAdpBlockRead, static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a),
                      static_cast<uint8_t>(n)});
    // A read without an answer has no data: zeros would pass for flash.
    if (!Receive(reply)) return kErrDataRead;
    std::memcpy(buffer + done, reply + 1, n);
    done += n;
  }
  return kResultOk;
}

namespace {

// The lock byte, -1 when no reply came.
int32_t Read_Lock_Checked() {
  Spi_Check_Resync(100);
  Link_Add_Command({kResultClear});
  Read(cc::kInstrReadLock, 0x00, 0x00);
  uint8_t reply[kReplyBytes];
  return Receive(reply) ? reply[1] : -1;
}

}  // namespace

int32_t Spi_Read_Lock_Bits() {
  const int32_t lock = Read_Lock_Checked();
  return lock < 0 ? 0xFF : lock;  // 0xFF: no lock byte known
}

int32_t Spi_Erase_Chip(int32_t progress) {
  if (progress) Show_Progress(1);
  // A margin above the lifetime makes the limit negative (284 - 500 = -216), so the erase then
  // starts from a fresh entry every time.
  Spi_Check_Resync(500);
  Instr(cc::kInstrControl, cc::kControlChipErase, 0x00, 0x00);
  // The command must leave before the host starts waiting, or the wait would run ahead of the
  // erase.
  Link_Flush(1);
  for (int32_t elapsed = 0; elapsed < kEraseWaitUs; elapsed += kEraseStepUs) {
    Delay_Us(kEraseStepUs);
    // Whole milliseconds out of 600 as a percentage: 299500 us elapsed gives 300 ms and 50, and
    // the last step gives 100.
    if (progress) Show_Progress((elapsed + kEraseStepUs) / 1000 * 100 / 600);
  }
  return kResultOk;
}

int32_t Spi_Write_Flash(int32_t addr, const uint8_t* data, int32_t len) {
  const int32_t page = cc::kPageSize;
  for (int32_t done = 0; done < len;) {
    const int32_t a = addr + done;
    // The mask needs a page size that is a power of two. With 128-byte pages, 40 bytes at address
    // 100 would split into 28 bytes at 100 and 12 at 128.
    const int32_t base = a & ~(page - 1);
    const int32_t n = std::min(len - done, base + page - a);
    // Nothing checks the lifetime again until this page is written, so the margin has to cover all
    // its loads and the write delay.
    Spi_Check_Resync(80);
    for (int32_t j = 0; j < page; ++j) {
      const int32_t k = base + j - a;  // index into this piece
      // The whole page is loaded, with 0xFF around the piece: programming flash only clears bits,
      // so those bytes stay as they are.
      const uint8_t b = k >= 0 && k < n ? data[done + k] : 0xFF;
      Instr(j & 1 ? cc::kInstrLoadHigh : cc::kInstrLoadLow, 0x00,
            cc::WordField(static_cast<uint32_t>(j)), b);
      if ((j + 1) % kLoadsPerSend == 0) Link_Flush(1);
    }
    // A power-of-two page is never a multiple of 12 loads, so some are still queued here and must
    // go before the page write.
    Link_Flush(1);
    Instr(cc::kInstrWritePage, static_cast<uint8_t>(base >> 7), 0x00, 0x00);
    // The delay is queued behind the page write, so the adapter holds back what follows while the
    // flash is programmed.
    Link_Add_Delay(kPageWriteDelayUs);
    Link_Flush(1);
    done += n;
  }
  return kResultOk;
}

int32_t Spi_Write_Lock_Bits() {
  const uint8_t lock = g_setup.FlashLockProtectionBits & cc::kLockMask;
  Spi_Check_Resync(100);
  Instr(cc::kInstrControl, cc::kControlWriteLock, 0x00, lock);
  Link_Flush(1);
  // A lock byte that never came back verifies nothing.
  const int32_t read = Read_Lock_Checked();
  // Without the read >= 0 test, -1 under the mask would have every mask bit set and would match a
  // lock value with all of them set.
  g_lockVerified = read >= 0 && (read & cc::kLockMask) == lock ? 1 : 0;
  return g_lockVerified;
}

int32_t Spi_Probe(int32_t* state) {
  Spi_Set_Clock_Params();
  // The divider is 1 to 6 after Spi_Set_Clock_Params, so this passes 2000 down to 333.
  if (g_adapterType == 7) Adapter_Set_Clock(2000 / g_spiDivider);
  Link_Add_Command({cc::kAdpSetup, static_cast<uint8_t>(g_spiDivider), 2, 0x00, 0x02});
  Link_Add_Command({protocol::ADP_IO_B_LOW, protocol::ADP_DEBUG_CLOCK_LOW, protocol::ADP_IO_C_LOW,
                    protocol::ADP_DEBUG_DETACH_1, protocol::ADP_DEBUG_DETACH_2,
                    Reset_Line_Opcode(1), protocol::ADP_IO_A_HIGH, protocol::ADP_IO_D_LOW,
                    protocol::ADP_IO_E_LOW});
  Link_Flush(1);
  *state = 0;
  // Cleared before the entry so that a failed probe does not leave an earlier chip's state for
  // Spi_Connect to judge by.
  g_debugAccess = 0;
  if (!Spi_Enter_Program_Mode()) return 1;
  Link_Add_Command({kResultClear});
  // The answers arrive in the order queued, from reply[1] on: signature bytes 3, 4 and 5 in
  // reply[1] to reply[3], then the lock byte in reply[4].
  for (uint8_t n : {3, 4, 5}) Read(cc::kInstrReadSignature, 0x00, n);
  Read(cc::kInstrReadLock, 0x00, 0x00);
  uint8_t reply[kReplyBytes];
  if (!Receive(reply)) return 1;
  g_targetChipId = reply[2];
  g_targetRevision = reply[3];
  g_targetStatus = reply[4];
  g_clockMeasured = 1;
  *state = reply[4] & cc::kLockReadWrite ? 1 : 2;
  g_debugAccess = *state;
  // A locked chip gives 1 just as a silent one does; only *state, 2 against 0, tells them apart.
  return *state == 1 ? 0 : 1;
}

int32_t Spi_Connect_Probe() {
  int32_t state = 0;
  bool found = false;
  for (int32_t round = 0; round < 2 && !found; ++round) {
    for (int32_t i = 0; i < 2 && !found; ++i) found = Spi_Probe(&state) == 0;
    // Tgt_Unblock runs only after both probes of the round failed. Its 1 earns two more probes;
    // any other result goes on to the next round, so at most eight probes run.
    if (found || Tgt_Unblock() != 1) continue;
    for (int32_t i = 0; i < 2 && !found; ++i) found = Spi_Probe(&state) == 0;
  }
  if (!found || state != 1 || !Record_Carries(g_targetChipId)) return 0;
  // Chip ID 0x95 with revision 0x03 gives 0x9503.
  return g_targetChipId << 8 | g_targetRevision;
}

int32_t Spi_Connect() {
  Tgt_Refresh_Reset();
  const int32_t id = Spi_Connect_Probe();
  // g_debugAccess still holds the last probe's state. An open chip that no device record carries
  // also ends in kErrTargetInit.
  if (id == 0) return g_debugAccess == 2 ? kErrTargetBlocked : kErrTargetInit;
  g_targetInitialised = 1;
  // The selected record may be null, in which case both sizes are passed as 0.
  const DeviceRecord* selected = Devtable_Record(g_setup.SelectedProcessorIndex);
  Devtable_Match_Chip(id, selected ? selected->ramSize : 0, selected ? selected->flashSize : 0);
  Code_Build_Page_Table();
  Code_Update_Page_Flags();
  return kResultOk;
}

namespace {

// One page of the CC1010 a call.
int32_t WriteChunk() {
  // A page-aligned chunk of this size takes one page write in Spi_Write_Flash; smaller chunks
  // would load and program the same page several times.
  return static_cast<int32_t>(cc::kPageSize);
}

}  // namespace

const TargetFamilyRow g_spiFamilyRow = {
    .name = "CC1010 over SPI",
    .pairMode = 0,
    // The link's only: no other access drives the SPI family (see each
    // access's `families`), and its slots reach the link's one target.
    .ops = {
        .writeIeeeAddress = [](const uint64_t values[kMaxTargets],
                               const TargetAccess&) { return Tgt_Ieee_Write(values, kLinkAccess); },
        .readLockBits =
            [](TargetBytes& out, const TargetAccess&) {
              // Only byte 0 is filled, the link having one target. The slot returns 1 even when no
              // lock byte came and 0xFF is stored.
              out[0] = static_cast<uint8_t>(Spi_Read_Lock_Bits());
              return int32_t{1};
            },
        .chipErase = [](int32_t progress, const TargetAccess&) { return Spi_Erase_Chip(progress); },
        .empty = nullptr,
        .writeBlockPair = Spi_Write_Pair,
        .writeBlock = [](int32_t addr, const uint8_t* data, int32_t len,
                         const TargetAccess&) { return Spi_Write_Flash(addr, data, len); },
        .readBlock = [](int32_t addr, uint8_t* buffer, int32_t len,
                        const TargetAccess&) { return Spi_Read_Block(addr, buffer, len); },
        .readCodeByte =
            [](int32_t addr, TargetBytes& out, const TargetAccess&) {
              out[0] = static_cast<uint8_t>(Spi_Read_Code_Byte(addr));
              return int32_t{1};
            },
        .readIeeeAddress = [](const TargetAccess&) { return Tgt_Ieee_Read(kLinkAccess); },
        .verifyChecksum = [](const TargetAccess&) { return Tgt_Verify_Sum(kLinkAccess); },
        .blankCheck = [](const TargetAccess&) { return Spi_Blank_Check(); },
        .writeLockBits = [](const TargetAccess&) { return Spi_Write_Lock_Bits(); },
        .connect = [](const TargetAccess&) { return Spi_Connect(); },
    },
    // No XDATA, no page erase and no sums on the chip: the loops read and
    // sum through slot 6.
    .hooks =
        {
            .writeChunk = WriteChunk,
            .clearIdentity = nullptr,
            .quickFillKbyte = nullptr,
            .readXdata = nullptr,
            .erasePage = nullptr,
            .rangeSum = nullptr,
            .writeFollows = nullptr,
        },
};
