// The wire of the YQD adapter link: packets, frames, replies and the word
// fetches with their check words. Host code and the simulated bench both
// build on these constants, so the two sides cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>

namespace protocol {

// USB identity. Only devices of this vendor are ever opened.
inline constexpr uint16_t kVendorId = 0x1495;
// Newer adapters on their own interface: type 7 and type 8.
inline constexpr uint16_t kProductIdType7 = 0x1021;
inline constexpr uint16_t kProductIdType8 = 0x1022;
// Older adapters (and any adapter on the vendor driver's interface).
inline constexpr uint16_t kProductIdOlder = 0x1001;
inline constexpr uint8_t kInterface = 0;
inline constexpr uint8_t kEndpointOut = 0x01;
inline constexpr uint8_t kEndpointIn = 0x81;

// Serial-number string of a newer adapter: 8 decimal digits of the serial
// number, a separator, 4 hex digits of the version number, a separator,
// and 4 hex digits: the model character and a spare byte. For example
// "20041234_0102_2100". In a device path the string follows the product id
// and a '#', so the three fields sit 18, 27 and 32 characters after the
// start of "VID_1495&PID_102x".
inline constexpr char kSerialSeparator = '_';
inline constexpr char kModelType7 = '!';
inline constexpr char kModelType8 = '1';

// Packets.
inline constexpr size_t kPacketSize = 64;      // one USB packet, one frame slot
inline constexpr size_t kPacketMax = 63;       // byte 0 and at most 62 command bytes
inline constexpr uint8_t kHeaderBase = 0x10;   // byte 0 = 0x10 + sequence number
inline constexpr uint8_t kHeaderMore = 0x80;   // another packet of the frame follows
inline constexpr uint8_t kHeaderReply = 0x20;  // the transfer asks for a reply
inline constexpr uint8_t kSequenceMask = 0x0F;
inline constexpr uint8_t kEndMark = 0x21;      // ends the commands of a packet
inline constexpr uint8_t kReplyFiller = 0x20;  // filler of a reply request

// Frames: at most 16 packets for the older adapters, 21 for the newer.
inline constexpr int kNewerHwVersion = 16;  // hardware versions from 16 on are newer
inline constexpr int kFrameLimitOlder = 16;
inline constexpr int kFrameLimitNewer = 21;
inline constexpr size_t kFrameBufferSize = kPacketSize * kFrameLimitNewer;  // 1344
// Longest transfer an adapter receives, counted before the zero byte that
// ends every transfer. A frame of 21 full packets would be 1343 bytes: its
// last packet goes out in the next transfer instead.
inline constexpr size_t kTransferMax = 1342;

// Replies are read in whole packets, at most 21 of them.
inline constexpr size_t kReplyMax = kPacketSize * kFrameLimitNewer;  // 1344
inline constexpr uint8_t kReplyBase = 0x30;  // byte 0 = 0x30 + sequence number
inline constexpr uint8_t kReplyBusy = 0xEA;  // byte 0 of a busy reply
inline constexpr uint8_t kFetchMark = 0x91;  // byte 1 of a fast word fetch reply

constexpr bool IsNewerHw(int hwVersion) {
  return hwVersion >= kNewerHwVersion;
}
constexpr int FrameLimit(int hwVersion) {
  return IsNewerHw(hwVersion) ? kFrameLimitNewer : kFrameLimitOlder;
}

// Check word of a word fetch: the 8-bit sum of the words' high bytes and
// the 8-bit sum of their low bytes, each started at 0xFF, as (high << 8) |
// low. The fast fetch sums every reply word before the check word, the
// status byte included; the piecewise fetch sums the data words only,
// over all pieces since the first.
class CheckWord {
 public:
  void Add(uint16_t word) {
    high_ = static_cast<uint8_t>(high_ + (word >> 8));
    low_ = static_cast<uint8_t>(low_ + (word & 0xFF));
  }
  uint16_t Value() const { return static_cast<uint16_t>((high_ << 8) | low_); }

 private:
  uint8_t high_ = 0xFF;
  uint8_t low_ = 0xFF;
};

// Word counts of the word fetches. The fast fetch's count byte counts pairs
// of words on the older adapters and groups of four on the newer ones; a
// piece of the piecewise fetch carries at most 30 words.
constexpr int FetchWordsPerCount(int hwVersion) {
  return IsNewerHw(hwVersion) ? 4 : 2;
}
inline constexpr int kFetchPieceMax = 30;

}  // namespace protocol
