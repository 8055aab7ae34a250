// How the target operations reach the memory of their targets: a table of
// memory accesses whose answers are per-target records. The link's row
// reaches one target through the adapter's debug commands; the gang
// adapter's row reaches up to six at once through its bit-parallel
// transfers. A single target is a record of one: its answers sit in byte 0
// of a record and its interleaved buffers are plain buffers.
#pragma once

#include <array>
#include <cstdint>

// The most targets one access reaches.
inline constexpr int kMaxTargets = 6;

// One byte per target: byte t belongs to target t (targets 0..5); a single
// target's byte is byte 0.
using TargetBytes = std::array<uint8_t, kMaxTargets>;

// How the boot loader's steps reach the targets (engine/boot/boot_channel.h).
struct BootChannel;

// An access's `families` when it drives every row of the family table.
inline constexpr uint32_t kEveryFamily = 0xFFFFFFFFu;

// ---- connect ----
// Every target's clock as one measurement found it.
struct TargetClocks {
  // kHz: the measured figure, 16000 when it lay outside 10 to 33 MHz or
  // nothing was read; 0 for targets that take no part.
  int32_t khz[kMaxTargets] = {};
  // 1 when khz was measured; targets that take no part count as 1.
  uint8_t measured[kMaxTargets] = {1, 1, 1, 1, 1, 1};
  // The raw figures' range over the targets taking part (before 16000
  // stood in); rawMin > rawMax when none took part.
  int32_t rawMin = 999999;
  int32_t rawMax = 0;
};

// What a debug entry's answer told of every target.
struct EntryAnswers {
  TargetBytes status{};
  TargetBytes chipId{};
  TargetBytes revision{};
};

// Every field returns 1 for success and 0 when the access refuses the
// range or the adapter's answer did not come whole, unless it says
// otherwise. Reads and per-target writes use interleaved buffers: element
// i of target t at Target_Index(access, i, t).
struct TargetAccess {
  const char* name;
  // Targets reached: 1 for the link, kMaxTargets for the gang adapter.
  int32_t targets;

  // ---- the family table ------------------------------------------------------
  // The families (bit f for family number f) whose rows of the family table
  // the access drives: the link all of them; the gang adapter the debug
  // interface and the boot loader (the SPI family is the link's only).
  // Selecting a family outside them leaves the row in use as it was.
  uint32_t families;
  // The boot-command family's channel: the link's reaches MCU 0 and, in
  // pair mode, MCU 1; the gang's reaches its targets on channel 0 at once.
  const BootChannel* bootChannel;
  // A family row that programs a master and slave pair sets g_twoMcuMode
  // (the link); the gang adapter programs no pair and every connect sets
  // g_twoMcuMode 0.
  bool programsPairs;
  // What a connect (Tgt_Connect) sets before the family's connect runs.
  // g_chipMatch: the link 0, the gang 1.
  int32_t connectChipMatch;
  // The gang's connect starts from the flash at 0 in pages of 2048 bytes
  // (g_flashStart, g_pageSize); the link's leaves them to the family's
  // connect.
  bool connectResetsMemoryMap;
  // The link's connect forgets the chip ID it read and the ID text
  // (g_chipIdRead, g_lastIdWord, g_chipIdText) and what every family row
  // learnt of the last target (their clearIdentity hooks); the gang's
  // keeps them, its connect keeping what it learns per target.
  bool connectForgetsIdentity;
  // Runs of the family's verification by sums in Tgt_Verify_Checksum
  // while it fails: the link 1, the gang 2.
  int32_t verifyTries;

  // ---- the same data to every target -------------------------------------
  // Internal RAM and SFRs within one 256-byte page, queued in pieces (a
  // piece in a packet of its own): the room left in the current packet,
  // at least 1 (not flushed).
  int32_t (*writeData)(int32_t addr, const uint8_t* data, int32_t len);
  // XDATA from addr on, flushed.
  int32_t (*writeXdata)(int32_t addr, const uint8_t* data, int32_t len);
  // One XDATA byte, queued.
  int32_t (*writeXdataByte)(int32_t addr, uint8_t value);

