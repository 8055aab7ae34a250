// The 8051 core of the simulated chips: the complete instruction set with
// its byte counts and machine cycles, internal RAM, SFRs with per-address
// read and write hooks, both data pointers (DPS selects DPTR0 or DPTR1),
// and CODE and XDATA buses that the chip model maps. It also serves
// debuggers: single step, run for a number of cycles, injected
// instructions and hardware breakpoints.
//
// Run() skips the idle turns of polling loops: when the CPU goes round a
// loop whose turn leaves every register and internal RAM byte as it found
// them and touches nothing outside the core, the turns that the bus
// promises will read the same values (Bus8051::QuietUntil) are counted
// instead of executed. Cycles, instruction count, PC and every register
// come out as a step-by-step run gives them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace sim::core {

// SFR addresses the core itself uses.
namespace sfr {
constexpr uint8_t kP0 = 0x80;
constexpr uint8_t kSp = 0x81;
constexpr uint8_t kDpl0 = 0x82;
constexpr uint8_t kDph0 = 0x83;
constexpr uint8_t kDpl1 = 0x84;
constexpr uint8_t kDph1 = 0x85;
constexpr uint8_t kDps = 0x92;
constexpr uint8_t kMpage = 0x93;
constexpr uint8_t kP2 = 0xA0;
constexpr uint8_t kIe = 0xA8;
constexpr uint8_t kPsw = 0xD0;
constexpr uint8_t kAcc = 0xE0;
constexpr uint8_t kB = 0xF0;
}  // namespace sfr

// PSW bits.
constexpr uint8_t kPswCy = 0x80;
constexpr uint8_t kPswAc = 0x40;
constexpr uint8_t kPswF0 = 0x20;
constexpr uint8_t kPswRs1 = 0x10;
constexpr uint8_t kPswRs0 = 0x08;
constexpr uint8_t kPswOv = 0x04;
constexpr uint8_t kPswP = 0x01;

// The memories that a chip model maps behind the core.
class Bus8051 {
 public:
  virtual ~Bus8051() = default;
  virtual uint8_t ReadCode(uint16_t addr) = 0;
  virtual uint8_t ReadXdata(uint16_t addr) = 0;
  virtual void WriteXdata(uint16_t addr, uint8_t value) = 0;
  // The first cycle count (the core's counter) at which something that
  // the CPU can read (CODE, XDATA, the SFR hooks the bus's owner installed)
  // may read differently than at `cycle`, if nothing is written meanwhile.
  // Up to then every read must also be free of side effects. Returning
  // `cycle` promises nothing, and Run() then skips nothing.
  virtual uint64_t QuietUntil(uint64_t cycle) { return cycle; }
  // The 256 bytes that CODE page `page` (addresses page * 256 on) reads
  // now, when they are plain memory whose reads have no side effects and
  // which stays mapped there until the CPU's next SFR or XDATA write;
  // nullptr otherwise. Run() fetches instructions through it.
  virtual const uint8_t* CodePage(uint8_t page) {
    (void)page;
    return nullptr;
  }
};

// A bus with flat 64 KB CODE and XDATA arrays, for tests and simple uses.
class FlatBus final : public Bus8051 {
 public:
  FlatBus() {
    code.fill(0);
    xdata.fill(0);
  }
  uint8_t ReadCode(uint16_t addr) override { return code[addr]; }
  uint8_t ReadXdata(uint16_t addr) override { return xdata[addr]; }
  void WriteXdata(uint16_t addr, uint8_t value) override { xdata[addr] = value; }
  const uint8_t* CodePage(uint8_t page) override { return &code[page << 8]; }
  std::array<uint8_t, 0x10000> code;
  std::array<uint8_t, 0x10000> xdata;
};

// Hooks of one SFR: a read hook answers in place of the stored byte, a
// write hook sees every write (it stores the byte itself when it wants it
// kept: Sfr() is the storage).
struct SfrHook {
  std::function<uint8_t()> read;
  std::function<void(uint8_t)> write;
};

// Why Run() or Step() stopped.
enum class Stop { kNone, kCycles, kBreakpoint, kTrap };

struct HwBreakpoint {
  bool enabled = false;
  uint16_t addr = 0;
  int bank = -1;  // -1 matches any bank; else compared for addresses >= 0x8000
};

// One instruction's table row.
enum class Kind : uint8_t {
  kArith,   // ADD, ADDC, SUBB, INC, DEC, MUL, DIV, DA
  kLogic,   // ANL, ORL, XRL, CLR A, CPL A, rotates, SWAP
  kMove,    // MOV, MOVC, MOVX, PUSH, POP, XCH, XCHD
  kBranch,  // jumps, calls, returns, CJNE, DJNZ
  kBit,     // bit operations and bit jumps
  kNop,     // NOP
  kTrap,    // 0xA5: halts the CPU and returns it to the debugger
};

struct OpInfo {
  const char* mnemonic;
  uint8_t bytes;
  uint8_t cycles;  // machine cycles
  Kind kind;
};

// The opcode table, indexed by opcode.
const std::array<OpInfo, 256>& OpTable();

