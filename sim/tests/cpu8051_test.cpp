// The 8051 core: instruction tables with their flags, register banks,
// both data pointers, jumps, breakpoints and a small program that runs to
// a known result.
#include "sim/core/cpu8051.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace sim::core {
namespace {

// A bus and the core that runs on it, built fresh for a test or table row so no state leaks
// between them. The order of the two members matters: the core is constructed from the bus, so the
// bus has to be declared first.
struct Machine {
  FlatBus bus;
  Cpu8051 cpu{bus};
  // Copies the bytes in from address at and leaves the rest of CODE alone, so several calls can
  // place separate pieces, such as a caller and its subroutines. There is no range check here; the
  // caller keeps at plus the length inside the bus's code array.
  void Load(const std::vector<uint8_t>& code, uint16_t at = 0) {
    for (size_t i = 0; i < code.size(); ++i) bus.code[at + i] = code[i];
  }
};

// One instruction from a known state: set-up, bytes, expected A and PSW
// (the flags in `mask`), and any further check.
struct Case {
  const char* name;
  // May be left empty only in a table whose loop tests it before the call. LogicMovesAndBits does
  // so; ArithmeticFlags calls it directly, and calling an empty std::function throws.
  std::function<void(Cpu8051&)> setup;
  std::vector<uint8_t> code;
  uint8_t a;
  // Compared with PSW after masking, so a bit set here but not in the mask makes the row fail
  // whatever the core does.
  uint8_t psw;
  // A mask of 0 leaves the flags unchecked, for rows about data movement alone.
  uint8_t mask;
  std::function<void(Machine&)> check;
};

constexpr uint8_t CY = kPswCy, AC = kPswAc, OV = kPswOv, P = kPswP;
// Parity is left out because it follows the value in A; a row that wants it names P in its own
// mask.
constexpr uint8_t kFlags = CY | AC | OV;

void SetA(Cpu8051& c, uint8_t a) {
  c.SetA(a);
}

// Each row is exactly one instruction that does not jump, since the loop makes a single step and
// then expects the PC right behind the bytes.
TEST(Cpu8051, ArithmeticFlags) {
  // The first row traced: 0x9A + 0x68 = 0x102, so A keeps 0x02 and CY is set; the low digits A + 8
  // = 0x12 set AC; a negative plus a positive number cannot overflow, so OV must stay clear.
  const std::vector<Case> cases = {
      {"ADD carry and aux",
       [](Cpu8051& c) { SetA(c, 0x9A); },
       {0x24, 0x68},
       0x02,
       CY | AC,
       kFlags,
       {}},
      {"ADD signed overflow",
       [](Cpu8051& c) { SetA(c, 0x7F); },
       {0x24, 0x01},
       0x80,
       AC | OV,
       kFlags,
       {}},
      {"ADD negative overflow",
       [](Cpu8051& c) { SetA(c, 0x80); },
       {0x24, 0x80},
       0x00,
       CY | OV,
       kFlags,
       {}},
      {"ADDC takes carry",
       [](Cpu8051& c) {
         // 0x10 + 0x0F + 1 = 0x20. Only the carry taken in pushes the low digit past 15, so AC in
         // the result proves that it was added.
         SetA(c, 0x10);
         c.Sfr(0xD0) = CY;
       },
       {0x34, 0x0F},
       0x20,
       AC,
       kFlags,
       {}},
      {"ADD A,R3 of bank 2",
       [](Cpu8051& c) {
         SetA(c, 1);
         // RS1 alone selects bank 2, whose R0 to R7 lie at IDATA 0x10 to 0x17; R3 is therefore
         // 0x13, the byte filled next.
         c.Sfr(0xD0) = kPswRs1;
         c.Idata(0x13) = 0x41;
       },
       {0x2B},
       0x42,
       0,
       kFlags,
       {}},
      {"SUBB borrow", [](Cpu8051& c) { SetA(c, 0x10); }, {0x94, 0x20}, 0xF0, CY, kFlags, {}},
      {"SUBB with carry in and aux",
       [](Cpu8051& c) {
         // 0x50 - 0x01 - 1 = 0x4E. The low digit 0 has to borrow, which sets AC, but the byte as a
         // whole does not, so CY goes from set to clear.
         SetA(c, 0x50);
         c.Sfr(0xD0) = CY;
       },
       {0x94, 0x01},
       0x4E,
       AC,
       kFlags,
       {}},
      {"SUBB signed overflow",
       [](Cpu8051& c) { SetA(c, 0x80); },
       {0x94, 0x01},
       0x7F,
       OV | AC,
       kFlags,
       {}},
      {"MUL AB overflow",
       [](Cpu8051& c) {
         // 80 * 160 = 12800 = 0x3200: the low byte 0x00 goes to A and the high byte 0x32 to B at
         // SFR 0xF0. OV reports a product above 0xFF.
         SetA(c, 80);
         c.Sfr(0xF0) = 160;
         // CY is set beforehand so that the row can see MUL clear it.
         c.Sfr(0xD0) = CY;
       },
       {0xA4},
       0x00,
       OV,
       CY | OV,
       [](Machine& m) { EXPECT_EQ(m.cpu.Sfr(0xF0), 0x32); }},
      {"MUL AB small",
       [](Cpu8051& c) {
         SetA(c, 7);
         c.Sfr(0xF0) = 6;
       },
       {0xA4},
       42,
       0,
       CY | OV,
       [](Machine& m) { EXPECT_EQ(m.cpu.Sfr(0xF0), 0); }},
      {"DIV AB",
       [](Cpu8051& c) {
         // 251 = 13 * 18 + 17, so the quotient 13 lands in A and the remainder 17 in B. CY starts
         // set because DIV has to clear it.
         SetA(c, 251);
         c.Sfr(0xF0) = 18;
         c.Sfr(0xD0) = CY;
       },
       {0x84},
       13,
       0,
       CY | OV,
       [](Machine& m) { EXPECT_EQ(m.cpu.Sfr(0xF0), 17); }},
      {"DIV by zero sets OV",
       [](Cpu8051& c) {
         // The instruction set leaves A and B undefined after a division by zero; this row pins
         // the core to leaving A at 9, so a change there shows up here.
         SetA(c, 9);
         c.Sfr(0xF0) = 0;
       },
       {0x84},
       9,
       OV,
       CY | OV,
       {}},
      {"DA after BCD add",
       [](Cpu8051& c) {
         // The plain sum is 0xBD. The low digit D is above 9, so 6 is added to give 0xC3; the high
         // digit is then above 9 too, and 0x60 more gives 0x123. A keeps 23 and CY is the hundred
         // of 56 + 67 = 123.
         SetA(c, 0x56 + 0x67);
         c.Sfr(0xD0) = 0;
       },
       {0xD4},
       0x23,
       CY,
       CY,
       {}},
      {"DA with aux carry",
       [](Cpu8051& c) {
         // The plain sum is 0x42, whose digits both look valid. Only AC tells DA that 9 + 9 passed
         // 15, so it adds 6 and gets 0x48, as 29 + 19 = 48.
         SetA(c, 0x29 + 0x19);
         c.Sfr(0xD0) = AC;
       },
       {0xD4},
       0x48,
       0,
       CY,
       {}},
      {"DA keeps carry set",
       [](Cpu8051& c) {
         // The incoming CY alone makes DA add 0x60, giving 0x90. That addition does not carry, yet
         // CY has to stay set, because DA may set the carry but never clears it.
         SetA(c, 0x30);
         c.Sfr(0xD0) = CY;
       },
       {0xD4},
       0x90,
       CY,
       CY,
       {}},
      {"INC A wraps without flags", [](Cpu8051& c) { SetA(c, 0xFF); }, {0x04}, 0x00, 0, kFlags, {}},
      {"DEC @R1",
       [](Cpu8051& c) {
         // Register writes go to bank 0 here, as the row leaves PSW at its start value. Memory
         // wraps from 0 to 0xFF, while the expected A of 0 relies on the core starting with A
         // clear.
         c.SetReg(1, 0x40);
         c.Idata(0x40) = 0;
       },
       {0x17},
       0,
       0,
       0,
       [](Machine& m) { EXPECT_EQ(m.cpu.Idata(0x40), 0xFF); }},
      {"INC DPTR carries into DPH",
       [](Cpu8051& c) { c.SetDptr(0x12FF); },
       {0xA3},
       0,
       0,
       0,
       [](Machine& m) { EXPECT_EQ(m.cpu.Dptr(), 0x1300); }},
      {"parity follows A", [](Cpu8051& c) { SetA(c, 0); }, {0x74, 0x07}, 0x07, P, P, {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Rows that set neither A, PSW nor PC depend on the values of a newly built core, so the
    // machine must not be moved out of the loop.
    Machine m;
    m.Load(tc.code);
    tc.setup(m.cpu);
    m.cpu.Step();
    EXPECT_EQ(m.cpu.A(), tc.a);
    EXPECT_EQ(m.cpu.Psw() & tc.mask, tc.psw);
    // Checks the instruction length as well: a core that fetched one operand byte too many or too
    // few would stop at another address.
    EXPECT_EQ(m.cpu.Pc(), tc.code.size());
    if (tc.check) tc.check(m);
  }
}

// Rows here may hold several instructions. They run until the PC passes the last byte, so a row
// must not loop or jump backwards for good.
TEST(Cpu8051, LogicMovesAndBits) {
  const std::vector<Case> cases = {
      {"ANL A,#", [](Cpu8051& c) { SetA(c, 0xF3); }, {0x54, 0x3C}, 0x30, 0, 0, {}},
      {"ORL dir,#",
       [](Cpu8051& c) { c.Idata(0x30) = 0x01; },
       {0x43, 0x30, 0x80},
       0,
       0,
       0,
       [](Machine& m) { EXPECT_EQ(m.cpu.Idata(0x30), 0x81); }},
      {"XRL A,@R0",
       [](Cpu8051& c) {
         // R0 points to 0x90, above 0x7F, where indirect access reaches RAM and direct access
         // would reach an SFR. 0xFF xor 0x0F gives 0xF0.
         SetA(c, 0xFF);
         c.SetReg(0, 0x90);
         c.Idata(0x90) = 0x0F;
       },
       {0x66},
       0xF0,
       0,
       0,
       {}},
      {"RLC through carry",
       [](Cpu8051& c) {
         // Bit 7 of 0x81 moves out into CY and the old CY, cleared below, comes in at bit 0, which
         // leaves 0x02.
         SetA(c, 0x81);
         c.Sfr(0xD0) = 0;
       },
       {0x33},
       0x02,
       CY,
       CY,
       {}},
      {"RRC through carry",
       [](Cpu8051& c) {
         // The mirror case: bit 0 moves out into CY while the old CY comes in at bit 7, giving
         // 0x80 with CY still set.
         SetA(c, 0x01);
         c.Sfr(0xD0) = CY;
       },
       {0x13},
       0x80,
       CY,
       CY,
       {}},
      {"SWAP", [](Cpu8051& c) { SetA(c, 0x5A); }, {0xC4}, 0xA5, 0, 0, {}},
      {"CPL A", [](Cpu8051& c) { SetA(c, 0x0F); }, {0xF4}, 0xF0, 0, 0, {}},
      {"MOV dir,dir takes source first",
       [](Cpu8051& c) { c.Idata(0x31) = 0x77; },
       {0x85, 0x31, 0x32},
       0,
       0,
       0,
       [](Machine& m) { EXPECT_EQ(m.cpu.Idata(0x32), 0x77); }},
      {"MOV @R0 reaches upper RAM",
       [](Cpu8051& c) {
         SetA(c, 0x66);
         c.SetReg(0, 0xC0);
       },
       {0xF6},
       0x66,
       0,
       0,
       [](Machine& m) {
         // One address, two spaces: the indirect write must appear in upper RAM and leave the SFR
         // at 0xC0 untouched.
         EXPECT_EQ(m.cpu.Idata(0xC0), 0x66);
         EXPECT_EQ(m.cpu.Sfr(0xC0), 0);
       }},
      {"MOV R7 in bank 3",
       [](Cpu8051& c) { c.Sfr(0xD0) = kPswRs0 | kPswRs1; },
       {0x7F, 0x99},
       0,
       0,
       0,
       [](Machine& m) {
         // Bank 3 begins at 0x18, so its R7 is 0x1F. The second check catches a core that ignores
         // the bank bits and writes R7 of bank 0.
         EXPECT_EQ(m.cpu.Idata(0x1F), 0x99);
         EXPECT_EQ(m.cpu.Idata(0x07), 0);
       }},
      {"bank switch by writing PSW",
       [](Cpu8051& c) { c.Idata(0x08) = 0x11; },
       {0x75, 0xD0, 0x08, 0xE8},
       0x11,
       0,
       0,
       {}},
      {"XCHD",
       [](Cpu8051& c) {
         // Only the low digits change places: 0x36 and 0x75 become 0x35 and 0x76.
         SetA(c, 0x36);
         c.SetReg(1, 0x20);
         c.Idata(0x20) = 0x75;
       },
       {0xD7},
       0x35,
       0,
       0,
       [](Machine& m) { EXPECT_EQ(m.cpu.Idata(0x20), 0x76); }},
      {"XCH A,dir",
       [](Cpu8051& c) {
         SetA(c, 1);
         c.Idata(0x40) = 2;
       },
       {0xC5, 0x40},
       2,
       0,
       0,
       [](Machine& m) { EXPECT_EQ(m.cpu.Idata(0x40), 1); }},
      {"PUSH and POP",
       [](Cpu8051& c) { c.Idata(0x30) = 0xAB; },
       {0xC0, 0x30, 0xD0, 0xE0},
       0xAB,
       0,
       0,
       [](Machine& m) {
         // SP starts at 0x07 and moves up before the store, so the pushed byte sits at 0x08. The
         // pop brings SP back but does not erase the byte.
         EXPECT_EQ(m.cpu.Sfr(0x81), 0x07);
         EXPECT_EQ(m.cpu.Idata(0x08), 0xAB);
       }},
      // SP moves up before the operand is read, so PUSH SP stores the
      // moved SP; POP SP leaves SP at the byte it took off the stack.
      {"PUSH SP and POP SP",
       [](Cpu8051& c) { c.Sfr(0x81) = 0x2F; },
       {0xC0, 0x81, 0xC0, 0x81, 0xD0, 0x81},
       0,
       0,
       0,
       [](Machine& m) {
         EXPECT_EQ(m.cpu.Idata(0x30), 0x30);
         EXPECT_EQ(m.cpu.Idata(0x31), 0x31);
         // The pop reads 0x31 from address 0x31 and lowers SP to 0x30 before it stores the
         // operand. With those last two steps swapped, SP would end at 0x30.
         EXPECT_EQ(m.cpu.Sfr(0x81), 0x31);
       }},
      {"MOVC A,@A+DPTR",
       [](Cpu8051& c) {
         // 0x100 + 2 = 0x102, one of the two addresses where the loop below plants 0xC3.
         SetA(c, 2);
         c.SetDptr(0x100);
       },
       {0x93},
       0xC3,
       0,
       0,
       {}},
      {"MOVC A,@A+PC", [](Cpu8051& c) { SetA(c, 0xFF); }, {0x83}, 0xC3, 0, 0, {}},
      {"MOVX @R0 uses P2 page",
       [](Cpu8051& c) {
         // An @R0 access carries only the low address byte, 0x34; P2 at SFR 0xA0 supplies the high
         // byte 0x12.
         SetA(c, 0x5C);
         c.Sfr(0xA0) = 0x12;
         c.SetReg(0, 0x34);
       },
       {0xF2},
       0x5C,
       0,
       0,
       [](Machine& m) { EXPECT_EQ(m.bus.xdata[0x1234], 0x5C); }},
      {"SETB bit in bit RAM",
       {},
       {0xD2, 0x0A},
       0,
       0,
       0,
       [](Machine& m) { EXPECT_EQ(m.cpu.Idata(0x21), 0x04); }},
      {"CPL ACC.7", [](Cpu8051& c) { SetA(c, 0x01); }, {0xB2, 0xE7}, 0x81, 0, 0, {}},
      {"ANL C,/bit",
       [](Cpu8051& c) {
         // Bit address 0 is bit 0 of IDATA 0x20. It is set, so its complement is 0 and the AND
         // clears CY; the bit itself is not changed.
         c.Sfr(0xD0) = CY;
         c.Idata(0x20) = 0x01;
       },
       {0xB0, 0x00},
       0,
       0,
       CY,
       {}},
      {"ORL C,bit",
       [](Cpu8051& c) {
         // Bit address 0x7F is the last one in RAM: bytes 0x20 to 0x2F hold 128 bits, so it is bit
         // 7 of 0x2F.
         c.Sfr(0xD0) = 0;
         c.Idata(0x2F) = 0x80;
       },
       {0x72, 0x7F},
       0,
       CY,
       CY,
       {}},
      {"MOV bit,C into SFR",
       [](Cpu8051& c) {
         // Bit addresses from 0x80 up belong to SFRs: 0x93 is bit 3 of the SFR at 0x90, hence the
         // 0x08.
         c.Sfr(0xD0) = CY;
         c.Sfr(0x90) = 0;
       },
       {0x92, 0x93},
       0,
       CY,
       CY,
       [](Machine& m) { EXPECT_EQ(m.cpu.Sfr(0x90), 0x08); }},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Machine m;
    m.Load(tc.code);
    // Target of the DPTR table read. Both bytes are planted for every row and lie beyond the rows'
    // own code.
    m.bus.code[0x102] = 0xC3;
    // Target of the PC-relative read: the PC already stands at 1 behind the one-byte MOVC, and 1 +
    // 0xFF = 0x100. A core using the instruction's own address would read 0xFF instead.
    m.bus.code[0x100] = 0xC3;
    // The SETB row has no set-up and relies on bit RAM starting at 0; bit 0x0A is bit 2 of 0x21,
    // which gives 0x04.
    if (tc.setup) tc.setup(m.cpu);
    while (m.cpu.Pc() < tc.code.size()) m.cpu.Step();
    EXPECT_EQ(m.cpu.A(), tc.a);
    EXPECT_EQ(m.cpu.Psw() & tc.mask, tc.psw);
    if (tc.check) tc.check(m);
  }
}

// Jumps: where the PC goes, taken or not.
TEST(Cpu8051, Jumps) {
  struct J {
    const char* name;
    std::function<void(Cpu8051&)> setup;
    // Both the load address and the starting PC, for rows where the position decides the target.
    uint16_t at;
    std::vector<uint8_t> code;
    uint16_t pc;
    uint8_t psw, mask;
  };
  // Relative targets count from the address after the instruction, modulo 64 KB: JB at 0 with
  // offset -5 goes to 3 - 5 = 0xFFFE. AJMP takes its 2 KB page from there too: at 0x07FE the next
  // address is 0x0800, and page bits 7 with low byte 0x23 give 0x0F23.
  const std::vector<J> cases = {
      {"SJMP back", {}, 0x10, {0x80, 0xFE}, 0x10, 0, 0},
      {"LJMP", {}, 0, {0x02, 0x43, 0x21}, 0x4321, 0, 0},
      {"AJMP stays in 2K page", {}, 0x07FE, {0xE1, 0x23}, 0x0F23, 0, 0},
      {"JZ taken", [](Cpu8051& c) { c.SetA(0); }, 0, {0x60, 0x10}, 0x12, 0, 0},
      {"JNZ not taken", [](Cpu8051& c) { c.SetA(0); }, 0, {0x70, 0x10}, 0x02, 0, 0},
      {"JC taken", [](Cpu8051& c) { c.Sfr(0xD0) = CY; }, 0, {0x40, 0x04}, 0x06, 0, 0},
      {"JNC not taken", [](Cpu8051& c) { c.Sfr(0xD0) = CY; }, 0, {0x50, 0x04}, 0x02, 0, 0},
      {"CJNE less sets carry", [](Cpu8051& c) { c.SetA(3); }, 0, {0xB4, 0x05, 0x10}, 0x13, CY, CY},
      {"CJNE equal falls through",
       [](Cpu8051& c) {
         // CY starts set because CJNE must clear it when the operands are equal; only a smaller
         // first operand sets it.
         c.SetA(5);
         c.Sfr(0xD0) = CY;
       },
       0,
       {0xB4, 0x05, 0x10},
       0x03,
       0,
       CY},
      {"CJNE Rn greater", [](Cpu8051& c) { c.SetReg(2, 9); }, 0, {0xBA, 0x05, 0xFD}, 0x00, 0, CY},
      {"DJNZ Rn loops", [](Cpu8051& c) { c.SetReg(5, 2); }, 0, {0xDD, 0xFE}, 0x00, 0, 0},
      {"DJNZ Rn ends", [](Cpu8051& c) { c.SetReg(5, 1); }, 0, {0xDD, 0xFE}, 0x02, 0, 0},
      {"DJNZ dir", [](Cpu8051& c) { c.Idata(0x30) = 3; }, 0, {0xD5, 0x30, 0x05}, 0x08, 0, 0},
      {"JB ACC.6", [](Cpu8051& c) { c.SetA(0x40); }, 0, {0x20, 0xE6, 0xFB}, 0xFFFE, 0, 0},
      {"JNB taken", [](Cpu8051& c) { c.SetA(0x00); }, 0, {0x30, 0xE0, 0x02}, 0x05, 0, 0},
      {"JMP @A+DPTR",
       [](Cpu8051& c) {
         c.SetA(4);
         c.SetDptr(0x2000);
       },
       0,
       {0x73},
       0x2004,
       0,
       0},
  };
  for (const J& tc : cases) {
    SCOPED_TRACE(tc.name);
    Machine m;
    m.Load(tc.code, tc.at);
    m.cpu.SetPc(tc.at);
    if (tc.setup) tc.setup(m.cpu);
    // A single step, so a row whose jump targets itself, such as DJNZ with R5 = 2, checks one pass
    // and does not run the loop out.
    m.cpu.Step();
    EXPECT_EQ(m.cpu.Pc(), tc.pc);
    EXPECT_EQ(m.cpu.Psw() & tc.mask, tc.psw);
  }
}

// The bit tested is bit 0 of IDATA 0x20. The jump counts from behind the three bytes, 3 + 5 = 8,
// and the bit has to be 0 afterwards.
TEST(Cpu8051, JbcClearsTheBitItTests) {
  Machine m;
  m.Load({0x10, 0x00, 0x05});
  m.cpu.Idata(0x20) = 0x01;
  m.cpu.Step();
  EXPECT_EQ(m.cpu.Pc(), 8);
  EXPECT_EQ(m.cpu.Idata(0x20), 0);
}

TEST(Cpu8051, CallAndReturnUseTheStack) {
  Machine m;
  // 0000: LCALL 0100 ; 0003: SJMP $ ; 0100: ACALL 0180 ; 0102: RET ; 0180: RET
  m.Load({0x12, 0x01, 0x00, 0x80, 0xFE});
  // ACALL holds only 11 address bits: the top three bits of opcode 0x31 give 1 and the operand
  // 0x80, so within the first 2 KB the target is 0x180.
  m.Load({0x31, 0x80, 0x22}, 0x100);
  m.Load({0x22}, 0x180);
  m.cpu.Step();
  EXPECT_EQ(m.cpu.Pc(), 0x100);
  // Two bytes pushed from the starting SP of 0x07. The return address is 0x0003, the one behind
  // the three-byte LCALL.
  EXPECT_EQ(m.cpu.Sfr(0x81), 0x09);
  EXPECT_EQ(m.cpu.Idata(0x08), 0x03);  // low byte pushed first
  EXPECT_EQ(m.cpu.Idata(0x09), 0x00);
  m.cpu.Step();
  EXPECT_EQ(m.cpu.Pc(), 0x180);
  m.cpu.Step();
  // The inner RET takes only the ACALL's address off the stack; the LCALL's is still below it for
  // the next one.
  EXPECT_EQ(m.cpu.Pc(), 0x102);
  m.cpu.Step();
  EXPECT_EQ(m.cpu.Pc(), 0x003);
  // SP back at its start value shows that calls and returns are balanced.
  EXPECT_EQ(m.cpu.Sfr(0x81), 0x07);
}

TEST(Cpu8051, DpsSelectsTheDataPointer) {
  Machine m;
  // The program is 17 bytes long, which is the end the step loop below waits for.
  m.Load({
      0x90, 0x11, 0x22,  // MOV DPTR,#1122      (DPTR0)
      0x75, 0x92, 0x01,  // MOV DPS,#1
      0x90, 0x33, 0x44,  // MOV DPTR,#3344      (DPTR1)
      0xA3,              // INC DPTR            (DPTR1)
      0x74, 0x5A,        // MOV A,#5A
      0xF0,              // MOVX @DPTR,A        (at 3345)
      0x75, 0x92, 0x00,  // MOV DPS,#0
      0xF0,              // MOVX @DPTR,A        (at 1122)
  });
  while (m.cpu.Pc() < 17) m.cpu.Step();
  // The two pointers have SFR addresses of their own, 0x82/0x83 and 0x84/0x85, low byte first. DPS
  // is 0 again by now, so the second pair also shows that its value survives while not selected.
  EXPECT_EQ(m.cpu.Sfr(0x82), 0x22);
  EXPECT_EQ(m.cpu.Sfr(0x83), 0x11);
  EXPECT_EQ(m.cpu.Sfr(0x84), 0x45);
  EXPECT_EQ(m.cpu.Sfr(0x85), 0x33);
  EXPECT_EQ(m.bus.xdata[0x3345], 0x5A);
  EXPECT_EQ(m.bus.xdata[0x1122], 0x5A);
}

TEST(Cpu8051, SfrHooksSeeReadsAndWrites) {
  Machine m;
  std::vector<uint8_t> written;
  // The read side answers 0x40 although 0x02 is written, so the A checked below can only come from
  // the hook and not from a stored byte.
  m.cpu.SetSfrHook(0xAE, {[] { return uint8_t{0x40}; }, [&](uint8_t v) { written.push_back(v); }});
  m.Load({0x75, 0xAE, 0x02, 0xE5, 0xAE});  // MOV 0AEh,#2 ; MOV A,0AEh
  m.cpu.Step();
  m.cpu.Step();
  // One entry exactly: the later read must not call the write side.
  EXPECT_EQ(written, std::vector<uint8_t>{0x02});
  EXPECT_EQ(m.cpu.A(), 0x40);
}

// Byte counts and machine cycles of every opcode, as the MCS-51
// instruction set reference lists them (0xA5, reserved there, is the
// debug trap of these chips: one byte, one cycle).
struct Reference {
  // Repeats the row's index so that the test can prove the table is in order.
  int opcode;
  int bytes;
  int cycles;
  const char* mnemonic;
};
// Indexed directly by opcode. A row left out or swapped would shift the figures of others, which
// the opcode check in the test catches.
constexpr Reference kReference[256] = {
    {0x00, 1, 1, "NOP"},
    {0x01, 2, 2, "AJMP addr11"},
    {0x02, 3, 2, "LJMP addr16"},
    {0x03, 1, 1, "RR A"},
    {0x04, 1, 1, "INC A"},
    {0x05, 2, 1, "INC direct"},
    {0x06, 1, 1, "INC @R0"},
    {0x07, 1, 1, "INC @R1"},
    {0x08, 1, 1, "INC R0"},
    {0x09, 1, 1, "INC R1"},
    {0x0A, 1, 1, "INC R2"},
    {0x0B, 1, 1, "INC R3"},
    {0x0C, 1, 1, "INC R4"},
    {0x0D, 1, 1, "INC R5"},
    {0x0E, 1, 1, "INC R6"},
    {0x0F, 1, 1, "INC R7"},
    {0x10, 3, 2, "JBC bit,rel"},
    {0x11, 2, 2, "ACALL addr11"},
    {0x12, 3, 2, "LCALL addr16"},
    {0x13, 1, 1, "RRC A"},
    {0x14, 1, 1, "DEC A"},
    {0x15, 2, 1, "DEC direct"},
    {0x16, 1, 1, "DEC @R0"},
    {0x17, 1, 1, "DEC @R1"},
    {0x18, 1, 1, "DEC R0"},
    {0x19, 1, 1, "DEC R1"},
    {0x1A, 1, 1, "DEC R2"},
    {0x1B, 1, 1, "DEC R3"},
    {0x1C, 1, 1, "DEC R4"},
    {0x1D, 1, 1, "DEC R5"},
    {0x1E, 1, 1, "DEC R6"},
    {0x1F, 1, 1, "DEC R7"},
    {0x20, 3, 2, "JB bit,rel"},
    {0x21, 2, 2, "AJMP addr11"},
    {0x22, 1, 2, "RET"},
    {0x23, 1, 1, "RL A"},
    {0x24, 2, 1, "ADD A,#data"},
    {0x25, 2, 1, "ADD A,direct"},
    {0x26, 1, 1, "ADD A,@R0"},
    {0x27, 1, 1, "ADD A,@R1"},
    {0x28, 1, 1, "ADD A,R0"},
    {0x29, 1, 1, "ADD A,R1"},
    {0x2A, 1, 1, "ADD A,R2"},
    {0x2B, 1, 1, "ADD A,R3"},
    {0x2C, 1, 1, "ADD A,R4"},
    {0x2D, 1, 1, "ADD A,R5"},
    {0x2E, 1, 1, "ADD A,R6"},
    {0x2F, 1, 1, "ADD A,R7"},
    {0x30, 3, 2, "JNB bit,rel"},
    {0x31, 2, 2, "ACALL addr11"},
    {0x32, 1, 2, "RETI"},
    {0x33, 1, 1, "RLC A"},
    {0x34, 2, 1, "ADDC A,#data"},
    {0x35, 2, 1, "ADDC A,direct"},
    {0x36, 1, 1, "ADDC A,@R0"},
    {0x37, 1, 1, "ADDC A,@R1"},
    {0x38, 1, 1, "ADDC A,R0"},
    {0x39, 1, 1, "ADDC A,R1"},
    {0x3A, 1, 1, "ADDC A,R2"},
    {0x3B, 1, 1, "ADDC A,R3"},
    {0x3C, 1, 1, "ADDC A,R4"},
    {0x3D, 1, 1, "ADDC A,R5"},
    {0x3E, 1, 1, "ADDC A,R6"},
    {0x3F, 1, 1, "ADDC A,R7"},
    {0x40, 2, 2, "JC rel"},
    {0x41, 2, 2, "AJMP addr11"},
    {0x42, 2, 1, "ORL direct,A"},
    {0x43, 3, 2, "ORL direct,#data"},
    {0x44, 2, 1, "ORL A,#data"},
    {0x45, 2, 1, "ORL A,direct"},
    {0x46, 1, 1, "ORL A,@R0"},
    {0x47, 1, 1, "ORL A,@R1"},
    {0x48, 1, 1, "ORL A,R0"},
    {0x49, 1, 1, "ORL A,R1"},
    {0x4A, 1, 1, "ORL A,R2"},
    {0x4B, 1, 1, "ORL A,R3"},
    {0x4C, 1, 1, "ORL A,R4"},
    {0x4D, 1, 1, "ORL A,R5"},
    {0x4E, 1, 1, "ORL A,R6"},
    {0x4F, 1, 1, "ORL A,R7"},
    {0x50, 2, 2, "JNC rel"},
    {0x51, 2, 2, "ACALL addr11"},
    {0x52, 2, 1, "ANL direct,A"},
    {0x53, 3, 2, "ANL direct,#data"},
    {0x54, 2, 1, "ANL A,#data"},
    {0x55, 2, 1, "ANL A,direct"},
    {0x56, 1, 1, "ANL A,@R0"},
    {0x57, 1, 1, "ANL A,@R1"},
    {0x58, 1, 1, "ANL A,R0"},
    {0x59, 1, 1, "ANL A,R1"},
    {0x5A, 1, 1, "ANL A,R2"},
    {0x5B, 1, 1, "ANL A,R3"},
    {0x5C, 1, 1, "ANL A,R4"},
    {0x5D, 1, 1, "ANL A,R5"},
    {0x5E, 1, 1, "ANL A,R6"},
    {0x5F, 1, 1, "ANL A,R7"},
    {0x60, 2, 2, "JZ rel"},
    {0x61, 2, 2, "AJMP addr11"},
    {0x62, 2, 1, "XRL direct,A"},
    {0x63, 3, 2, "XRL direct,#data"},
    {0x64, 2, 1, "XRL A,#data"},
    {0x65, 2, 1, "XRL A,direct"},
    {0x66, 1, 1, "XRL A,@R0"},
    {0x67, 1, 1, "XRL A,@R1"},
    {0x68, 1, 1, "XRL A,R0"},
    {0x69, 1, 1, "XRL A,R1"},
    {0x6A, 1, 1, "XRL A,R2"},
    {0x6B, 1, 1, "XRL A,R3"},
    {0x6C, 1, 1, "XRL A,R4"},
    {0x6D, 1, 1, "XRL A,R5"},
    {0x6E, 1, 1, "XRL A,R6"},
    {0x6F, 1, 1, "XRL A,R7"},
    {0x70, 2, 2, "JNZ rel"},
    {0x71, 2, 2, "ACALL addr11"},
    {0x72, 2, 2, "ORL C,bit"},
    {0x73, 1, 2, "JMP @A+DPTR"},
    {0x74, 2, 1, "MOV A,#data"},
    {0x75, 3, 2, "MOV direct,#data"},
    {0x76, 2, 1, "MOV @R0,#data"},
    {0x77, 2, 1, "MOV @R1,#data"},
    {0x78, 2, 1, "MOV R0,#data"},
    {0x79, 2, 1, "MOV R1,#data"},
    {0x7A, 2, 1, "MOV R2,#data"},
    {0x7B, 2, 1, "MOV R3,#data"},
    {0x7C, 2, 1, "MOV R4,#data"},
    {0x7D, 2, 1, "MOV R5,#data"},
    {0x7E, 2, 1, "MOV R6,#data"},
    {0x7F, 2, 1, "MOV R7,#data"},
    {0x80, 2, 2, "SJMP rel"},
    {0x81, 2, 2, "AJMP addr11"},
    {0x82, 2, 2, "ANL C,bit"},
    {0x83, 1, 2, "MOVC A,@A+PC"},
    {0x84, 1, 4, "DIV AB"},
    {0x85, 3, 2, "MOV direct,direct"},
    {0x86, 2, 2, "MOV direct,@R0"},
    {0x87, 2, 2, "MOV direct,@R1"},
    {0x88, 2, 2, "MOV direct,R0"},
    {0x89, 2, 2, "MOV direct,R1"},
    {0x8A, 2, 2, "MOV direct,R2"},
    {0x8B, 2, 2, "MOV direct,R3"},
    {0x8C, 2, 2, "MOV direct,R4"},
    {0x8D, 2, 2, "MOV direct,R5"},
    {0x8E, 2, 2, "MOV direct,R6"},
    {0x8F, 2, 2, "MOV direct,R7"},
    {0x90, 3, 2, "MOV DPTR,#data16"},
    {0x91, 2, 2, "ACALL addr11"},
    {0x92, 2, 2, "MOV bit,C"},
    {0x93, 1, 2, "MOVC A,@A+DPTR"},
    {0x94, 2, 1, "SUBB A,#data"},
    {0x95, 2, 1, "SUBB A,direct"},
    {0x96, 1, 1, "SUBB A,@R0"},
    {0x97, 1, 1, "SUBB A,@R1"},
    {0x98, 1, 1, "SUBB A,R0"},
    {0x99, 1, 1, "SUBB A,R1"},
    {0x9A, 1, 1, "SUBB A,R2"},
    {0x9B, 1, 1, "SUBB A,R3"},
    {0x9C, 1, 1, "SUBB A,R4"},
    {0x9D, 1, 1, "SUBB A,R5"},
    {0x9E, 1, 1, "SUBB A,R6"},
    {0x9F, 1, 1, "SUBB A,R7"},
    {0xA0, 2, 2, "ORL C,/bit"},
    {0xA1, 2, 2, "AJMP addr11"},
    {0xA2, 2, 1, "MOV C,bit"},
    {0xA3, 1, 2, "INC DPTR"},
    {0xA4, 1, 4, "MUL AB"},
    {0xA5, 1, 1, "(reserved: debug trap)"},
    {0xA6, 2, 2, "MOV @R0,direct"},
    {0xA7, 2, 2, "MOV @R1,direct"},
    {0xA8, 2, 2, "MOV R0,direct"},
    {0xA9, 2, 2, "MOV R1,direct"},
    {0xAA, 2, 2, "MOV R2,direct"},
    {0xAB, 2, 2, "MOV R3,direct"},
    {0xAC, 2, 2, "MOV R4,direct"},
    {0xAD, 2, 2, "MOV R5,direct"},
    {0xAE, 2, 2, "MOV R6,direct"},
    {0xAF, 2, 2, "MOV R7,direct"},
    {0xB0, 2, 2, "ANL C,/bit"},
    {0xB1, 2, 2, "ACALL addr11"},
    {0xB2, 2, 1, "CPL bit"},
    {0xB3, 1, 1, "CPL C"},
    {0xB4, 3, 2, "CJNE A,#data,rel"},
    {0xB5, 3, 2, "CJNE A,direct,rel"},
    {0xB6, 3, 2, "CJNE @R0,#data,rel"},
    {0xB7, 3, 2, "CJNE @R1,#data,rel"},
    {0xB8, 3, 2, "CJNE R0,#data,rel"},
    {0xB9, 3, 2, "CJNE R1,#data,rel"},
    {0xBA, 3, 2, "CJNE R2,#data,rel"},
    {0xBB, 3, 2, "CJNE R3,#data,rel"},
    {0xBC, 3, 2, "CJNE R4,#data,rel"},
    {0xBD, 3, 2, "CJNE R5,#data,rel"},
    {0xBE, 3, 2, "CJNE R6,#data,rel"},
    {0xBF, 3, 2, "CJNE R7,#data,rel"},
    {0xC0, 2, 2, "PUSH direct"},
    {0xC1, 2, 2, "AJMP addr11"},
    {0xC2, 2, 1, "CLR bit"},
    {0xC3, 1, 1, "CLR C"},
    {0xC4, 1, 1, "SWAP A"},
    {0xC5, 2, 1, "XCH A,direct"},
    {0xC6, 1, 1, "XCH A,@R0"},
    {0xC7, 1, 1, "XCH A,@R1"},
    {0xC8, 1, 1, "XCH A,R0"},
    {0xC9, 1, 1, "XCH A,R1"},
    {0xCA, 1, 1, "XCH A,R2"},
    {0xCB, 1, 1, "XCH A,R3"},
    {0xCC, 1, 1, "XCH A,R4"},
    {0xCD, 1, 1, "XCH A,R5"},
    {0xCE, 1, 1, "XCH A,R6"},
    {0xCF, 1, 1, "XCH A,R7"},
    {0xD0, 2, 2, "POP direct"},
    {0xD1, 2, 2, "ACALL addr11"},
    {0xD2, 2, 1, "SETB bit"},
    {0xD3, 1, 1, "SETB C"},
    {0xD4, 1, 1, "DA A"},
    {0xD5, 3, 2, "DJNZ direct,rel"},
    {0xD6, 1, 1, "XCHD A,@R0"},
    {0xD7, 1, 1, "XCHD A,@R1"},
    {0xD8, 2, 2, "DJNZ R0,rel"},
    {0xD9, 2, 2, "DJNZ R1,rel"},
    {0xDA, 2, 2, "DJNZ R2,rel"},
    {0xDB, 2, 2, "DJNZ R3,rel"},
    {0xDC, 2, 2, "DJNZ R4,rel"},
    {0xDD, 2, 2, "DJNZ R5,rel"},
    {0xDE, 2, 2, "DJNZ R6,rel"},
    {0xDF, 2, 2, "DJNZ R7,rel"},
    {0xE0, 1, 2, "MOVX A,@DPTR"},
    {0xE1, 2, 2, "AJMP addr11"},
    {0xE2, 1, 2, "MOVX A,@R0"},
    {0xE3, 1, 2, "MOVX A,@R1"},
    {0xE4, 1, 1, "CLR A"},
    {0xE5, 2, 1, "MOV A,direct"},
    {0xE6, 1, 1, "MOV A,@R0"},
    {0xE7, 1, 1, "MOV A,@R1"},
    {0xE8, 1, 1, "MOV A,R0"},
    {0xE9, 1, 1, "MOV A,R1"},
    {0xEA, 1, 1, "MOV A,R2"},
    {0xEB, 1, 1, "MOV A,R3"},
    {0xEC, 1, 1, "MOV A,R4"},
    {0xED, 1, 1, "MOV A,R5"},
    {0xEE, 1, 1, "MOV A,R6"},
    {0xEF, 1, 1, "MOV A,R7"},
    {0xF0, 1, 2, "MOVX @DPTR,A"},
    {0xF1, 2, 2, "ACALL addr11"},
    {0xF2, 1, 2, "MOVX @R0,A"},
    {0xF3, 1, 2, "MOVX @R1,A"},
    {0xF4, 1, 1, "CPL A"},
    {0xF5, 2, 1, "MOV direct,A"},
    {0xF6, 1, 1, "MOV @R0,A"},
    {0xF7, 1, 1, "MOV @R1,A"},
    {0xF8, 1, 1, "MOV R0,A"},
    {0xF9, 1, 1, "MOV R1,A"},
    {0xFA, 1, 1, "MOV R2,A"},
    {0xFB, 1, 1, "MOV R3,A"},
    {0xFC, 1, 1, "MOV R4,A"},
    {0xFD, 1, 1, "MOV R5,A"},
    {0xFE, 1, 1, "MOV R6,A"},
    {0xFF, 1, 1, "MOV R7,A"},
};

// Each opcode runs once, placed so that a jump lands right behind it: the
// PC then moves by the byte count whatever the instruction is, and the
// cycles it took are compared with the reference.
TEST(Cpu8051, EveryOpcodeTakesTheReferenceBytesAndCycles) {
  for (int op = 0; op < 256; ++op) {
    const Reference& ref = kReference[op];
    SCOPED_TRACE(ref.mnemonic);
    // Fatal on purpose: with a misplaced row the byte and cycle figures below would belong to
    // another instruction.
    ASSERT_EQ(ref.opcode, op);
    Machine m;
    // Page p of AJMP/ACALL (bits 7..5) runs at p * 256 + 0x40.
    const uint16_t at = static_cast<uint16_t>((op >> 5) << 8 | 0x40);
    // Where the PC has to be whether a branch is taken or not. For example, AJMP 0xE1 runs at
    // 0x0740 and its next address is 0x0742, in the page its own top bits select.
    const uint16_t next = static_cast<uint16_t>(at + ref.bytes);
    // Operands are 0 (R0, bit 0, #0, a relative jump of 0) except where
    // a jump needs its target.
    std::vector<uint8_t> code = {static_cast<uint8_t>(op), 0x00, 0x00};
    if (op == 0x02 || op == 0x12) {  // LJMP, LCALL
      // The 8051 stores a 16-bit operand high byte first.
      code[1] = static_cast<uint8_t>(next >> 8);
      code[2] = static_cast<uint8_t>(next);
    } else if ((op & 0x0F) == 0x01) {  // AJMP, ACALL
      // Only the low byte is an operand; the other three bits are in the opcode, which is why the
      // start address was derived from it.
      code[1] = static_cast<uint8_t>(next);
    } else if (op == 0x22 || op == 0x32) {  // RET, RETI
      // Builds the stack that a call from SP 0x07 would leave: low byte at 0x08, high byte at 0x09
      // and SP on the high byte.
      m.cpu.Sfr(0x81) = 0x09;
      m.cpu.Idata(0x08) = static_cast<uint8_t>(next);
      m.cpu.Idata(0x09) = static_cast<uint8_t>(next >> 8);
    } else if (op == 0x73) {  // JMP @A+DPTR
      // A is 0 in a new machine, so the jump goes to DPTR itself.
      m.cpu.SetDptr(next);
    }
    m.Load(code, at);
    m.cpu.SetPc(at);
    // The counter is read just before the step and only the difference is compared, so its
    // starting value does not matter.
    const uint64_t before = m.cpu.State().cycles;
    m.cpu.Step();
    EXPECT_EQ(m.cpu.Pc(), next);
    EXPECT_EQ(m.cpu.State().cycles - before, static_cast<uint64_t>(ref.cycles));
    // Injected debug instructions take their length from the core's table.
    EXPECT_EQ(OpTable()[op].bytes, ref.bytes);
  }
}

TEST(Cpu8051, BreakpointStopsBeforeTheInstructionAndTrapHalts) {
  Machine m;
  // 0000: INC A ; INC A ; INC A ; TRAP ; INC A
  m.Load({0x04, 0x04, 0x04, 0xA5, 0x04});
  // A slot other than the first, which shows that the run looks beyond entry 0. The last field is
  // the bank; with -1 the breakpoint hits here although no bank callback is installed.
  m.cpu.Breakpoints()[1] = {true, 0x0002, -1};
  EXPECT_EQ(m.cpu.Run(1000), Stop::kBreakpoint);
  EXPECT_EQ(m.cpu.Pc(), 2);
  // Two increments done and the one at address 2 not yet, so the stop comes before the
  // instruction.
  EXPECT_EQ(m.cpu.A(), 2);
  // The next run resumes at the breakpoint's own address, so it is switched off to let the program
  // go on to the trap.
  m.cpu.Breakpoints()[1].enabled = false;
  EXPECT_EQ(m.cpu.Run(1000), Stop::kTrap);
  EXPECT_EQ(m.cpu.A(), 3);
  // Unlike a breakpoint, the trap is executed: it sits at 3 and the PC stands behind it.
  EXPECT_EQ(m.cpu.Pc(), 4);
  EXPECT_EQ(m.cpu.Run(3), Stop::kCycles);
}

TEST(Cpu8051, BankedBreakpointMatchesOnlyItsBank) {
  Machine m;
  int bank = 1;
  // Captures the local variable by reference, so assigning to it later switches the bank the core
  // sees without touching the core.
  m.cpu.codeBank = [&] { return bank; };
  m.Load({0x80, 0xFE}, 0x9000);  // SJMP $
  m.cpu.SetPc(0x9000);
  m.cpu.Breakpoints()[0] = {true, 0x9000, 2};
  // The loop passes 0x9000 again and again with bank 1 mapped; the address alone must not stop it,
  // so the cycle budget runs out.
  EXPECT_EQ(m.cpu.Run(100), Stop::kCycles);
  bank = 2;
  EXPECT_EQ(m.cpu.Run(100), Stop::kBreakpoint);
}

TEST(Cpu8051, InjectedInstructionsKeepThePcUnlessTheyJump) {
  Machine m;
  m.cpu.SetPc(0x1234);
  const uint8_t movA[] = {0x74, 0x42};
  // The call returns A after the instruction, and the PC stays at 0x1234 although two bytes were
  // executed.
  EXPECT_EQ(m.cpu.ExecuteInjected(movA, 2, false), 0x42);
  EXPECT_EQ(m.cpu.Pc(), 0x1234);
  const uint8_t ljmp[] = {0x02, 0xF0, 0x00};
  m.cpu.ExecuteInjected(ljmp, 3, false);
  // A jump does change the PC, even with the last argument false.
  EXPECT_EQ(m.cpu.Pc(), 0xF000);
  const uint8_t inc[] = {0x04};
  // With the last argument true, the one-byte instruction moves the PC on from 0xF000 to 0xF001; A
  // going from 0x42 to 0x43 shows that it ran as well.
  m.cpu.ExecuteInjected(inc, 1, true);
  EXPECT_EQ(m.cpu.Pc(), 0xF001);
  EXPECT_EQ(m.cpu.A(), 0x43);
}

// A small program: the sum of the bytes 1..10 in BCD through DA, and a
// 16-bit sum of a table through ADDC, left in RAM.
TEST(Cpu8051, ProgramRunsToKnownResult) {
  Machine m;
  // The BCD loop starts with 0x0A, which is no BCD digit; the first DA turns it into 0x10, and
  // adding 9 down to 1 then ends at 0x55. In the second loop the CLR A between ADD and ADDC is
  // harmless because neither CLR A nor MOV R2,A touches CY, so the carry reaches R3.
  m.Load({
      0x78, 0x0A,        // 0000 MOV R0,#10
      0xE4,              // 0002 CLR A
      0x28,              // 0003 ADD A,R0        <-+
      0xD4,              // 0004 DA A              |
      0xD8, 0xFC,        // 0005 DJNZ R0,0003    --+
      0xF5, 0x30,        // 0007 MOV 30h,A       ; BCD 55
      0x90, 0x01, 0x00,  // 0009 MOV DPTR,#0100
      0x79, 0x04,        // 000C MOV R1,#4
      0x7A, 0x00,        // 000E MOV R2,#0       ; low
      0x7B, 0x00,        // 0010 MOV R3,#0       ; high
      0xE4,              // 0012 CLR A           <-+
      0x93,              // 0013 MOVC A,@A+DPTR    |
      0x2A,              // 0014 ADD A,R2          |
      0xFA,              // 0015 MOV R2,A          |
      0xE4,              // 0016 CLR A             |
      0x3B,              // 0017 ADDC A,R3         |
      0xFB,              // 0018 MOV R3,A          |
      0xA3,              // 0019 INC DPTR          |
      0xD9, 0xF6,        // 001A DJNZ R1,0012    --+
      0x8A, 0x31,        // 001C MOV 31h,R2
      0x8B, 0x32,        // 001E MOV 32h,R3
      0xA5,              // 0020 TRAP
  });
  // Four bytes for the four passes of R1, large enough to carry: 0xFF + 0xFE + 0x80 + 0x03 =
  // 0x280, so 31h ends as 0x80 and 32h as 0x02.
  m.Load({0xFF, 0xFE, 0x80, 0x03}, 0x100);
  EXPECT_EQ(m.cpu.Run(10000), Stop::kTrap);
  EXPECT_EQ(m.cpu.Idata(0x30), 0x55);
  EXPECT_EQ(m.cpu.Idata(0x31) | m.cpu.Idata(0x32) << 8, 0xFF + 0xFE + 0x80 + 0x03);
  // Counted by parts: 2 before the first loop, 10 passes of 3, the store of the BCD sum, the DPTR
  // load, 3 register loads, 4 passes of 9, 2 stores and the trap, 76 in all. The trap counts as an
  // instruction.
  EXPECT_EQ(m.cpu.State().instructions, 2u + 10 * 3 + 1 + 1 + 3 + 4 * 9 + 2 + 1);
}

}  // namespace
}  // namespace sim::core
