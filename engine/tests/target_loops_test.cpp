// The family-independent loops over a fake family whose flash is a byte
// array: what is written, skipped, verified, read and reported.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "engine/target/loops.h"
#include "engine/target/progress.h"
#include "engine/target/target_state.h"

namespace {

// A target whose flash is an array; programming ANDs like real flash.
struct FakeTarget {
  // Starts erased, with one element for each address of an image, so the loops' addresses index it
  // directly.
  std::vector<uint8_t> flash = std::vector<uint8_t>(kImageSize, 0xFF);
  int writes = 0;
  int reads = 0;
  int erases = 0;
  bool failReads = false;
  // Start address of each write in the order received; tests compare it to see which chunks were
  // sent and which were skipped.
  std::vector<int32_t> writeAddrs;
};
// The family operations are plain function pointers and carry no state, so the fakes find their
// target through this pointer. SetUp points it at the fixture's member and TearDown clears it; the
// fakes must not be called outside that span.
FakeTarget* g_fake = nullptr;

// ANDs the data into the array, so writing 0x5A over 0xFF gives 0x5A while writing it over 0x00
// leaves 0x00. The second image is ignored. Addresses are not checked here: the loops must refuse
// a bad range before they call this.
int32_t FakeWritePair(int32_t addr, const uint8_t* main, const uint8_t*, int32_t len) {
  ++g_fake->writes;
  g_fake->writeAddrs.push_back(addr);
  for (int32_t i = 0; i < len; ++i) g_fake->flash[addr + i] &= main[i];
  return 1;
}
// Goes through the pair write so that both kinds of write are counted and logged in one place.
int32_t FakeWrite(int32_t addr, const uint8_t* data, int32_t len, const TargetAccess&) {
  return FakeWritePair(addr, data, nullptr, len);
}
int32_t FakeRead(int32_t addr, uint8_t* buffer, int32_t len, const TargetAccess&) {
  // Counted before the failure is decided, so that failed attempts show up in the count too.
  ++g_fake->reads;
  if (g_fake->failReads) {
    std::memset(buffer, 0, len);  // what a lost reply leaves behind
    return 0;
  }
  std::memcpy(buffer, g_fake->flash.data() + addr, len);
  return 1;
}
// The address is ignored: any call clears the whole array, as a chip erase does.
int32_t FakeErase(int32_t, const TargetAccess&) {
  ++g_fake->erases;
  std::fill(g_fake->flash.begin(), g_fake->flash.end(), 0xFF);
  return 1;
}

// Progress values in the order the loops report them. Tests clear it before a step whose exact
// sequence they compare.
std::vector<int32_t> g_progress;
void RecordProgress(int32_t p) {
  g_progress.push_back(p);
}

class TargetLoops : public ::testing::Test {
 protected:
  // Brings the shared globals to a known state, because the engine keeps its settings, image,
  // masks and operations outside any object. The masks start at zero so that a byte counts only
  // once a test selects it. The fakes are installed after the device selection, which therefore
  // cannot replace them.
  void SetUp() override {
    Setup_Reset_Defaults();
    g_setup.SelectedProcessorIndex = 0;  // CC1010: 32 KB, pages of 128 bytes, family 2
    ASSERT_GT(Devtable_Select(), 0);
    Code_Clear_Main_Image();
    Code_Build_Page_Table();
    std::memset(g_code.writeMask, 0, kImageSize);
    std::memset(g_code.verifyMask, 0, kImageSize);
    std::memset(g_code.readMask, 0, kImageSize);
    std::memset(g_code.readBack, 0xFF, kImageSize);
    g_fake = &fake_;
    // Hooks start empty, so a loop runs its default path unless a test installs a hook.
    g_familyOps = TargetFamilyOps{};
    g_familyHooks = TargetFamilyHooks{};
    g_familyOps.writeBlockPair = FakeWritePair;
    g_familyOps.writeBlock = FakeWrite;
    g_familyOps.readBlock = FakeRead;
    g_familyOps.chipErase = FakeErase;
    g_familyOps.verifyChecksum = Tgt_Verify_Sum;
    g_familyOps.blankCheck = Tgt_Blank_Check_All;
    g_progress.clear();
    previousHook_ = Engine_Set_Progress_Hook(RecordProgress);
  }
  // The globals outlive the fixture while fake_ does not, so the pointer to it and the operations
  // that use it are dropped here.
  void TearDown() override {
    Engine_Set_Progress_Hook(previousHook_);
    g_familyOps = TargetFamilyOps{};
    g_fake = nullptr;
    Setup_Reset_Defaults();
  }

