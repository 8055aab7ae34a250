// Instruction semantics of the 8051 core, one function per kind of the
// opcode table: arithmetic, logic, moves, branches and bit operations.
#include "sim/core/cpu8051.h"

namespace sim::core {

// Executes one decoded instruction on the Cpu8051 it refers to and keeps no state of its own. Step
// has already fetched the opcode, so pc stands at the first operand when a method starts. Each
// Fetch consumes the next operand byte, so fetches must follow the encoding order and must happen
// even when a branch is not taken.
struct Exec {
  Cpu8051& c;

  uint8_t Reg(int n) { return c.Reg(n); }
  uint8_t Fetch() { return c.Fetch(); }
  // Goes straight to idata, so addresses from 0x80 up reach RAM here, not the SFRs that direct
  // addressing finds there.
  uint8_t& At(uint8_t addr) { return c.st_.idata[addr]; }  // indirect (full 256)
  // Bit 0 of the opcode chooses R0 or R1: 0xE7 uses R1.
  uint8_t Ri(uint8_t op) { return c.Reg(op & 1); }

  // Source operand of the ALU rows (low nibble 4: #data, 5: dir,
  // 6-7: @Ri, 8-F: Rn).
  uint8_t AluSource(uint8_t op) {
    // The #data and dir rows consume an operand byte, so an instruction may call this only once.
    switch (op & 0x0F) {
      case 0x4:
        return Fetch();
      case 0x5:
        return c.ReadDirect(Fetch());
      case 0x6:
      case 0x7:
        return At(Ri(op));
      default:
        return Reg(op & 7);
    }
  }

  // The offset counts from the end of the instruction, so rel must be fetched before this call.
  // The sum wraps at 16 bits: pc 0x0002 with rel -5 gives 0xFFFD.
  void Jump(int8_t rel) { c.st_.pc = static_cast<uint16_t>(c.st_.pc + rel); }

  // --- arithmetic -------------------------------------------------------
  void Add(uint8_t b, bool withCarry) {
    uint8_t a = c.A();
    // The old carry has to be sampled before the new one is stored below.
    int cin = withCarry && c.Flag(kPswCy) ? 1 : 0;
    int sum = a + b + cin;
    int low = (a & 0x0F) + (b & 0x0F) + cin;
    // This sum shows the carry out of bit 6. Signed overflow is the case where it differs from the
    // carry out of bit 7: 0x7F + 0x01 carries out of bit 6 only, so OV is set and CY is not.
    int sum7 = (a & 0x7F) + (b & 0x7F) + cin;
    c.SetFlag(kPswCy, sum > 0xFF);
    c.SetFlag(kPswAc, low > 0x0F);
    c.SetFlag(kPswOv, (sum > 0xFF) != (sum7 > 0x7F));
    c.SetA(static_cast<uint8_t>(sum));
  }

  void Subb(uint8_t b) {
    uint8_t a = c.A();
    int cin = c.Flag(kPswCy) ? 1 : 0;
    // Kept as an int so that a borrow shows as a negative value: 0x10 - 0x20 gives -16, which
    // stores 0xF0 and sets CY.
    int diff = a - b - cin;
    uint8_t r = static_cast<uint8_t>(diff);
    c.SetFlag(kPswCy, diff < 0);
    c.SetFlag(kPswAc, (a & 0x0F) < (b & 0x0F) + cin);
    // OV needs operands of different sign and a result whose sign differs from A's: 0x80 - 0x01
    // gives 0x7F, so OV is set.
    c.SetFlag(kPswOv, ((a ^ b) & (a ^ r) & 0x80) != 0);
    c.SetA(r);
  }

  // INC (up) and DEC on A, dir, @Ri, Rn; no flags.
  void Step1(uint8_t op, int delta) {
    switch (op & 0x0F) {
      case 0x4:
        // Wraps silently, 0xFF + 1 giving 0x00, and CY stays as it was.
        c.SetA(static_cast<uint8_t>(c.A() + delta));
        break;
      case 0x5: {
        // The address is kept because it serves both the read and the write; a second Fetch would
        // eat the next opcode.
        uint8_t d = Fetch();
        c.WriteDirect(d, static_cast<uint8_t>(c.ReadDirect(d) + delta));
        break;
      }
      case 0x6:
      case 0x7:
        At(Ri(op)) = static_cast<uint8_t>(At(Ri(op)) + delta);
        break;
      default:
        c.SetReg(op & 7, static_cast<uint8_t>(Reg(op & 7) + delta));
    }
  }