  // ---- data of its own per target ----------------------------------------
  // `count` elements of `records` from element `first`, as writeData (room
  // left) and writeXdata (flushed). The link writes target 0's bytes.
  int32_t (*writeDataEach)(int32_t addr, int32_t first, const uint8_t* records, int32_t count);
  int32_t (*writeXdataEach)(int32_t addr, int32_t first, const uint8_t* records, int32_t count);

  // ---- reads into interleaved buffers --------------------------------------
  // Internal RAM and SFRs within one 256-byte page.
  int32_t (*readData)(int32_t addr, uint8_t* out, int32_t count);
  // XDATA from addr on.
  int32_t (*readXdata)(int32_t addr, uint8_t* out, int32_t count);
  // Flash as CODE from the flat address addr on, bank by bank.
  int32_t (*readCode)(int32_t addr, uint8_t* out, int32_t count);
  // One byte of every target into `out`; bytes of targets the access does
  // not reach, and all of out when no answer came, are left as they were.
  int32_t (*readCodeByte)(int32_t addr, TargetBytes& out);
  int32_t (*readXdataByte)(int32_t addr, TargetBytes& out);
  // The debug status of every target (after a NOP): targets the access
  // does not reach or that take no part 0; all 0 when no answer came.
  int32_t (*readStatus)(TargetBytes& out);

  // ---- instructions and the status line ------------------------------------
  // Clears the adapter's result buffer, runs one instruction (1 to 3
  // bytes) on every target keeping its answer, sends what is queued and
  // reads each target's answer into `out`, left as readCodeByte leaves it.
  int32_t (*instrAnswer)(const uint8_t* instr, int32_t length, TargetBytes& out);
  // The adapter waits until line (spec & 7) of the targets reaches the
  // level of bit 7 of spec, or us microseconds have passed (queued).
  void (*waitLine)(int32_t spec, int32_t us);

  // ---- connect ----
  // The targets taking part: bit t for target t.
  uint8_t (*active)();
  // The order of the two clock-counting runs: the link runs 5050 us, waits
  // 5 ms on the host and runs 50 us; the gang firmware runs 50 us, then
  // 5050 us at once.
  bool clockShortRunFirst;
  // Keeps a clock measurement where the target operations look for it.
  void (*keepClocks)(const TargetClocks& clocks);
  // Loads the newer chips' flash-write routine: the link's takes its
  // blocks by the debug burst write through DMA channel 0; the gang
  // firmware has no burst write, its routine takes the block from internal
  // RAM 0x20.
  void (*loadNewerWriteRoutine)();
  // The older chips' RAM size probe as several targets need it: the gang
  // reads every mark back, from 0xE000 down, and puts each target's own
  // saved bytes back, a flushed write each; the link reads the marks from
  // 0xF400 up while the target holds them and puts the saved bytes back by
  // queued writes sent at once.
  bool ramProbeEachTarget;
  // Sets the debug entry's pins, attaches the debug port and sends them;
  // the gang's also switches the target supply on where its edition says.
  void (*entrySetUp)();
  // Sends what is queued and reads `count` kept answers of every target
  // into out[0..count): 1, or 0 when the answer did not come whole.
  int32_t (*receiveAnswers)(TargetBytes* out, int32_t count);
  // Keep what a debug entry learnt where the target operations look for
  // it: the answers, and the entry states (0 no valid ID, 1 open, 2 debug
  // access locked; 0 for targets taking no part).
  void (*keepEntry)(const EntryAnswers& answers);
  void (*keepEntryStates)(const TargetBytes& states);
  // An entry try that the adapter did not answer: the link counts it as a
  // failed try and clears the kept states; the gang counts it as no target
  // answering and keeps the states of its last answer.
  bool silentEntryIsFailedTry;
  // After Tgt_Unblock said the entry is worth trying again: the most
  // tries more (the link 2, the gang 4).
  int32_t entryTriesAfterUnblock;
  // Narrows the targets taking part to `targets` (bit t for target t); the
  // gang adapter hears it at once, the link has only its one target.
  void (*narrow)(uint8_t targets);
  // Takes the chips that the last entry found: sets the chip generation
  // and each kept target's ID word (chip ID << 8 | revision) in ids. The
  // gang drops targets (from `targets`) that hold another chip than the
  // first one, or one it does not know; the link keeps its target and
  // gives ID word 0 for a chip it does not know.
  void (*takeChips)(uint8_t& targets, uint16_t ids[kMaxTargets]);
  // The internal RAM check after the chips were taken: each target's byte
  // to write and read back, and whether the entry command and the write
  // go out each in a transfer of its own (the gang) or queued before the
  // read (the link).
  TargetBytes ramCheckPattern;
  bool ramCheckFlushes;
  // The result of a connect that kept no target: the link's tells a
  // debug-locked chip (601) from none (600); the gang's is 600.
  int32_t (*failedConnect)();
  // Keeps who a connect found: the ID words, the targets detected and
  // those of them dropped for their memory sizes.
  void (*keepConnected)(const uint16_t ids[kMaxTargets], uint8_t detected, uint8_t dropped);