  // Puts bytes into the write image, selected for writing and verifying.
  static void Place(int32_t addr, std::vector<uint8_t> bytes) {
    // The read mask is left alone, so a test of range reads has to select its bytes itself.
    for (size_t i = 0; i < bytes.size(); ++i) {
      Code_Image_Put(g_code.writeImage, addr + i, bytes[i]);
      g_code.writeMask[addr + i] = 1;
      g_code.verifyMask[addr + i] = 1;
    }
  }

  FakeTarget fake_;
  ProgressHook previousHook_ = nullptr;
};

TEST_F(TargetLoops, WriteRangeSendsOnlyChunksHoldingData) {
  Place(0x100, {1, 2, 3, 4});
  Place(0x1000, {0x55});
  Place(0x2000, {0xFF, 0xFF});       // defined but blank: nothing to write
  // The data and the held record are set by hand, which leaves this byte defined in the image but
  // unselected.
  g_code.writeImage.data[0x3000] = 0x12;  // not selected by the write mask
  g_code.writeImage.held.Add(0x3000);
  ASSERT_EQ(Tgt_Write_Range(0, 0x8000), 1);
  EXPECT_EQ(fake_.writeAddrs, (std::vector<int32_t>{0x100, 0x1000}));
  EXPECT_EQ(fake_.flash[0x102], 3);
  EXPECT_EQ(fake_.flash[0x1000], 0x55);
  EXPECT_EQ(fake_.flash[0x3000], 0xFF);
  // Passes although 0x3000 holds 0x12 in the image and 0xFF in flash, because the verify mask does
  // not select that byte.
  EXPECT_EQ(Tgt_Verify_Read_Back(0, 0x8000), 1);
}

// What the range write tells the family before each chunk and at its end.
std::vector<int32_t> g_follows;
// What the family answers at the end of the range: 1 passes, another value becomes the result of
// the whole write.
int32_t g_lateResult = 1;
// Receives 1 while another chunk follows, 0 with the last chunk and -1 once the range is done.
// Just the -1 call can report the late fault, and it then names the failing address as well.
int32_t RecordFollows(int32_t more) {
  g_follows.push_back(more);
  if (more >= 0 || g_lateResult == 1) return 1;
  g_writeFailAddress = 0x1010;  // where the family found the fault
  return g_lateResult;
}

TEST_F(TargetLoops, WriteRangeTellsTheFamilyWhichChunkIsTheLastAndTakesItsLateCheck) {
  // With 256-byte chunks, 0x100 and 0x1000 fall into separate chunks, giving the calls 1, 0, -1.
  // With no data to send, just the closing -1 remains.
  g_familyHooks.writeChunk = [] { return 256; };
  g_familyHooks.writeFollows = RecordFollows;
  const struct {
    std::vector<int32_t> places;  // one byte 0x42 at each
    int32_t late;                 // the family's check at the range's end
    std::vector<int32_t> follows;
    int32_t result;
    int32_t failAt;
  } cases[] = {
      // The blank chunk at 0x2000 is not the last one sent: 0x1000 is.
      {{0x100, 0x1000}, 1, {1, 0, -1}, 1, -1},
      {{0x100, 0x1000}, 604, {1, 0, -1}, 604, 0x1010},
      {{0x7FFF}, 1, {0, -1}, 1, -1},
      {{}, 1, {-1}, 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.places.size());
    // The image and the flash keep their bytes from the case before, so clearing the mask is what
    // removes the old places. Rewriting 0x42 over 0x42 changes nothing.
    std::memset(g_code.writeMask, 0, kImageSize);
    for (int32_t a : c.places) Place(a, {0x42});
    Place(0x2000, {0xFF, 0xFF});
    g_follows.clear();
    g_lateResult = c.late;
    EXPECT_EQ(Tgt_Write_Range(0, 0x8000), c.result);
    EXPECT_EQ(g_follows, c.follows);
    // The third case expects -1 right after the second left 0x1010, so a range write has to reset
    // the address itself.
    EXPECT_EQ(g_writeFailAddress, c.failAt);
  }
}

TEST_F(TargetLoops, RangesBeyondTheFlashAreRefusedUntouched) {
  Place(0x7FFF, {0x11});
  // The last byte of the 32 KB flash is still in range. Two bytes from the same address would end
  // at 0x8001, past 0x8000, and are refused below.
  EXPECT_EQ(Tgt_Write_Block(0x7FFF, g_code.writeImage.data + 0x7FFF, 1), 1);
  EXPECT_EQ(fake_.writes, 1);
  const uint8_t two[2] = {0, 0};
  const struct {
    int32_t addr;
    int32_t len;
  } cases[] = {{0x7FFF, 2}, {0x40000, 1}, {0x40010, 4}, {-1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addr);
    EXPECT_EQ(Tgt_Write_Block(c.addr, two, c.len), 16);
    EXPECT_EQ(Tgt_Write_Range(c.addr, c.len), 16);
  }
  // Still the one good write: a refused range never reaches the family.
  EXPECT_EQ(fake_.writes, 1);
  EXPECT_EQ(Tgt_Verify_Read_Back(0x40000, 16), 16);  // never folded back to 0
  // An empty range has nothing to compare and passes.
  EXPECT_EQ(Tgt_Verify_Read_Back(0x100, 0), 1);
}

TEST_F(TargetLoops, VerifyFindsMismatchesAndStrayBytesBesideSelectedOnes) {
  Place(0x200, {0x10, 0x20});
  Place(0x400, {0x30});  // selected at an even offset; 0x401 is not selected
  ASSERT_EQ(Tgt_Write_Range(0, 0x8000), 1);
  EXPECT_EQ(Tgt_Verify_Read_Back(0, 0x8000), 1);
  // Fails although 0x401 is not selected: it shares a word with the selected 0x400 and is compared
  // along with it.
  fake_.flash[0x401] = 0x12;  // the write image holds 0xFF there
  EXPECT_EQ(Tgt_Verify_Read_Back(0, 0x8000), 632);
  fake_.flash[0x401] = 0xFF;
  fake_.flash[0x201] = 0x00;
  EXPECT_EQ(Tgt_Verify_Read_Back(0, 0x8000), 632);
}

TEST_F(TargetLoops, FailedReadsAreErrorsEvenWhenTheImageHoldsZeros) {
  // Zeros are what a failed read leaves in the buffer, so a loop that compared bytes without
  // looking at the read's result would pass here.
  Place(0x600, {0x00, 0x00, 0x00, 0x00});
  ASSERT_EQ(Tgt_Write_Range(0, 0x8000), 1);
  fake_.failReads = true;
  EXPECT_EQ(Tgt_Verify_Block(0x400, 1024), 633);
  // Three reads in all, so a failing block is tried again before the error is returned.
  EXPECT_EQ(fake_.reads, 3);
  EXPECT_EQ(Tgt_Verify_Read_Back(0, 0x8000), 633);
  // A sum over the zeroed buffer would be 0 as well, so the result must come from the read status
  // and not from comparing sums.
  g_code.expectedSum = 0;
  EXPECT_EQ(Tgt_Verify_Sum(), 638);
  EXPECT_NE(Tgt_Range_Blank(0, 128), 1);
  EXPECT_EQ(Tgt_Read_Kbyte(0, 1024), 633);
}

TEST_F(TargetLoops, VerifyBySumsMatchesTheWriteImage) {
  // Runs of whole words, lone bytes at both ends of a word, and a run that
  // crosses a 128-byte boundary.
  Place(0x10, std::vector<uint8_t>(200, 0x5A));
  Place(0x301, {0x42});
  Place(0x402, {0x43});
  Place(0x7FFE, {1, 2});
  // Computes the expected sum from the image and the verify mask. It has to follow the last Place,
  // or the sum would miss bytes that are then written.
  ASSERT_EQ(Code_Word_Sum_Verify_Mask(), 1);
  ASSERT_EQ(Tgt_Write_Range(0, 0x8000), 1);
  EXPECT_EQ(Tgt_Verify_Checksum(), 1);
  EXPECT_EQ(g_code.targetWordSum, g_code.expectedSum);
  EXPECT_EQ(g_progress.front(), 0);
  EXPECT_EQ(g_progress.back(), 100);
  // Clears bit 3: 0x5A becomes 0x52, which lowers the sum.
  fake_.flash[0x20] &= 0xF7;  // a stuck bit inside a run
  EXPECT_EQ(Tgt_Verify_Checksum(), 638);
  fake_.flash[0x20] = 0x5A;
  fake_.flash[0x300] = 0x00;  // the unselected byte beside a lone one counts as 0xFF
  EXPECT_EQ(Tgt_Verify_Checksum(), 1);
  // 0x42 becomes 0x40. Unlike its neighbour at 0x300, this byte is selected, so the change counts.
  fake_.flash[0x301] = 0x40;
  EXPECT_EQ(Tgt_Verify_Checksum(), 638);
}

TEST_F(TargetLoops, BlankChecks) {
  EXPECT_EQ(Tgt_Blank_Check(), 1);
  for (int32_t k = 0; k < g_code.pageCount; ++k) EXPECT_EQ(g_code.pages[k].blank, kBlankYes);
  fake_.flash[0x1234] = 0x7F;
  EXPECT_EQ(Tgt_Blank_Check(), 630);
  // 0x1234 / 128 gives page 36, or 0x24.
  const int32_t page = Code_Page_Of(0x1234);
  EXPECT_EQ(g_code.pages[page].blank, kBlankNo);
  // The check stops at the first page that is not blank. The page after it was known blank from
  // the first run, so the states must have been reset before this one.
  EXPECT_EQ(g_code.pages[page + 1].blank, kBlankUnknown);

  // Used memory: a non-blank page fails only where the image defines bytes.
  Place(0x1200, {0x01});
  Code_Update_Page_Flags();
  // Page 0x24 covers 0x1200..0x127F. The image uses 0x1200 and the flash is dirty at 0x1234, so
  // the two do not collide.
  EXPECT_EQ(Tgt_Blank_Check_Used(0), 1);
  // The image now wants the very value the flash holds, and the check still fails: any written
  // byte under a defined one is in the way.
  Place(0x1234, {0x7F});
  Code_Update_Page_Flags();
  EXPECT_EQ(Tgt_Blank_Check_Used(0), 630);
}

TEST_F(TargetLoops, UsedBlankCheckTrustsKnownPagesAndEndsAtTheFirstUsedPage) {
  Place(0x1234, {0x01});  // page 0x24
  Place(0x2000, {0x02});  // page 0x40
  Code_Update_Page_Flags();
  ASSERT_EQ(Tgt_Blank_Check(), 1);  // every page known blank
  // The flash is changed behind the recorded states, so the two ways of checking give different
  // answers: trusting the states passes, reading the pages fails.
  fake_.flash[0x1234] = 0x00;
  fake_.flash[0x2000] = 0x00;
  const int reads = fake_.reads;
  g_progress.clear();
  EXPECT_EQ(Tgt_Blank_Check_Used(1), 1) << "the known states decide";
  EXPECT_EQ(fake_.reads, reads);
  EXPECT_EQ(g_progress, (std::vector<int32_t>{1, 33, 66})) << "no 100 at the end";

  // Checked again: the first page in the way ends the check.
  g_progress.clear();
  // The argument 0 makes the check read pages even if they are recorded as blank.
  EXPECT_EQ(Tgt_Blank_Check_Used(0), 630);
  EXPECT_EQ(g_progress, (std::vector<int32_t>{1}));
  // A page left unknown is checked even when told to trust what is known.
  g_code.pages[Code_Page_Of(0x1234)].blank = kBlankUnknown;
  EXPECT_EQ(Tgt_Blank_Check_Used(1), 630);
  // A page that is not blank and cannot be read is a read error.
  fake_.failReads = true;
  EXPECT_EQ(Tgt_Blank_Check_Used(0), 633);
}

TEST_F(TargetLoops, ReadRanges) {
  fake_.flash[0x1001] = 0xAB;
  // Selects 0x1000..0x100F. A few selected bytes are enough for the larger range below to be read.
  std::memset(g_code.readMask + 0x1000, 1, 16);
  EXPECT_EQ(Tgt_Read_Range(0x1000, 0x800), 1);
  EXPECT_EQ(g_code.readBack[0x1001], 0xAB);
  EXPECT_EQ(Tgt_Read_Range(0x2000, 0x100), 629);  // nothing selected there
  EXPECT_EQ(Tgt_Read_Range(0x1000, 0), 629);
  EXPECT_EQ(Tgt_Read_Range(-1, 16), 628);
  EXPECT_EQ(Tgt_Read_Range(0x8000, 16), 628);  // beyond the 32 KB flash
  // The same range gave 629 above; this variant does not ask the read mask.
  EXPECT_EQ(Tgt_Read_Range_Unmasked(0x2000, 0x100), 1);
  // One byte more than the 1024 that a single call takes.
  EXPECT_EQ(Tgt_Read_Kbyte(0, 1025), 0);
  fake_.failReads = true;
  EXPECT_EQ(Tgt_Read_Range(0x1000, 0x800), 0);
  Tgt_Clear_Read_Back();
  // Clearing fills with 0xFF, the erased value, and so removes the 0xAB read earlier.
  EXPECT_EQ(g_code.readBack[0x1001], 0xFF);
}

TEST_F(TargetLoops, EraseModes) {
  fake_.flash[0] = 0;
  g_setup.FlashEraseModeIndex = 0;
  // Mode 0 erases nothing and counts as success.
  EXPECT_EQ(Tgt_Erase_Pages(), 1);
  EXPECT_EQ(fake_.erases, 0);
  g_setup.FlashEraseModeIndex = 1;
  EXPECT_EQ(Tgt_Erase_Pages(), 1);
  EXPECT_EQ(fake_.erases, 1);
  EXPECT_EQ(fake_.flash[0], 0xFF);
  // The fixture installs no page erase hook; a family that has one accepts this mode.
  g_setup.FlashEraseModeIndex = 2;  // page erase exists only on the debug-interface family
  EXPECT_EQ(Tgt_Erase_Pages(), 0);
  // Modes the single-target numbering does not have are refused.
  for (int32_t mode : {4, 5, 6, -1}) {
    g_setup.FlashEraseModeIndex = mode;
    EXPECT_EQ(Tgt_Erase_Pages(), 0) << mode;
    EXPECT_EQ(fake_.erases, 1) << mode;
  }
}

// Access 2 is the locked state. Permission 0 refuses, 1 erases if UnblockDebugEn is set, and 2
// erases regardless of it. With access 1 there is nothing to unblock, so the call succeeds without
// an erase.
TEST_F(TargetLoops, UnblockErasesALockedChipOnlyWhenAllowed) {
  const struct {
    int32_t permission;
    int32_t setting;
    int32_t access;
    int32_t result;
    int erases;
  } cases[] = {
      {0, 1, 2, 0, 0}, {1, 0, 2, 0, 0}, {1, 1, 2, 1, 1}, {2, 0, 2, 1, 1}, {2, 0, 1, 1, 0},
  };
  for (const auto& c : cases) {
    // Packs the case into one number for the failure text: permission 1, setting 1, access 2 shows
    // as 112.
    SCOPED_TRACE(c.permission * 100 + c.setting * 10 + c.access);
    fake_.erases = 0;
    g_unblockPermission = c.permission;
    g_setup.UnblockDebugEn = c.setting;
    g_debugAccess = c.access;
    EXPECT_EQ(Tgt_Unblock(), c.result);
    EXPECT_EQ(fake_.erases, c.erases);
  }
  // TearDown does not reset these two, so they are put back here for the tests that follow.
  g_unblockPermission = 0;
  g_debugAccess = 0;
}

// A family row added by number: the loops reach it only through its
// operations and hooks.
struct HookCalls {
  int identity = 0;
  int quickFills = 0;
  int rangeSums = 0;
  std::vector<int32_t> erased;
};
HookCalls g_hookCalls;

// The table keeps the pointer it is given and hands it back on removal, so a row must live as long
// as it is registered. Operations left null here are ones the test does not reach.
const TargetFamilyRow kAddedRow = {
    .name = "added",
    .pairMode = 1,
    .ops =
        {
            .writeIeeeAddress = nullptr,
            .readLockBits = nullptr,
            .chipErase = FakeErase,
            .empty = nullptr,
            .writeBlockPair = FakeWritePair,
            .writeBlock = FakeWrite,
            .readBlock = FakeRead,
            .readCodeByte = nullptr,
            .readIeeeAddress = nullptr,
            .verifyChecksum = Tgt_Verify_Sum,
            .blankCheck = Tgt_Blank_Check_All,
            .writeLockBits = nullptr,
            .connect = nullptr,
        },
    .hooks = {
        .writeChunk = [] { return 256; },
        .clearIdentity = [] { ++g_hookCalls.identity; },
        .quickFillKbyte = [](int32_t, int32_t) { return ++g_hookCalls.quickFills, 0; },
        .readXdata = nullptr,
        .erasePage =
            [](int32_t addr) {
              // Records the address without touching the flash, since the test is about which
              // pages are asked for.
              g_hookCalls.erased.push_back(addr);
              return 1;
            },
        .rangeSum =
            [](int32_t compare, int32_t addr, int32_t len, uint32_t* sum) {
              ++g_hookCalls.rangeSums;
              *sum = 0;
              // Adds little-endian words, so the bytes 1, 2 count as 0x0201. An odd length loses
              // its last byte: 5 is summed as 4.
              for (int32_t i = 0; i + 1 < (len & ~1); i += 2)
                *sum += g_fake->flash[addr + i] | (g_fake->flash[addr + i + 1] << 8);
              // With compare set, a sum that differs from the image's own gives 0. Without it the
              // call succeeds and just delivers the sum.
              return compare && *sum != Code_Word_Sum_Range(addr, len & ~1) ? 0 : 1;
            },
        .writeFollows = nullptr,
    },
};

TEST_F(TargetLoops, AnAddedFamilyRowDrivesTheLoopsThroughItsHooks) {
  constexpr int32_t kAdded = 5;
  g_hookCalls = HookCalls{};
  // Returns the row that held the number before, so null shows that 5 was free.
  ASSERT_EQ(Tgt_Set_Family_Row(kAdded, &kAddedRow), nullptr);
  EXPECT_EQ(Tgt_Set_Family_Row(kFamilySlots, &kAddedRow), nullptr);  // no such number
  // Setting the number alone changes nothing; the operations, hooks and pair mode are loaded by
  // the select call.
  g_targetFamily = kAdded;
  Tgt_Select_Family_Ops();
  EXPECT_EQ(g_familyOps.readBlock, &FakeRead);
  EXPECT_EQ(g_twoMcuMode, 1);

  Place(0x100, {1, 2});
  Place(0x1F0, {3, 4});  // the same 256-byte chunk
  ASSERT_EQ(Tgt_Write_Range(0, 0x8000), 1);
  // The chunk runs from 0x100 to 0x1FF and takes in both places, so one write carries them.
  EXPECT_EQ(fake_.writeAddrs, (std::vector<int32_t>{0x100}));
  ASSERT_EQ(Code_Word_Sum_Verify_Mask(), 1);
  EXPECT_EQ(Tgt_Verify_Checksum(), 1);
  EXPECT_GT(g_hookCalls.rangeSums, 0);
  EXPECT_EQ(Tgt_Read_Kbyte(0x400, 1024), 1);
  // The hook was asked first and answered 0, and the read still succeeded.
  EXPECT_EQ(g_hookCalls.quickFills, 1);

  // Marks page 2 alone, so exactly one call of the page erase hook is expected.
  for (int32_t k = 0; k < g_code.pageCount; ++k) g_code.pages[k].erase = k == 2;
  g_setup.FlashEraseModeIndex = 2;
  g_progress.clear();
  EXPECT_EQ(Tgt_Erase_Pages(), 1);
  // The hook is given an address 31 bytes into the page, so it must not take it for the page's
  // start.
  EXPECT_EQ(g_hookCalls.erased, (std::vector<int32_t>{g_code.pages[2].start + 31}));
  EXPECT_EQ(g_progress, (std::vector<int32_t>{0, 50})) << "no 100 at the end";

  Tgt_Clear_Family_Identities();
  EXPECT_EQ(g_hookCalls.identity, 1);
  // Removes the row so that later tests do not find it, and gets back the pointer that was
  // registered.
  EXPECT_EQ(Tgt_Set_Family_Row(kAdded, nullptr), &kAddedRow);
  Tgt_Select_Family_Ops();  // a number without a row leaves everything empty
  EXPECT_EQ(g_familyOps.readBlock, nullptr);
  EXPECT_EQ(g_twoMcuMode, 0);
}

TEST(FamilyTable, EveryBuiltInRowFillsEveryOperation) {
  for (int32_t family : {kFamilyDebug, kFamilySpi, kFamilyBoot}) {
    SCOPED_TRACE(family);
    const TargetFamilyRow* row = Tgt_Family_Row(family);
    ASSERT_NE(row, nullptr);
    const TargetFamilyOps& ops = row->ops;
    // The operations have different signatures; casting them to one pointer type lets a single
    // loop test them all.
    const void* slots[] = {
        reinterpret_cast<const void*>(ops.writeIeeeAddress),
        reinterpret_cast<const void*>(ops.readLockBits),
        reinterpret_cast<const void*>(ops.chipErase),
        reinterpret_cast<const void*>(ops.writeBlockPair),
        reinterpret_cast<const void*>(ops.writeBlock),
        reinterpret_cast<const void*>(ops.readBlock),
        reinterpret_cast<const void*>(ops.readCodeByte),
        reinterpret_cast<const void*>(ops.readIeeeAddress),
        reinterpret_cast<const void*>(ops.verifyChecksum),
        reinterpret_cast<const void*>(ops.blankCheck),
        reinterpret_cast<const void*>(ops.writeLockBits),
        reinterpret_cast<const void*>(ops.connect),
    };
    for (const void* slot : slots) EXPECT_NE(slot, nullptr);
    EXPECT_NE(row->hooks.writeChunk, nullptr);
    // Of the three built-in rows, just the boot family's asks for pair mode.
    EXPECT_EQ(row->pairMode, family == kFamilyBoot ? 1 : 0);
  }
  EXPECT_EQ(Tgt_Family_Row(kFamilyNone), nullptr);
}

TEST_F(TargetLoops, EmptySlotsFailInsteadOfCrashing) {
  g_familyOps = TargetFamilyOps{};
  EXPECT_EQ(Tgt_Read_Ieee_Address(), 0);
  EXPECT_EQ(Tgt_Erase_All(), 0);
  EXPECT_EQ(Tgt_Write_Lock_Bits(), 0);
  // Without data to send, the range write would succeed and never reach the empty slot.
  Place(0x10, {1});
  EXPECT_EQ(Tgt_Write_Range(0, 0x100), 0);
}

}  // namespace

