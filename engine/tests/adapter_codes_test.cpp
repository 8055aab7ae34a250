/*
 * Checks the adapter's conversions between physical values and device bytes against literal
 * numbers: supply codes, sample scaling, clock dividers, probe answers, serial numbers and the
 * info block. Each test builds its own input and opens no adapter. The table tests use EXPECT, so
 * a wrong row does not stop the rows after it, and the streamed input tells which row failed.
 */
#include "engine/adapter/adapter_codes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// For type 6 the rows fit (4000 - mV) / 100 rounded down, with bit 6 set: 3300 gives 7 and 850
// gives 31. At 400 mV the number stays at 31 and bit 6 is clear.
TEST(AdapterCodes, SupplyLevelCodes) {
  struct Case {
    int type, mv, code;
  } cases[] = {
      {4, 3300, 0x03}, {4, 1800, 0x3F}, {4, 2100, 0x3F},      {4, 2300, 0x3C},
      {5, 2500, 0x33}, {2, 2700, 0x30}, {3, 2900, 0x0F},      {4, 3100, 0x0C},
      {8, 3500, 0x00}, {4, 5000, 0x00}, {6, 3300, 7 | 0x40},  {6, 850, 31 | 0x40},
      {6, 400, 31},    {6, 4000, 0x40}, {6, 1800, 22 | 0x40},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Adapter_Vcc_Level_Code(c.type, c.mv), c.code) << c.type << " " << c.mv;
  }
}

// On hardware 2, types 4 and 5 fold each pair of code bits into one operand bit from bit 4 up, so
// 0x0C becomes 0x20 and 0x3F becomes 0x70. On hardware 1 the code goes out unchanged. Type 6 has
// its own opcode, 19.
TEST(AdapterCodes, SupplyCodeOnTheWire) {
  struct Case {
    int hw, type, code;
    uint8_t opcode, operand;
  } cases[] = {
      {2, 6, 0x47, 19, 0x35},  // bit 0 -> 2, bits 1..4 -> 4..7, bit 6 -> 0
      {2, 6, 0x1F, 19, 0xF4}, {2, 6, 0x40, 19, 0x01}, {2, 4, 0x03, 18, 0x10},
      {2, 5, 0x3F, 18, 0x70}, {2, 4, 0x0C, 18, 0x20}, {1, 2, 0x33, 18, 0x33},
      {1, 3, 0x80, 18, 0x80},
  };
  for (const auto& c : cases) {
    auto cmd = Adapter_Vcc_Code_Command(c.hw, c.type, c.code);
    EXPECT_EQ(cmd.opcode, c.opcode) << c.code;
    EXPECT_EQ(cmd.operand, c.operand) << c.code;
  }
}

TEST(AdapterCodes, SamplesDropExtremesAndScale) {
  int samples[6] = {10, 200, 201, 202, 203, 255};
  // The lowest (10) and highest (255) are dropped: 200 + 201 + 202 + 203 = 806.
  EXPECT_EQ(Adapter_Middle_Four_Sum(samples), 806);

  // Channel of the even code in the odd reply bytes, the other in the even.
  uint8_t answers[12];
  // Without 250 and 0 this channel sums to 400. It goes into the even reply bytes and comes back
  // as v.second.
  int a[6] = {100, 101, 99, 250, 0, 100};
  int b[6] = {128, 128, 128, 128, 128, 128};
  for (int i = 0; i < 6; ++i) {
    answers[2 * i] = static_cast<uint8_t>(a[i]);
    answers[2 * i + 1] = static_cast<uint8_t>(b[i]);
  }
  auto v = Adapter_Decode_Samples(answers);
  EXPECT_EQ(v.second, static_cast<int>(400 / 1024.0 * 3.3 * 300));  // 386
  EXPECT_EQ(v.target, 330);                                         // 512 / 1024 * 660

  // A sum above 1000 counts as 0.
  std::memset(answers, 255, sizeof answers);
  // Four samples of 255 sum to 1020, just over the limit.
  v = Adapter_Decode_Samples(answers);
  EXPECT_EQ(v.second, 0);
  EXPECT_EQ(v.target, 0);
}