  // ---- erase ----
  // The wait before each status poll of a chip erase, in ms (link 10,
  // gang 12).
  int32_t chipErasePollMs;
  // The progress a chip erase shows before poll k (from 0) is
  // (k + chipEraseProgressAhead) * 100 / 30: the link counts the poll
  // about to run (1), the gang the polls done (0).
  int32_t chipEraseProgressAhead;
  // True when the targets are debug-locked: they take no instructions, so
  // the chip erase sends only the erase command and polls readStatusOnly.
  // The link asks its entry state; the gang always sets the flash timing
  // and polls with the NOP (false).
  bool (*chipEraseLocked)();
  // The debug status without the NOP, which a locked chip allows, as
  // readStatus; only asked when chipEraseLocked is true.
  int32_t (*readStatusOnly)(TargetBytes& out);
  // Keeps each target's chip erase result: finished[t] 1 when target t
  // took part and reported the end, 0 otherwise.
  void (*keepErased)(const TargetBytes& finished);

  // ---- writes ----
  // Bytes of flash one write block carries on newer and on older chips:
  // the link's 256 and 64; the gang's 64 on both, its routines taking every
  // block from internal RAM.
  int32_t writeBlockNewer;
  int32_t writeBlockOlder;
  // A flash write that checks its range itself: the gang's returns 16 for
  // a range beyond the flash and 1 for an empty one before it loads its
  // routine; the link's callers check the range (Tgt_Write_Block,
  // Tgt_Write_Range) and its write takes what it is given.
  bool writeChecksRange;
  // Queues a write block (`size` bytes: the header of word address and
  // word count, then the words) where the write routine takes it, and ends
  // the packet. The link's goes by the debug burst write on newer chips,
  // else into internal RAM 0x20, collected into the frame; a single
  // target's record is a plain block. The gang's goes into internal RAM
  // 0x20: the same data once, collected; with perTarget `block` holds
  // every target's record, interleaved, spread and sent at once.
  void (*writeBlockData)(const uint8_t* block, int32_t size, bool perTarget);
  // The words that a block's adapter delay (words * 18 + 100 us) and line
  // wait (words * 60 + 100 us) count: the gang's every word the block
  // writes; the link's the whole words among the block's bytes, a part
  // word at its end counting none.
  bool writeTimesPartWord;
  // The gang's writes of per-target data leave the adapter delay out and
  // go straight to the line wait; the link's per-target write is its
  // same-data write.
  bool writeEachWithoutDelay;
  // The written blocks' status check. Before a block's data: the link
  // leads a request that is to check the statuses with the fetch of those
  // that earlier blocks kept in the adapter's result buffer; the gang's
  // firmware keeps none.
  void (*writeStatusLead)(bool last);
  // After a block's run and line wait, sends the block's request. The
  // link's asks for the block's status, which the adapter keeps, and with
  // the last block of a write (or a batch full, or a stop requested) reads
  // the kept statuses and checks them: 1, or 604 with g_writeFailAddress
  // at the first block not known to be written. The gang's blocks collect
  // into the frame while more chunks of a range write follow
  // (chunksFollow), else go at once: 1.
  int32_t (*writeBlockSend)(int32_t addr, bool last, bool chunksFollow);
  // Reads and checks the statuses still kept: before the write routine is
  // loaded (which clears them) and at the end of a write. The link's 1 or
  // 604; the gang's 1.
  int32_t (*writeStatusCheck)();
  // Bytes that a range write hands on at a time: the link's family says
  // (its writeChunk hook; 64 without one); the gang's edition, by family
  // (writeChunkDebug, writeChunkBoot).
  int32_t (*writeChunkSize)();
  // Writes a chunk of a range: the link through slot 4 of its family, main
  // and slave; the gang through slot 5, the same data to every target (the
  // main bytes). 0 when the slot is empty.
  int32_t (*writeRangeChunk)(int32_t addr, const uint8_t* main, const uint8_t* slave, int32_t len);
  // Before each chunk a range write tells writeFollows whether another
  // follows (1) or not (0), and -1 at its end, returning a failure that
  // only then comes to light. A chunk follows, for the gang, when any part
  // of the range is left, blank or not; for the link, when a chunk with
  // bytes to write is.
  bool writeFollowsBlankChunks;
  // The link tells its family's writeFollows hook (none: 1); the gang
  // tells Tgt_Dbg_Write_Follows and at the end sends the blocks that
  // collected in the frame.
  int32_t (*writeFollows)(int32_t more);
  // Keeps a range write's result per target: the gang's program row (1
  // for the targets whose clock was measured, after a write that
  // succeeded); the link keeps nothing.
  void (*keepWritten)(int32_t result);

