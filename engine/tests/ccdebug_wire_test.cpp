// What the debug-interface family puts on the wire, seen by a recording
// USB device: commands whole within their packets, packets within 63
// bytes, and the pieces of long writes collected into one frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/adapter/supply.h"
#include "engine/ccdebug/access_link.h"
#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/loops.h"
#include "engine/target/power.h"
#include "engine/target/target_state.h"
#include "platform/os/clock.h"
#include "platform/usb/scripted.h"

namespace {

using platform::usb::ScriptedBackend;
using Recording = std::vector<std::vector<uint8_t>>;

// Operand bytes after each opcode this family sends; -1: a count byte
// follows (then that many bytes), -2: address then count (then bytes).
int OperandBytes(uint8_t op) {
  switch (op) {
    case 96:
    case 97:
    case 132:
      return 1;
    case 100:
    case 101:
      return 2;
    case 104:
    case 105:
      return 3;
    case 108:
    case 109:
      return 4;
    case 112:
    case 168:
      return -1;
    case 148:
      return -2;
    case 136:
      return 2;
    case 140:
      return 4;
    case 52:
    case 53:
    case 54:
    case 55:
    case 60:
    case 61:
    case 124:
    case 164:
    case 165:
      return 0;
    default:
      return -3;
  }
}

struct Parsed {
  std::vector<std::vector<uint8_t>> commands;
  std::vector<int> packetLengths;
  std::vector<int> packetsPerTransfer;
  bool ok = true;
};

// Splits transfers into 64-byte slots and each packet into whole commands.
Parsed Parse(const Recording& transfers) {
  Parsed p;
  for (const auto& t : transfers) {
    const size_t length = t.size() - 1;  // the transport's trailing zero byte
    int packets = 0;
    for (size_t slot = 0; slot < length; slot += 64, ++packets) {
      const size_t end = std::min(length, slot + 63);
      size_t i = slot + 1;
      while (i < end && t[i] != 0x21 && t[i] != 0x00) {
        const uint8_t op = t[i];
        int n = OperandBytes(op);
        if (n == -1) n = 1 + (i + 1 < end ? t[i + 1] : 0);
        if (n == -2) n = 2 + (i + 2 < end ? t[i + 2] : 0);
        if (n < 0 || i + 1 + n > end) {
          ADD_FAILURE() << "command " << int(op) << " runs past its packet";
          p.ok = false;
          break;
        }
        p.commands.emplace_back(t.begin() + i, t.begin() + i + 1 + n);
        i += 1 + n;
      }
      p.packetLengths.push_back(static_cast<int>(i - slot));
    }
    p.packetsPerTransfer.push_back(packets);
  }
  return p;
}

class DebugWire : public ::testing::Test {
 protected:
  void SetUp() override {
    Setup_Reset_Defaults();
    g_setup.SelectedProcessorIndex = 26;  // CC2530F256
    ASSERT_GT(Devtable_Select(), 0);
    platform::usb::DeviceInfo info;
    info.vendorId = protocol::kVendorId;
    info.productId = protocol::kProductIdType8;
    info.serial = "20041234_0100_3100";
    info.position = "1-1";
    backend_.AddDevice(info);
    Link_Construct();
    ASSERT_EQ(Link_Open_Adapter(-1), 1);
    ASSERT_EQ(Link_Open_Adapter(0), 1);
    g_link.hwVersion = 21;
    Link_New_Packet();
    backend_.ClearTransfers();
  }
  void TearDown() override {
    Link_Close();
    Setup_Reset_Defaults();
  }
  Recording recording() const { return backend_.Outs(); }