struct CpuState {
  std::array<uint8_t, 256> ownIdata{};
  uint8_t* idata = nullptr;  // 256 bytes of internal RAM; ownIdata unless mapped
  std::array<uint8_t, 128> sfr{};
  uint16_t pc = 0;
  uint64_t cycles = 0;  // machine cycles executed
  uint64_t instructions = 0;
  uint8_t movxPageSfr = sfr::kP2;  // high address byte of MOVX @Ri
};

class Cpu8051 {
 public:
  explicit Cpu8051(Bus8051& bus);
  Cpu8051(const Cpu8051&) = delete;
  Cpu8051& operator=(const Cpu8051&) = delete;

  // Power-on reset: SFRs to their reset values, PC 0, SP 7.
  void Reset();

  // Executes one instruction; returns kTrap after 0xA5, else kNone.
  Stop Step();
  // Runs until `maxCycles` machine cycles have passed (kCycles), a
  // hardware breakpoint is reached before its instruction (kBreakpoint,
  // checked also for the first instruction) or 0xA5 ran (kTrap).
  Stop Run(uint64_t maxCycles);
  // Executes `len` (1 to 3) instruction bytes given from outside as if
  // they stood at PC. With `advance` false the PC keeps its value unless
  // the instruction jumped; with true it moves on as after the
  // instruction. Returns the accumulator afterwards.
  uint8_t ExecuteInjected(const uint8_t* bytes, int len, bool advance);

  // Register and memory access (hooks apply to SFR access).
  uint8_t A() const { return st_.sfr[sfr::kAcc - 0x80]; }
  void SetA(uint8_t v) { st_.sfr[sfr::kAcc - 0x80] = v; }
  uint8_t Psw() const { return st_.sfr[sfr::kPsw - 0x80]; }
  uint16_t Dptr() const;  // the one DPS selects
  void SetDptr(uint16_t v);
  uint8_t ReadDirect(uint8_t addr);
  void WriteDirect(uint8_t addr, uint8_t v);
  uint8_t ReadSfr(uint8_t addr);
  void WriteSfr(uint8_t addr, uint8_t v);
  uint8_t& Sfr(uint8_t addr) { return st_.sfr[addr - 0x80]; }  // raw storage
  uint8_t& Idata(uint8_t addr) { return st_.idata[addr]; }
  uint8_t Reg(int n) const;  // R0..R7 of the selected bank
  void SetReg(int n, uint8_t v);

  // While set, every SFR read (direct addresses 0x80..0xFF) is noted here.
  std::vector<uint8_t>* sfrReadLog = nullptr;

  void SetSfrHook(uint8_t addr, SfrHook hook) { hooks_[addr - 0x80] = std::move(hook); }
  void MapIdata(uint8_t* mem) { st_.idata = mem ? mem : st_.ownIdata.data(); }

  std::array<HwBreakpoint, 4>& Breakpoints() { return bps_; }
  // The current flash bank for breakpoint matching (0 when unset).
  std::function<int()> codeBank;
  // Called after every instruction with its machine cycles, so that the
  // chip's peripherals advance. While it is set, Run() skips nothing.
  std::function<void(int)> onCycles;
  // Run() skips the idle turns of polling loops (see above). Off, it
  // executes every instruction; the results are the same.
  bool skipPolls = true;
  // Machine cycles and loop turns that Run() skipped.
  uint64_t skippedCycles = 0;
  uint64_t skippedTurns = 0;

  CpuState& State() { return st_; }
  const CpuState& State() const { return st_; }
  uint16_t Pc() const { return st_.pc; }
  void SetPc(uint16_t pc) { st_.pc = pc; }

 private:
  friend struct Exec;
  uint8_t Fetch();
  uint8_t FetchThroughBus(uint16_t pc);
  void ForgetCodePage() { codePageAt_ = noCodePageAt_ = -1; }
  uint8_t ReadBit(uint8_t bit);
  void WriteBit(uint8_t bit, bool v);
  bool BreakpointAt(uint16_t pc);
  bool AnyBreakpoint() const;
  // The loop watch of Run(): see cpu8051.cpp.
  void WatchBackwardJump();
  void WatchStep(uint64_t end);
  void WatchEnd(bool repeated);
  void Push(uint8_t v);
  uint8_t Pop();
  void SetFlag(uint8_t flag, bool on);
  bool Flag(uint8_t flag) const { return (Psw() & flag) != 0; }
  void UpdateParity();

  Bus8051& bus_;
  const OpInfo* ops_ = OpTable().data();
  CpuState st_;
  std::array<SfrHook, 128> hooks_;
  std::array<HwBreakpoint, 4> bps_;
  const uint8_t* inject_ = nullptr;
  uint16_t injectBase_ = 0;
  int injectLen_ = 0;
  // Writes that leave the core: bus writes and hooked SFR writes.
  uint64_t outsideWrites_ = 0;
  // Within Run(): the CODE page instructions come from, and a page the
  // bus has no plain memory for (-1: none).
  bool cacheCode_ = false;
  int codePageAt_ = -1;
  int noCodePageAt_ = -1;
  const uint8_t* codePage_ = nullptr;