  // ---- sums ----
  // Each target's word sum of [addr, addr + (len & 0xFFFE)) into sums[t]
  // through the family of the targets, computed on the targets where the
  // family can: 1, or 0 when the targets could not be read.
  int32_t (*rangeSums)(int32_t addr, int32_t len, uint32_t* sums);
  // The older chips' block-sum routine: the gang firmware's is 75 bytes,
  // the link's 73.
  const uint8_t* blockSumRoutineOlder;
  int32_t blockSumRoutineOlderSize;
  // Block sums of blocks the CPU sees in the RAM window: the link runs the
  // routine over each run of blocks outside the window within one bank and
  // reads the others, in turn, and refuses blocks past the flash; the gang
  // runs it once over all the blocks when any lies outside the window,
  // then reads the blocks reaching into it.
  bool blockSumsOneRun;
  // The sum cache: the gang takes a range not wholly inside the RAM window
  // from the cache block by block, fetching from the first block it lacks;
  // the link takes a range from it only when the range lies in one bank
  // outside the window and the cache holds it whole, else fetches at the
  // range's start, and sums other ranges without the cache.
  bool sumCacheWalks;
  // Blocks a cache fetch sums: the link's up to 32 within the bank, the
  // gang's always 32.
  bool sumCacheFetchWithinBank;
  // Keeps each target's verification by sums (its word sum of the
  // verify-masked words; bit t of `passed` set when every run of target t
  // matched the write image's and every read answered) and gives the
  // verification's result: the link's 1 or 638, the gang's 1.
  int32_t (*keepVerified)(const uint32_t sums[kMaxTargets], uint8_t passed);

  // ---- blank checks ----
  // A range below 64 KB that crosses banks is blank-checked with one sum
  // only when it starts on a 128-byte block, else piece by piece (the gang:
  // its sums take no block across banks); the link always takes one sum.
  bool blankSumAcrossBanksOnBlock;
  // Keeps what a blank check of all pages finds: page -1 as it begins, then
  // each page checked, blank[t] 1 when target t's page is blank or t takes
  // no part, 0 when not.
  void (*keepPageBlank)(int32_t page, const TargetBytes& blank);
  // When a blank check of all pages finds no target left blank, the gang's
  // shows that page's progress and then 100; the link's ends at once.
  bool blankCheckShowsItsEnd;