  platform::os::VirtualClock clock_;
  platform::os::ScopedClock scopedClock_{clock_};
  ScriptedBackend backend_;
  platform::usb::ScopedBackend scoped_{backend_};
};

TEST_F(DebugWire, XdataWriteOf120BytesIsThreePiecesInOneTransfer) {
  std::vector<uint8_t> data(120);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(Tgt_Dbg_Write_Xdata(0x1000, data.data(), 120), 1);
  ASSERT_EQ(recording().size(), 1u);
  Parsed p = Parse(recording());
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.commands.size(), 4u);
  EXPECT_EQ(p.commands[0], (std::vector<uint8_t>{108, 0x57, 0x90, 0x10, 0x00}));
  std::vector<uint8_t> joined;
  const int sizes[3] = {52, 52, 16};
  for (int k = 0; k < 3; ++k) {
    const auto& c = p.commands[1 + k];
    EXPECT_EQ(c[0], 112);
    EXPECT_EQ(c[1], sizes[k]);
    joined.insert(joined.end(), c.begin() + 2, c.end());
  }
  EXPECT_EQ(joined, data);
  EXPECT_EQ(p.packetsPerTransfer[0], 3);
}

TEST_F(DebugWire, RefusedRanges) {
  uint8_t buffer[17] = {};
  EXPECT_EQ(Tgt_Dbg_Write_Data(0xF0, buffer, 16) != 0, true);
  EXPECT_EQ(Tgt_Dbg_Write_Data(0xF0, buffer, 17), 0);
  EXPECT_EQ(Tgt_Dbg_Write_Xdata(0xFFF0, buffer, 17), 0);
  EXPECT_EQ(Tgt_Dbg_Read_Xdata(0xFFF0, buffer, 17), 0);
  EXPECT_EQ(Tgt_Dbg_Read_Xdata_Byte(0x10000), -1);
}

// Burst lengths whose last piece is a whole 52 bytes leave no room for the
// nine closing bytes in its packet; every length must stay within the
// packets.
TEST_F(DebugWire, BurstWritesNeverOverfillAPacket) {
  for (int len = 1; len <= 259; ++len) {
    SCOPED_TRACE(len);
    backend_.ClearTransfers();
    std::vector<uint8_t> data(len);
    for (int i = 0; i < len; ++i) data[i] = static_cast<uint8_t>(0xC0 ^ i);
    ASSERT_NE(Tgt_Dbg_Burst_Write(data.data(), len), 0);
    Link_Flush(1);
    ASSERT_EQ(g_link.overrun, 0);
    Parsed p = Parse(recording());
    ASSERT_TRUE(p.ok);
    for (int l : p.packetLengths) EXPECT_LE(l, 63);
    // DMA set-up, WR_CONFIG, the raw bursts, the last byte, WR_CONFIG, DMA abort.
    ASSERT_GE(p.commands.size(), 6u);
    EXPECT_EQ(p.commands[0], (std::vector<uint8_t>{148, 0xD4, 3, 0x70, 0x00, 0x01}));
    EXPECT_EQ(p.commands[1], (std::vector<uint8_t>{100, 0x1D, 0x22}));
    std::vector<uint8_t> burst;
    size_t k = 2;
    for (; k < p.commands.size() && p.commands[k][0] == 168; ++k)
      burst.insert(burst.end(), p.commands[k].begin() + 2, p.commands[k].end());
    ASSERT_EQ(k + 3, p.commands.size());
    EXPECT_EQ(p.commands[k], (std::vector<uint8_t>{96, data.back()}));
    EXPECT_EQ(p.commands[k + 1], (std::vector<uint8_t>{100, 0x1D, 0x26}));
    EXPECT_EQ(p.commands[k + 2], (std::vector<uint8_t>{148, 0xD6, 1, 0x81}));
    std::vector<uint8_t> expected = {static_cast<uint8_t>(0x80 | ((len >> 8) & 3)),
                                     static_cast<uint8_t>(len)};
    expected.insert(expected.end(), data.begin(), data.end() - 1);
    EXPECT_EQ(burst, expected);
  }
}

