/*
 * Composes the answers an adapter gives about itself from its type, hardware version, serial and
 * options. The constructor fills the information bytes and the serial text once, and the query
 * methods derive their answers from this state and from protocol tables. It packs the serial
 * without a range check, so SerialFits() is for the caller to ask first. SetSerialText() later
 * replaces the text alone; the serial in the information bytes stays.
 */
#include "sim/adapter/adapter_identity.h"

#include <cstdio>
#include <cstring>

#include "protocol/adapter_identity.h"

namespace sim {
namespace {

// Lines of the model port that read high whatever the pattern: hardware
// version 1 pulls up bits 6 and 7, version 2 bits 3 and 7.
uint8_t PullUps(int hwVersion) {
  if (hwVersion == 1) return 0xC0;
  if (hwVersion == 2) return 0x88;
  return 0;
}

// The SplitMix64 generator: it advances the caller's state, so repeated calls give a reproducible
// series of different words.
uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int DefaultFirmwareVersion(int type) {
  if (type == 0) return 100;
  if (type <= 3) return 102;
  if (type <= 6) return 105;
  return 210;
}

}  // namespace

bool AdapterIdentity::SerialFits(int type, int32_t serial) {
  if (type == 0) {
    int32_t n = serial - protocol::kSerialType0Base;
    // The quotient must fit 3 bits and the remainder 13 bits: n = 25000 splits into 2 and 5000 and
    // fits, while 18500 leaves 8500, above 8191, and does not.
    return n >= 0 && n / 10000 < 8 && n % 10000 < 0x2000;
  }
  if (serial < protocol::kSerialFirst || serial > protocol::kSerialLast) return false;
  int32_t n = serial - protocol::kSerialBase;
  return n % 10000 < 0x2000;
}

AdapterIdentity::AdapterIdentity(int type, int hwVersion, int32_t serial,
                                 const IdentityOptions& options)
    : type_(type),
      hwVersion_(hwVersion),
      serial_(serial),
      firmwareVersion_(options.firmwareVersion ? options.firmwareVersion
                                               : DefaultFirmwareVersion(type)) {
  info_.fill(0xFF);
  if (type == 0) {
    int32_t n = serial - protocol::kSerialType0Base;
    int low = n % 10000;
    // For n = 25000 the parts are 2 and 5000 (0x1388), so the high byte is 0x40 | 0x13 = 0x53 and
    // the low byte 0x88.
    info_[protocol::kInfoType0SerialHigh] = static_cast<uint8_t>((n / 10000) << 5 | low >> 8);
    info_[protocol::kInfoType0SerialLow] = static_cast<uint8_t>(low);
    info_[protocol::kInfoType0Generation] = 4;
    info_[protocol::kInfoModelByte] = 0;
    info_[14] = 0x09;
    info_[15] = 0x31;
  } else {
    int32_t n = serial - protocol::kSerialBase;
    int low = n % 10000;
    info_[protocol::kInfoSerialThousands] = static_cast<uint8_t>(n / 10000);
    // The revision shares this byte with the serial's upper 5 bits, so a reader has to mask the
    // top three: revision 5 and low 5000 give 0xB3.
    info_[protocol::kInfoSerialHigh] =
        static_cast<uint8_t>((options.revisionBits & 7) << 5 | low >> 8);
    info_[protocol::kInfoSerialLow] = static_cast<uint8_t>(low);
    bool newer = hwVersion >= 16;
    info_[protocol::kInfoModelByte] = newer || options.auxChannel ? 1 : 0;
    info_[protocol::kInfoVersionDigits] = static_cast<uint8_t>(options.boardVersion);
    info_[22] = 0x19;  // production year and week
    info_[23] = 0x24;
    // The zeroed buffer pads a short text with zeros up to the field length; the extra byte takes
    // the terminator, which is not copied.
    char text[protocol::kInfoProductTextLength + 1] = {};
    std::snprintf(text, sizeof text, "YQD USB programming adapter T%d", type);
    std::memcpy(&info_[protocol::kInfoProductText], text, protocol::kInfoProductTextLength);
    char name[protocol::kInfoBoardNameLength + 1] = {};
    std::snprintf(name, sizeof name, "YQD-T%d", type);
    std::memcpy(&info_[protocol::kInfoBoardName], name, protocol::kInfoBoardNameLength);
  }
  if (!options.serialText.empty()) {
    serialText_ = options.serialText;
  } else {
    char text[16];
    // Eight digits and two blanks make the 10 characters: 12345 becomes "00012345  ".
    std::snprintf(text, sizeof text, "%8.8d  ", serial);
    serialText_ = text;
  }
  serialText_.resize(protocol::kSerialTextLength, ' ');
}

uint16_t AdapterIdentity::HwProbeAnswer() const {
  for (const auto& row : protocol::kHwProbeAnswers) {
    if (row.hwVersion == hwVersion_) return row.answer;
  }
  return 0xFFFF;
}

uint8_t AdapterIdentity::ModelPort(uint8_t pattern) const {
  uint8_t value = PullUps(hwVersion_);
  const auto& patterns = hwVersion_ == 1 ? protocol::kModelPatternsV1 : protocol::kModelPatternsV2;
  for (const auto& row : protocol::kModelSignatures) {
    if (row.adapterType != type_) continue;
    for (int i = 0; i < 3; ++i) {
      // Each pattern selects one byte of the signature, the first bits 23 to 16, the last bits 7
      // to 0; when several match, their bytes are ORed.
      if (pattern & patterns[i]) value |= static_cast<uint8_t>(row.value >> (16 - 8 * i));
    }
  }
  return value;
}

uint8_t AdapterIdentity::InfoByte(int index) const {
  if (index < 0 || index >= InfoByteCount()) return 0xFF;
  return info_[index];
}

std::array<uint8_t, 13> AdapterIdentity::StatusText() const {
  char text[32];
  // Nine padded characters and four for the version fill the 13 exactly: 105 ends in "1.05". The %
  // 10 keeps the major version to one digit.
  std::snprintf(text, sizeof text, "%-9s%d.%02d", "YQD FW", firmwareVersion_ / 100 % 10,
                firmwareVersion_ % 100);
  std::array<uint8_t, 13> status{};
  std::memcpy(status.data(), text, status.size());
  return status;
}

std::array<uint32_t, 4> AdapterIdentity::UniqueId() const {
  // Seeding with serial and type keeps the id the same on every run and sets apart two types with
  // one serial.
  uint64_t state = uint64_t(serial_) * 0x100 + type_;
  std::array<uint32_t, 4> id{};
  for (auto& word : id) word = static_cast<uint32_t>(SplitMix(state));
  return id;
}

void AdapterIdentity::SetSerialText(const uint8_t text[10]) {
  serialText_.assign(reinterpret_cast<const char*>(text), protocol::kSerialTextLength);
}

}  // namespace sim