  // Opcodes outside the regular rows are matched whole first. For the rest the high nibble picks
  // the operation and the low nibble the operand.
  void Arith(uint8_t op) {
    switch (op) {
      case 0xA3:  // INC DPTR
        c.SetDptr(static_cast<uint16_t>(c.Dptr() + 1));
        return;
      case 0xA4: {  // MUL AB
        // The full product is formed before A and B are overwritten: 0x20 * 0x10 is 0x0200,
        // leaving A 0x00, B 0x02 and OV set.
        unsigned p = unsigned(c.A()) * c.Sfr(sfr::kB);
        c.SetA(static_cast<uint8_t>(p));
        c.Sfr(sfr::kB) = static_cast<uint8_t>(p >> 8);
        c.SetFlag(kPswCy, false);
        c.SetFlag(kPswOv, p > 0xFF);
        return;
      }
      case 0x84: {  // DIV AB
        uint8_t b = c.Sfr(sfr::kB);
        c.SetFlag(kPswCy, false);
        // Division by zero leaves A and B unchanged and reports itself through OV alone.
        if (b == 0) {
          c.SetFlag(kPswOv, true);
          return;
        }
        // Saved because the remainder still needs the dividend after A takes the quotient: 100 / 7
        // leaves A 14 and B 2.
        uint8_t a = c.A();
        c.SetA(a / b);
        c.Sfr(sfr::kB) = a % b;
        c.SetFlag(kPswOv, false);
        return;
      }
      case 0xD4: {  // DA A: carry is only ever set
        // Wider than a byte so that carries stay visible in bit 8. After 0x59 + 0x68, A is 0xC1
        // with AC set: adding 6 gives 0xC7, adding 0x60 gives 0x127, so A ends as 0x27 with CY
        // set, for decimal 127.
        unsigned a = c.A();
        if ((a & 0x0F) > 9 || c.Flag(kPswAc)) {
          a += 6;
          if (a > 0xFF) c.SetFlag(kPswCy, true);
        }
        // The five-bit mask keeps a carry from the first step: 0xFA becomes 0x100, whose upper
        // part is 0x10, so 0x60 is added too.
        if (((a >> 4) & 0x1F) > 9 || c.Flag(kPswCy)) {
          a += 0x60;
          if (a > 0xFF) c.SetFlag(kPswCy, true);
        }
        c.SetA(static_cast<uint8_t>(a));
        return;
      }
      default:
        break;
    }
    switch (op >> 4) {
      case 0x0:
        Step1(op, 1);
        break;
      case 0x1:
        Step1(op, -1);
        break;
      case 0x2:
        Add(AluSource(op), false);
        break;
      case 0x3:
        Add(AluSource(op), true);
        break;
      case 0x9:
        Subb(AluSource(op));
        break;
    }
  }

  // --- logic ------------------------------------------------------------
  static uint8_t Apply(int group, uint8_t x, uint8_t y) {
    return static_cast<uint8_t>(group == 0x4 ? (x | y) : group == 0x5 ? (x & y) : (x ^ y));
  }

  void Logic(uint8_t op) {
    uint8_t a = c.A();
    switch (op) {
      case 0x03:  // RR A
        c.SetA(static_cast<uint8_t>(a >> 1 | a << 7));
        return;
      case 0x13: {  // RRC A
        // The old carry becomes bit 7, so it is saved before bit 0 replaces it in CY.
        bool cy = c.Flag(kPswCy);
        c.SetFlag(kPswCy, a & 1);
        c.SetA(static_cast<uint8_t>(a >> 1 | (cy ? 0x80 : 0)));
        return;
      }
      case 0x23:  // RL A
        c.SetA(static_cast<uint8_t>(a << 1 | a >> 7));
        return;
      case 0x33: {  // RLC A
        // Mirror of RRC: the old carry enters at bit 0 and bit 7 leaves into CY.
        bool cy = c.Flag(kPswCy);
        c.SetFlag(kPswCy, a & 0x80);
        c.SetA(static_cast<uint8_t>(a << 1 | (cy ? 1 : 0)));
        return;
      }
      case 0xC4:
        // Swaps the nibbles, 0x3C becoming 0xC3; no flags change.
        c.SetA(static_cast<uint8_t>(a << 4 | a >> 4));
        return;
      case 0xE4:
        c.SetA(0);
        return;
      case 0xF4:
        c.SetA(static_cast<uint8_t>(~a));
        return;
      default:
        break;
    }
    int group = op >> 4;  // 4 ORL, 5 ANL, 6 XRL
    switch (op & 0x0F) {
      case 0x2: {  // op dir,A
        uint8_t d = Fetch();
        c.WriteDirect(d, Apply(group, c.ReadDirect(d), c.A()));
        break;
      }
      case 0x3: {  // op dir,#data
        uint8_t d = Fetch();
        // Fetched in its own statement because the address comes first in the code, and C++ does
        // not fix the order in which call arguments are evaluated.
        uint8_t imm = Fetch();
        c.WriteDirect(d, Apply(group, c.ReadDirect(d), imm));
        break;
      }
      default:
        c.SetA(Apply(group, a, AluSource(op)));
    }
  }

