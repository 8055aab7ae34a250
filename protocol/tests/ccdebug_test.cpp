// The debug-interface table against the far side of the wire: every
// command byte the host can send decodes to its own row, and a simulated
// chip takes exactly the operands the byte announces, answers the bytes
// the row names, refuses what a locked chip refuses and objects where the
// row says the CPU must be halted. The flash-size codes give the sizes of
// the bench's chips.
#include "protocol/ccdebug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/tests/cc_debug_host.h"

namespace {

namespace dbg = protocol::ccdebug;
using sim::cc::CcChip;
using sim::cc::FindChip;
using sim::cc::testing::DebugHost;

// The operand counts a row is sent with.
std::vector<int> OperandCounts(const dbg::DebugCommand& c) {
  if (&c == &dbg::kDebugInstr || &c == &dbg::kStepReplace) return {1, 2, 3};
  return {c.operands};
}

// Operand bytes that do no harm: an instruction of the given length (NOP;
// MOV A,#5; MOV DPTR,#1234h), breakpoint 0 disabled, a configuration of 0.
std::vector<uint8_t> Operands(int n) {
  switch (n) {
    case 1:
      return {0x00};
    case 2:
      return {0x74, 0x05};
    case 3:
      return {0x90, 0x12, 0x34};
    default:
      return {};
  }
}

TEST(CcDebugTable, EveryCommandByteDecodesToItsOwnRow) {
  for (const dbg::DebugCommand& c : dbg::kCommands) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.base & 7, 0);
    if (&c == &dbg::kBurstWrite) {
      for (int length : {1, 0xFF, 0x100, 0x2A0, dbg::kBurstMax}) {
        const uint8_t b = dbg::CommandByte(c, length);
        EXPECT_TRUE(dbg::IsBurstWrite(b));
        EXPECT_EQ(dbg::FindCommand(b), &c);
        // The chip takes the length's bits 9:8 from the command byte.
        EXPECT_EQ(((b & 7) << 8 | (length & 0xFF)), length);
      }
      continue;
    }
    for (int n : OperandCounts(c)) {
      const uint8_t b = dbg::CommandByte(c, n);
      EXPECT_FALSE(dbg::IsBurstWrite(b)) << int(b);
      EXPECT_EQ(dbg::FindCommand(b), &c) << int(b);
      EXPECT_EQ(dbg::OperandCount(b), n) << int(b);
    }
  }
  // Bases no row has name no command.
  for (int base : {0x00, 0x08, 0x70, 0x78})
    EXPECT_EQ(dbg::FindCommand(static_cast<uint8_t>(base | 4)), nullptr) << base;
}

// A chip of `part` in debug mode, halted; locked when asked.
struct Bench {
  explicit Bench(const char* part, bool locked = false) : chip(*FindChip(part)), host(chip) {
    if (locked) chip.LockDebug();
    host.PowerAndEnter();
  }
  // Clocks the command in a byte at a time: no answer may come before the
  // last operand. Returns the answers then pending.
  size_t Send(const dbg::DebugCommand& c, int n) {
    std::vector<uint8_t> bytes{dbg::CommandByte(c, n)};
    const std::vector<uint8_t> operands = Operands(n);
    bytes.insert(bytes.end(), operands.begin(), operands.end());
    for (size_t i = 0; i < bytes.size(); ++i) {
      host.Wait(1);
      chip.DebugWrite(bytes[i], host.now);
      if (i + 1 < bytes.size()) {
        EXPECT_EQ(chip.PendingAnswers(), 0u) << "after byte " << i;
      }
    }
    return chip.PendingAnswers();
  }
  bool Breached(const std::string& rule) const {
    for (const auto& b : chip.Breaches()) {
      if (b.rule == rule) return true;
    }
    return false;
  }
  CcChip chip;
  DebugHost host;
};

const char* const kParts[] = {"CC2530F256", "CC2430F128"};

TEST(CcDebugTable, ChipTakesTheOperandsAndGivesTheAnswersOfEachRow) {
  for (const char* part : kParts) {
    for (const dbg::DebugCommand& c : dbg::kCommands) {
      if (&c == &dbg::kBurstWrite) continue;
      for (int n : OperandCounts(c)) {
        SCOPED_TRACE(std::string(part) + " " + c.name + " with " + std::to_string(n));
        Bench open(part);
        EXPECT_EQ(open.Send(c, n), c.answerBytes);
        EXPECT_TRUE(open.chip.Breaches().empty()) << open.chip.Breaches()[0].rule;

        Bench locked(part, true);
        ASSERT_TRUE(locked.chip.Locked());
        EXPECT_EQ(locked.Send(c, n), c.answerBytes);
        EXPECT_EQ(locked.chip.RefusedCommands(), c.allowedLocked ? 0 : 1);

        Bench running(part);
        running.Send(dbg::kResume, 0);
        ASSERT_FALSE(running.chip.Halted());
        running.Send(c, n);
        EXPECT_EQ(running.Breached("cpu-running"), c.needsHalt);
      }
    }
  }
}

TEST(CcDebugTable, BurstWriteAnswersAfterItsLastByte) {
  // A locked chip drops the data but keeps the framing, and needs no DMA
  // set up to take it.
  for (const char* part : kParts) {
    for (int length : {1, 0x100, dbg::kBurstMax}) {
      SCOPED_TRACE(std::string(part) + " length " + std::to_string(length));
      Bench b(part, true);
      std::vector<uint8_t> bytes{dbg::CommandByte(dbg::kBurstWrite, length),
                                 static_cast<uint8_t>(length)};
      bytes.resize(bytes.size() + length, 0x5A);
      for (size_t i = 0; i < bytes.size(); ++i) {
        b.host.Wait(1);
        b.chip.DebugWrite(bytes[i], b.host.now);
        const size_t expected = i + 1 < bytes.size() ? 0 : dbg::kBurstWrite.answerBytes;
        ASSERT_EQ(b.chip.PendingAnswers(), expected) << "after byte " << i;
      }
      EXPECT_EQ(b.chip.RefusedCommands(), dbg::kBurstWrite.allowedLocked ? 0 : 1);
    }
  }
}

TEST(CcDebugTable, ChipInformationGivesTheBenchChipsSizes) {
  int newer = 0;
  for (const sim::cc::ChipFigures& f : sim::cc::ChipTable()) {
    if (f.generation != sim::cc::Generation::kNewer) continue;
    SCOPED_TRACE(f.name);
    ++newer;
    CcChip chip(f);
    EXPECT_EQ(dbg::FlashSize(f.chipId, chip.ReadXdata(dbg::reg::kXChipInfo0)),
              static_cast<int32_t>(f.flashSize));
    EXPECT_EQ(dbg::RamSize(chip.ReadXdata(dbg::reg::kXChipInfo1)), static_cast<int32_t>(f.ramSize));
  }
  EXPECT_GT(newer, 0);
}

}  // namespace