  // One loop turn under watch: where it began and the state it began with.
  struct LoopTrial {
    bool active = false;
    uint16_t head = 0;
    uint64_t cycles = 0, instructions = 0, outsideWrites = 0;
    std::array<uint8_t, 128> sfr{};
    std::array<uint8_t, 256> idata{};
  };
  LoopTrial trial_;
  // Loops whose turns did not repeat are watched again only after a
  // growing number of jumps back to them, so that counting loops cost
  // little; one slot per loop head hash.
  struct LoopBackoff {
    uint16_t head = 0;
    uint16_t wait = 0;
    uint16_t next = 0;
  };
  std::array<LoopBackoff, 8> backoff_{};
};

// The small helpers every instruction uses, inline for the core's loop.
inline uint16_t Cpu8051::Dptr() const {
  uint8_t lo = (st_.sfr[sfr::kDps - 0x80] & 1) ? sfr::kDpl1 : sfr::kDpl0;
  return static_cast<uint16_t>(st_.sfr[lo + 1 - 0x80] << 8 | st_.sfr[lo - 0x80]);
}

inline void Cpu8051::SetDptr(uint16_t v) {
  uint8_t lo = (Sfr(sfr::kDps) & 1) ? sfr::kDpl1 : sfr::kDpl0;
  Sfr(lo) = static_cast<uint8_t>(v);
  Sfr(lo + 1) = static_cast<uint8_t>(v >> 8);
}

inline uint8_t Cpu8051::ReadSfr(uint8_t addr) {
  if (sfrReadLog != nullptr) sfrReadLog->push_back(addr);
  const SfrHook& h = hooks_[addr - 0x80];
  return h.read ? h.read() : Sfr(addr);
}

inline void Cpu8051::WriteSfr(uint8_t addr, uint8_t v) {
  Sfr(addr) = v;
  ForgetCodePage();  // the SFR may map memory
  const SfrHook& h = hooks_[addr - 0x80];
  if (h.write) {
    ++outsideWrites_;
    h.write(v);
  }
}

inline uint8_t Cpu8051::ReadDirect(uint8_t addr) {
  return addr < 0x80 ? st_.idata[addr] : ReadSfr(addr);
}

inline void Cpu8051::WriteDirect(uint8_t addr, uint8_t v) {
  if (addr < 0x80)
    st_.idata[addr] = v;
  else
    WriteSfr(addr, v);
}

inline uint8_t Cpu8051::Reg(int n) const {
  return st_.idata[(st_.sfr[sfr::kPsw - 0x80] & (kPswRs1 | kPswRs0)) + n];
}

inline void Cpu8051::SetReg(int n, uint8_t v) {
  st_.idata[(Sfr(sfr::kPsw) & (kPswRs1 | kPswRs0)) + n] = v;
}

inline uint8_t Cpu8051::ReadBit(uint8_t bit) {
  uint8_t addr = bit < 0x80 ? static_cast<uint8_t>(0x20 + (bit >> 3)) : (bit & 0xF8);
  return (ReadDirect(addr) >> (bit & 7)) & 1;
}

inline void Cpu8051::WriteBit(uint8_t bit, bool v) {
  uint8_t addr = bit < 0x80 ? static_cast<uint8_t>(0x20 + (bit >> 3)) : (bit & 0xF8);
  uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
  uint8_t old = addr < 0x80 ? st_.idata[addr] : Sfr(addr);
  WriteDirect(addr, static_cast<uint8_t>(v ? (old | mask) : (old & ~mask)));
}

inline void Cpu8051::Push(uint8_t v) {
  uint8_t sp = static_cast<uint8_t>(Sfr(sfr::kSp) + 1);
  Sfr(sfr::kSp) = sp;
  st_.idata[sp] = v;
}

inline uint8_t Cpu8051::Pop() {
  uint8_t sp = Sfr(sfr::kSp);
  Sfr(sfr::kSp) = static_cast<uint8_t>(sp - 1);
  return st_.idata[sp];
}

inline void Cpu8051::SetFlag(uint8_t flag, bool on) {
  uint8_t& psw = Sfr(sfr::kPsw);
  psw = static_cast<uint8_t>(on ? (psw | flag) : (psw & ~flag));
}

inline void Cpu8051::UpdateParity() {
  uint8_t& psw = Sfr(sfr::kPsw);
  psw = static_cast<uint8_t>((psw & ~kPswP) | __builtin_parity(A()));
}

inline uint8_t Cpu8051::Fetch() {
  uint16_t pc = st_.pc++;
  if (inject_ && static_cast<uint16_t>(pc - injectBase_) < injectLen_)
    return inject_[static_cast<uint16_t>(pc - injectBase_)];
  if (inject_) return 0;  // beyond the injected bytes: a NOP operand
  if ((pc >> 8) == codePageAt_) return codePage_[pc & 0xFF];
  return FetchThroughBus(pc);
}

}  // namespace sim::core
