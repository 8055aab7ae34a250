// The gang edition's adapter sequences and loops on the wire: pin release,
// port set-up and supply, range-write chunks and refused reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "engine/target/loops.h"
#include "engine/target/power.h"
#include "gang/engine/gang_pins.h"
#include "gang/engine/tests/gang_wire.h"
#include "gang/engine/transfer.h"
#include "protocol/gang_opcodes.h"

namespace {

using gangtest::Bytes;
using gangtest::Find;

class GangSequences : public gangtest::GangWire {};

// The pin release of the gang adapter and of the single-target one: the
// same sequence over each adapter's lines.
TEST_F(GangSequences, PinReleaseByState) {
  struct Row {
    const AdapterPins* pins;
    Bytes head;
    Bytes tail[3];  // any other state, state 1, state 2
  };
  const Row rows[] = {
      {&kGangPins,
       {65, 68, 176, 88, 60, 129, 131},
       {{176, 88, 60, 129, 131}, {69, 64, 177, 89, 61, 128, 130}, {69, 64, 176, 88, 60, 128, 130}}},
      {&kAdapterPins,
       {65, 68, 84, 56, 80, 88, 60, 73, 129, 131},
       {{80, 88, 60, 129, 131}, {81, 89, 61, 128, 130}, {80, 88, 60, 128, 130}}},
  };
  for (const Row& r : rows) {
    for (int32_t state : {1, 2, 0, 7}) {
      backend_.ClearTransfers();
      Adapter_Release_Pins(state, *r.pins);
      Bytes want = r.head;
      const Bytes& tail = r.tail[state == 1 || state == 2 ? state : 0];
      want.insert(want.end(), tail.begin(), tail.end());
      EXPECT_EQ(Stream(), want) << r.pins->name << " " << state;
    }
  }
}

TEST_F(GangSequences, PortSetUpWaitsForTheNextFlush) {
  Adapter_Init_Port(kGangPins);
  EXPECT_TRUE(backend_.Outs().empty());
  Link_Flush(1);
  EXPECT_EQ(Stream(), (Bytes{48, Reset_Line_Opcode(1), 69, 64, 130, 89}));
  // The single-target adapter's goes out at once, with the same bytes.
  backend_.ClearTransfers();
  Adapter_Init_Port(kAdapterPins);
  EXPECT_EQ(backend_.Outs().size(), 1u);
  EXPECT_EQ(Stream(), (Bytes{48, Reset_Line_Opcode(1), 69, 64, 130, 89}));
}

TEST_F(GangSequences, SupplyPathBySource) {
  struct Case {
    int32_t fromAdapter;
    int32_t on;
    Bytes path;
  };
  const Case cases[] = {
      {1, 1, {77, 84, 56, protocol::GANG_SUPPLY_PATH_HIGH}},
      {1, 0, {76, 84, 56, protocol::GANG_SUPPLY_PATH_HIGH}},
      {0, 1, {76, 85, protocol::GANG_SUPPLY_PATH_LOW}},
      {0, 0, {76, 84, protocol::GANG_SUPPLY_PATH_LOW}},
  };
  for (const Case& c : cases) {
    backend_.ClearTransfers();
    g_setup.PowerFromPODEnable = c.fromAdapter;
    Tgt_Power(c.on, kGangPins);
    const Bytes s = Stream();
    ASSERT_GE(s.size(), c.path.size());
    EXPECT_EQ(Bytes(s.end() - static_cast<long>(c.path.size()), s.end()), c.path)
        << c.fromAdapter << c.on;
    EXPECT_EQ(s[0], Reset_Line_Opcode(0)) << "the reset line goes active first";
  }
}

// The two adapters' supply sequences side by side: the switches, the
// transfers (the gang sends the supply level 0 apart) and the waits (the
// single-target adapter holds the reset line 1 ms, and settles by the
// edition's wait after switching off as well; the gang settles by
// VccSettleTime, only when switched on).
TEST_F(GangSequences, SupplySequencesOfBothAdapters) {
  struct Case {
    const AdapterPins* pins;
    int32_t fromAdapter;
    int32_t on;
    Bytes switches;
    // The reset line, the supply level and the switches: 3, or 2 when the
    // level goes with the switches.
    size_t transfers;
    uint64_t waitUs;
  };
  g_setup.VccSettleTime = 300;
  // The gang edition is in use: its settle wait is 100 ms without a
  // setting.
  const Case cases[] = {
      {&kGangPins, 1, 1, {77, 84, 56, protocol::GANG_SUPPLY_PATH_HIGH}, 3, 310000},
      {&kGangPins, 1, 0, {76, 84, 56, protocol::GANG_SUPPLY_PATH_HIGH}, 3, 10000},
      {&kGangPins, 0, 0, {76, 84, protocol::GANG_SUPPLY_PATH_LOW}, 3, 10000},
      {&kAdapterPins, 1, 1, {77, 84}, 3, 111000},
      {&kAdapterPins, 1, 0, {76, 84}, 2, 111000},
      {&kAdapterPins, 0, 1, {76, 85}, 3, 11000},
      {&kAdapterPins, 0, 0, {76, 84}, 2, 11000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pins->name) + " " + std::to_string(c.fromAdapter) +
                 std::to_string(c.on));
    g_setup.PowerFromPODEnable = c.fromAdapter;
    Tgt_Power(1 - c.on, *c.pins);
    backend_.ClearTransfers();
    const uint64_t start = clock_.NowUs();
    EXPECT_EQ(Tgt_Power(c.on, *c.pins), 1);
    EXPECT_EQ(clock_.NowUs() - start, c.waitUs);
    EXPECT_EQ(g_targetSupplyOn, c.on);
    const Bytes s = Stream();
    ASSERT_GE(s.size(), c.switches.size());
    EXPECT_EQ(Bytes(s.end() - static_cast<long>(c.switches.size()), s.end()), c.switches);
    EXPECT_EQ(backend_.Outs().size(), c.transfers);
  }
}