// What a connect and a verification do by the access's fields: the link's
// and the gang adapter's ways, over the fake family (an access that does
// not drive the selected device's family keeps the row in use).
struct AccessWay {
  const char* name;
  // Decides the pair mode left after the connect: 1 when set, 0 when not.
  bool programsPairs;
  // The match value left after a connect whose family operation does not set one itself.
  int32_t chipMatch;
  // When set, the connect puts the flash start back to 0 and the page size to 2048.
  bool resetsMemoryMap;
  bool forgetsIdentity;
  // How often a verification that keeps failing is run before its error is returned.
  int32_t verifyTries;
};

int g_connects = 0;
int g_verifies = 0;

TEST_F(TargetLoops, ConnectAndVerificationFollowTheAccessFields) {
  const AccessWay ways[] = {
      {"as the link", true, 0, false, true, 1},
      {"as the gang", false, 1, true, false, 2},
  };
  for (const AccessWay& w : ways) {
    SCOPED_TRACE(w.name);
    TargetAccess access = kLinkAccess;
    // With the selected family's bit missing, the connect does not load the built-in SPI row, and
    // the fakes stay installed.
    access.families = 1u << kFamilyDebug;  // not the selected CC1010's SPI family
    access.programsPairs = w.programsPairs;
    access.connectChipMatch = w.chipMatch;
    access.connectResetsMemoryMap = w.resetsMemoryMap;
    access.connectForgetsIdentity = w.forgetsIdentity;
    access.verifyTries = w.verifyTries;
    g_familyOps.connect = [](const TargetAccess&) { return ++g_connects, 1; };
    g_familyOps.verifyChecksum = [](const TargetAccess&) { return ++g_verifies, 638; };
    g_connects = 0;
    g_verifies = 0;
    // Start values that no reset would produce, so a field that was cleared can be told from one
    // that was left alone.
    g_chipMatch = 5;
    g_chipIdRead = 0x25;
    g_lastIdWord = 0x2500;
    g_flashStart = 0x100;
    g_pageSize = 1024;
    g_twoMcuMode = 1;

    EXPECT_EQ(Tgt_Connect(access), 1);
    EXPECT_EQ(g_connects, 1) << "the row in use stays";
    EXPECT_EQ(g_familyOps.readBlock, &FakeRead);
    EXPECT_EQ(g_chipMatch, w.chipMatch);
    EXPECT_EQ(g_chipIdRead, w.forgetsIdentity ? 0 : 0x25);
    EXPECT_EQ(g_lastIdWord, w.forgetsIdentity ? 0 : 0x2500);
    EXPECT_EQ(g_flashStart, w.resetsMemoryMap ? 0 : 0x100);
    EXPECT_EQ(g_pageSize, w.resetsMemoryMap ? 2048 : 1024);
    EXPECT_EQ(g_twoMcuMode, w.programsPairs ? 1 : 0);

    g_progress.clear();
    EXPECT_EQ(Tgt_Verify_Checksum(access), 638);
    EXPECT_EQ(g_verifies, w.verifyTries);
    // The start and the end are reported once, even when the verification runs twice.
    EXPECT_EQ(g_progress, (std::vector<int32_t>{0, 100}));
    g_familyOps.verifyChecksum = [](const TargetAccess&) { return ++g_verifies, 1; };
    g_verifies = 0;
    EXPECT_EQ(Tgt_Verify_Checksum(access), 1);
    EXPECT_EQ(g_verifies, 1) << "a verification that passes is not run again";
  }
  g_twoMcuMode = 0;
}