// Each edition splits a burst into its own pieces: the first raw command
// carries burstFirst data bytes, each later one dataPiece, the last what
// is left (the final byte goes separately).
TEST_F(DebugWire, BurstPiecesFollowTheEdition) {
  struct Case {
    const EngineEdition* edition;
    int first;
    int piece;
  };
  const Case cases[] = {
      {&kSingleEdition, 38, 52},
      {&kSingleLibraryEdition, 36, 50},
      {&kDebugLibraryEdition, 36, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition->name);
    Engine_Set_Edition(*c.edition);
    for (const int len : {2, 37, 38, 87, 259}) {
      SCOPED_TRACE(len);
      backend_.ClearTransfers();
      std::vector<uint8_t> data(len);
      for (int i = 0; i < len; ++i) data[i] = static_cast<uint8_t>(0x5A ^ (i * 3));
      ASSERT_NE(Tgt_Dbg_Burst_Write(data.data(), len), 0);
      Link_Flush(1);
      Parsed p = Parse(recording());
      ASSERT_TRUE(p.ok);
      std::vector<int> pieces;
      for (const auto& command : p.commands) {
        if (command[0] == 168) pieces.push_back(static_cast<int>(command.size()) - 2);
      }
      // The first piece also carries the burst command and its count.
      std::vector<int> expected = {std::min(len - 1, c.first) + 2};
      for (int done = std::min(len - 1, c.first); done < len - 1; done += c.piece) {
        expected.push_back(std::min(c.piece, len - 1 - done));
      }
      EXPECT_EQ(pieces, expected);
    }
  }
  Engine_Set_Edition(kSingleEdition);
}

// An adapter that never answers: nothing it "says" may pass for a chip,
// an erased chip or a written block.
TEST_F(DebugWire, SilenceIsNeverSuccess) {
  g_debugAccess = 1;
  EXPECT_EQ(Tgt_Dbg_Probe(), 1);
  EXPECT_EQ(g_debugAccess, 0);
  EXPECT_EQ(Tgt_Connect(), 600);
  EXPECT_EQ(Tgt_Dbg_Erase_Chip(0), 631);
  EXPECT_EQ(Tgt_Dbg_Erase_Page(0x800), 631);
  const uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(Tgt_Dbg_Write_Flash(0x100, data, 4), 604);
  uint8_t buffer[8];
  EXPECT_EQ(Tgt_Dbg_Read_Block(0, buffer, 8), 0);
  EXPECT_EQ(Tgt_Dbg_Read_Code_Byte_Checked(0), -1);
  EXPECT_EQ(Tgt_Dbg_Read_Xdata_Byte(0x6276), -1);
  uint32_t sum = 0;
  EXPECT_EQ(Tgt_Dbg_Range_Sum(0, 0x1000, 1024, &sum), 0);
  EXPECT_EQ(Tgt_Range_Blank(0x1000, 1024), 630);
}

