// The gang firmware's command set. The gang adapter reaches up to six
// targets at once: each target's debug-data line is one bit of the
// adapter's 8-bit line port, and the firmware clocks all lines of the
// active mask together.
//
// A command whose data is the same for every target carries it once, as in
// the single firmware. Data that differs per target goes bit-serially: one
// data byte becomes eight clock bytes, most significant bit first, and
// clock byte j holds bit 7-j of every target on that target's line bit.
// Answers come back the same way: every answered byte is eight reply bytes
// that the host splits per target. A line that is not active, or that no
// chip drives, reads 1.
//
// The table lists what the gang firmware serves; anything else (the raw
// debug bytes, the second boot channel, the SPI commands) is no command to
// it. Where an opcode means something else than in the single firmware
// (81, 120, 122, 140, 152, 176, 177), the row here is the gang meaning;
// 58, 59 and 116 are the gang firmware's own.
#pragma once

#include <cstdint>

#include "protocol/opcodes.h"

namespace protocol {

inline constexpr int kGangTargets = 6;
// The line bit of target 1 to 6. Targets 5 and 6 are 0x01 and 0x02, not the
// other way round.
inline constexpr uint8_t kGangLineBits[kGangTargets] = {0x20, 0x10, 0x08, 0x04, 0x01, 0x02};
inline constexpr uint8_t kGangAllLines = 0x3F;
// Reply (or clock) bytes per data byte of one target.
inline constexpr int kGangClockBytes = 8;

// The line bit of target index t (0..5).
constexpr uint8_t GangLineBit(int t) {
  return kGangLineBits[t];
}

// Gang-only opcodes and the gang meaning of shared ones.
inline constexpr uint8_t GANG_SUPPLY_PATH_LOW = 58;  // targets fed by the adapter's supply path off
inline constexpr uint8_t GANG_SUPPLY_PATH_HIGH = 59;  // ... on
inline constexpr uint8_t GANG_TARGET_MASK = 81;       // active line mask
inline constexpr uint8_t GANG_XDATA_WRITE_PER_TARGET = 116;
inline constexpr uint8_t GANG_XDATA_READ = 120;  // one-byte count
inline constexpr uint8_t GANG_CODE_READ = 122;   // one-byte count
inline constexpr uint8_t GANG_WAIT_LINE = 140;   // spec, 16-bit count
inline constexpr uint8_t GANG_DATA_WRITE_PER_TARGET = 152;
inline constexpr uint8_t GANG_LINE_G_LOW = 176;   // the gang connector's enable line low
inline constexpr uint8_t GANG_LINE_G_HIGH = 177;  // ... high

// The 140 spec byte: bits 0..2 the line number, bit 7 the level waited for.
inline constexpr uint8_t kGangWaitSpecMask = 0x87;
// The line that a halted routine raises: line 5, high.
inline constexpr uint8_t kGangWaitHalted = 0x85;
// One count of 140 lasts this long in the gang firmware (the single
// firmware's status poll lasts 13 us).
inline constexpr uint32_t kGangWaitCountUs = 22;

// Per-target pieces the host sends (a packet holds 63 bytes).
inline constexpr int kGangSameDataPiece = 50;  // 148 and 112 bytes
inline constexpr int kGangPerTargetPiece = 6;  // 152 and 116 addresses
inline constexpr int kGangReadPiece = 64;      // 120, 122 and 144 bytes

struct GangOpcodeInfo {
  uint8_t code;
  const char* name;      // role name
  int operandBytes;      // fixed operand length, or kVaries
  const char* operands;  // what follows the opcode
  // Data bytes answered per target; each is kGangClockBytes reply bytes
  // when `split`, else one. kVaries when the operands say.
  int answerBytes;
  bool split;     // the answer is bit-parallel, eight bytes per data byte
  uint8_t users;  // OpcodeUser bits
};

// Sorted by code, one row per opcode.
// clang-format off
inline constexpr GangOpcodeInfo kGangOpcodeTable[] = {
    {8, "ADP_MEM_WRITE", kVaries, "boot target, 32-bit word", 0, false, kUserIdentity},
    {9, "ADP_BOOT_ERASE", 8, "32-bit first, 32-bit last address", 0, false, kUserIdentity},
    {10, "ADP_BOOT_LOAD", kVaries, "word count, word offset, 4 bytes a word", 0, false, kUserIdentity},
    {11, "ADP_BOOT_PROGRAM", 4, "32-bit address", 0, false, kUserIdentity},
    {12, "ADP_MEM_READ", 3, "count, 16-bit address", kVaries, false, kUserIdentity},
    {16, "ADP_INFO", kVaries, "as the single firmware", kVaries, false, kUserIdentity},
    {17, "ADP_UNIQUE_ID", 0, "-", 16, false, kUserIdentity},
    {18, "ADP_PATTERN", 1, "pattern or DAC code", 1, false, kUserIdentity | kUserControl},
    {19, "ADP_VCC", kVaries, "as the single firmware", 0, false, kUserControl},
    {21, "ADP_AUX_BYTE", 1, "byte", 1, false, kUserControl},
    {22, "ADP_AUX_RESET_A", 0, "-", 0, false, kUserControl},
    {23, "ADP_AUX_RESET_B", 0, "-", 0, false, kUserControl},
    {24, "ADP_HW_PROBE", 0, "-", 2, false, kUserIdentity},
    {27, "ADP_SET_SERIAL_TEXT", 10, "10 characters", 0, false, kUserIdentity},
    {28, "ADP_STATUS", 0, "-", 13, false, kUserIdentity},
    {29, "ADP_FW_INFO_A", 1, "sub-code", kVaries, false, kUserIdentity},
    {30, "ADP_FW_INFO_B", 1, "sub-code", kVaries, false, kUserIdentity},
    {32, "ADP_REPLY", 0, "-", 0, false, kUserLink},
    {33, "ADP_END", 0, "-", 0, false, kUserLink},
    {36, "ADP_FW_ID", 0, "- (older)", 1, false, kUserIdentity},
    {37, "ADP_FW_ID", 0, "- (newer, first word)", 2, false, kUserIdentity},
    {38, "ADP_FW_ID", 0, "- (newer, second word)", 2, false, kUserIdentity},
    {39, "ADP_FW_ID", 0, "- (newer, third word)", 2, false, kUserIdentity},
    {40, "ADP_FETCH_WORDS", 1, "count of word pairs (older) or word quads (newer)", kVaries, false, kUserLink},
    {41, "ADP_FETCH_FIRST", 1, "word count, at most 30", kVaries, false, kUserLink},
    {42, "ADP_FETCH_NEXT", 1, "word count, at most 30", kVaries, false, kUserLink},
    {48, "ADP_PORT_INIT", 0, "-", 0, false, kUserControl},
    {50, "ADP_CLOCK", 5, "base MHz, 16-bit kHz, 16-bit divider", 0, false, kUserControl},
    {52, "ADP_RESET_LINE", 0, "- (shared by all targets)", 0, false, kUserControl},
    {53, "ADP_RESET_LINE", 0, "- (shared by all targets)", 0, false, kUserControl},
    {54, "ADP_RESET_LINE", 0, "- (shared by all targets)", 0, false, kUserControl},
    {55, "ADP_RESET_LINE", 0, "- (shared by all targets)", 0, false, kUserControl},
    {56, "ADP_LINE", 0, "-", 0, false, kUserControl},
    {58, "GANG_SUPPLY_PATH", 0, "-", 0, false, kUserControl},
    {59, "GANG_SUPPLY_PATH", 0, "-", 0, false, kUserControl},
    {60, "ADP_LINE", 0, "- (debug clock of all active targets)", 0, false, kUserControl},
    {61, "ADP_LINE", 0, "- (debug clock of all active targets)", 0, false, kUserControl},
    {64, "ADP_DEBUG_PORT", 0, "-", 0, false, kUserControl},
    {65, "ADP_DEBUG_PORT", 0, "-", 0, false, kUserControl},
    {68, "ADP_DEBUG_PORT", 0, "-", 0, false, kUserControl},
    {69, "ADP_DEBUG_PORT", 0, "-", 0, false, kUserControl},
    {73, "ADP_LINE", 0, "-", 0, false, kUserControl},
    {76, "ADP_SUPPLY", 0, "-", 0, false, kUserControl},
    {77, "ADP_SUPPLY", 0, "-", 0, false, kUserControl},
    {78, "ADP_MEASURE", 0, "-", 4, false, kUserControl},
    {79, "ADP_MEASURE_BLOCK", 0, "-", 36, false, kUserControl},
    {80, "ADP_LINE", 0, "-", 0, false, kUserControl},
    {81, "GANG_TARGET_MASK", 1, "active line mask (bits of 0x3F)", 0, false, kUserDebug | kUserBoot},
    {84, "ADP_SUPPLY", 0, "-", 0, false, kUserControl},
    {85, "ADP_SUPPLY", 0, "-", 0, false, kUserControl},
    {88, "ADP_LINE", 0, "-", 0, false, kUserControl},
    {89, "ADP_LINE", 0, "-", 0, false, kUserControl},
    {92, "ADP_SAMPLE", 0, "-", 1, false, kUserControl},
    {93, "ADP_SAMPLE", 0, "-", 1, false, kUserControl},
    {96, "ADP_DBG_CMD", 1, "debug command", 0, true, kUserDebug},
    {97, "ADP_DBG_CMD", 1, "debug command (answer kept)", 1, true, kUserDebug},
    {100, "ADP_DBG_CMD_ARG", 2, "debug command, 1 byte", 0, true, kUserDebug},
    {101, "ADP_DBG_CMD_ARG", 2, "debug command, 1 byte (answer kept)", 1, true, kUserDebug},
    {104, "ADP_DBG_CMD_ARG", 3, "debug command, 2 bytes", 0, true, kUserDebug},
    {105, "ADP_DBG_CMD_ARG", 3, "debug command, 2 bytes (answer kept)", 1, true, kUserDebug},
    {108, "ADP_DBG_CMD_ARG", 4, "debug command, 3 bytes", 0, true, kUserDebug},
    {109, "ADP_DBG_CMD_ARG", 4, "debug command, 3 bytes (answer kept)", 1, true, kUserDebug},
    {112, "ADP_XDATA_WRITE", kVaries, "count, bytes (same for all)", 0, false, kUserDebug},
    {116, "GANG_XDATA_WRITE_PER_TARGET", kVaries, "count, 8 clock bytes per address", 0, false, kUserDebug},
    {120, "GANG_XDATA_READ", 1, "count", kVaries, true, kUserDebug},
    {122, "GANG_CODE_READ", 1, "count", kVaries, true, kUserDebug},
    {124, "ADP_RESULT_CLEAR", 0, "-", 0, false, kUserDebug},
    {128, "ADP_LINE", 0, "-", 0, false, kUserControl},
    {129, "ADP_LINE", 0, "-", 0, false, kUserControl},
    {130, "ADP_LINE", 0, "-", 0, false, kUserControl},
    {131, "ADP_LINE", 0, "-", 0, false, kUserControl},
    {132, "ADP_DBG_CMD_WORD", 1, "debug command", 2, true, kUserDebug},
    {136, "ADP_DELAY", 2, "16-bit count", 0, false, kUserLink | kUserControl},
    {140, "GANG_WAIT_LINE", 3, "spec (line | level << 7), 16-bit count", 0, false, kUserDebug},
    {144, "ADP_DATA_READ", 2, "address, count", kVaries, true, kUserDebug},
    {148, "ADP_DATA_WRITE", kVaries, "address, count, bytes (same for all)", 0, false, kUserDebug},
    {152, "GANG_DATA_WRITE_PER_TARGET", kVaries, "address, count, 8 clock bytes per address", 0, false, kUserDebug},
    {164, "ADP_DEBUG_ENTRY", 0, "- (older chips)", 0, false, kUserDebug},
    {165, "ADP_DEBUG_ENTRY", 0, "- (newer chips)", 0, false, kUserDebug},
    {176, "GANG_LINE_G", 0, "-", 0, false, kUserControl},
    {177, "GANG_LINE_G", 0, "-", 0, false, kUserControl},
    {180, "ADP_SPI", 4, "boot-loader interface set-up: divider, mode, 16-bit value", 0, false, kUserBoot},
    {192, "ADP_BOOT_MCU", kVaries, "boot command to every active target: id, length, parameters", 0, false, kUserBoot},
    {196, "ADP_BOOT_MCU", kVaries, "RAM write, same data: count, bytes", 0, false, kUserBoot},
    {200, "ADP_BOOT_MCU", 1, "answer read: count (kept alone in the result buffer)", kVaries, true, kUserBoot},
    {204, "ADP_BOOT_MCU", 0, "reset sequence of the targets", 0, false, kUserBoot},
    {208, "ADP_BOOT_MCU", 2, "interface mode 0: 16-bit hold time", 0, false, kUserBoot},
    {210, "ADP_BOOT_MCU", 2, "interface mode 1: 16-bit hold time", 0, false, kUserBoot},
    {212, "ADP_BOOT_MCU", 0, "boot status word", 2, true, kUserBoot},
    {216, "ADP_BOOT_MCU", 2, "RAM address: 16-bit address", 0, false, kUserBoot},
};
// clang-format on

// The row of an opcode in the gang firmware, or nullptr for a byte that is
// no command to it.
constexpr const GangOpcodeInfo* FindGangOpcode(uint8_t code) {
  for (const GangOpcodeInfo& row : kGangOpcodeTable) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

}  // namespace protocol
