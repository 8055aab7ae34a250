/*
 * Runs one chosen sum or CRC over several address ranges at once, then patches the results into
 * the code buffer and reports them. Checksum_Select_Algorithm must come first, since it picks the
 * update step, builds the CRC table and resets the banks. Checksum_Feed then takes the code in
 * ascending address order, in one or more pieces, and Checksum_Finish judges coverage and
 * finalises the results. Only after that do Checksum_Place_Results and Checksum_Report_Text have
 * final values to use. All state is global, so one run can be in progress at a time.
 */
#include "engine/checksum/checksum_banks.h"

#include <algorithm>
#include <cstdio>

#include "engine/setup/setup_keys.h"

ChecksumBank g_checksumBanks[kChecksumBankCount] = {};

// Rows are found by id, not by position. The 0x11021 in the CRC16 name includes the implicit x^16
// term; the table builder gets only the low part, 0x1021.
const ChecksumAlgorithm g_checksumAlgorithms[] = {
    {0, 0, 0, 0, " n o n e "},
    {1, 0, 8, 16, "Arithmetic sum            ( 8b / 16b )"},
    {2, 0, 8, 32, "Arithmetic sum            ( 8b / 32b )"},
    {3, 0, 16, 16, "Arithmetic sum            (16b / 16b )"},
    {4, 0, 16, 32, "Arithmetic sum            (16b / 32b )"},
    {5, 0, 8, 16, "CRC16 (Poly = 0x11021)    ( 8b / 16b )"},
    {6, 1, 8, 16, "CRC16 defined polynomial  ( 8b / 16b )"},
    {7, 0, 8, 32, "CRC32 (Poly = 0x04C11DB7) ( 8b / 32b )"},
    {8, 1, 8, 32, "CRC32 defined polynomial  ( 8b / 32b )"},
    {-1, 0, 0, 0, nullptr},
};

int32_t g_checksumWordBits = 0;
int32_t g_checksumResultBits = 0;

namespace {

enum class Update { kNone, kSum8, kSum16, kCrc16, kCrc32 };

Update g_update = Update::kNone;
// Shared by both CRC widths, so it matches g_update only until the next algorithm is selected.
uint32_t g_table[256];

// Most significant bit first. For i = 1 the set bit reaches 0x8000 after seven shifts and the
// eighth folds in the polynomial, so with 0x1021 entry 1 is 0x1021. Bits carried above 15 are
// dropped by the final mask.
void BuildCrc16Table(uint32_t poly) {
  poly &= 0xFFFF;
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t v = i << 8;
    for (int b = 0; b < 8; ++b) v = (v & 0x8000) ? ((v << 1) ^ poly) : (v << 1);
    g_table[i] = v & 0xFFFF;
  }
}

// Least significant bit first, so the polynomial is mirrored before use: 0x04C11DB7 becomes
// 0xEDB88320, which is also entry 128.
void BuildCrc32Table(uint32_t poly) {
  uint32_t reversed = 0;
  for (int b = 0; b < 32; ++b) {
    if (poly & (1u << b)) reversed |= 1u << (31 - b);
  }
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t v = i;
    for (int b = 0; b < 8; ++b) v = (v & 1) ? ((v >> 1) ^ reversed) : (v >> 1);
    g_table[i] = v;
  }
}

// Sums wrap at 32 bits here even for a 16-bit result; Checksum_Finish cuts them down. The CRC
// cases take one byte per call, which is why their table rows have 8-bit words.
uint32_t Apply(uint32_t acc, uint32_t v) {
  switch (g_update) {
    case Update::kSum8:
      return acc + (v & 0xFF);
    case Update::kSum16:
      return acc + (v & 0xFFFF);
    case Update::kCrc16:
      return (g_table[(v ^ (acc >> 8)) & 0xFF] ^ (acc << 8)) & 0xFFFF;
    case Update::kCrc32:
      return (acc >> 8) ^ g_table[(v ^ acc) & 0xFF];
    case Update::kNone:
      break;
  }
  return acc;
}