// The amount added grows with the reading, from 8 at 40 to 16 at 300, while 0 stays 0. The pairs
// 49/50 and 70/71 sit on either side of a step, where the addition goes up by one.
TEST(AdapterCodes, Type6Correction) {
  EXPECT_EQ(Adapter_Type6_Correct(0), 0);
  EXPECT_EQ(Adapter_Type6_Correct(40), 48);
  EXPECT_EQ(Adapter_Type6_Correct(49), 59);
  EXPECT_EQ(Adapter_Type6_Correct(50), 61);
  EXPECT_EQ(Adapter_Type6_Correct(70), 81);
  EXPECT_EQ(Adapter_Type6_Correct(71), 83);
  EXPECT_EQ(Adapter_Type6_Correct(141), 155);
  EXPECT_EQ(Adapter_Type6_Correct(300), 316);
}

TEST(AdapterCodes, AuxRound) {
  // The scales are those of the sampled readings, but the limit of 1000 does not apply: 1023 /
  // 1024 * 990 is cut to 989.
  auto v = Adapter_Decode_Aux_Round(1023, 512);
  EXPECT_EQ(v.second, 989);
  EXPECT_EQ(v.target, 330);
}

TEST(AdapterCodes, MeasurementBlock) {
  uint8_t p[36] = {};
  p[0] = 3300 >> 8, p[1] = 3300 & 0xFF;                    // 3.300 V
  p[2] = 3310 >> 8, p[3] = 3310 & 0xFF;                    // 3.310 V
  p[4] = 0x0C, p[5] = 0xE4;                                // channel 0: 3300 -> 3.3
  // Big-endian 16.16 fixed point: 0x000C8000 is 12 + 0x8000 / 65536 = 12.5.
  p[14] = 0x00, p[15] = 0x0C, p[16] = 0x80, p[17] = 0x00;  // 12.5 mA
  p[18] = 0xFF, p[19] = 0xFF, p[20] = 0x00, p[21] = 0x00;  // -1.0
  p[34] = 0xFF, p[35] = 0x00;                              // -1.0 in 8.8 -> magnitude 1.0
  AdapterMeasurementBlock block{};
  // The return value is the second voltage in mV, as read from p[2] and p[3].
  EXPECT_EQ(Adapter_Decode_Measurement_Block(p, &block), 3310);
  EXPECT_DOUBLE_EQ(block.voltage[0], 3.3);
  EXPECT_DOUBLE_EQ(block.voltage[1], 3.31);
  EXPECT_DOUBLE_EQ(block.channel[0], 3.3);
  EXPECT_DOUBLE_EQ(block.fixed[0], 12.5);
  EXPECT_DOUBLE_EQ(block.fixed[1], -1.0);
  EXPECT_DOUBLE_EQ(block.small, 1.0);
}

// The achieved kHz is base * 1000 / divider, rounded down: 159000 / 26 gives 6115. Requests beyond
// the ends get the nearest end, 20000 for 50000 and 40 for 10.
TEST(AdapterCodes, ClockDividerSearch) {
  struct Case {
    int request, base, divider, achieved;
  } cases[] = {
      {8000, 160, 20, 8000},  {1000, 120, 120, 1000}, {3000, 156, 52, 3000}, {20000, 160, 8, 20000},
      {50000, 160, 8, 20000}, {40, 120, 2996, 40},    {10, 120, 2996, 40},   {333, 120, 360, 333},
      {1199, 120, 100, 1200}, {1200, 158, 132, 1196}, {6100, 159, 26, 6115}, {7000, 154, 22, 7000},
      {2500, 160, 64, 2500},
  };
  for (const auto& c : cases) {
    auto s = Adapter_Clock_Search(c.request);
    EXPECT_EQ(s.baseMHz, c.base) << c.request;
    EXPECT_EQ(s.divider, c.divider) << c.request;
    EXPECT_EQ(s.kHz, c.achieved) << c.request;
  }
}

