/*
 * Computes supply codes, voltages, clock settings, serial numbers and identity blocks, and keeps
 * no state between calls. A supply level takes two steps: Adapter_Vcc_Level_Code picks the code,
 * then Adapter_Vcc_Code_Command rearranges its bits for the hardware version. Multi-byte values in
 * information and identity blocks are read and written with the high byte first. Lookups that find
 * nothing give 0 or dashes instead of an error.
 */
#include "engine/adapter/adapter_codes.h"

#include <algorithm>
#include <cstdlib>

#include "protocol/adapter_identity.h"
#include "protocol/adapter_supply.h"

namespace {

constexpr uint8_t kDacTable[8] = {0x3F, 0x3C, 0x33, 0x30, 0x0F, 0x0C, 0x03, 0x00};

int Bit(int value, int bit) {
  return (value >> bit) & 1;
}

uint16_t U16At(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t U32At(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The divider among d0 - 4 .. d0 + 4 (even steps) whose frequency lies
// closest to f; the smaller divider wins on equal errors.
int PickDivider(int numerator, int d0, int f) {
  // d0 must be above 4, or this divides by zero or less; Adapter_Clock_Search passes at least 6.
  // If the first candidate is more than 9999 off, the search restarts from d0 with an error of
  // 10000.
  int best = d0 - 4;
  int bestError = std::abs(numerator / best - f);
  if (bestError > 9999) {
    bestError = 10000;
    best = d0;
  }
  for (int d = d0 - 2; d <= d0 + 4; d += 2) {
    int error = std::abs(numerator / d - f);
    if (error < bestError) {
      bestError = error;
      best = d;
    }
  }
  return best;
}

}  // namespace

int Adapter_Vcc_Level_Code(int adapterType, int millivolts) {
  if (adapterType == 6) {
    // For 3300 mV, c is 24 and the code is 31 - 24 = 7 with 0x40 set, so 0x47. A level of 500 mV
    // or less gives 0x1F, without the enable bit.
    int c = std::clamp((millivolts - 850) / 100, 0, 31);
    return (31 - c) | (millivolts > 500 ? 0x40 : 0);
  }
  int index = std::clamp((millivolts - 2100) / 200, 0, 7);
  return kDacTable[index];
}

AdapterVccCommand Adapter_Vcc_Code_Command(int hwVersion, int adapterType, int code) {
  if (hwVersion == 2 && adapterType == 6) {
    int wire = Bit(code, 0) << 2 | ((code >> 1) & 0x0F) << 4 | Bit(code, 6);
    return {19, static_cast<uint8_t>(wire)};
  }
  if (hwVersion == 2) {
    // Bits 0, 2 and 4 are enough, because each equals the bit above it in the kDacTable entries:
    // 0x33 becomes 0x50.
    int wire = Bit(code, 0) << 4 | Bit(code, 2) << 5 | Bit(code, 4) << 6;
    return {18, static_cast<uint8_t>(wire)};
  }
  return {18, static_cast<uint8_t>(code)};
}

int Adapter_Middle_Four_Sum(const int samples[6]) {
  int sorted[6];
  // Sorting a copy leaves the caller's samples in order; the lowest and the highest are then
  // dropped as outliers.
  std::copy(samples, samples + 6, sorted);
  std::sort(sorted, sorted + 6);
  return sorted[1] + sorted[2] + sorted[3] + sorted[4];
}

AdapterVoltagePair Adapter_Decode_Samples(const uint8_t answers[12]) {
  int first[6], second[6];
  for (int i = 0; i < 6; ++i) {
    first[i] = answers[2 * i];
    second[i] = answers[2 * i + 1];
  }
  int s1 = Adapter_Middle_Four_Sum(first);
  int s2 = Adapter_Middle_Four_Sum(second);
  // Four 8-bit samples can add up to 1020; a sum above 1000 counts as no reading and becomes 0.
  // Otherwise a sum of 400 gives a target of 257, which is 2.57 V.
  if (s1 > 1000) s1 = 0;
  if (s2 > 1000) s2 = 0;
  AdapterVoltagePair v;
  v.second = static_cast<int>(s1 / 1024.0 * 3.3 * 300);
  v.target = static_cast<int>(s2 / 1024.0 * 3.3 * 200);
  return v;
}

int Adapter_Type6_Correct(int t) {
  return protocol::Type6SenseCorrection(t);
}

AdapterVoltagePair Adapter_Decode_Aux_Round(int valueA, int valueB) {
  AdapterVoltagePair v;
  v.second = static_cast<int>(valueA / 1024.0 * 3 * 3.3 * 100);
  v.target = static_cast<int>(valueB / 1024.0 * 2 * 3.3 * 100);
  return v;
}

int Adapter_Decode_Measurement_Block(const uint8_t payload[36], AdapterMeasurementBlock* block) {
  int mv0 = U16At(payload);
  int mv1 = U16At(payload + 2);
  // A null block is allowed when the caller wants only the larger voltage.
  if (block) {
    block->voltage[0] = mv0 * 0.001;
    block->voltage[1] = mv1 * 0.001;
    for (int i = 0; i < 5; ++i) block->channel[i] = U16At(payload + 4 + 2 * i) * 0.001;
    for (int i = 0; i < 5; ++i) {
      // The words are signed, so the cast must come before the division: 0x00018000 gives 1.5.
      block->fixed[i] = static_cast<int32_t>(U32At(payload + 14 + 4 * i)) / 65536.0;
    }
    block->small = std::abs(static_cast<int16_t>(U16At(payload + 34))) / 256.0;
  }
  return std::max(mv0, mv1);
}

AdapterClockSetting Adapter_Clock_Search(int kHz) {
  int f = std::clamp(kHz, 40, 20000);
  int base;
  int divider;
  if (f < 1200) {
    base = 120;
    int d0 = std::max((120000 / f) & ~1, 8);
    divider = PickDivider(120000, d0, f);
  } else {
    int r = std::max((160000 / f) & ~1, 8);
    // Rounding the base down to whole MHz can lower d0, which the divider search makes up for. For
    // 13334 kHz, r is 10, base 133 and d0 8, yet divider 10 wins with 13300 kHz.
    base = f * r / 1000;
    int d0 = (base * 1000 / f) & ~1;
    divider = PickDivider(base * 1000, d0, f);
    // With the divider fixed, the base is shifted by -2 to +2 MHz to get closer still; on equal
    // errors the lower base wins.
    int bestAdjust = -2;
    int bestError = std::abs((base * 1000 - 2000) / divider - f);
    if (bestError > 9999) {
      bestError = 10000;
      bestAdjust = 0;
    }
    for (int adjust = -1; adjust <= 2; ++adjust) {
      int error = std::abs((base * 1000 + adjust * 1000) / divider - f);
      if (error < bestError) {
        bestError = error;
        bestAdjust = adjust;
      }
    }
    base += bestAdjust;
  }
  divider = std::min(divider, 4096);
  return {base, divider, base * 1000 / divider};
}

int Adapter_Hw_Version_Of_Probe(uint16_t answer) {
  for (const auto& row : protocol::kHwProbeAnswers) {
    if (row.answer == answer) return row.hwVersion;
  }
  return 0;
}

int Adapter_Type_Of_Model(bool newer, uint32_t value) {
  for (const auto& row : protocol::kModelSignatures) {
    if (row.newer == newer && row.value == value) return row.adapterType;
  }
  return 0;
}

int32_t Adapter_Serial_From_Info(const uint8_t info[128]) {
  // The mask keeps the low five bits of the high byte: 0x24 and 0x10 give 0x0410, or 1040. A third
  // byte counts ten thousands.
  int low = ((info[protocol::kInfoSerialHigh] << 8) & 0x1FFF) | info[protocol::kInfoSerialLow];
  return low + info[protocol::kInfoSerialThousands] * 10000 + protocol::kSerialBase;
}

int32_t Adapter_Serial_From_Info_Type0(const uint8_t info[128]) {
  int high = info[protocol::kInfoType0SerialHigh];
  int low = ((high << 8) & 0x1FFF) | info[protocol::kInfoType0SerialLow];
  // Here the top three bits of the high byte count the ten thousands: 0x45 with low byte 0x10
  // gives 2 * 10000 + 1296, plus the base.
  return (high / 32) * 10000 + low + protocol::kSerialType0Base;
}

uint16_t Adapter_Info_Block_Sum(const uint8_t bytes[32]) {
  uint16_t sum = protocol::kInfoBlockSumSeed;
  // The sum wraps at 16 bits. It must stop before byte 30, where Adapter_Make_Info_Block stores it
  // afterwards.
  for (int i = 0; i < protocol::kInfoBlockSumAt; ++i) sum = static_cast<uint16_t>(sum + bytes[i]);
  return sum;
}

AdapterInfoBlock Adapter_Make_Info_Block(int32_t serial, int adapterType, int modelByte) {
  AdapterInfoBlock block{};
  auto s = static_cast<uint32_t>(serial);
  block.bytes[0] = static_cast<uint8_t>(s >> 24);
  block.bytes[1] = static_cast<uint8_t>(s >> 16);
  block.bytes[2] = static_cast<uint8_t>(s >> 8);
  block.bytes[3] = static_cast<uint8_t>(s);
  block.bytes[4] = static_cast<uint8_t>(adapterType);
  block.bytes[5] = static_cast<uint8_t>(modelByte);
  // The sum comes after the last data byte is set; bytes 6 to 29 stay zero and later changes to
  // the block would need a new sum.
  uint16_t sum = Adapter_Info_Block_Sum(block.bytes);
  block.bytes[30] = static_cast<uint8_t>(sum >> 8);
  block.bytes[31] = static_cast<uint8_t>(sum);
  return block;
}

int Adapter_Info_Block_Valid(const AdapterInfoBlock& block) {
  return Adapter_Info_Block_Sum(block.bytes) == U16At(block.bytes + 30) ? 1 : 0;
}

int32_t Adapter_Info_Block_Serial(const AdapterInfoBlock& block) {
  // The sum is not checked here; Adapter_Info_Block_Valid does that.
  return static_cast<int32_t>(U32At(block.bytes));
}

const char* Adapter_Model_Name(int adapterType) {
  // Some names end in blanks that belong to the string, so an exact comparison must include them.
  // Type 1 and the list's initial -1 fall to the default.
  switch (adapterType) {
    case 0:
      return "Quelvane-1x";
    case 2:
      return "Quelvane-2x";
    case 3:
      return "Tervanx-3x ";
    case 4:
      return "Quelvane-4x";
    case 5:
      return "Tervanx-5x ";
    case 6:
      return "Vomix-6x   ";
    case 7:
      return "Zephrix-ISO";
    case 8:
      return "ZQ-Pro-ISO";
    default:
      return "-----";
  }
}
