// Checksum banks: up to four checksums over configured ranges of the loaded
// code, optionally written back into the code so that firmware can check
// itself.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

enum ChecksumStatus : int32_t {
  kChecksumOff = 0,
  kChecksumDone = 1,
  kChecksumRunning = 2,
  kChecksumPending = 3,
  kChecksumOverload = 4,
};

struct ChecksumBank {
  int32_t enable;  // bit 0 compute, bit 1 write the result into the code
  int32_t status;
  int32_t startAddress;
  int32_t endAddress;
  int32_t resultAddress;
  uint32_t result;
  int32_t byteCount;
};

constexpr int kChecksumBankCount = 4;
extern ChecksumBank g_checksumBanks[kChecksumBankCount];

// One row of the algorithm table; the table ends with id -1.
struct ChecksumAlgorithm {
  int32_t id;
  int32_t userPolynomial;
  int32_t wordBits;
  int32_t resultBits;
  const char* name;
};
extern const ChecksumAlgorithm g_checksumAlgorithms[];

// Word size (8 or 16) and result width (16 or 32) of the chosen algorithm.
extern int32_t g_checksumWordBits;
extern int32_t g_checksumResultBits;

// Chooses the algorithm of CS_type_index and sets the banks up from the
// setup keys.
void Checksum_Select_Algorithm();
// Feeds data[0..last-first] (data[0] is address `first`); 1, or 0 when the
// word size is unusable or first is not below last.
int32_t Checksum_Feed(int32_t first, int32_t last, const uint8_t* data);
void Checksum_Finish();
// Writes each bank's result little-endian at its result address when bits 0
// and 1 of its enable are set and all of the result lies inside [first,
// last] (data[0] and flags[0] are address first); false when a result would
// cover defined bytes and overwriting is not allowed (nothing more is
// written then). `placed` (when given) widens to the addresses written.
struct ChecksumPlaced {
  int32_t first = INT32_MAX;
  int32_t last = -1;
};
bool Checksum_Place_Results(int32_t write, int32_t first, int32_t last, uint8_t* data,
                            uint8_t* flags, ChecksumPlaced* placed = nullptr);
// Appends one line per enabled bank; true when any bank is enabled.
bool Checksum_Report_Text(std::string& text);