TEST(AdapterCodes, ProbeAnswers) {
  EXPECT_EQ(Adapter_Hw_Version_Of_Probe(0x1234), 1);
  EXPECT_EQ(Adapter_Hw_Version_Of_Probe(0x12A5), 2);
  EXPECT_EQ(Adapter_Hw_Version_Of_Probe(0x4351), 21);
  EXPECT_EQ(Adapter_Hw_Version_Of_Probe(0x4396), 17);
  EXPECT_EQ(Adapter_Hw_Version_Of_Probe(0x4397), 0);
  EXPECT_EQ(Adapter_Type_Of_Model(false, 0x030C30), 2);
  EXPECT_EQ(Adapter_Type_Of_Model(false, 0x010E30), 3);
  EXPECT_EQ(Adapter_Type_Of_Model(false, 0x112244), 4);
  EXPECT_EQ(Adapter_Type_Of_Model(false, 0x122144), 5);
  EXPECT_EQ(Adapter_Type_Of_Model(false, 0x142042), 6);
  EXPECT_EQ(Adapter_Type_Of_Model(true, 0x1F170F), 7);
  EXPECT_EQ(Adapter_Type_Of_Model(true, 0x1F1311), 8);
  // The flag chooses which models are known: 0x112244 is type 4 without it and unknown, 0, with
  // it.
  EXPECT_EQ(Adapter_Type_Of_Model(true, 0x112244), 0);
  EXPECT_EQ(Adapter_Type_Of_Model(false, 0x1F1311), 0);
}

TEST(AdapterCodes, SerialNumbersKeepThirteenBits) {
  uint8_t info[128] = {};
  info[16] = 12;
  info[18] = 0xE5;  // the top three bits are not part of the number
  info[19] = 0x10;
  // 0xE5 & 0x1F leaves 5, so the low part is 0x0510 = 1296; info[16] counts ten-thousands.
  EXPECT_EQ(Adapter_Serial_From_Info(info), 20000000 + 120000 + 0x0510);
  info[18] = 0x05;
  EXPECT_EQ(Adapter_Serial_From_Info(info), 20121296);

  // 0x65 is 011 00101 in binary: 3 on top, and 5 as the high byte of 0x0522.
  info[9] = 0x65;  // 3 ten-thousands in the top bits
  info[10] = 0x22;
  EXPECT_EQ(Adapter_Serial_From_Info_Type0(info), 20040000 + 30000 + 0x0522);
}

TEST(AdapterCodes, InfoBlock) {
  auto block = Adapter_Make_Info_Block(20123456, 5, 1);
  // The serial is stored big-endian: 20123456 is 0x01330F40.
  const uint8_t head[8] = {0x01, 0x33, 0x0F, 0x40, 5, 1, 0, 0};
  EXPECT_EQ(std::memcmp(block.bytes, head, 8), 0);
  for (int i = 8; i < 30; ++i) EXPECT_EQ(block.bytes[i], 0) << i;
  EXPECT_EQ(Adapter_Info_Block_Valid(block), 1);
  EXPECT_EQ(Adapter_Info_Block_Serial(block), 20123456);
  // The sum covers bytes 0..29 and starts at a fixed value, so an erased
  // block is not valid.
  for (int i : {0, 4, 5, 17, 29, 31}) {
    auto bad = block;
    bad.bytes[i] ^= 0x40;
    EXPECT_EQ(Adapter_Info_Block_Valid(bad), 0) << i;
  }
  AdapterInfoBlock zero{};
  EXPECT_EQ(Adapter_Info_Block_Valid(zero), 0);
  AdapterInfoBlock erased;
  std::memset(erased.bytes, 0xFF, 32);
  EXPECT_EQ(Adapter_Info_Block_Valid(erased), 0);
}

// Trailing spaces belong to the names, and a number without a name, negative ones included, gives
// dashes.
TEST(AdapterCodes, ModelNames) {
  EXPECT_STREQ(Adapter_Model_Name(0), "Quelvane-1x");
  EXPECT_STREQ(Adapter_Model_Name(3), "Tervanx-3x ");
  EXPECT_STREQ(Adapter_Model_Name(6), "Vomix-6x   ");
  EXPECT_STREQ(Adapter_Model_Name(8), "ZQ-Pro-ISO");
  EXPECT_STREQ(Adapter_Model_Name(1), "-----");
  EXPECT_STREQ(Adapter_Model_Name(-1), "-----");
}

}  // namespace
