/*
 * Supplies the table row through which the family-independent loops drive a single target over the
 * adapter. The small functions adapt debug commands, globals and optional family hooks to
 * signatures built for several targets: an answer goes into entry 0, a target mask uses bit 0, and
 * hooks that make sense only for several targets do nothing. Debug entry stores its outcome in
 * g_debugAccess, which the connect, chip-erase and unblock hooks read later, so those hooks are
 * meaningful only after an entry attempt. Family hooks are looked up at each call and may be null,
 * in which case a default result is returned.
 */
#include "engine/ccdebug/access_link.h"

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/ccdebug/flash_internal.h"
#include "engine/ccdebug/ram_routines.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "engine/target/power.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "protocol/link.h"

namespace {

// A byte answer (or -1 for none) as target 0's byte of a record.
int32_t Answer(int32_t byte, TargetBytes& out) {
  // A negative byte leaves out untouched, so after a 0 the caller must not use it unless it was
  // filled beforehand.
  if (byte < 0) return 0;
  out[0] = static_cast<uint8_t>(byte);
  return 1;
}

// The write is only queued, so 1 does not mean that the target has it; a later flush or read sends
// it.
int32_t WriteXdataByte(int32_t addr, uint8_t value) {
  Tgt_Dbg_Write_Xdata_Byte(addr, value);
  return 1;
}

// With one target the records form one plain run of bytes, so first is simply an offset into that
// run.
int32_t WriteDataEach(int32_t addr, int32_t first, const uint8_t* records, int32_t count) {
  return Tgt_Dbg_Write_Data(addr, records + first, count);
}

int32_t WriteXdataEach(int32_t addr, int32_t first, const uint8_t* records, int32_t count) {
  return Tgt_Dbg_Write_Xdata(addr, records + first, count);
}

// Both an address outside 0 to 0x3FFFF and a missing reply come back as -1 and so end as 0 here.
int32_t ReadCodeByte(int32_t addr, TargetBytes& out) {
  return Answer(Tgt_Dbg_Read_Code_Byte_Checked(addr), out);
}

int32_t ReadXdataByte(int32_t addr, TargetBytes& out) {
  return Answer(Tgt_Dbg_Read_Xdata_Byte(addr), out);
}

// The record is cleared first, so a failed read leaves 0 in it and not an older status. A
// successful read also refreshes g_targetStatus.
int32_t ReadStatus(TargetBytes& out) {
  out.fill(0);
  return Answer(Tgt_Dbg_Read_Status_Checked(), out);
}

// Runs one instruction and returns the byte it leaves in the accumulator. The length is checked
// here because Tgt_Dbg_Instr queues nothing for other lengths, and the buffer is cleared so that
// reply[1] belongs to this instruction.
int32_t InstrAnswer(const uint8_t* instr, int32_t length, TargetBytes& out) {
  if (length < 1 || length > 3) return 0;
  Tgt_Dbg_Result_Clear();
  Tgt_Dbg_Instr(1, instr, length);
  uint8_t reply[protocol::kPacketSize];
  if (Link_Send_Receive(protocol::kPacketSize, reply) < 2) return 0;
  out[0] = reply[1];
  return 1;
}

// The mask is constant: bit 0 stays set even when no chip answered, so callers must look at the
// entry states or ids to learn whether the target is there.
uint8_t Active() {
  return 0x01;
}

void KeepClocks(const TargetClocks& clocks) {
  g_clockKhz = clocks.khz[0];
  g_clockMeasured = clocks.measured[0];
}

// The descriptor goes in together with the routine because Tgt_Dbg_Burst_Write arms the DMA
// channel with the descriptor at 0x0070 and does not write it itself. The caller records the
// routine in g_ramRoutine.
void LoadNewerWriteRoutine() {
  Tgt_Dbg_Write_Xdata(g_ramLoadAddr, kWriteRoutineNewer, sizeof(kWriteRoutineNewer));
  Tgt_Dbg_Set_Dma_Descriptor(1);
}

// Answers start at reply[1], so count must stay below the packet size; otherwise the last index
// would run past the buffer.
int32_t ReceiveAnswers(TargetBytes* out, int32_t count) {
  uint8_t reply[protocol::kPacketSize];
  if (count < 0 || count >= static_cast<int32_t>(protocol::kPacketSize)) return 0;
  if (Link_Send_Receive(protocol::kPacketSize, reply) < 2) return 0;
  for (int32_t i = 0; i < count; ++i) out[i][0] = reply[1 + i];
  return 1;
}

// Tgt_Dbg_Entry also calls this before its first attempt, with a status of 0xFF, so that the
// status of an earlier chip does not outlive a failed entry.
void KeepEntry(const EntryAnswers& answers) {
  g_targetStatus = answers.status[0];
  g_targetChipId = answers.chipId[0];
  g_targetRevision = answers.revision[0];
}

// The state is 0 for no usable answer, 1 for an open chip and 2 for a debug-locked one; the tests
// for 2 below rely on this.
void KeepEntryStates(const TargetBytes& states) {
  g_debugAccess = states[0];
}

void Narrow(uint8_t) {}

// Joins chip and revision into one id: chip 0x12 with revision 0x34 gives 0x1234. A chip the
// device table does not know gets id 0, which makes Tgt_Dbg_Detect report that nothing was found.
void TakeChips(uint8_t&, uint16_t ids[kMaxTargets]) {
  const bool known = Devtable_Set_Generation(g_targetChipId) == 1;
  ids[0] = known ? static_cast<uint16_t>(g_targetChipId << 8 | g_targetRevision) : 0;
}

int32_t FailedConnect() {
  return g_debugAccess == 2 ? kErrTargetBlocked : kErrTargetInit;
}

void KeepConnected(const uint16_t*, uint8_t, uint8_t) {}

bool ChipEraseLocked() {
  return g_debugAccess == 2;
}

int32_t ReadStatusOnly(TargetBytes& out) {
  out.fill(0);
  return Answer(ccflash::ReadStatusOnly(), out);
}

void KeepErased(const TargetBytes&) {}

// Newer chips take the whole block as one burst. Older ones get it in internal RAM from 0x20 on,
// where the table's 64-byte block fills 0x20 to 0x5F.
void WriteBlockData(const uint8_t* block, int32_t size, bool) {
  if (ccflash::IsNewer()) {
    Tgt_Dbg_Burst_Write(block, size);
  } else {
    Tgt_Dbg_Write_Data(0x20, block, size);
  }
  Link_Flush(0);
}

int32_t WriteChunkSize() {
  return g_familyHooks.writeChunk != nullptr ? g_familyHooks.writeChunk() : 64;
}

int32_t WriteRangeChunk(int32_t addr, const uint8_t* main, const uint8_t* slave, int32_t len) {
  return g_familyOps.writeBlockPair != nullptr ? g_familyOps.writeBlockPair(addr, main, slave, len)
                                               : 0;
}

// A missing hook counts as success here, unlike the write and erase hooks, whose absence gives 0.
int32_t WriteFollows(int32_t more) {
  return g_familyHooks.writeFollows != nullptr ? g_familyHooks.writeFollows(more) : kResultOk;
}

void KeepWritten(int32_t) {}

int32_t RangeSums(int32_t addr, int32_t len, uint32_t* sums) {
  return Tgt_Range_Sum(0, addr, len, sums);
}

void KeepPageBlank(int32_t page, const TargetBytes& blank) {
  // A negative page stands for the whole chip and sets each page back to unknown, so blank results
  // from before are not trusted any longer.
  if (page < 0) {
    for (int32_t k = 0; k < g_code.pageCount; ++k) g_code.pages[k].blank = kBlankUnknown;
    return;
  }
  g_code.pages[page].blank = blank[0] ? kBlankYes : kBlankNo;
}

// Returns 0 and leaves blank alone when the page's state is unknown, so the caller has to check
// the flash itself.
int32_t KnownPageBlank(int32_t page, TargetBytes& blank) {
  if (g_code.pages[page].blank == kBlankUnknown) return 0;
  blank[0] = g_code.pages[page].blank == kBlankYes ? 1 : 0;
  return 1;
}

void KeepUsedPage(int32_t, const TargetBytes&, uint8_t) {}

bool ErasesPages() {
  return g_familyHooks.erasePage != nullptr;
}

int32_t ErasePage(int32_t addr) {
  return g_familyHooks.erasePage != nullptr ? g_familyHooks.erasePage(addr) : 0;
}

// The sum is stored even when verification fails. Success needs both target 0's pass bit and a sum
// equal to the expected one.
int32_t KeepVerified(const uint32_t sums[kMaxTargets], uint8_t passed) {
  g_code.targetWordSum = sums[0];
  return (passed & 1) != 0 && sums[0] == g_code.expectedSum ? kResultOk : kErrChecksumVerify;
}

int32_t QuickFillKbyte(int32_t addr, int32_t len) {
  return g_familyHooks.quickFillKbyte != nullptr ? g_familyHooks.quickFillKbyte(addr, len) : 0;
}

void KeepVerifyFailed(uint8_t) {}

int32_t WriteFlashEach(int32_t addr, int32_t first, const uint8_t* records, int32_t count) {
  return Tgt_Write_Block(addr, records + first, count);
}

int32_t ReadInfoXdata(int32_t addr, uint8_t* out, int32_t count) {
  return g_familyHooks.readXdata != nullptr ? g_familyHooks.readXdata(addr, out, count) : 0;
}

int32_t UnblockPermission() {
  return g_unblockPermission;
}

uint8_t LockedTargets() {
  return g_debugAccess == 2 ? 0x01 : 0x00;
}

void KeepLockVerified(uint8_t verified, uint8_t) {
  g_lockVerified = verified & 1;
}

void KeepIeee(const uint64_t values[kMaxTargets]) {
  g_targetIeeeAddress = values[0];
}

void KeepRetainLost(uint8_t) {}

}  // namespace

