// The adapter's command set: one opcode byte, then big-endian operands.
// Every command has one row in kOpcodeTable; the host names what it sends
// and the simulated bench names what it serves from the same rows.
#pragma once

#include <cstdint>

namespace protocol {

// Opcodes by role name. Where several opcodes share a role, the constant is
// the first of them and the table lists each one.
inline constexpr uint8_t ADP_MEM_WRITE = 8;
inline constexpr uint8_t ADP_BOOT_ERASE = 9;
inline constexpr uint8_t ADP_BOOT_LOAD = 10;
inline constexpr uint8_t ADP_BOOT_PROGRAM = 11;
inline constexpr uint8_t ADP_MEM_READ = 12;
inline constexpr uint8_t ADP_INFO = 16;
inline constexpr uint8_t ADP_UNIQUE_ID = 17;
inline constexpr uint8_t ADP_PATTERN = 18;
inline constexpr uint8_t ADP_VCC = 19;
inline constexpr uint8_t ADP_AUX_BYTE = 21;
inline constexpr uint8_t ADP_AUX_RESET_A = 22;
inline constexpr uint8_t ADP_AUX_RESET_B = 23;
inline constexpr uint8_t ADP_HW_PROBE = 24;
inline constexpr uint8_t ADP_SET_SERIAL_TEXT = 27;
inline constexpr uint8_t ADP_STATUS = 28;
inline constexpr uint8_t ADP_FW_INFO_A = 29;
inline constexpr uint8_t ADP_FW_INFO_B = 30;
inline constexpr uint8_t ADP_REPLY = 0x20;
inline constexpr uint8_t ADP_END = 0x21;
inline constexpr uint8_t ADP_FW_ID = 36;  // 36 older; 37, 38, 39 newer
inline constexpr uint8_t ADP_FETCH_WORDS = 40;
inline constexpr uint8_t ADP_FETCH_FIRST = 41;
inline constexpr uint8_t ADP_FETCH_NEXT = 42;
inline constexpr uint8_t ADP_PORT_INIT = 48;
inline constexpr uint8_t ADP_CLOCK = 50;
inline constexpr uint8_t ADP_RESET_LINE = 52;  // 52..55
inline constexpr uint8_t ADP_LINE = 56;        // 56, 60, 61, 73, 80, 81, 88, 89, 128..131
inline constexpr uint8_t ADP_DEBUG_PORT = 64;  // 64, 65, 68, 69
inline constexpr uint8_t ADP_SUPPLY = 76;      // 76, 77, 84, 85

// The target connector's lines, one byte each. Where two codes differ only
// in bit 0, the even one sets the line low and the odd one high.
//
// RESET: + 1 releases it; + 2 selects the three-state drive (Reset3stEn).
inline constexpr uint8_t ADP_RESET_ACTIVE = 52;
inline constexpr uint8_t ADP_RESET_RELEASED = 53;
inline constexpr uint8_t ADP_RESET_3ST_ACTIVE = 54;
inline constexpr uint8_t ADP_RESET_3ST_RELEASED = 55;
// The RESET command for a level (false active, true released).
constexpr uint8_t ResetLineOpcode(bool threeState, bool released) {
  return static_cast<uint8_t>(ADP_RESET_ACTIVE | (threeState ? 2 : 0) | (released ? 1 : 0));
}
// The debug clock line.
inline constexpr uint8_t ADP_DEBUG_CLOCK_LOW = 60;
inline constexpr uint8_t ADP_DEBUG_CLOCK_HIGH = 61;
// The debug port: attach is ATTACH_1 then ATTACH_2, detach DETACH_1 then
// DETACH_2.
inline constexpr uint8_t ADP_DEBUG_ATTACH_1 = 69;
inline constexpr uint8_t ADP_DEBUG_ATTACH_2 = 64;
inline constexpr uint8_t ADP_DEBUG_DETACH_1 = 65;
inline constexpr uint8_t ADP_DEBUG_DETACH_2 = 68;
// The target supply from the adapter, and the second supply switch.
inline constexpr uint8_t ADP_SUPPLY_OFF = 76;
inline constexpr uint8_t ADP_SUPPLY_ON = 77;
inline constexpr uint8_t ADP_SUPPLY2_OFF = 84;
inline constexpr uint8_t ADP_SUPPLY2_ON = 85;
// The other interface lines (A to D), and the two line states used when the
// interface is attached and released (E low, F high).
inline constexpr uint8_t ADP_IO_A_LOW = 80;
inline constexpr uint8_t ADP_IO_A_HIGH = 81;
inline constexpr uint8_t ADP_IO_B_LOW = 88;
inline constexpr uint8_t ADP_IO_B_HIGH = 89;
inline constexpr uint8_t ADP_IO_C_LOW = 128;
inline constexpr uint8_t ADP_IO_C_HIGH = 129;
inline constexpr uint8_t ADP_IO_D_LOW = 130;
inline constexpr uint8_t ADP_IO_D_HIGH = 131;
inline constexpr uint8_t ADP_IO_E_LOW = 56;
inline constexpr uint8_t ADP_IO_F_HIGH = 73;

inline constexpr uint8_t ADP_MEASURE = 78;
inline constexpr uint8_t ADP_MEASURE_BLOCK = 79;
inline constexpr uint8_t ADP_SAMPLE = 92;        // 92, 93
inline constexpr uint8_t ADP_DBG_CMD = 96;       // 96, 97
inline constexpr uint8_t ADP_DBG_CMD_ARG = 100;  // 100, 101, 104, 105, 108, 109
inline constexpr uint8_t ADP_XDATA_WRITE = 112;
inline constexpr uint8_t ADP_XDATA_READ = 120;
inline constexpr uint8_t ADP_CODE_READ = 122;
inline constexpr uint8_t ADP_RESULT_CLEAR = 124;
inline constexpr uint8_t ADP_DBG_CMD_WORD = 132;
inline constexpr uint8_t ADP_DELAY = 136;
inline constexpr uint8_t ADP_WAIT_LINE = 140;
inline constexpr uint8_t ADP_DATA_READ = 144;
inline constexpr uint8_t ADP_DATA_WRITE = 148;
// The debug library's IDATA access and the opening and closing commands
// around its memory accesses (SFR, IDATA, XDATA and CODE).
inline constexpr uint8_t ADP_IDATA_READ = 146;
inline constexpr uint8_t ADP_IDATA_WRITE = 150;
inline constexpr uint8_t ADP_CLOSE_SFR = 152;
inline constexpr uint8_t ADP_OPEN_SFR = 153;
inline constexpr uint8_t ADP_CLOSE_IDATA = 156;
inline constexpr uint8_t ADP_OPEN_IDATA = 157;
inline constexpr uint8_t ADP_CLOSE_MEMORY = 160;
inline constexpr uint8_t ADP_OPEN_MEMORY = 161;
inline constexpr uint8_t ADP_DEBUG_ENTRY = 164;  // 164, 165
inline constexpr uint8_t ADP_DBG_RAW = 168;
inline constexpr uint8_t ADP_SPI = 172;       // 172, 176, 177, 180, 184
inline constexpr uint8_t ADP_BOOT_MCU = 192;  // 192..217

// Which parts of the engine send a command.
enum OpcodeUser : uint8_t {
  kUserLink = 1 << 0,      // the link itself
  kUserIdentity = 1 << 1,  // adapter identity, enumeration and firmware
  kUserControl = 1 << 2,   // pins, reset line, supply, measurements, clock
  kUserDebug = 1 << 3,     // debug-interface chips
  kUserSpi = 1 << 4,       // the SPI chip
  kUserBoot = 1 << 5,      // the boot-command master and slave pair
};

inline constexpr int kVaries = -1;  // operand or answer length depends on the command's data

struct OpcodeInfo {
  uint8_t code;
  const char* name;      // role name
  int operandBytes;      // fixed operand length, or kVaries
  const char* operands;  // what follows the opcode
  int answerBytes;       // bytes the command adds to the reply, or kVaries
  uint8_t users;         // OpcodeUser bits
};

// Sorted by code, one row per opcode.
// clang-format off
inline constexpr OpcodeInfo kOpcodeTable[] = {
    {8, "ADP_MEM_WRITE", kVaries, "count, 16-bit address, bytes (older); boot target, 32-bit word (newer)", 0, kUserIdentity},
    {9, "ADP_BOOT_ERASE", 8, "32-bit first, 32-bit last address", 0, kUserIdentity},
    {10, "ADP_BOOT_LOAD", kVaries, "word count, word offset, 4 bytes a word", 0, kUserIdentity},
    {11, "ADP_BOOT_PROGRAM", 4, "32-bit address", 0, kUserIdentity},
    {12, "ADP_MEM_READ", 3, "count, 16-bit address", kVaries, kUserIdentity},
    {16, "ADP_INFO", kVaries, "index (older); 166, 16-bit 0x6344, count, first word (newer)", kVaries, kUserIdentity},
    {17, "ADP_UNIQUE_ID", 0, "-", 16, kUserIdentity},
    {18, "ADP_PATTERN", 1, "pattern or DAC code", 1, kUserIdentity | kUserControl},
    {19, "ADP_VCC", kVaries, "code (older); 16-bit mV, 16-bit 210, 16-bit 5 (newer)", 0, kUserControl},
    {21, "ADP_AUX_BYTE", 1, "byte", 1, kUserControl},
    {22, "ADP_AUX_RESET_A", 0, "-", 0, kUserControl},
    {23, "ADP_AUX_RESET_B", 0, "-", 0, kUserControl},
    {24, "ADP_HW_PROBE", 0, "-", 2, kUserIdentity},
    {27, "ADP_SET_SERIAL_TEXT", 10, "10 characters", 0, kUserIdentity},
    {28, "ADP_STATUS", 0, "-", 13, kUserIdentity},
    {29, "ADP_FW_INFO_A", 1, "sub-code", kVaries, kUserIdentity},
    {30, "ADP_FW_INFO_B", 1, "sub-code", kVaries, kUserIdentity},
    {32, "ADP_REPLY", 0, "-", 0, kUserLink},
    {33, "ADP_END", 0, "-", 0, kUserLink},
    {36, "ADP_FW_ID", 0, "- (older)", 1, kUserIdentity},
    {37, "ADP_FW_ID", 0, "- (newer, first word)", 2, kUserIdentity},
    {38, "ADP_FW_ID", 0, "- (newer, second word)", 2, kUserIdentity},
    {39, "ADP_FW_ID", 0, "- (newer, third word)", 2, kUserIdentity},
    {40, "ADP_FETCH_WORDS", 1, "count of word pairs (older) or word quads (newer)", kVaries, kUserLink},
    {41, "ADP_FETCH_FIRST", 1, "word count, at most 30", kVaries, kUserLink},
    {42, "ADP_FETCH_NEXT", 1, "word count, at most 30", kVaries, kUserLink},
    {48, "ADP_PORT_INIT", 0, "-", 0, kUserControl},
    {50, "ADP_CLOCK", 5, "base MHz, 16-bit kHz, 16-bit divider", 0, kUserControl},
    {52, "ADP_RESET_LINE", 0, "-", 0, kUserControl},
    {53, "ADP_RESET_LINE", 0, "-", 0, kUserControl},
    {54, "ADP_RESET_LINE", 0, "-", 0, kUserControl},
    {55, "ADP_RESET_LINE", 0, "-", 0, kUserControl},
    {56, "ADP_LINE", 0, "-", 0, kUserControl},
    {60, "ADP_LINE", 0, "-", 0, kUserControl},
    {61, "ADP_LINE", 0, "-", 0, kUserControl},
    {64, "ADP_DEBUG_PORT", 0, "-", 0, kUserControl},
    {65, "ADP_DEBUG_PORT", 0, "-", 0, kUserControl},
    {68, "ADP_DEBUG_PORT", 0, "-", 0, kUserControl},
    {69, "ADP_DEBUG_PORT", 0, "-", 0, kUserControl},
    {73, "ADP_LINE", 0, "-", 0, kUserControl},
    {76, "ADP_SUPPLY", 0, "-", 0, kUserControl},
    {77, "ADP_SUPPLY", 0, "-", 0, kUserControl},
    {78, "ADP_MEASURE", 0, "-", 4, kUserControl},
    {79, "ADP_MEASURE_BLOCK", 0, "-", 36, kUserControl},
    {80, "ADP_LINE", 0, "-", 0, kUserControl},
    {81, "ADP_LINE", 0, "-", 0, kUserControl},
    {84, "ADP_SUPPLY", 0, "-", 0, kUserControl},
    {85, "ADP_SUPPLY", 0, "-", 0, kUserControl},
    {88, "ADP_LINE", 0, "-", 0, kUserControl},
    {89, "ADP_LINE", 0, "-", 0, kUserControl},
    {92, "ADP_SAMPLE", 0, "-", 1, kUserControl},
    {93, "ADP_SAMPLE", 0, "-", 1, kUserControl},
    {96, "ADP_DBG_CMD", 1, "debug command", kVaries, kUserDebug},
    {97, "ADP_DBG_CMD", 1, "debug command (answer kept)", kVaries, kUserDebug},
    {100, "ADP_DBG_CMD_ARG", 2, "debug command, 1 byte", kVaries, kUserDebug},
    {101, "ADP_DBG_CMD_ARG", 2, "debug command, 1 byte (answer kept)", kVaries, kUserDebug},
    {104, "ADP_DBG_CMD_ARG", 3, "debug command, 2 bytes", kVaries, kUserDebug},
    {105, "ADP_DBG_CMD_ARG", 3, "debug command, 2 bytes (answer kept)", kVaries, kUserDebug},
    {108, "ADP_DBG_CMD_ARG", 4, "debug command, 3 bytes", kVaries, kUserDebug},
    {109, "ADP_DBG_CMD_ARG", 4, "debug command, 3 bytes (answer kept)", kVaries, kUserDebug},
    {112, "ADP_XDATA_WRITE", kVaries, "count, bytes", 0, kUserDebug},
    {120, "ADP_XDATA_READ", 2, "16-bit count", 0, kUserDebug},
    {122, "ADP_CODE_READ", 2, "16-bit count", 0, kUserDebug},
    {124, "ADP_RESULT_CLEAR", 0, "-", 0, kUserDebug},
    {128, "ADP_LINE", 0, "-", 0, kUserControl},
    {129, "ADP_LINE", 0, "-", 0, kUserControl},
    {130, "ADP_LINE", 0, "-", 0, kUserControl},
    {131, "ADP_LINE", 0, "-", 0, kUserControl},
    {132, "ADP_DBG_CMD_WORD", 1, "debug command", 0, kUserDebug},
    {136, "ADP_DELAY", 2, "16-bit count", 0, kUserLink | kUserControl},
    {140, "ADP_WAIT_LINE", 4, "mask, level, 16-bit count", 0, kUserDebug},
    {144, "ADP_DATA_READ", 2, "address, count", 0, kUserDebug},
    {146, "ADP_IDATA_READ", 2, "address, count", 0, kUserDebug},
    {148, "ADP_DATA_WRITE", kVaries, "address, count, bytes", 0, kUserDebug},
    {150, "ADP_IDATA_WRITE", kVaries, "address, count, bytes", 0, kUserDebug},
    {152, "ADP_CLOSE_SFR", 0, "-", 0, kUserDebug},
    {153, "ADP_OPEN_SFR", 0, "-", 0, kUserDebug},
    {156, "ADP_CLOSE_IDATA", 0, "-", 0, kUserDebug},
    {157, "ADP_OPEN_IDATA", 0, "-", 0, kUserDebug},
    {160, "ADP_CLOSE_MEMORY", 0, "-", 0, kUserDebug},
    {161, "ADP_OPEN_MEMORY", 0, "-", 0, kUserDebug},
    {164, "ADP_DEBUG_ENTRY", 0, "- (older chips)", 0, kUserDebug},
    {165, "ADP_DEBUG_ENTRY", 0, "- (newer chips)", 0, kUserDebug},
    {168, "ADP_DBG_RAW", kVaries, "count, bytes", 0, kUserDebug},
    {172, "ADP_SPI", 4, "4 instruction bytes", 0, kUserSpi},
    {176, "ADP_SPI", 3, "3 instruction bytes (answer to a 4th kept)", 1, kUserSpi},
    {177, "ADP_SPI", 3, "3 instruction bytes (answer to the 3rd kept)", 1, kUserSpi},
    {180, "ADP_SPI", 4, "SPI set-up: divider, mode, 16-bit value", 0, kUserSpi | kUserBoot},
    {184, "ADP_SPI", 3, "SPI block read: 16-bit address, count", kVaries, kUserSpi},
    {192, "ADP_BOOT_MCU", kVaries, "MCU 0 boot command: id, length, parameters", 0, kUserBoot},
    {193, "ADP_BOOT_MCU", kVaries, "MCU 1 boot command: id, length, parameters", 0, kUserBoot},
    {196, "ADP_BOOT_MCU", kVaries, "MCU 0 RAM write: count, bytes", 0, kUserBoot},
    {197, "ADP_BOOT_MCU", kVaries, "MCU 1 RAM write: count, bytes", 0, kUserBoot},
    {200, "ADP_BOOT_MCU", 1, "MCU 0 answer read: count", kVaries, kUserBoot},
    {201, "ADP_BOOT_MCU", 1, "MCU 1 answer read: count", kVaries, kUserBoot},
    {204, "ADP_BOOT_MCU", 0, "reset sequence of both MCUs", 0, kUserBoot},
    {208, "ADP_BOOT_MCU", 2, "MCU 0 interface mode 0: 16-bit hold time", 0, kUserBoot},
    {209, "ADP_BOOT_MCU", 2, "MCU 1 interface mode 0: 16-bit hold time", 0, kUserBoot},
    {210, "ADP_BOOT_MCU", 2, "MCU 0 interface mode 1: 16-bit hold time", 0, kUserBoot},
    {211, "ADP_BOOT_MCU", 2, "MCU 1 interface mode 1: 16-bit hold time", 0, kUserBoot},
    {212, "ADP_BOOT_MCU", 0, "MCU 0 boot status word", 2, kUserBoot},
    {213, "ADP_BOOT_MCU", 0, "MCU 1 boot status word", 2, kUserBoot},
    {216, "ADP_BOOT_MCU", 2, "MCU 0 RAM address: 16-bit address", 0, kUserBoot},
    {217, "ADP_BOOT_MCU", 2, "MCU 1 RAM address: 16-bit address", 0, kUserBoot},
};
// clang-format on

// The row of an opcode, or nullptr for a byte that is no command.
constexpr const OpcodeInfo* FindOpcode(uint8_t code) {
  for (const OpcodeInfo& row : kOpcodeTable) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

constexpr const char* OpcodeName(uint8_t code) {
  const OpcodeInfo* row = FindOpcode(code);
  return row ? row->name : "?";
}

}  // namespace protocol