std::vector<std::pair<int32_t, int32_t>> g_chunks;
int32_t RecordChunk(int32_t addr, const uint8_t*, int32_t len, const TargetAccess&) {
  g_chunks.emplace_back(addr, len);
  return 1;
}

TEST_F(GangSequences, RangeWritesGoInChunksOfTheFamily) {
  struct Case {
    int32_t family;
    int32_t addr;
    int32_t len;
    std::vector<std::pair<int32_t, int32_t>> chunks;
  };
  const Case cases[] = {
      {kFamilyDebug, 0x100, 200, {{0x100, 64}, {0x140, 64}, {0x180, 64}, {0x1C0, 8}}},
      {kFamilyBoot, 0x8000, 2048, {{0x8000, 1024}, {0x8400, 1024}}},
  };
  std::fill(g_code.writeMask, g_code.writeMask + kImageSize, 0);
  for (const Case& c : cases) {
    g_targetFamily = c.family;
    Tgt_Select_Family_Ops(kGangAccess);
    g_familyOps.writeBlock = RecordChunk;
    for (int32_t a = c.addr; a < c.addr + c.len; ++a) {
      g_code.writeImage.data[a] = 0x11;
      g_code.writeImage.held.Add(a);
      g_code.writeMask[a] = 1;
    }
    g_chunks.clear();
    EXPECT_EQ(Tgt_Write_Range(c.addr, c.len, kGangAccess), 1);
    EXPECT_EQ(g_chunks, c.chunks) << c.family;
    for (int32_t a = c.addr; a < c.addr + c.len; ++a) g_code.writeMask[a] = 0;
  }
  // Chunks of only 0xFF are skipped; past the flash end nothing is written
  // and no target counts as programmed.
  g_chunks.clear();
  EXPECT_EQ(Tgt_Write_Range(0x200, 256, kGangAccess), 1);
  EXPECT_TRUE(g_chunks.empty());
  EXPECT_EQ(Tgt_Write_Range(g_flashEnd - 10, 64, kGangAccess), 16);
  EXPECT_TRUE(g_chunks.empty());
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.program[t], 0) << t;
}

TEST_F(GangSequences, ReadRangesPastTheFlashAreRefusedWithoutACommand) {
  g_targetFamily = kFamilyDebug;
  Tgt_Select_Family_Ops(kGangAccess);
  Code_Build_Read_Mask(1);
  EXPECT_EQ(Tgt_Read_Range(g_flashEnd - 0x100, 0x400, kGangAccess), 0);
  EXPECT_EQ(Tgt_Read_Range_Unmasked(0x3FC00, 0x800, kGangAccess), 0);
  EXPECT_EQ(Tgt_Read_Range(-1, 0x10, kGangAccess), 0);
  EXPECT_EQ(Tgt_Read_Range(0, 0, kGangAccess), 0);
  std::fill(g_code.readMask, g_code.readMask + 0x400, 0);
  EXPECT_EQ(Tgt_Read_Range(0, 0x400, kGangAccess), 0) << "no byte to read";
  Link_Flush(1);
  EXPECT_TRUE(Stream().empty());
}

}  // namespace