  // --- moves ------------------------------------------------------------
  uint16_t MovxRiAddr(uint8_t op) {
    // The high address byte comes from the SFR that movxPageSfr selects, the low one from R0 or
    // R1: 0x12 and 0x34 give 0x1234.
    return static_cast<uint16_t>(c.Sfr(c.st_.movxPageSfr) << 8 | Ri(op));
  }

  // The dir forms with low nibble 5 must be matched whole here, because the row decoding below
  // would take 0xE5 for a move from R5.
  void Move(uint8_t op) {
    switch (op) {
      case 0x74:
        c.SetA(Fetch());
        return;
      case 0x75: {
        uint8_t d = Fetch();
        c.WriteDirect(d, Fetch());
        return;
      }
      case 0x83: {  // MOVC A,@A+PC (PC after the instruction)
        uint16_t addr = static_cast<uint16_t>(c.st_.pc + c.A());
        c.SetA(c.bus_.ReadCode(addr));
        return;
      }
      case 0x85: {  // MOV dir,dir: source first
        uint8_t src = Fetch();
        uint8_t dst = Fetch();
        c.WriteDirect(dst, c.ReadDirect(src));
        return;
      }
      case 0x90: {
        uint8_t hi = Fetch();
        uint8_t lo = Fetch();
        c.SetDptr(static_cast<uint16_t>(hi << 8 | lo));
        return;
      }
      case 0x93:
        c.SetA(c.bus_.ReadCode(static_cast<uint16_t>(c.Dptr() + c.A())));
        return;
      case 0xC0: {  // PUSH dir: SP moves up first, then the byte is read
        uint8_t d = Fetch();
        // SP wraps at 8 bits. Because it is stored before the read, pushing SP itself with SP at
        // 0x07 writes 0x08 to address 0x08.
        uint8_t sp = static_cast<uint8_t>(c.Sfr(sfr::kSp) + 1);
        c.Sfr(sfr::kSp) = sp;
        At(sp) = c.ReadDirect(d);
        return;
      }
      case 0xD0: {
        uint8_t d = Fetch();
        // Pop has finished with SP before the write, so POP SP ends with the popped value.
        c.WriteDirect(d, c.Pop());
        return;
      }
      case 0xC5: {
        uint8_t d = Fetch();
        uint8_t t = c.ReadDirect(d);
        c.WriteDirect(d, c.A());
        c.SetA(t);
        return;
      }
      case 0xE0:
        c.SetA(c.bus_.ReadXdata(c.Dptr()));
        return;
      case 0xE2:
      case 0xE3:
        c.SetA(c.bus_.ReadXdata(MovxRiAddr(op)));
        return;
      case 0xF0:
        // External writes are counted and ForgetCodePage is called before the byte reaches the
        // bus; external reads do neither.
        ++c.outsideWrites_;
        c.ForgetCodePage();
        c.bus_.WriteXdata(c.Dptr(), c.A());
        return;
      case 0xF2:
      case 0xF3:
        ++c.outsideWrites_;
        c.ForgetCodePage();
        c.bus_.WriteXdata(MovxRiAddr(op), c.A());
        return;
      case 0xE5:
        c.SetA(c.ReadDirect(Fetch()));
        return;
      case 0xF5:
        c.WriteDirect(Fetch(), c.A());
        return;
      case 0xD6:
      case 0xD7: {  // XCHD A,@Ri
        // Only the low nibbles trade places: A 0x12 and memory 0x34 become 0x14 and 0x32. A is
        // copied first because SetA replaces it before memory is updated.
        uint8_t& m = At(Ri(op));
        uint8_t a = c.A();
        c.SetA(static_cast<uint8_t>((a & 0xF0) | (m & 0x0F)));
        m = static_cast<uint8_t>((m & 0xF0) | (a & 0x0F));
        return;
      }
      default:
        break;
    }
    // True for low nibbles 6 and 7. Otherwise n is the register number, and the indirect forms
    // ignore it.
    bool indirect = (op & 0x0E) == 0x06;
    int n = op & 7;
    switch (op >> 4) {
      case 0x7: {  // MOV @Ri,#data / MOV Rn,#data
        uint8_t imm = Fetch();
        if (indirect)
          At(Ri(op)) = imm;
        else
          c.SetReg(n, imm);
        break;
      }
      case 0x8: {  // MOV dir,@Ri / MOV dir,Rn
        uint8_t d = Fetch();
        c.WriteDirect(d, indirect ? At(Ri(op)) : Reg(n));
        break;
      }
      case 0xA: {  // MOV @Ri,dir / MOV Rn,dir
        uint8_t v = c.ReadDirect(Fetch());
        if (indirect)
          At(Ri(op)) = v;
        else
          c.SetReg(n, v);
        break;
      }
      case 0xC: {  // XCH A,@Ri / XCH A,Rn
        uint8_t t = indirect ? At(Ri(op)) : Reg(n);
        if (indirect)
          At(Ri(op)) = c.A();
        else
          c.SetReg(n, c.A());
        c.SetA(t);
        break;
      }
      case 0xE:  // MOV A,@Ri / MOV A,Rn
        c.SetA(indirect ? At(Ri(op)) : Reg(n));
        break;
      case 0xF:  // MOV @Ri,A / MOV Rn,A
        if (indirect)
          At(Ri(op)) = c.A();
        else
          c.SetReg(n, c.A());
        break;
    }
  }