// The initialisers must keep the order in which TargetAccess declares its fields, as C++ requires.
// The flags steer shared code: silentEntryIsFailedTry makes Tgt_Dbg_Detect retry after silence,
// and with entryTriesAfterUnblock at 2 it enters at most four times a pass. With
// ramProbeEachTarget false, the RAM probe stops at the first lost mark.
const TargetAccess kLinkAccess = {
    .name = "link",
    .targets = 1,
    .families = kEveryFamily,
    .bootChannel = &kLinkBootChannel,
    .programsPairs = true,
    .connectChipMatch = 0,
    .connectResetsMemoryMap = false,
    .connectForgetsIdentity = true,
    .verifyTries = 1,
    .writeData = Tgt_Dbg_Write_Data,
    .writeXdata = Tgt_Dbg_Write_Xdata,
    .writeXdataByte = WriteXdataByte,
    .writeDataEach = WriteDataEach,
    .writeXdataEach = WriteXdataEach,
    .readData = Tgt_Dbg_Read_Data,
    .readXdata = Tgt_Dbg_Read_Xdata,
    .readCode = Tgt_Dbg_Read_Block,
    .readCodeByte = ReadCodeByte,
    .readXdataByte = ReadXdataByte,
    .readStatus = ReadStatus,
    .instrAnswer = InstrAnswer,
    .waitLine = Adapter_Wait_Line,
    .active = Active,
    .clockShortRunFirst = false,
    .keepClocks = KeepClocks,
    .loadNewerWriteRoutine = LoadNewerWriteRoutine,
    .ramProbeEachTarget = false,
    .entrySetUp = [] { Tgt_Dbg_Entry_Pins(); },
    .receiveAnswers = ReceiveAnswers,
    .keepEntry = KeepEntry,
    .keepEntryStates = KeepEntryStates,
    .silentEntryIsFailedTry = true,
    .entryTriesAfterUnblock = 2,
    .narrow = Narrow,
    .takeChips = TakeChips,
    .ramCheckPattern = {0x5A},
    .ramCheckFlushes = false,
    .failedConnect = FailedConnect,
    .keepConnected = KeepConnected,
    .chipErasePollMs = 10,
    .chipEraseProgressAhead = 1,
    .chipEraseLocked = ChipEraseLocked,
    .readStatusOnly = ReadStatusOnly,
    .keepErased = KeepErased,
    .writeBlockNewer = 256,
    .writeBlockOlder = 64,
    .writeChecksRange = false,
    .writeBlockData = WriteBlockData,
    .writeTimesPartWord = false,
    .writeEachWithoutDelay = false,
    .writeStatusLead = ccflash::WriteStatusLead,
    .writeBlockSend = ccflash::WriteBlockSend,
    .writeStatusCheck = ccflash::WriteStatusCheck,
    .writeChunkSize = WriteChunkSize,
    .writeRangeChunk = WriteRangeChunk,
    .writeFollowsBlankChunks = false,
    .writeFollows = WriteFollows,
    .keepWritten = KeepWritten,
    .rangeSums = RangeSums,
    .blockSumRoutineOlder = kBlockSumRoutineOlder,
    .blockSumRoutineOlderSize = sizeof kBlockSumRoutineOlder,
    .blockSumsOneRun = false,
    .sumCacheWalks = false,
    .sumCacheFetchWithinBank = true,
    .keepVerified = KeepVerified,
    .blankSumAcrossBanksOnBlock = false,
    .keepPageBlank = KeepPageBlank,
    .blankCheckShowsItsEnd = false,
    .knownPageBlank = KnownPageBlank,
    .keepUsedPage = KeepUsedPage,
    .usedCheckStopsAtFirst = true,
    .erasesPages = ErasesPages,
    .pageModesEraseChip = false,
    .erasePage = ErasePage,
    .pageEraseOffset = 31,
    .pageWalksShowTheirEnd = false,
    .readBack = g_code.readBack,
    .quickFillKbyte = QuickFillKbyte,
    .kbyteReadTries = 1,
    .readRangeWithinFlash = false,
    .readOutsideFlash = kErrReadAddress,
    .readNothingSelected = kWarnReadNotSelected,
    .readFailed = 0,
    .readBackPasses = 2,
    .verifyWholeWords = true,
    .verifySums = nullptr,
    .keepVerifyFailed = KeepVerifyFailed,
    .writeFlash = Tgt_Write_Block,
    .writeFlashEach = WriteFlashEach,
    .readInfoXdata = ReadInfoXdata,
    .unblockPermission = UnblockPermission,
    .lockedTargets = LockedTargets,
    .unblockRetriesUnlocked = true,
    .lockStatusAfterNop = false,
    .lockByteReadAllLocked = false,
    .lockWriteReloadsRoutine = true,
    .lockWriteEntryLast = true,
    .keepLockVerified = KeepLockVerified,
    .keepIeee = KeepIeee,
    .ieeePageFromTable = false,
    .ieeePageEraseOffset = 10,
    .ieeePageStopsOnFailedErase = true,
    .ieeeStepResults = false,
    .retainBuffer = g_retainBuffer,
    .flashDataReadFailed = kErrRetainRead,
    .retainEmpty = kErrRetainEmpty,
    .retainRestoreEachTarget = false,
    .keepRetainLost = KeepRetainLost,
};
