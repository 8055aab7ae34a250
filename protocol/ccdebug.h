// The CC chips' two-wire debug interface as the adapter clocks it: the
// debug commands (one table row each: the command byte, its operands and
// answer, and what the chip allows), the status bits, the registers a
// debugger reaches on the two chip generations (the older ones keep the
// flash controller in SFRs, the newer ones in XDATA), the CODE windows onto
// RAM and the flash-size codes. Host code and the simulated bench both take
// these values from here.
#pragma once

#include <cstdint>

namespace protocol::ccdebug {

// A debug command. On the wire it is one byte: the base in bits 7:3, bit 2
// set when the chip answers one byte (clear in GET_PC and GET_CHIP_ID,
// which answer two), and in bits 1:0 the count of operand bytes that
// follow. The chip decodes the base alone. BURST_WRITE differs: bit 7 marks
// it, its bits 1:0 are bits 9:8 of the data length, and the length's low
// byte and the data follow; the chip answers its status after the last
// data byte.
struct DebugCommand {
  const char* name;
  uint8_t base;         // the command byte with bits 2:0 clear
  uint8_t operands;     // bytes that follow; DEBUG_INSTR and STEP_REPLACE: 1 to this many
  uint8_t answerBytes;  // bytes the chip answers
  bool needsHalt;       // taken only while the CPU is halted
  bool allowedLocked;   // taken while the debug interface is locked
};

// clang-format off
inline constexpr DebugCommand kCommands[] = {
    // name            base  operands answer needsHalt allowedLocked
    {"CHIP_ERASE",     0x10, 0,       1,     false,    true},
    {"WR_CONFIG",      0x18, 1,       1,     false,    false},
    {"RD_CONFIG",      0x20, 0,       1,     false,    false},
    {"GET_PC",         0x28, 0,       2,     false,    false},
    {"READ_STATUS",    0x30, 0,       1,     false,    true},
    {"SET_HW_BRKPNT",  0x38, 3,       1,     false,    false},
    {"HALT",           0x40, 0,       1,     false,    false},
    {"RESUME",         0x48, 0,       1,     false,    false},
    {"DEBUG_INSTR",    0x50, 3,       1,     true,     false},
    {"STEP_INSTR",     0x58, 0,       1,     true,     false},
    {"STEP_REPLACE",   0x60, 3,       1,     true,     false},
    {"GET_CHIP_ID",    0x68, 0,       2,     false,    true},
    {"BURST_WRITE",    0x80, 1,       1,     false,    false},
};
// clang-format on

inline constexpr const DebugCommand& kChipErase = kCommands[0];
inline constexpr const DebugCommand& kWrConfig = kCommands[1];
inline constexpr const DebugCommand& kRdConfig = kCommands[2];
inline constexpr const DebugCommand& kGetPc = kCommands[3];
inline constexpr const DebugCommand& kReadStatus = kCommands[4];
inline constexpr const DebugCommand& kSetHwBrkpnt = kCommands[5];
inline constexpr const DebugCommand& kHalt = kCommands[6];
inline constexpr const DebugCommand& kResume = kCommands[7];
inline constexpr const DebugCommand& kDebugInstr = kCommands[8];
inline constexpr const DebugCommand& kStepInstr = kCommands[9];
inline constexpr const DebugCommand& kStepReplace = kCommands[10];
inline constexpr const DebugCommand& kGetChipId = kCommands[11];
inline constexpr const DebugCommand& kBurstWrite = kCommands[12];

// The longest burst write the host sends.
inline constexpr int kBurstMax = 0x3FF;

constexpr bool IsBurstWrite(uint8_t commandByte) {
  return (commandByte & 0x80) != 0;
}

// The command byte on the wire, with `count` operand bytes to follow
// (DEBUG_INSTR and STEP_REPLACE: the instruction's 1 to 3 bytes); for
// BURST_WRITE `count` is the data length.
constexpr uint8_t CommandByte(const DebugCommand& c, int count) {
  if (IsBurstWrite(c.base)) return static_cast<uint8_t>(c.base | ((count >> 8) & 3));
  return static_cast<uint8_t>(c.base | (c.answerBytes == 1 ? 0x04 : 0) | (count & 3));
}
// The same with the table's operand count.
constexpr uint8_t CommandByte(const DebugCommand& c) {
  return CommandByte(c, c.operands);
}

// As the chip decodes a command byte: its row (nullptr when the byte names
// no command) and the operand bytes that follow it.
constexpr const DebugCommand* FindCommand(uint8_t commandByte) {
  for (const DebugCommand& c : kCommands) {
    if (c.base == (commandByte & 0xF8)) return &c;
  }
  return nullptr;
}
constexpr int OperandCount(uint8_t commandByte) {
  return commandByte & 3;
}

static_assert(CommandByte(kChipErase) == 0x14);
static_assert(CommandByte(kWrConfig) == 0x1D);
static_assert(CommandByte(kRdConfig) == 0x24);
static_assert(CommandByte(kGetPc) == 0x28);
static_assert(CommandByte(kReadStatus) == 0x34);
static_assert(CommandByte(kSetHwBrkpnt) == 0x3F);
static_assert(CommandByte(kHalt) == 0x44);
static_assert(CommandByte(kResume) == 0x4C);
static_assert(CommandByte(kDebugInstr, 1) == 0x55);
static_assert(CommandByte(kDebugInstr, 2) == 0x56);
static_assert(CommandByte(kDebugInstr, 3) == 0x57);
static_assert(CommandByte(kStepInstr) == 0x5C);
static_assert(CommandByte(kStepReplace, 1) == 0x65);
static_assert(CommandByte(kStepReplace, 2) == 0x66);
static_assert(CommandByte(kStepReplace, 3) == 0x67);
static_assert(CommandByte(kGetChipId) == 0x68);
static_assert(CommandByte(kBurstWrite, 0x0FF) == 0x80);
static_assert(CommandByte(kBurstWrite, 0x100) == 0x81);
static_assert(CommandByte(kBurstWrite, kBurstMax) == 0x83);

// READ_STATUS bits.
namespace status {
inline constexpr uint8_t kChipErase = 0x80;  // older: erase done; newer: erase busy
inline constexpr uint8_t kPconIdle = 0x40;
inline constexpr uint8_t kCpuHalted = 0x20;
inline constexpr uint8_t kPowerMode0 = 0x10;
inline constexpr uint8_t kHaltStatus = 0x08;  // halted at a hardware breakpoint
inline constexpr uint8_t kDebugLocked = 0x04;
inline constexpr uint8_t kOscStable = 0x02;
inline constexpr uint8_t kStackOverflow = 0x01;
}  // namespace status

// The adapter's wait for a status bit (ADP_WAIT_LINE) names the bit by its
// number, with bit 7 set to wait for a 1: this one waits until a routine
// run from RAM has halted.
inline constexpr int kHaltedLine = 0x80 | 5;
static_assert(1 << (kHaltedLine & 7) == status::kCpuHalted);

// The 8051 instructions the host has the chip run through DEBUG_INSTR,
// by their first byte.
namespace op {
inline constexpr uint8_t kNop = 0x00;
inline constexpr uint8_t kLjmp = 0x02;       // LJMP addr16
inline constexpr uint8_t kMovA = 0x74;       // MOV A,#data
inline constexpr uint8_t kMovDirect = 0x75;  // MOV direct,#data
inline constexpr uint8_t kMovDptr = 0x90;    // MOV DPTR,#data16
inline constexpr uint8_t kMovcA = 0x93;      // MOVC A,@A+DPTR
inline constexpr uint8_t kMovxRead = 0xE0;   // MOVX A,@DPTR
inline constexpr uint8_t kClrA = 0xE4;       // CLR A
inline constexpr uint8_t kMovxWrite = 0xF0;  // MOVX @DPTR,A
}  // namespace op

// The debug configuration (WR_CONFIG, RD_CONFIG).
namespace config {
inline constexpr uint8_t kInfoPage = 0x01;  // older: flash access goes to the information page
inline constexpr uint8_t kDmaPause = 0x04;  // DMA waits while the CPU is halted
}  // namespace config

// Registers. SFRs are direct addresses; the newer chips' flash controller
// and chip information are XDATA addresses (kX...).
namespace reg {
inline constexpr uint8_t kDpl = 0x82;
inline constexpr uint8_t kClkconSta = 0x9E;  // newer: the clock as it runs (CLKCON's bits)
inline constexpr uint8_t kFmap = 0x9F;       // newer: the flash bank at CODE 0x8000
// The older chips' flash controller.
inline constexpr uint8_t kFwt = 0xAB;  // flash write timing
inline constexpr uint8_t kFaddrl = 0xAC;
inline constexpr uint8_t kFaddrh = 0xAD;  // FADDRH:FADDRL: a word address
inline constexpr uint8_t kFctl = 0xAE;
inline constexpr uint8_t kFwdata = 0xAF;
inline constexpr uint8_t kClkcon = 0xC6;
inline constexpr uint8_t kMemctr = 0xC7;  // the flash bank: older bits 5:4, newer 2:0
// DMA channel 0 (newer): its descriptor's address and the arming bits.
inline constexpr uint8_t kDma0CfgL = 0xD4;
inline constexpr uint8_t kDma0CfgH = 0xD5;
inline constexpr uint8_t kDmaArm = 0xD6;
inline constexpr uint8_t kAcc = 0xE0;
// The newer chips' flash controller.
inline constexpr uint16_t kXFctl = 0x6270;
inline constexpr uint16_t kXFaddrl = 0x6271;
inline constexpr uint16_t kXFaddrh = 0x6272;
inline constexpr uint16_t kXFwdata = 0x6273;
// Newer chips: bits 6:4 the flash-size code (FlashSize); bits 2:0 the RAM
// size in KB less one (RamSize).
inline constexpr uint16_t kXChipInfo0 = 0x6276;
inline constexpr uint16_t kXChipInfo1 = 0x6277;
// Newer chips' revision and chip ID, as GET_CHIP_ID answers them.
inline constexpr uint16_t kXChipVersion = 0x6249;
inline constexpr uint16_t kXChipId = 0x624A;
// The byte a burst write delivers, for DMA channel 0 to move.
inline constexpr uint16_t kXDbgData = 0x6260;
inline constexpr uint16_t kXInfoPage = 0x7800;
}  // namespace reg

// The XDATA space that DPTR reaches: addresses 0 to 0xFFFF.
inline constexpr int32_t kXdataSize = 0x10000;
// True when [addr, addr + len) lies within the XDATA space.
constexpr bool XdataRangeFits(int32_t addr, int32_t len) {
  return addr >= 0 && len >= 0 && addr <= kXdataSize - len;
}

// CLKCON bits.
namespace clkcon {
inline constexpr uint8_t kOsc = 0x40;  // the system clock from the RC oscillator
}  // namespace clkcon

// FCTL bits.
namespace fctl {
inline constexpr uint8_t kBusy = 0x80;
inline constexpr uint8_t kSwbsy = 0x40;  // older: a word being written; newer: FULL
inline constexpr uint8_t kAbort = 0x20;  // newer: the page is write-protected
inline constexpr uint8_t kWrite = 0x02;
inline constexpr uint8_t kErase = 0x01;  // the page at FADDRH:FADDRL
}  // namespace fctl

// MEMCTR bits that map RAM into CODE (the window below).
namespace memctr {
inline constexpr uint8_t kXmap = 0x08;   // newer
inline constexpr uint8_t kMunif = 0x40;  // older
}  // namespace memctr

// The CODE addresses at which the CPU sees RAM and registers in place of
// flash: flash there cannot be summed by a routine the chip runs.
struct CodeWindow {
  int32_t first;
  int32_t last;
};
inline constexpr CodeWindow kRamWindowOlder{0xDF00, 0xFFFF};
inline constexpr CodeWindow kRamWindowNewer{0x8000, 0x9FFF};

// Newer chips: the flash size of a flash-size code. Chip 0x95 and chip 0x44
// count in their own steps.
inline constexpr int32_t kFlashSizes[8] = {0, 0x8000, 0x10000, 0x20000, 0x40000, 0, 0, 0};
inline constexpr int32_t kFlashSizesChip95[8] = {0, 0x8000, 0x10000, 0x18000, 0x20000, 0, 0, 0};
inline constexpr int32_t kFlashSizesChip44[8] = {0,      0x2000, 0x3000, 0x4000,
                                                 0x5000, 0x6000, 0x7000, 0x8000};
constexpr const int32_t* FlashSizeTable(int32_t chipId) {
  return chipId == 0x95 ? kFlashSizesChip95 : chipId == 0x44 ? kFlashSizesChip44 : kFlashSizes;
}
// Bytes of flash and of RAM by the two chip information registers.
constexpr int32_t FlashSize(int32_t chipId, uint8_t chipInfo0) {
  return FlashSizeTable(chipId)[(chipInfo0 >> 4) & 7];
}
constexpr int32_t RamSize(uint8_t chipInfo1) {
  return ((chipInfo1 & 7) + 1) * 1024;
}

}  // namespace protocol::ccdebug