  // ---- used pages and page erase ----
  // The blank state that a blank check of all pages left for page `page`,
  // which a blank check of the used pages may be told to trust: 1 with
  // blank[t] as keepPageBlank's, or 0 when nothing is known. The link knows
  // the state its blank checks kept; the gang trusts none (0) and checks
  // every page again.
  int32_t (*knownPageBlank)(int32_t page, TargetBytes& blank);
  // Keeps what a blank check of the used pages finds: page -1 as it begins,
  // then each page checked, blank[t] as keepPageBlank's and `used` the
  // targets (bit t) whose page holds bytes other than 0xFF where the code
  // goes or could not be read. The gang sets bit 0 of every target's blank
  // result as it begins, keeps each target's page state (1 blank, 2 not)
  // and clears bit 0 for the used targets; the link keeps nothing.
  void (*keepUsedPage)(int32_t page, const TargetBytes& blank, uint8_t used);
  // The link's blank check of the used pages ends at the first page with
  // bytes where the code goes (630) or that it cannot read (633); the
  // gang's marks those targets and checks the others on, and gives 630
  // when it marked any.
  bool usedCheckStopsAtFirst;
  // 1 when the family in use erases single pages: the link's when it has
  // the page-erase hook, the gang's unless it is the boot-command family.
  bool (*erasesPages)();
  // The page modes of an erase with a family that erases no single pages:
  // the gang erases the whole chip instead; the link refuses them (0).
  bool pageModesEraseChip;
  // Erases the page holding addr on every target through the family in
  // use: 1, or 631 when it did not finish; the link's 0 when its family
  // has no page erase.
  int32_t (*erasePage)(int32_t addr);
  // Where in each page the page erase of an erase mode points: the link 31
  // bytes into the page, the gang at its start.
  int32_t pageEraseOffset;
  // The blank check of the used pages and the page erase: the gang's show
  // 100 after their last page; the link's end at that page's progress.
  bool pageWalksShowTheirEnd;

  // ---- reads and read-back ----
  // The targets' read-back image: interleaved over the whole code space,
  // element a holding what was read at the flat flash address a.
  uint8_t* readBack;
  // Fills a kilobyte of readBack without reading it when the family proves
  // every target's bytes there all 0x00 or all 0xFF: 1 when filled. The
  // link asks the family's hook (a family without one: 0); the gang always
  // takes the debug interface's quick fill.
  int32_t (*quickFillKbyte)(int32_t addr, int32_t len);
  // Reads of a kilobyte before it fails with 633: the link 1, the gang 3.
  int32_t kbyteReadTries;
  // A read range that runs on past the flash end: the gang refuses it
  // whole; the link reads it on to the end of the code space.
  bool readRangeWithinFlash;
  // What a read range returns when it refuses the range as outside the
  // flash (link 628), when nothing is selected in it (link 629), and when
  // a kilobyte read failed (link 0); the gang: 0, 0 and 633.
  int32_t readOutsideFlash;
  int32_t readNothingSelected;
  int32_t readFailed;
  // Passes over the range of a read-back verification, each from its
  // start: the link 2, the gang 1.
  int32_t readBackPasses;
  // Words with a byte under the verify mask must match the write image
  // whole (the link: a stray byte beside a selected one is an error), or
  // only in their masked bytes (the gang: the bytes beside them may be a
  // target's own, such as its serial number).
  bool verifyWholeWords;
  // Where a verification adds each target's word sum of the blocks it
  // read (masked bytes, 0xFF for the others), or null when nothing keeps
  // them.
  uint32_t* verifySums;
  // Marks the targets (bit t for target t) that a read-back verification
  // found differing, or could not read.
  void (*keepVerifyFailed)(uint8_t targets);

  // ---- locked targets, lock bits, IEEE address, retained data ----
  // Writes the same flash data to every target through the family of the
  // targets: the link: Tgt_Write_Block; the gang: slot 5 of its family in
  // use.
  int32_t (*writeFlash)(int32_t addr, const uint8_t* data, int32_t len);
  // Writes each target's own flash data, `count` elements of `records`
  // from element `first`: the link writes target 0's bytes with
  // Tgt_Write_Block.
  int32_t (*writeFlashEach)(int32_t addr, int32_t first, const uint8_t* records, int32_t count);
  // Reads the information area's XDATA (the factory IEEE address) into an
  // interleaved buffer: the link through the family's hook (0 when the
  // family has none), the gang through its XDATA read.
  int32_t (*readInfoXdata)(int32_t addr, uint8_t* out, int32_t count);