  // --- branches ---------------------------------------------------------
  void Call(uint16_t target) {
    // pc must already be past all operands, as it is the return address. The low byte goes first,
    // so a return pops the high byte first.
    c.Push(static_cast<uint8_t>(c.st_.pc));
    c.Push(static_cast<uint8_t>(c.st_.pc >> 8));
    c.st_.pc = target;
  }

  // Callers fetch y as an argument, so it is consumed before rel. CY gets the unsigned comparison
  // whether or not the jump is taken.
  void CompareJump(uint8_t x, uint8_t y) {
    int8_t rel = static_cast<int8_t>(Fetch());
    c.SetFlag(kPswCy, x < y);
    if (x != y) Jump(rel);
  }

  void Branch(uint8_t op) {
    if ((op & 0x1F) == 0x01 || (op & 0x1F) == 0x11) {  // AJMP / ACALL
      uint8_t lo = Fetch();
      // The top five bits come from pc after both bytes, so an AJMP at 0x07FE lands in
      // 0x0800-0x0FFF. Opcode bits 7-5 become address bits 10-8: 0xE1 with 0x34 there gives
      // 0x0F34.
      uint16_t target = static_cast<uint16_t>((c.st_.pc & 0xF800) | (op >> 5) << 8 | lo);
      if (op & 0x10)
        Call(target);
      else
        c.st_.pc = target;
      return;
    }
    switch (op) {
      case 0x02:
      case 0x12: {
        uint8_t hi = Fetch();
        uint8_t lo = Fetch();
        uint16_t target = static_cast<uint16_t>(hi << 8 | lo);
        if (op == 0x12)
          Call(target);
        else
          c.st_.pc = target;
        return;
      }
      case 0x22:
      case 0x32: {
        // RET and RETI share this path, popping in the reverse of Call's order.
        uint8_t hi = c.Pop();
        uint8_t lo = c.Pop();
        c.st_.pc = static_cast<uint16_t>(hi << 8 | lo);
        return;
      }
      case 0x40:
      case 0x50:
      case 0x60:
      case 0x70:
      case 0x80: {
        int8_t rel = static_cast<int8_t>(Fetch());
        bool take = op == 0x40   ? c.Flag(kPswCy)
                    : op == 0x50 ? !c.Flag(kPswCy)
                    : op == 0x60 ? c.A() == 0
                    : op == 0x70 ? c.A() != 0
                                 : true;
        if (take) Jump(rel);
        return;
      }
      case 0x73:
        c.st_.pc = static_cast<uint16_t>(c.Dptr() + c.A());
        return;
      case 0xB4:
        CompareJump(c.A(), Fetch());
        return;
      case 0xB5:
        CompareJump(c.A(), c.ReadDirect(Fetch()));
        return;
      case 0xD5: {
        uint8_t d = Fetch();
        int8_t rel = static_cast<int8_t>(Fetch());
        // The count is decremented before the test, so 0 wraps to 0xFF and jumps: a loop started
        // at 0 runs 256 times.
        uint8_t v = static_cast<uint8_t>(c.ReadDirect(d) - 1);
        c.WriteDirect(d, v);
        if (v) Jump(rel);
        return;
      }
      default:
        break;
    }
    if (op >= 0xB6 && op <= 0xBF) {  // CJNE @Ri / Rn,#data,rel
      uint8_t x = op <= 0xB7 ? At(Ri(op)) : Reg(op & 7);
      CompareJump(x, Fetch());
      return;
    }
    // DJNZ Rn,rel
    int8_t rel = static_cast<int8_t>(Fetch());
    // Any opcode not taken above is treated as this form, with the register in its low three bits.
    uint8_t v = static_cast<uint8_t>(Reg(op & 7) - 1);
    c.SetReg(op & 7, v);
    if (v) Jump(rel);
  }