// Needs g_checksumResultBits already set, because the start value is cut to that width: start
// address 0x12345 as the initial value of a 16-bit result gives 0x2345.
void SetUpBanks() {
  const int32_t enables[] = {g_setup.CS1_Enable, g_setup.CS2_Enable, g_setup.CS3_Enable,
                             g_setup.CS4_Enable};
  const int32_t starts[] = {g_setup.CS1_StartAddress, g_setup.CS2_StartAddress,
                            g_setup.CS3_StartAddress, g_setup.CS4_StartAddress};
  const int32_t ends[] = {g_setup.CS1_EndAddress, g_setup.CS2_EndAddress, g_setup.CS3_EndAddress,
                          g_setup.CS4_EndAddress};
  const int32_t results[] = {g_setup.CS1_ResultAddress, g_setup.CS2_ResultAddress,
                             g_setup.CS3_ResultAddress, g_setup.CS4_ResultAddress};
  for (int n = 0; n < kChecksumBankCount; ++n) {
    ChecksumBank& bank = g_checksumBanks[n];
    bank.enable = enables[n];
    bank.startAddress = starts[n];
    bank.endAddress = ends[n];
    bank.resultAddress = results[n];
    bank.byteCount = 0;
    if (bank.enable & 1) {
      uint32_t init = 0;
      if (g_setup.CS_Init_index == 1) init = 0xFFFFFFFFu;
      if (g_setup.CS_Init_index == 2) init = static_cast<uint32_t>(bank.startAddress);
      if (g_checksumResultBits == 16) init &= 0xFFFF;
      bank.result = init;
      bank.status = kChecksumRunning;
    } else {
      bank.result = 0;
      bank.status = kChecksumOff;
    }
  }
}

}  // namespace

void Checksum_Select_Algorithm() {
  const ChecksumAlgorithm* row = nullptr;
  for (const ChecksumAlgorithm* r = g_checksumAlgorithms; r->id >= 0; ++r) {
    if (r->id == g_setup.CS_type_index) row = r;
  }
  g_update = Update::kNone;
  g_checksumWordBits = 0;
  g_checksumResultBits = 0;
  if (row == nullptr) {
    SetUpBanks();
    SetUpBanks();
    return;
  }
  g_checksumWordBits = row->wordBits;
  g_checksumResultBits = row->resultBits;
  SetUpBanks();
  // A user polynomial of 0 stands for the standard one of its width.
  const uint32_t poly = static_cast<uint32_t>(g_setup.CS_Polynominal);
  // Only the low 16 bits decide, so 0x10000 also selects 0x1021.
  const uint32_t poly16 = (poly & 0xFFFF) != 0 ? poly : 0x1021;
  const uint32_t poly32 = poly != 0 ? poly : 0x04C11DB7;
  switch (row->id) {
    case 1:
    case 2:
      g_update = Update::kSum8;
      break;
    case 3:
    case 4:
      g_update = Update::kSum16;
      break;
    case 5:
      g_update = Update::kCrc16;
      BuildCrc16Table(0x1021);
      break;
    case 6:
      g_update = Update::kCrc16;
      BuildCrc16Table(poly16);
      break;
    case 7:
      g_update = Update::kCrc32;
      BuildCrc32Table(0x04C11DB7);
      break;
    case 8:
      g_update = Update::kCrc32;
      BuildCrc32Table(poly32);
      break;
    default:
      break;
  }
}