  // Who may erase a debug-locked target to reach it, as the procedure
  // running says: 2 always, 1 when UnblockDebugEn is 1, 0 never. The link
  // reads the procedure frame's g_unblockPermission; the gang: 2 while
  // ERASE FLASH runs, 1 while AUTO PROGRAM runs.
  int32_t (*unblockPermission)();
  // The targets taking part whose last debug entry found them locked (bit
  // t for target t).
  uint8_t (*lockedTargets)();
  // After a permitted unblock that found no target locked, the link still
  // says the entry is worth trying again (1); the gang says 0.
  bool unblockRetriesUnlocked;

  // The lock status is read after a NOP (the gang's readStatus) or without
  // one (the link's readStatusOnly), both when the lock bits are read and
  // when a debug lock just written is checked.
  bool lockStatusAfterNop;
  // The older chips' lock byte is read even when every target taking part
  // reported itself debug-locked (the gang); the link reads it only from a
  // target that is not.
  bool lockByteReadAllLocked;
  // The lock bits' write reloads the flash-write routine first (the link);
  // the gang's write takes the routine that is loaded.
  bool lockWriteReloadsRoutine;
  // The link enters debug mode once the lock bits were written and
  // checked, on every chip; the gang enters it only on the older chips,
  // after the lock byte's read-back and before a debug lock's status read.
  bool lockWriteEntryLast;
  // Keeps the lock bits' check: for each target t with bit t of `judged`,
  // whether bit t of `verified` is set (the target holds the bits).
  void (*keepLockVerified)(uint8_t verified, uint8_t judged);

  // Keeps each target's IEEE address as read (0 for targets that take no
  // part).
  void (*keepIeee)(const uint64_t values[kMaxTargets]);
  // The page that a rewrite of the IEEE location takes: the gang's from the
  // page table (the last page when the location lies past it), the link's
  // from the page size.
  bool ieeePageFromTable;
  // The page erase before such a rewrite is aimed at the page start plus
  // this offset (link 10, gang 0).
  int32_t ieeePageEraseOffset;
  // A page erase that failed ends the rewrite with its result (the link);
  // the gang writes the page all the same.
  bool ieeePageStopsOnFailedErase;
  // What the IEEE address writes return when they fail: the link the
  // engine's numbers (634 read, 637 not blank, 635 write, 636 verify, 631
  // erase), the gang the IEEE step's (16 read, 18 not blank, 20 write, 22
  // verify).
  bool ieeeStepResults;

  // The retained data of every target, interleaved (2048 elements).
  uint8_t* retainBuffer;
  // What a read of the IEEE address or of the retained data returns when
  // the read failed (link 634, gang 633), and what the retained-data steps
  // return when the retained range is empty (link 639, gang 0).
  int32_t flashDataReadFailed;
  int32_t retainEmpty;
  // Restoring the retained data: the gang writes each target's own data
  // back over whatever its flash holds and marks (keepRetainLost) each
  // target whose read-back differs, returning 1; the link writes only
  // into blank flash and returns the engine's numbers as the IEEE write.
  bool retainRestoreEachTarget;
  // Marks the targets (bit t for target t) whose retained data are not
  // known to be kept.
  void (*keepRetainLost)(uint8_t targets);
};

// The link's row (engine/ccdebug/access_link.cpp): one target through the
// adapter's debug commands and the family in use; the sequences' default.
extern const TargetAccess kLinkAccess;
// The link's boot channel row (engine/boot/boot_family.cpp).
extern const BootChannel kLinkBootChannel;

// The targets of the access, within the bounds of a record.
constexpr int32_t Target_Count(const TargetAccess& access) {
  return access.targets < 1 ? 1 : access.targets > kMaxTargets ? kMaxTargets : access.targets;
}

// Element `element` of target `target` in an interleaved buffer of the
// access: the targets of one element lie side by side.
constexpr int32_t Target_Index(const TargetAccess& access, int32_t element, int32_t target) {
  return element * access.targets + target;
}
