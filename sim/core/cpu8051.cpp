// The opcode table, fetch, run control and the register and memory
// helpers of the 8051 core. Instruction semantics are in
// cpu8051_exec.cpp, grouped by kind.
#include "sim/core/cpu8051.h"

#include <algorithm>
#include <cstring>

namespace sim::core {

namespace {

struct Row {
  int first, last;  // opcode range
  const char* mnemonic;
  uint8_t bytes, cycles;
  Kind kind;
};

// Byte counts and machine cycles of the standard 8051 instruction set.
// AJMP and ACALL (every opcode xxx00001 / xxx10001) are filled in below.
constexpr Row kRows[] = {
    {0x00, 0x00, "NOP", 1, 1, Kind::kNop},
    {0x02, 0x02, "LJMP addr16", 3, 2, Kind::kBranch},
    {0x03, 0x03, "RR A", 1, 1, Kind::kLogic},
    {0x04, 0x04, "INC A", 1, 1, Kind::kArith},
    {0x05, 0x05, "INC dir", 2, 1, Kind::kArith},
    {0x06, 0x07, "INC @Ri", 1, 1, Kind::kArith},
    {0x08, 0x0F, "INC Rn", 1, 1, Kind::kArith},
    {0x10, 0x10, "JBC bit,rel", 3, 2, Kind::kBit},
    {0x12, 0x12, "LCALL addr16", 3, 2, Kind::kBranch},
    {0x13, 0x13, "RRC A", 1, 1, Kind::kLogic},
    {0x14, 0x14, "DEC A", 1, 1, Kind::kArith},
    {0x15, 0x15, "DEC dir", 2, 1, Kind::kArith},
    {0x16, 0x17, "DEC @Ri", 1, 1, Kind::kArith},
    {0x18, 0x1F, "DEC Rn", 1, 1, Kind::kArith},
    {0x20, 0x20, "JB bit,rel", 3, 2, Kind::kBit},
    {0x22, 0x22, "RET", 1, 2, Kind::kBranch},
    {0x23, 0x23, "RL A", 1, 1, Kind::kLogic},
    {0x24, 0x24, "ADD A,#data", 2, 1, Kind::kArith},
    {0x25, 0x25, "ADD A,dir", 2, 1, Kind::kArith},
    {0x26, 0x27, "ADD A,@Ri", 1, 1, Kind::kArith},
    {0x28, 0x2F, "ADD A,Rn", 1, 1, Kind::kArith},
    {0x30, 0x30, "JNB bit,rel", 3, 2, Kind::kBit},
    {0x32, 0x32, "RETI", 1, 2, Kind::kBranch},
    {0x33, 0x33, "RLC A", 1, 1, Kind::kLogic},
    {0x34, 0x34, "ADDC A,#data", 2, 1, Kind::kArith},
    {0x35, 0x35, "ADDC A,dir", 2, 1, Kind::kArith},
    {0x36, 0x37, "ADDC A,@Ri", 1, 1, Kind::kArith},
    {0x38, 0x3F, "ADDC A,Rn", 1, 1, Kind::kArith},
    {0x40, 0x40, "JC rel", 2, 2, Kind::kBranch},
    {0x42, 0x42, "ORL dir,A", 2, 1, Kind::kLogic},
    {0x43, 0x43, "ORL dir,#data", 3, 2, Kind::kLogic},
    {0x44, 0x44, "ORL A,#data", 2, 1, Kind::kLogic},
    {0x45, 0x45, "ORL A,dir", 2, 1, Kind::kLogic},
    {0x46, 0x47, "ORL A,@Ri", 1, 1, Kind::kLogic},
    {0x48, 0x4F, "ORL A,Rn", 1, 1, Kind::kLogic},
    {0x50, 0x50, "JNC rel", 2, 2, Kind::kBranch},
    {0x52, 0x52, "ANL dir,A", 2, 1, Kind::kLogic},
    {0x53, 0x53, "ANL dir,#data", 3, 2, Kind::kLogic},
    {0x54, 0x54, "ANL A,#data", 2, 1, Kind::kLogic},
    {0x55, 0x55, "ANL A,dir", 2, 1, Kind::kLogic},
    {0x56, 0x57, "ANL A,@Ri", 1, 1, Kind::kLogic},
    {0x58, 0x5F, "ANL A,Rn", 1, 1, Kind::kLogic},
    {0x60, 0x60, "JZ rel", 2, 2, Kind::kBranch},
    {0x62, 0x62, "XRL dir,A", 2, 1, Kind::kLogic},
    {0x63, 0x63, "XRL dir,#data", 3, 2, Kind::kLogic},
    {0x64, 0x64, "XRL A,#data", 2, 1, Kind::kLogic},
    {0x65, 0x65, "XRL A,dir", 2, 1, Kind::kLogic},
    {0x66, 0x67, "XRL A,@Ri", 1, 1, Kind::kLogic},
    {0x68, 0x6F, "XRL A,Rn", 1, 1, Kind::kLogic},
    {0x70, 0x70, "JNZ rel", 2, 2, Kind::kBranch},
    {0x72, 0x72, "ORL C,bit", 2, 2, Kind::kBit},
    {0x73, 0x73, "JMP @A+DPTR", 1, 2, Kind::kBranch},
    {0x74, 0x74, "MOV A,#data", 2, 1, Kind::kMove},
    {0x75, 0x75, "MOV dir,#data", 3, 2, Kind::kMove},
    {0x76, 0x77, "MOV @Ri,#data", 2, 1, Kind::kMove},
    {0x78, 0x7F, "MOV Rn,#data", 2, 1, Kind::kMove},
    {0x80, 0x80, "SJMP rel", 2, 2, Kind::kBranch},
    {0x82, 0x82, "ANL C,bit", 2, 2, Kind::kBit},
    {0x83, 0x83, "MOVC A,@A+PC", 1, 2, Kind::kMove},
    {0x84, 0x84, "DIV AB", 1, 4, Kind::kArith},
    {0x85, 0x85, "MOV dir,dir", 3, 2, Kind::kMove},
    {0x86, 0x87, "MOV dir,@Ri", 2, 2, Kind::kMove},
    {0x88, 0x8F, "MOV dir,Rn", 2, 2, Kind::kMove},
    {0x90, 0x90, "MOV DPTR,#data16", 3, 2, Kind::kMove},
    {0x92, 0x92, "MOV bit,C", 2, 2, Kind::kBit},
    {0x93, 0x93, "MOVC A,@A+DPTR", 1, 2, Kind::kMove},
    {0x94, 0x94, "SUBB A,#data", 2, 1, Kind::kArith},
    {0x95, 0x95, "SUBB A,dir", 2, 1, Kind::kArith},
    {0x96, 0x97, "SUBB A,@Ri", 1, 1, Kind::kArith},
    {0x98, 0x9F, "SUBB A,Rn", 1, 1, Kind::kArith},
    {0xA0, 0xA0, "ORL C,/bit", 2, 2, Kind::kBit},
    {0xA2, 0xA2, "MOV C,bit", 2, 1, Kind::kBit},
    {0xA3, 0xA3, "INC DPTR", 1, 2, Kind::kArith},
    {0xA4, 0xA4, "MUL AB", 1, 4, Kind::kArith},
    {0xA5, 0xA5, "TRAP", 1, 1, Kind::kTrap},
    {0xA6, 0xA7, "MOV @Ri,dir", 2, 2, Kind::kMove},
    {0xA8, 0xAF, "MOV Rn,dir", 2, 2, Kind::kMove},
    {0xB0, 0xB0, "ANL C,/bit", 2, 2, Kind::kBit},
    {0xB2, 0xB2, "CPL bit", 2, 1, Kind::kBit},
    {0xB3, 0xB3, "CPL C", 1, 1, Kind::kBit},
    {0xB4, 0xB4, "CJNE A,#data,rel", 3, 2, Kind::kBranch},
    {0xB5, 0xB5, "CJNE A,dir,rel", 3, 2, Kind::kBranch},
    {0xB6, 0xB7, "CJNE @Ri,#data,rel", 3, 2, Kind::kBranch},
    {0xB8, 0xBF, "CJNE Rn,#data,rel", 3, 2, Kind::kBranch},
    {0xC0, 0xC0, "PUSH dir", 2, 2, Kind::kMove},
    {0xC2, 0xC2, "CLR bit", 2, 1, Kind::kBit},
    {0xC3, 0xC3, "CLR C", 1, 1, Kind::kBit},
    {0xC4, 0xC4, "SWAP A", 1, 1, Kind::kLogic},
    {0xC5, 0xC5, "XCH A,dir", 2, 1, Kind::kMove},
    {0xC6, 0xC7, "XCH A,@Ri", 1, 1, Kind::kMove},
    {0xC8, 0xCF, "XCH A,Rn", 1, 1, Kind::kMove},
    {0xD0, 0xD0, "POP dir", 2, 2, Kind::kMove},
    {0xD2, 0xD2, "SETB bit", 2, 1, Kind::kBit},
    {0xD3, 0xD3, "SETB C", 1, 1, Kind::kBit},
    {0xD4, 0xD4, "DA A", 1, 1, Kind::kArith},
    {0xD5, 0xD5, "DJNZ dir,rel", 3, 2, Kind::kBranch},
    {0xD6, 0xD7, "XCHD A,@Ri", 1, 1, Kind::kMove},
    {0xD8, 0xDF, "DJNZ Rn,rel", 2, 2, Kind::kBranch},
    {0xE0, 0xE0, "MOVX A,@DPTR", 1, 2, Kind::kMove},
    {0xE2, 0xE3, "MOVX A,@Ri", 1, 2, Kind::kMove},
    {0xE4, 0xE4, "CLR A", 1, 1, Kind::kLogic},
    {0xE5, 0xE5, "MOV A,dir", 2, 1, Kind::kMove},
    {0xE6, 0xE7, "MOV A,@Ri", 1, 1, Kind::kMove},
    {0xE8, 0xEF, "MOV A,Rn", 1, 1, Kind::kMove},
    {0xF0, 0xF0, "MOVX @DPTR,A", 1, 2, Kind::kMove},
    {0xF2, 0xF3, "MOVX @Ri,A", 1, 2, Kind::kMove},
    {0xF4, 0xF4, "CPL A", 1, 1, Kind::kLogic},
    {0xF5, 0xF5, "MOV dir,A", 2, 1, Kind::kMove},
    {0xF6, 0xF7, "MOV @Ri,A", 1, 1, Kind::kMove},
    {0xF8, 0xFF, "MOV Rn,A", 1, 1, Kind::kMove},
};

constexpr std::array<OpInfo, 256> BuildTable() {
  std::array<OpInfo, 256> t{};
  for (int op = 0; op < 256; ++op) t[op] = {nullptr, 0, 0, Kind::kNop};
  for (const Row& r : kRows)
    for (int op = r.first; op <= r.last; ++op) t[op] = {r.mnemonic, r.bytes, r.cycles, r.kind};
  for (int page = 0; page < 8; ++page) {
    t[(page << 5) | 0x01] = {"AJMP addr11", 2, 2, Kind::kBranch};
    t[(page << 5) | 0x11] = {"ACALL addr11", 2, 2, Kind::kBranch};
  }
  return t;
}

constexpr std::array<OpInfo, 256> kOpTable = BuildTable();

// A loop turn longer than this is no polling loop worth watching.
constexpr uint64_t kLoopMaxInstructions = 64;
// The longest wait (in jumps back) before a loop is watched again.
constexpr uint16_t kLoopMaxWait = 1024;

}  // namespace

const std::array<OpInfo, 256>& OpTable() {
  return kOpTable;
}

Cpu8051::Cpu8051(Bus8051& bus) : bus_(bus) {
  st_.idata = st_.ownIdata.data();
  Reset();
}

void Cpu8051::Reset() {
  st_.sfr.fill(0);
  Sfr(sfr::kSp) = 0x07;
  Sfr(sfr::kP0) = 0xFF;
  Sfr(0x90) = 0xFF;  // P1
  Sfr(sfr::kP2) = 0xFF;
  Sfr(0xB0) = 0xFF;  // P3
  st_.pc = 0;
}

uint8_t Cpu8051::FetchThroughBus(uint16_t pc) {
  const int page = pc >> 8;
  if (cacheCode_ && page != noCodePageAt_) {
    if (const uint8_t* bytes = bus_.CodePage(static_cast<uint8_t>(page))) {
      codePage_ = bytes;
      codePageAt_ = page;
      return bytes[pc & 0xFF];
    }
    noCodePageAt_ = page;
  }
  return bus_.ReadCode(pc);
}

bool Cpu8051::BreakpointAt(uint16_t pc) {
  for (const HwBreakpoint& bp : bps_) {
    if (!bp.enabled || bp.addr != pc) continue;
    if (bp.bank < 0 || pc < 0x8000 || !codeBank || codeBank() == bp.bank) return true;
  }
  return false;
}

bool Cpu8051::AnyBreakpoint() const {
  return std::any_of(bps_.begin(), bps_.end(), [](const HwBreakpoint& bp) { return bp.enabled; });
}

Stop Cpu8051::Run(uint64_t maxCycles) {
  const uint64_t end = st_.cycles + maxCycles;
  // Breakpoints and hooks do not change while the CPU runs.
  const bool breakpoints = AnyBreakpoint();
  const bool watch = skipPolls && !onCycles && !inject_;
  trial_.active = false;
  cacheCode_ = !inject_ && !onCycles;
  ForgetCodePage();
  Stop stop = Stop::kCycles;
  while (st_.cycles < end) {
    if (breakpoints && BreakpointAt(st_.pc)) {
      stop = Stop::kBreakpoint;
      break;
    }
    const uint16_t pc = st_.pc;
    if (Step() == Stop::kTrap) {
      stop = Stop::kTrap;
      break;
    }
    if (!watch) continue;
    if (trial_.active)
      WatchStep(end);
    else if (st_.pc <= pc)
      WatchBackwardJump();
  }
  trial_.active = false;
  cacheCode_ = false;
  ForgetCodePage();
  return stop;
}

// The loop watch. A jump back (the PC did not move forward) starts a
// trial at its target, the loop head: the core's registers and internal
// RAM are copied, and the next turn runs as usual. When the PC is back at
// the head with nothing written outside the core and every register and
// RAM byte as at the start, the turn is a fixed point: the next turn does
// exactly the same, as long as what it reads has not changed. The bus says
// until which cycle that holds (QuietUntil), and the turns that end by
// then, and by the end of the run, are counted in one go: a step-by-step
// run would go round them and leave the same state with the same PC.
void Cpu8051::WatchBackwardJump() {
  const uint16_t head = st_.pc;
  LoopBackoff& slot = backoff_[(head ^ (head >> 3)) & (backoff_.size() - 1)];
  if (slot.head == head && slot.wait > 0) {
    --slot.wait;
    return;
  }
  trial_.active = true;
  trial_.head = head;
  trial_.cycles = st_.cycles;
  trial_.instructions = st_.instructions;
  trial_.outsideWrites = outsideWrites_;
  trial_.sfr = st_.sfr;
  std::memcpy(trial_.idata.data(), st_.idata, trial_.idata.size());
}

void Cpu8051::WatchStep(uint64_t end) {
  if (outsideWrites_ != trial_.outsideWrites ||
      st_.instructions - trial_.instructions > kLoopMaxInstructions) {
    WatchEnd(false);
    return;
  }
  if (st_.pc != trial_.head) return;
  if (trial_.sfr != st_.sfr ||
      std::memcmp(trial_.idata.data(), st_.idata, trial_.idata.size()) != 0) {
    WatchEnd(false);
    return;
  }
  // Turn k (the watched one is turn 0) runs from start + k * turn and
  // reads the same as turn 0 if it ends by the quiet limit.
  const uint64_t start = trial_.cycles;
  const uint64_t turn = st_.cycles - start;
  const uint64_t quiet = std::min(bus_.QuietUntil(start), end);
  const uint64_t whole = quiet > start ? (quiet - start) / turn : 0;
  if (whole >= 2) {
    const uint64_t skip = whole - 1;
    const uint64_t turnInstructions = st_.instructions - trial_.instructions;
    st_.cycles += skip * turn;
    st_.instructions += skip * turnInstructions;
    skippedCycles += skip * turn;
    skippedTurns += skip;
  }
  WatchEnd(true);
}

void Cpu8051::WatchEnd(bool repeated) {
  const uint16_t head = trial_.head;
  LoopBackoff& slot = backoff_[(head ^ (head >> 3)) & (backoff_.size() - 1)];
  if (slot.head != head || repeated) slot = {head, 0, 0};
  if (!repeated) {
    slot.next = static_cast<uint16_t>(std::min<int>(kLoopMaxWait, slot.next ? 2 * slot.next : 1));
    slot.wait = slot.next;
  }
  trial_.active = false;
}

uint8_t Cpu8051::ExecuteInjected(const uint8_t* bytes, int len, bool advance) {
  uint16_t base = st_.pc;
  inject_ = bytes;
  injectBase_ = base;
  injectLen_ = len;
  Step();
  inject_ = nullptr;
  injectLen_ = 0;
  // An instruction that fell through leaves the PC at base + its length.
  uint8_t n = OpTable()[bytes[0]].bytes;
  if (!advance && st_.pc == static_cast<uint16_t>(base + n)) st_.pc = base;
  return A();
}

}  // namespace sim::core