// Each bank keeps its running result and byte count between calls. A range fed twice is counted
// twice and ends as an overload.
int32_t Checksum_Feed(int32_t first, int32_t last, const uint8_t* data) {
  if (g_checksumWordBits != 8 && g_checksumWordBits != 16) return 0;
  if (first >= last) return 0;
  // A 16-bit word may reach one byte past the data: that byte reads as an
  // erased one rather than from beyond the buffer.
  auto byteAt = [&](int64_t q) -> uint32_t {
    return (q >= first && q <= last) ? data[q - first] : 0xFFu;
  };
  for (ChecksumBank& bank : g_checksumBanks) {
    if ((bank.enable & 1) == 0) continue;
    // 64-bit, so stepping past an end address of INT32_MAX cannot overflow.
    int64_t q = first;
    while (q <= bank.endAddress) {
      if (q < bank.startAddress) {
        if (last < bank.startAddress) break;
        q = bank.startAddress;
      }
      uint32_t v;
      if (g_checksumWordBits == 8) {
        v = byteAt(q);
        bank.byteCount += 1;
      } else {
        v = byteAt(q) | byteAt(q + 1) << 8;
        // Both bytes count even when the second lies past endAddress. A range of 0 to 4 takes
        // words at 0, 2 and 4, counts 6 bytes against 5, and so finishes as an overload.
        bank.byteCount += 2;
        ++q;
      }
      bank.result = Apply(bank.result, v);
      ++q;
      if (q > last) break;
    }
  }
  return 1;
}

// Call once per run: a second call would invert a finished result back.
void Checksum_Finish() {
  for (ChecksumBank& bank : g_checksumBanks) {
    if ((bank.enable & 1) == 0) continue;
    int64_t range = int64_t{bank.endAddress} - bank.startAddress + 1;
    if (bank.byteCount == range) {
      bank.status = kChecksumDone;
      if (g_setup.CS_Result_index == 1) bank.result = ~bank.result;
      // Masking follows the inversion, which sets the upper half: 0x00012345 inverts to 0xFFFEDCBA
      // and leaves 0xDCBA.
      if (g_checksumResultBits == 16) bank.result &= 0xFFFF;
    } else {
      bank.status = bank.byteCount > range ? kChecksumOverload : kChecksumPending;
    }
  }
}

// With write other than 1 this is a trial run that only looks for collisions and changes nothing.
bool Checksum_Place_Results(int32_t write, int32_t first, int32_t last, uint8_t* data,
                            uint8_t* flags, ChecksumPlaced* placed) {
  int32_t size = g_checksumResultBits == 32 ? 4 : 2;
  bool ok = true;
  for (ChecksumBank& bank : g_checksumBanks) {
    if ((bank.enable & 3) != 3) continue;
    int64_t r = bank.resultAddress;
    // The whole result must lie inside [first, last]; a result in the very
    // last bytes counts too.
    if (r < first || r + size - 1 > last) continue;
    for (int i = 0; i < size; ++i) {
      if (flags[r - first + i] != 0 && g_setup.CS_code_overwrite_en == 0) ok = false;
    }
    // Results of earlier banks stay in the data.
    if (!ok) break;
    if (write == 1) {
      for (int i = 0; i < size; ++i) {
        data[r - first + i] = static_cast<uint8_t>(bank.result >> (8 * i));
        // Marks the bytes as defined, so a later bank whose result overlaps them is refused unless
        // overwriting is enabled.
        flags[r - first + i] = 1;
      }
      if (placed != nullptr) {
        placed->first = std::min(placed->first, static_cast<int32_t>(r));
        placed->last = std::max(placed->last, static_cast<int32_t>(r + size - 1));
      }
    }
  }
  return ok;
}

bool Checksum_Report_Text(std::string& text) {
  bool any = false;
  char line[64];
  for (int n = 0; n < kChecksumBankCount; ++n) {
    const ChecksumBank& bank = g_checksumBanks[n];
    if ((bank.enable & 1) == 0) continue;
    any = true;
    if (bank.status == kChecksumDone) {
      if (g_checksumResultBits == 32) {
        std::snprintf(line, sizeof line, "-- CS%1.1i = 0x%8.8X\r\n", n + 1, bank.result);
      } else {
        std::snprintf(line, sizeof line, "-- CS%1.1i = 0x%4.4X\r\n", n + 1, bank.result);
      }
    } else if (bank.status == kChecksumOverload) {
      std::snprintf(line, sizeof line, "-- CS%1.1i  overload error\r\n", n + 1);
    } else {
      // Also reached by a bank still marked running, when Checksum_Finish has not been called.
      std::snprintf(line, sizeof line, "-- CS%1.1i  pending error\r\n", n + 1);
    }
    text += line;
  }
  return any;
}
