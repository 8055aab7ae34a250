// What a simulated adapter knows about itself: its configuration memory
// (the information bytes), the wiring of its model port, its hardware probe
// answer, its status text, its unique id and, on the older adapters, the
// serial text that the host may set and that becomes its USB serial string.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace sim {

struct IdentityOptions {
  bool auxChannel = false;  // older adapters: the auxiliary measurement channel is fitted
  int boardVersion = 0x12;  // information byte 21: two version digits, one a nibble
  int revisionBits = 5;     // top three bits of information byte 18 (not part of the serial)
  int firmwareVersion = 0;  // status text version * 100; 0: the type's own
  std::string serialText;   // older adapters: the stored serial text; empty: the serial
};

class AdapterIdentity {
 public:
  AdapterIdentity(int type, int hwVersion, int32_t serial, const IdentityOptions& options);

  // Whether a serial number can be stored in the information bytes of an
  // adapter of this type.
  static bool SerialFits(int type, int32_t serial);

  int type() const { return type_; }
  uint16_t HwProbeAnswer() const;
  // Read-back of the model port after a pattern was written to it.
  uint8_t ModelPort(uint8_t pattern) const;
  // Information bytes; type-0 adapters have 16, the others 128.
  int InfoByteCount() const { return type_ == 0 ? 16 : 128; }
  uint8_t InfoByte(int index) const;
  const std::array<uint8_t, 128>& InfoBytes() const { return info_; }
  // The 13 characters of the status reply.
  std::array<uint8_t, 13> StatusText() const;
  std::array<uint32_t, 4> UniqueId() const;
  bool auxChannel() const { return info_[13] & 1; }

  // Serial text of the older adapters (10 characters); the first 8 are
  // their USB serial string. It lives in configuration memory and
  // survives a power cycle.
  void SetSerialText(const uint8_t text[10]);
  std::string UsbSerialText() const { return serialText_.substr(0, 8); }
  const std::string& serialText() const { return serialText_; }

 private:
  int type_;
  int hwVersion_;
  int32_t serial_;
  int firmwareVersion_;
  std::array<uint8_t, 128> info_{};
  std::string serialText_;
};

}  // namespace sim