  // --- bits -------------------------------------------------------------
  void Bit(uint8_t op) {
    // The carry-only opcodes have no operand and must return before the bit address is fetched.
    switch (op) {
      case 0xB3:
        c.SetFlag(kPswCy, !c.Flag(kPswCy));
        return;
      case 0xC3:
        c.SetFlag(kPswCy, false);
        return;
      case 0xD3:
        c.SetFlag(kPswCy, true);
        return;
      default:
        break;
    }
    uint8_t bit = Fetch();
    switch (op) {
      case 0x10:
      case 0x20:
      case 0x30: {
        int8_t rel = static_cast<int8_t>(Fetch());
        bool set = c.ReadBit(bit);
        if (op == 0x10 && set) c.WriteBit(bit, false);
        // JNB jumps on a clear bit, the other two on a set one. The value sampled earlier is used,
        // so JBC clearing the bit does not cancel its own jump.
        if ((op == 0x30) != set) Jump(rel);
        return;
      }
      case 0x72:
        // In this and the next three cases the bit is not read when CY alone decides the result.
        c.SetFlag(kPswCy, c.Flag(kPswCy) || c.ReadBit(bit));
        return;
      case 0xA0:
        c.SetFlag(kPswCy, c.Flag(kPswCy) || !c.ReadBit(bit));
        return;
      case 0x82:
        c.SetFlag(kPswCy, c.Flag(kPswCy) && c.ReadBit(bit));
        return;
      case 0xB0:
        c.SetFlag(kPswCy, c.Flag(kPswCy) && !c.ReadBit(bit));
        return;
      case 0x92:
        c.WriteBit(bit, c.Flag(kPswCy));
        return;
      case 0xA2:
        c.SetFlag(kPswCy, c.ReadBit(bit));
        return;
      case 0xB2:
        c.WriteBit(bit, !c.ReadBit(bit));
        return;
      case 0xC2:
        c.WriteBit(bit, false);
        return;
      case 0xD2:
        c.WriteBit(bit, true);
        return;
    }
  }
};

// Runs one instruction: the table entry chooses the Exec method and gives the cycle count, which
// is the same whether or not a branch is taken.
Stop Cpu8051::Step() {
  uint8_t op = Fetch();
  const OpInfo& info = ops_[op];
  Exec e{*this};
  Stop stop = Stop::kNone;
  switch (info.kind) {
    case Kind::kArith:
      e.Arith(op);
      break;
    case Kind::kLogic:
      e.Logic(op);
      break;
    case Kind::kMove:
      e.Move(op);
      break;
    case Kind::kBranch:
      e.Branch(op);
      break;
    case Kind::kBit:
      e.Bit(op);
      break;
    case Kind::kNop:
      break;
    case Kind::kTrap:
      // A trap is still counted below, and pc is left just past its opcode byte.
      stop = Stop::kTrap;
      break;
  }
  // Done after the instruction because it may have changed A, which the parity flag follows.
  UpdateParity();
  st_.cycles += info.cycles;
  ++st_.instructions;
  // Called after the counters are updated, so the callback sees this instruction included.
  if (onCycles) onCycles(info.cycles);
  return stop;
}

}  // namespace sim::core