TEST(FamilyTable, TheGangAccessNeverSelectsTheSpiRow) {
  // This test has no fixture, so it saves the globals it changes and puts them back at the end.
  const TargetFamilyOps previous = g_familyOps;
  const TargetFamilyHooks previousHooks = g_familyHooks;
  const int32_t family = g_targetFamily;
  const int32_t pair = g_twoMcuMode;
  g_familyOps = TargetFamilyOps{};
  g_targetFamily = kFamilySpi;
  TargetAccess gangLike = kLinkAccess;
  gangLike.families = 1u << kFamilyDebug | 1u << kFamilyBoot;
  gangLike.programsPairs = false;
  Tgt_Select_Family_Ops(gangLike);
  // The access has no bit for the SPI family, so the emptied operations are left as they are.
  EXPECT_EQ(g_familyOps.connect, nullptr);
  Tgt_Select_Family_Ops(kLinkAccess);
  EXPECT_EQ(g_familyOps.connect, Tgt_Family_Row(kFamilySpi)->ops.connect);
  g_targetFamily = kFamilyBoot;
  Tgt_Select_Family_Ops(gangLike);
  EXPECT_EQ(g_familyOps.connect, Tgt_Family_Row(kFamilyBoot)->ops.connect);
  // The boot row asks for pair mode, yet selecting it through an access that does not program
  // pairs leaves the value alone.
  EXPECT_EQ(g_twoMcuMode, pair) << "the pair mode is the connect's to set";
  g_familyOps = previous;
  g_familyHooks = previousHooks;
  g_targetFamily = family;
  g_twoMcuMode = pair;
}