// The link's access row without answers: no record is taken from silence.
TEST_F(DebugWire, TheAccessRowTakesNoAnswerFromSilence) {
  const TargetBytes kept = {1, 2, 3, 4, 5, 6};
  TargetBytes record = kept;
  EXPECT_EQ(kLinkAccess.readCodeByte(0x100, record), 0);
  EXPECT_EQ(record, kept);
  EXPECT_EQ(kLinkAccess.readXdataByte(0x6276, record), 0);
  EXPECT_EQ(record, kept);
  const uint8_t instr[4] = {0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(kLinkAccess.instrAnswer(instr, 1, record), 0);
  EXPECT_EQ(record, kept);
  EXPECT_EQ(kLinkAccess.readStatus(record), 0);
  EXPECT_EQ(record, TargetBytes{});
  uint8_t buffer[8];
  EXPECT_EQ(kLinkAccess.readCode(0, buffer, 8), 0);
  EXPECT_EQ(kLinkAccess.readData(0x70, buffer, 8), 0);
  // An instruction is one to three bytes: nothing else is sent.
  const int32_t queued = g_link.packetLength;
  EXPECT_EQ(kLinkAccess.instrAnswer(instr, 4, record), 0);
  EXPECT_EQ(kLinkAccess.instrAnswer(instr, 0, record), 0);
  EXPECT_EQ(g_link.packetLength, queued);
}

bool Contains(const Recording& transfers, std::vector<uint8_t> run) {
  for (const auto& t : transfers) {
    if (std::search(t.begin(), t.end(), run.begin(), run.end()) != t.end()) return true;
  }
  return false;
}

TEST_F(DebugWire, ResetLineAndDelays) {
  const int32_t cases[4][3] = {{0, 0, 52}, {0, 1, 53}, {1, 0, 54}, {1, 1, 55}};
  for (const auto& c : cases) {
    g_setup.Reset3stEn = c[0];
    EXPECT_EQ(Reset_Line_Opcode(c[1]), c[2]);
  }
  const struct {
    int32_t index;
    uint64_t us;
  } delays[] = {{0, 10000}, {1, 100000}, {2, 200000}, {3, 500000}, {4, 7000}, {5, 0}};
  g_setup.ResetPulseTime = 7;
  for (const auto& d : delays) {
    g_setup.ResetTimeIndex = d.index;
    const uint64_t start = clock_.NowUs();
    Tgt_Reset_Delay(0);
    EXPECT_EQ(clock_.NowUs() - start, d.us) << d.index;
  }
}

// A debug entry drives reset with the commands its rules give, waits
// through them after each edge and applies their map before the entry
// command; without rules the setup's three-state reset is used.
TEST_F(DebugWire, DebugEntryFollowsItsRules) {
  static std::vector<int32_t> waits;
  static int applied;
  waits.clear();
  applied = 0;
  const DebugEntryRules rules = {
      .resetLine = [](int32_t level) { return static_cast<uint8_t>(level ? 53 : 52); },
      .resetWait = [](int32_t which) { waits.push_back(which); },
      .applyMap =
          [] {
            ++applied;
            g_newGeneration = 0;
          },
  };
  g_setup.Reset3stEn = 1;
  g_newGeneration = 1;
  Tgt_Dbg_Enter_Debug(rules);
  const Parsed p = Parse(recording());
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.commands.size(), 11u);
  const std::vector<std::vector<uint8_t>> expected = {
      {52},  {61},       {60}, {61}, {60}, p.commands[5], {53}, {164}, {100, 0x55, 0x00},
      {124}, {132, 0x68}};
  EXPECT_EQ(p.commands, expected);
  EXPECT_EQ(p.commands[5][0], 136);
  EXPECT_EQ(waits, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(applied, 1);

  backend_.ClearTransfers();
  Tgt_Dbg_Enter_Debug();
  const Parsed q = Parse(recording());
  ASSERT_FALSE(q.commands.empty());
  EXPECT_EQ(q.commands.front(), std::vector<uint8_t>{54});
  EXPECT_EQ(q.commands[6], std::vector<uint8_t>{55});
}

TEST_F(DebugWire, FlashTimingOfAClock) {
  const int32_t cases[][2] = {{16000, 21}, {0, 12},     {9000, 12}, {24381, 32},
                              {33000, 43}, {38095, 50}, {40000, 50}};
  for (const auto& c : cases) EXPECT_EQ(Tgt_Dbg_Flash_Timing(c[0]), c[1]) << c[0];
}

TEST_F(DebugWire, PowerSwitchesBySupplySource) {
  g_setup.PowerFromPODEnable = 0;
  uint64_t start = clock_.NowUs();
  EXPECT_EQ(Tgt_Power(1), 1);
  EXPECT_TRUE(Contains(recording(), {76, 85}));
  EXPECT_LT(clock_.NowUs() - start, 50000u);
  EXPECT_EQ(g_targetSupplyOn, 1);
  backend_.ClearTransfers();
  g_setup.PowerFromPODEnable = 1;
  start = clock_.NowUs();
  EXPECT_EQ(Tgt_Power(1), 1);
  EXPECT_TRUE(Contains(recording(), {77, 84}));
  EXPECT_GE(clock_.NowUs() - start, 60000u);
  EXPECT_EQ(Tgt_Power(0), 1);
  EXPECT_EQ(g_targetSupplyOn, 0);
  EXPECT_EQ(g_vccMillivolts, 0);
}

}  // namespace
