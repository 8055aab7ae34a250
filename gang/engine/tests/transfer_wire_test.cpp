// The gang adapter's transfers as they go on the wire: the masks, the
// clock bytes of per-target data, the pieces of same-data and per-target
// writes, reads across banks, the line wait and the flash-write block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "engine/target/loops.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/tests/gang_wire.h"
#include "gang/engine/transfer.h"
#include "protocol/gang_opcodes.h"

namespace {

using gangtest::Bytes;
using gangtest::Find;
using gangtest::SpreadEach;
using gangtest::SpreadLines;

// Adds nothing to GangWire but a suite name. In the tests below each Script call queues one
// adapter answer, taken in order by the reads. A read with nothing scripted meets silence.
class GangTransfer : public gangtest::GangWire {};

// Two kinds of mask meet here. A target mask has bit 0 for target 1, while activeMask holds
// adapter lines, where target 1 is 0x20. The order is not a plain reversal: targets 5 and 6 sit on
// 0x01 and 0x02.
TEST(GangMasks, LineBitsAndTheOneConversion) {
  g_targetLineBits.activeMask = 0x3F;
  for (int t = 0; t < kGangTargets; ++t)
    EXPECT_EQ(g_targetLineBits.lineBit[t], protocol::kGangLineBits[t]) << t;
  // Targets 2 and 5 disabled: lines 0x20 | 0x08 | 0x04 | 0x02.
  EXPECT_EQ(Gang_Lines_Of_Targets(0x2D), 0x2E);
  EXPECT_EQ(Gang_Lines_Of_Targets(0x10), 0x01);  // target 5
  EXPECT_EQ(Gang_Lines_Of_Targets(0x20), 0x02);  // target 6
  // Running all 64 masks through both directions shows that the conversion loses no target and
  // maps no two onto one line.
  for (int m = 0; m < 64; ++m)
    EXPECT_EQ(Gang_Targets_Of_Lines(Gang_Lines_Of_Targets(static_cast<TargetMask>(m))), m);
  g_targetLineBits.activeMask = 0x01;  // target 5 only
  // The argument is an index from 0, so 4 means target 5.
  EXPECT_EQ(Target_Line_Active(4), 1);
  EXPECT_EQ(Target_Line_Active(5), 0);
  g_targetLineBits.activeMask = 0x22;  // targets 1 and 6
  // Indexes outside 0 to 5 are accepted and answer 1 under this mask, in which the first and the
  // last target are both active.
  EXPECT_EQ(Target_Line_Active(-1), 1);
  EXPECT_EQ(Target_Line_Active(9), 1);
  EXPECT_EQ(Target_Line_Active(2), 0);
  // The mask is global and a plain TEST has no fixture to put it back, so all six lines are
  // enabled again by hand.
  g_targetLineBits.activeMask = 0x3F;
}

TEST(GangMasks, SpreadUnderAMaskAndSplitIgnoringIt) {
  g_targetLineBits.activeMask = 0x24;  // targets 1 and 4
  uint8_t clocks[8];
  Tgt_Gang_Spread_Byte({0x80, 0xFF, 0x00, 0x01, 0xFF, 0xFF}, clocks);
  EXPECT_EQ(Bytes(clocks, clocks + 8), (Bytes{0x20, 0, 0, 0, 0, 0, 0, 0x04}));
  const uint8_t all[8] = {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};
  // The mask is still 0x24, yet all six targets come back as 0xFF: a caller that wants inactive
  // targets blanked must do it itself, as the status read does.
  const GangByteRecord split = Tgt_Gang_Split_Bytes(all);
  EXPECT_EQ(split, (GangByteRecord{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // The round trip needs every line active, since spreading would drop the bytes of inactive
  // targets.
  g_targetLineBits.activeMask = 0x3F;
  // Every record survives spreading and splitting.
  const GangByteRecord r = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  Tgt_Gang_Spread_Byte(r, clocks);
  EXPECT_EQ(Tgt_Gang_Split_Bytes(clocks), r);
}

TEST_F(GangTransfer, TheMaskGoesOutAsCommand81) {
  Adapter_Set_Target_Mask(0x2E);
  EXPECT_EQ(g_targetLineBits.activeMask, 0x2E);
  EXPECT_EQ(Stream(), (Bytes{protocol::GANG_TARGET_MASK, 0x2E}));
}

TEST_F(GangTransfer, StatusZeroesInactiveTargets) {
  g_targetLineBits.activeMask = 0x24;
  // All six lines are high in all eight clock bytes, so the zeros in the record can only come from
  // the active mask.
  Script(Bytes(8, 0x3F));
  GangByteRecord status{};
  EXPECT_EQ(Tgt_Dbg_Read_Status_Gang(status), 1);
  EXPECT_EQ(status, (GangByteRecord{0xFF, 0, 0, 0xFF, 0, 0}));
  EXPECT_EQ(Stream(), (Bytes{100, 0x55, 0x00, 124, 97, 0x34}));
  // Without a reply: all zero and 0.
  EXPECT_EQ(Tgt_Dbg_Read_Status_Gang(status), 0);
  // The record still held 0xFF for targets 1 and 4 from the first read, so a failed status read
  // clears it. The single-byte code and XDATA reads leave theirs alone on failure.
  EXPECT_EQ(status, (GangByteRecord{}));
}

TEST_F(GangTransfer, SameDataWritesGoInPiecesOfTheEdition) {
  struct Case {
    const EngineEdition* edition;
    std::vector<int> pieces;
  };
  Bytes data(120);
  // Each byte is its own offset plus 1, so the first byte of a piece tells where in the data it
  // was taken from.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
  for (const Case& c :
       {Case{&kGangProgramEdition, {50, 50, 20}}, Case{&kSingleEdition, {52, 52, 16}}}) {
    Engine_Set_Edition(*c.edition);
    backend_.ClearTransfers();
    Link_New_Packet();
    if (c.edition == &kSingleEdition) {
      ASSERT_EQ(Tgt_Dbg_Write_Data_Flush(0x10, data.data(), 120), 1);
    } else {
      // This call only queues its pieces, so the test has to flush the packet itself; the
      // single-target call above flushes on its own.
      ASSERT_GT(Tgt_Dbg_Write_Data_Gang(0x10, data.data(), 120), 0);
      Link_Flush(1);
    }
    const Bytes s = Stream();
    size_t at = 0;
    int address = 0x10;
    for (int n : c.pieces) {
      ASSERT_LT(at + 3, s.size()) << c.edition->name;
      EXPECT_EQ(s[at], protocol::ADP_DATA_WRITE);
      EXPECT_EQ(s[at + 1], address) << c.edition->name;
      EXPECT_EQ(s[at + 2], n) << c.edition->name;
      // For the gang's second piece the address is 0x10 + 50 = 0x42, and the first data byte must
      // be 51.
      EXPECT_EQ(s[at + 3], address - 0x10 + 1);
      at += 3 + static_cast<size_t>(n);
      address += n;
    }
    // Nothing may follow the last piece.
    EXPECT_EQ(at, s.size()) << c.edition->name;
    EXPECT_EQ(backend_.Outs().size(), 1u) << "the pieces go in one frame";
  }
}

// Records are laid out address by address, six target bytes to each. One address becomes eight
// clock bytes, so a full piece of six addresses is 3 + 48 = 51 bytes.
TEST_F(GangTransfer, PerTargetRamWriteIsPiecesOfSixAddressesInClockBytes) {
  Bytes records(13 * kGangTargets);
  for (size_t i = 0; i < records.size(); ++i) records[i] = static_cast<uint8_t>(i * 7 + 3);
  ASSERT_EQ(Tgt_Gang_Write_Data_Per_Target_Flush(0x40, 0, records.data(), 13), 1);
  const Bytes s = Stream();
  size_t at = 0;
  int element = 0;
  for (int n : {6, 6, 1}) {
    ASSERT_LE(at + 3 + 8 * n, s.size());
    EXPECT_EQ(s[at], protocol::GANG_DATA_WRITE_PER_TARGET);
    EXPECT_EQ(s[at + 1], 0x40 + element);
    // The count is in addresses, not in the clock bytes that follow.
    EXPECT_EQ(s[at + 2], n);
    const Bytes body(s.begin() + static_cast<long>(at + 3),
                     s.begin() + static_cast<long>(at + 3 + 8 * n));
    const Bytes want = SpreadEach(Bytes(records.begin() + element * kGangTargets,
                                        records.begin() + (element + n) * kGangTargets));
    EXPECT_EQ(body, want);
    at += 3 + 8 * static_cast<size_t>(n);
    element += n;
  }
  EXPECT_EQ(at, s.size());
}

TEST_F(GangTransfer, RamRangesPastAddress255AreRefusedBeforeAnythingIsSent) {
  Bytes data(57, 0x11);
  // 200 + 57 = 257, one past the end of the 256 addresses. The two calls after it fail in the same
  // way, with 250 + 7.
  EXPECT_EQ(Tgt_Dbg_Write_Data_Gang(200, data.data(), 57), 0);
  EXPECT_EQ(Tgt_Gang_Write_Data_Per_Target(250, 0, Bytes(7 * 6).data(), 7), 0);
  EXPECT_EQ(Tgt_Dbg_Read_Data_Gang(250, Bytes(7 * 6).data(), 7), 0);
  // Writes may sit in the packet unsent, so the flush is needed before an empty stream proves
  // anything.
  Link_Flush(1);
  EXPECT_TRUE(Stream().empty());
  EXPECT_GT(Tgt_Dbg_Write_Data_Gang(200, data.data(), 56), 0);
  Link_Flush(1);
  // 56 bytes end exactly on address 255 and go as pieces of 50 and 6, each behind a three-byte
  // header.
  EXPECT_EQ(Stream().size(), 3u + 50 + 3 + 6);
}

// XDATA runs from 0 to 0xFFFF: a range may end on its last byte, and one
// byte further is refused before anything is sent.
TEST_F(GangTransfer, XdataRangesReachTheLastByteAndNoFurther) {
  const Bytes data(16, 0x5A);
  const Bytes records(16 * kGangTargets, 0x6B);
  Bytes out(16 * kGangTargets);
  // Only the read takes this answer; the two writes before it need none.
  Script(SpreadEach(Bytes(16 * kGangTargets, 0x77)));
  EXPECT_EQ(Tgt_Dbg_Write_Xdata_Gang(0xFFF0, data.data(), 16), 1);
  EXPECT_EQ(Tgt_Gang_Write_Xdata_Per_Target(0xFFF0, 0, records.data(), 16), 1);
  EXPECT_EQ(Tgt_Dbg_Read_Xdata_Gang(0xFFF0, out.data(), 16), 1);
  EXPECT_EQ(out, Bytes(16 * kGangTargets, 0x77));
  EXPECT_EQ(kGangAccess.writeXdata(0xFFFF, data.data(), 1), 1);
  // Drops the traffic of the accepted transfers, so that the final check sees only what the
  // refused ones might send.
  backend_.ClearTransfers();
  Link_New_Packet();
  EXPECT_EQ(Tgt_Dbg_Write_Xdata_Gang(0xFFF1, data.data(), 16), 0);
  EXPECT_EQ(Tgt_Gang_Write_Xdata_Per_Target(0xFFF1, 0, records.data(), 16), 0);
  EXPECT_EQ(Tgt_Dbg_Read_Xdata_Gang(0xFFF1, out.data(), 16), 0);
  EXPECT_EQ(kGangAccess.writeXdata(0x10000, data.data(), 1), 0);
  Link_Flush(1);
  EXPECT_TRUE(Stream().empty());
}

// The 0x20 bytes from 0x7FF0 straddle 0x8000, so the read splits into 16 and 16, and each half
// takes its own scripted answer. In the output the halves meet at 16 * 6 = 96.
TEST_F(GangTransfer, CodeReadsStopAtTheBankBoundary) {
  Bytes first(16 * kGangTargets), second(16 * kGangTargets);
  for (size_t i = 0; i < first.size(); ++i) {
    first[i] = static_cast<uint8_t>(i);
    second[i] = static_cast<uint8_t>(0x80 + i);
  }
  Script(SpreadEach(first));
  Script(SpreadEach(second));
  g_ramRoutine = 0;
  Bytes out(32 * kGangTargets);
  ASSERT_EQ(Tgt_Dbg_Read_Code_Gang(0x7FF0, out.data(), 0x20), 1);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 96), first);
  EXPECT_EQ(Bytes(out.begin() + 96, out.end()), second);
  const Bytes s = Stream();
  // Bank 0, DPTR 0x7FF0, 16 bytes; then bank 1 at CODE 0x8000, 16 bytes.
  const size_t a = Find(s, {108, 0x57, 0x90, 0x7F, 0xF0, 124, protocol::GANG_CODE_READ, 16});
  // 0x75 is the 8051's MOV direct,#data, here storing 1 at 0x9F. It must come before DPTR is
  // loaded with 0x8000, or the second half would be read from the wrong bank.
  const size_t b = Find(s, {108, 0x57, 0x75, 0x9F, 0x01});
  const size_t c = Find(s, {108, 0x57, 0x90, 0x80, 0x00, 124, protocol::GANG_CODE_READ, 16});
  // Find gives the stream's size when the bytes are absent, so presence is checked before order.
  EXPECT_LT(a, s.size());
  EXPECT_LT(b, s.size());
  EXPECT_LT(c, s.size());
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

TEST_F(GangTransfer, AReadWithoutItsAnswerFails) {
  Bytes out(8 * kGangTargets, 0xAA);
  EXPECT_EQ(Tgt_Dbg_Read_Code_Gang(0x100, out.data(), 8), 0);
  GangByteRecord one{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(Tgt_Dbg_Read_Code_Byte_Gang(0x100, one), 0);
  EXPECT_EQ(one, (GangByteRecord{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Tgt_Dbg_Read_Xdata_Byte_Gang(0x6276, one), 0);
  EXPECT_EQ(one, (GangByteRecord{1, 2, 3, 4, 5, 6}));
}

// The access row's instruction answer: the result buffer cleared, the
// instruction kept, eight reply bytes split into a record; no record from
// silence, and nothing sent for an instruction of another length.
TEST_F(GangTransfer, TheAccessRowSplitsAnInstructionsAnswer) {
  const GangByteRecord held = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  Script(SpreadLines(held));
  // Four bytes long so that the refused length of 4 below still lies within the array. With length
  // 1 only 0x93 goes out.
  const uint8_t movcA[4] = {0x93, 0x00, 0x00, 0x00};
  GangByteRecord out{};
  EXPECT_EQ(kGangAccess.instrAnswer(movcA, 1, out), 1);
  EXPECT_EQ(out, held);
  EXPECT_EQ(Stream(), (Bytes{124, 101, 0x55, 0x93}));
  const GangByteRecord kept = {1, 2, 3, 4, 5, 6};
  out = kept;
  EXPECT_EQ(kGangAccess.instrAnswer(movcA, 1, out), 0);
  EXPECT_EQ(out, kept);
  // The packet length is compared because a queued but unsent instruction would not yet show in
  // the stream.
  const int32_t queued = g_link.packetLength;
  EXPECT_EQ(kGangAccess.instrAnswer(movcA, 4, out), 0);
  EXPECT_EQ(kGangAccess.instrAnswer(movcA, 0, out), 0);
  EXPECT_EQ(g_link.packetLength, queued);
}

TEST_F(GangTransfer, TheLineWaitCountsInStepsOf22Us) {
  Adapter_Wait_Line_Gang(0x85, 10000);
  Link_Flush(1);
  // 10000 / 22 is 454 in whole steps, plus 1 gives 455, sent as 0x01C7 with the high byte first.
  EXPECT_EQ(Stream(), (Bytes{140, 0x85, 0x01, 0xC7}));  // 455
}

TEST_F(GangTransfer, FlashBlockIsAlignedToTheWordAndPadded) {
  g_flashWordSize = 4;
  g_ramRoutine = kRoutineWriteW4;
  // The family is set before the selection, which fills the operations table for it.
  g_targetFamily = kFamilyDebug;
  Tgt_Select_Family_Ops(kGangAccess);
  const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(Tgt_Dbg_Write_Flash(0x1003, data.data(), 10, kGangAccess), 1);
  const Bytes s = Stream();
  // 0x1003 is rounded down to 0x1000, giving three bytes of padding in front; 3 + 10 = 13 is then
  // filled up to 16. The length 19 is these 16 plus the three bytes 0x04, 0x00 and 4: the word
  // address 0x1000 / 4 = 0x400 and the count of four words. Padding with 0xFF leaves neighbouring
  // flash bytes alone, since programming only clears bits.
  Bytes block = {protocol::ADP_DATA_WRITE, 0x20, 19, 0x04, 0x00, 4, 0xFF, 0xFF, 0xFF};
  block.insert(block.end(), data.begin(), data.end());
  block.insert(block.end(), {0xFF, 0xFF, 0xFF});
  EXPECT_EQ(Find(s, block), 0u);
  // Then the routine runs and the adapter waits for line 5 of every chip.
  EXPECT_LT(Find(s, {140, 0x85, 0x00, 0x10}), s.size());  // (4 * 60 + 100) / 22 + 1
  EXPECT_EQ(Find(s, {protocol::ADP_DATA_WRITE}, 1), s.size()) << "one block";
}

// A write past the 256 KB space, or before it, is out of range: it is
// never folded back onto the start of the flash.
TEST_F(GangTransfer, WritesBeyondTheCodeSpaceAreRefusedUntouched) {
  g_flashWordSize = 4;
  g_ramRoutine = kRoutineWriteW4;
  g_targetFamily = kFamilyDebug;
  Tgt_Select_Family_Ops(kGangAccess);
  g_flashEnd = kTopAddress;
  std::memset(g_code.writeMask, 0, kImageSize);
  // Gives the start of the flash real bytes to write. If 0x40000 were wrapped to 0, the range
  // write would find them and send something.
  for (int32_t a = 0; a < 0x20; ++a) {
    g_code.writeImage.data[a] = static_cast<uint8_t>(a);
    g_code.writeImage.held.Add(a);
    g_code.writeMask[a] = 1;
  }
  const Bytes data(16, 0x5A);
  const Bytes records(16 * kGangTargets, 0x5A);
  const struct {
    int32_t addr;
    int32_t len;
  } cases[] = {{0x40000, 4}, {0x40010, 16}, {-1, 1}, {-0x40000, 16}, {kTopAddress, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addr);
    // Preset to 1, so that the zeros checked below show that the refused writes cleared the
    // results.
    std::fill(std::begin(g_gangState.program), std::end(g_gangState.program), 1);
    EXPECT_EQ(Tgt_Dbg_Write_Flash(c.addr, data.data(), c.len, kGangAccess), 16);
    EXPECT_EQ(Tgt_Dbg_Write_Flash_Each(c.addr, 0, records.data(), c.len, kGangAccess), 16);
    EXPECT_EQ(Tgt_Write_Range(c.addr, c.len, kGangAccess), 16);
    for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.program[t], 0) << t;
    EXPECT_EQ(Stream(), Bytes{});
  }
  std::memset(g_code.writeMask, 0, kImageSize);
}

TEST_F(GangTransfer, VerifyTakesTheSumsOfTheAttemptThatRead) {
  g_targetFamily = kFamilyDebug;
  Tgt_Select_Family_Ops(kGangAccess);
  std::memset(g_code.verifyMask, 0, kImageSize);
  for (int a = 0x200; a < 0x210; ++a) {
    g_code.writeImage.data[a] = static_cast<uint8_t>(a);
    g_code.writeImage.held.Add(a);
    g_code.verifyMask[a] = 1;
  }
  Bytes block(16 * kGangTargets);
  for (int i = 0; i < 16; ++i)
    for (int t = 0; t < kGangTargets; ++t) block[i * 6 + t] = static_cast<uint8_t>(0x200 + i);
  // The first read loses every answer; the second reads.
  LoseRead();
  Script(SpreadEach(block));
  // The totals start from 0, so anything counted from the lost read would show in the comparison.
  std::fill(std::begin(g_gangTargetSums), std::end(g_gangTargetSums), 0u);
  EXPECT_EQ(Tgt_Verify_Block(0x200, 16, kGangAccess), 1);
  uint32_t want = 0;
  // Bytes are summed as 16-bit words, the even address being the low byte. Here the low bytes add
  // up to 56 and the high ones to 64, so the sum is 56 + 64 * 256 = 0x4038.
  for (int i = 0; i < 16; i += 2) want += (0x200 + i) % 256 + ((0x201 + i) % 256) * 256;
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangTargetSums[t], want) << t;
}

TEST_F(GangTransfer, VerifyComparesMaskedBytesOnlyAndNamesTheTargetsThatDiffer) {
  g_targetFamily = kFamilyDebug;
  Tgt_Select_Family_Ops(kGangAccess);
  std::memset(g_code.verifyMask, 0, kImageSize);
  // A serial number at an odd address: only 0x301 of the word is masked.
  g_code.writeImage.data[0x301] = 0x5A;
  g_code.verifyMask[0x301] = 1;
  Bytes block(2 * kGangTargets);
  for (int t = 0; t < kGangTargets; ++t) {
    block[t] = static_cast<uint8_t>(t);   // not masked: whatever the chip holds
    block[6 + t] = t == 3 ? 0x00 : 0x5A;  // target 4 holds another byte
  }
  // The same answer is there for each of three attempts, so a repeated read meets the same
  // difference and not silence, which would end in 633 instead of 632.
  for (int attempt = 0; attempt < 3; ++attempt) Script(SpreadEach(block));
  std::fill(std::begin(g_gangTargetSums), std::end(g_gangTargetSums), 0u);
  uint8_t differing = 0;
  EXPECT_EQ(Tgt_Verify_Block(0x300, 2, kGangAccess, &differing), 632);
  EXPECT_EQ(Gang_Lines_Of_Targets(differing), 0x04);
  // The unmasked byte counts as 0xFF, as in the expected sum.
  EXPECT_EQ(g_gangTargetSums[0], 0x5AFFu);
  // The low byte is the unmasked 0xFF and the high byte 0x5A. Both sides must fill unmasked bytes
  // alike, or a good chip would fail on a range that starts or ends inside a word.
  EXPECT_EQ(g_gangTargetSums[0], Code_Word_Sum_Range(0x300, 2));
}

TEST_F(GangTransfer, VerifyAfterThreeFailedReadsNamesEveryComparedTarget) {
  g_targetFamily = kFamilyDebug;
  Tgt_Select_Family_Ops(kGangAccess);
  // Lines of targets 1, 3, 4 and 6. No answer is scripted, so every read fails and exactly these
  // targets must be named; the disabled 2 and 5 must not be.
  g_targetLineBits.activeMask = 0x2E;
  std::memset(g_code.verifyMask, 1, 0x10);
  uint8_t differing = 0;
  EXPECT_EQ(Tgt_Verify_Block(0, 16, kGangAccess, &differing), 633);
  EXPECT_EQ(Gang_Lines_Of_Targets(differing), 0x2E);
  std::memset(g_code.verifyMask, 0, 0x10);
}

}  // namespace
