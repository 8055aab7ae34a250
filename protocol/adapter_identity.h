// What an adapter tells about itself: the hardware probe answers, the model
// probe read-backs, the information bytes and the identity block that the
// host keeps in the memory of an older adapter. Host code and the bench name
// these values from here.
#pragma once

#include <array>
#include <cstdint>

namespace protocol {

// Answers of the hardware probe (16 bits at reply bytes 1-2).
struct HwProbeAnswer {
  uint16_t answer;
  int hwVersion;
};
constexpr std::array<HwProbeAnswer, 4> kHwProbeAnswers = {{
    {0x1234, 1},
    {0x12A5, 2},
    {0x4351, 21},
    {0x4396, 17},
}};

// The model probe writes three patterns to the adapter's model port and reads
// back three bytes; the masked read-backs, first one high, identify the
// adapter type. Hardware version 1 uses the patterns 1, 4, 16 (mask 0x3F);
// version 2 and the newer adapters 16, 32, 64 (masks 0x77 and 0xFF).
struct ModelSignature {
  int adapterType;
  bool newer;      // read with the newer adapters' patterns and mask
  bool version2;   // an older adapter of hardware version 2
  uint32_t value;  // the three masked read-backs, first one high
};
constexpr std::array<uint8_t, 3> kModelPatternsV1 = {1, 4, 16};
constexpr std::array<uint8_t, 3> kModelPatternsV2 = {16, 32, 64};
constexpr uint8_t kModelMaskV1 = 0x3F;
constexpr uint8_t kModelMaskV2 = 0x77;
constexpr uint8_t kModelMaskNewer = 0xFF;
constexpr std::array<ModelSignature, 7> kModelSignatures = {{
    {2, false, false, 0x030C30},
    {3, false, false, 0x010E30},
    {4, false, true, 0x112244},
    {5, false, true, 0x122144},
    {6, false, true, 0x142042},
    {7, true, false, 0x1F170F},
    {8, true, false, 0x1F1311},
}};

// Information bytes: 128 bytes in an adapter's configuration memory.
constexpr int kInfoByteCount = 128;
constexpr int kInfoWordCount = kInfoByteCount / 4;
// Newer adapters answer information words only to requests that carry this
// key and magic value after the command.
constexpr uint8_t kInfoRequestKey = 166;
constexpr uint16_t kInfoRequestMagic = 0x6344;
constexpr int kInfoWordsPerRequest = 8;
// Positions of the values the host reads from them.
constexpr int kInfoSerialThousands = 16;  // serial: ten-thousands above the base
constexpr int kInfoSerialHigh = 18;       // low 13 bits of the rest, high part
constexpr int kInfoSerialLow = 19;
constexpr int kInfoModelByte = 13;      // bit 0: auxiliary measurement channel
constexpr int kInfoVersionDigits = 21;  // two decimal digits of the board version
constexpr int kInfoProductText = 32;    // 32 characters, NUL-padded
constexpr int kInfoProductTextLength = 32;
constexpr int kInfoBoardName = 64;  // 16 characters
constexpr int kInfoBoardNameLength = 16;
// The first adapter generation (type 0) keeps its serial in bytes 9 and 10.
constexpr int kInfoType0SerialHigh = 9;
constexpr int kInfoType0SerialLow = 10;
constexpr int kInfoType0Generation = 11;

// Serial numbers of adapters lie in this range.
constexpr int32_t kSerialBase = 20000000;
constexpr int32_t kSerialType0Base = 20040000;
constexpr int32_t kSerialFirst = 20000001;
constexpr int32_t kSerialLast = 20999999;

// Status reply: the older adapters' firmware version code is
// byte 13 + byte 12 * 10 + byte 10 * 100; from this code on they keep a
// serial text set by the host.
constexpr int kStatusVersionHundreds = 10;
constexpr int kStatusVersionTens = 12;
constexpr int kStatusVersionUnits = 13;
constexpr int kSerialTextVersionFrom = 5431;
constexpr int kSerialTextLength = 10;

// Memory of the older adapters: 16 KB, addressed with 16 bits.
constexpr int kAdapterMemorySize = 0x4000;
// The identity block that the host keeps in it.
constexpr uint16_t kInfoBlockAddress = 0xCC0;
constexpr int kInfoBlockSize = 32;
constexpr int kInfoBlockSumAt = 30;
// Start value of the identity block's 16-bit sum.
constexpr uint16_t kInfoBlockSumSeed = 0x59D3;

}  // namespace protocol
