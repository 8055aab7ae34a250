/*
 * Models a chip with a two-wire debug port in two generations, told apart by Newer(). The timed
 * pin and debug calls first run AdvanceTo, which lets the CPU execute up to the given time if it
 * is powered, out of reset, in debug mode and not halted. Clock edges during reset enter debug
 * mode; DebugWrite then gathers command bytes, Execute carries them out, and DebugRead fetches the
 * answers. ReadCode, ReadXdata and WriteXdata route addresses to SRAM, flash, registers or the
 * flash controller. The debug lock makes Execute refuse commands and DebugWrite discard burst
 * data.
 */
#include "sim/cc/chip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/timing/timing.h"

namespace sim::cc {

namespace {

std::string Hex(unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%02X", v);
  return b;
}
}  // namespace

// Flash and DMA get callbacks into this object, so they share its clock, its memory map and its
// breach list. ramMask_ is zero when the RAM size is not a power of two, which tells SramOffset to
// use a modulo instead.
CcChip::CcChip(const ChipFigures& figures, const ChipFaults& faults)
    : fig_(figures),
      newer_(figures.generation == Generation::kNewer),
      ramMask_((figures.ramSize & (figures.ramSize - 1)) == 0 ? figures.ramSize - 1 : 0),
      sram_(figures.ramSize, 0),
      cpu_(*this),
      flash_(
          mem_, fig_, [this] { return Now(); },
          [this](const std::string& rule, const std::string& detail) { Record(rule, detail); }),
      dma_(
          cpu_, [this](uint16_t a) { return ReadXdata(a); },
          [this](uint16_t a, uint8_t v) { WriteXdata(a, v); }),
      faults_(faults) {
  // Both memories are sized and erased before the stuck bits are applied, because those need bytes
  // to act on.
  mem_.main.assign(fig_.flashSize, 0xFF);
  mem_.info.assign(fig_.infoSize, 0xFF);
  mem_.stuck = faults_.stuck;
  mem_.ApplyStuck();
  flash_.eraseSlowdown = faults_.eraseSlowdown;
  if (Newer()) {
    // The last 16 flash bytes hold one write-protect bit per lock unit
    // (0 = protected) and, in bit 127, the debug lock.
    flash_.writeProtected = [this](uint32_t addr) {
      // Unit 10 is bit 2 of the second byte in the table. Units from 127 on report no protection,
      // since bit 127 is the debug lock and not a page lock.
      const uint32_t unit = addr / fig_.lockUnit;
      if (unit >= 127) return false;
      const uint32_t at = fig_.flashSize - 16 + unit / 8;
      return ((mem_.main[at] >> (unit % 8)) & 1) == 0;
    };
  }
  // The 256 bytes of IDATA are the top of the XDATA RAM window, so both address spaces reach the
  // same cells.
  cpu_.MapIdata(&sram_[SramOffset(Newer() ? 0x1F00 : 0xFF00)]);
  cpu_.codeBank = [this] { return CodeBank(); };
  InstallHooks();
  CoreReset();
}

void CcChip::InstallHooks() {
  cpu_.State().movxPageSfr = 0x93;  // MPAGE
  dma_.Attach();
  if (Newer()) {
    // The clock status mirrors the clock command register, so a requested oscillator switch looks
    // finished at once. The flash registers need no hooks here, as this generation reaches them
    // through XDATA.
    cpu_.SetSfrHook(reg::kClkconSta, {[this] { return cpu_.Sfr(reg::kClkcon); }, {}});
    return;
  }
  cpu_.SetSfrHook(reg::kFctl, {[this] { return flash_.ReadFctl(); },
                               [this](uint8_t v) { flash_.WriteFctl(v); }});
  cpu_.SetSfrHook(reg::kFaddrl,
                  {[this] { return flash_.faddrl; }, [this](uint8_t v) { flash_.faddrl = v; }});
  cpu_.SetSfrHook(reg::kFaddrh,
                  {[this] { return flash_.faddrh; }, [this](uint8_t v) { flash_.faddrh = v; }});
  cpu_.SetSfrHook(reg::kFwdata,
                  {[] { return uint8_t{0}; }, [this](uint8_t v) { flash_.WriteFwdata(v); }});
  cpu_.SetSfrHook(reg::kFwt,
                  {[this] { return flash_.fwt; }, [this](uint8_t v) { flash_.fwt = v; }});
}

// --- time ------------------------------------------------------------------

void CcChip::ForgetBadCell() {
  // A negative badIdata means no such fault. The cell is zeroed after a CPU run and after a debug
  // command, so a value holds within one run but is gone at the next look.
  if (faults_.badIdata < 0) return;
  sram_[SramOffset(
      static_cast<uint16_t>((Newer() ? 0x1F00 : 0xFF00) + (faults_.badIdata & 0xFF)))] = 0;
}

uint32_t CcChip::ClockKhz() const {
  // A clock fault overrides both oscillators, whichever one the clock register selects.
  if (faults_.clockKhz > 0) return faults_.clockKhz;
  return (cpu_.State().sfr[reg::kClkcon - 0x80] & dbg::clkcon::kOsc) ? fig_.rcClockKhz
                                                                     : fig_.xoscClockKhz;
}

double CcChip::UsPerCycle() const {
  // Clocks divided by kHz give milliseconds, hence the factor 1000.
  return 1000.0 * timing::kClocksPerMachineCycle / ClockKhz();
}

double CcChip::Now() const {
  // During a run timeUs_ still holds the start time, so callbacks from the CPU need a time derived
  // from its cycle count.
  if (!inRun_) return timeUs_;
  return TimeAtCycle(cpu_.State().cycles);
}

double CcChip::TimeAtCycle(uint64_t cycle) const {
  return runBaseUs_ + double(cycle - runBaseCycles_) * UsPerCycle();
}

uint64_t CcChip::QuietUntil(uint64_t cycle) {
  // Outside a run no time can be derived from cycles, so no quiet stretch is promised. With
  // nothing pending, UINT64_MAX means that no timed change lies ahead.
  if (!inRun_) return cycle;
  const double from = TimeAtCycle(cycle);
  double next = flash_.NextChangeAfter(from);
  if (chipEraseUntil_ > from) next = std::min(next, chipEraseUntil_);
  if (std::isinf(next)) return UINT64_MAX;
  // The first cycle whose time reaches `next`, by the same sum as Now():
  // an estimate, then set right one cycle at a time.
  const double cycles = std::ceil((next - runBaseUs_) / UsPerCycle());
  uint64_t c = runBaseCycles_ + static_cast<uint64_t>(std::max(cycles, 0.0));
  if (c < cycle) c = cycle;
  while (c > cycle && TimeAtCycle(c - 1) >= next) --c;
  while (TimeAtCycle(c) < next) ++c;
  return c;
}

void CcChip::AdvanceTo(uint64_t nowUs) {
  // Time does not run backwards: an earlier or equal time changes nothing, so nested calls with
  // the current time are harmless.
  double target = static_cast<double>(nowUs);
  if (target <= timeUs_) return;
  // The CPU runs only between RESUME and a halt: outside debug mode
  // nothing can observe what application code does.
  if (!powered_ || resetActive_ || !inDebug_ || halted_) {
    timeUs_ = target;
    return;
  }
  // Rounding up gives even a very short step at least one cycle.
  uint64_t cycles = static_cast<uint64_t>(std::ceil((target - timeUs_) / UsPerCycle()));
  // The base must be set before Run, because Now() is computed from it as long as inRun_ is true.
  inRun_ = true;
  runBaseUs_ = timeUs_;
  runBaseCycles_ = cpu_.State().cycles;
  core::Stop stop = cpu_.Run(cycles);
  inRun_ = false;
  if (stop == core::Stop::kTrap || stop == core::Stop::kBreakpoint) {
    halted_ = true;
    // Records whether a breakpoint caused the halt; a trap leaves it false. Status passes it on.
    haltStatus_ = stop == core::Stop::kBreakpoint;
    // A hardware breakpoint stops the CPU with the opcode at the
    // breakpoint fetched: the PC reads one past it, and a debugger sets it
    // back before going on.
    if (stop == core::Stop::kBreakpoint) cpu_.SetPc(static_cast<uint16_t>(cpu_.Pc() + 1));
  }
  // Time moves to the full target even if the CPU stopped early, since the rest of the interval
  // passes with it halted.
  timeUs_ = target;
  ForgetBadCell();
}

// --- pins and supply --------------------------------------------------------

void CcChip::SetSupply(int millivolts, uint64_t nowUs) {
  // Time up to the change is played out under the old supply state. SetReset and SetDebugClock do
  // the same for their pins.
  AdvanceTo(nowUs);
  bool on = millivolts >= timing::kBrownOutMv;
  if (on == powered_) return;
  powered_ = on;
  if (!on) {
    // Losing power clears RAM, while a plain reset keeps it. Flash survives both.
    std::fill(sram_.begin(), sram_.end(), 0);
    inDebug_ = false;
    halted_ = false;
    CoreReset();
    return;
  }
  PowerOnReset();
}

void CcChip::PowerOnReset() {
  fallingEdges_ = 0;
  CoreReset();
  // With RESET still held at power-up, the start waits for SetReset to release it.
  if (!resetActive_) LeaveReset();
}

void CcChip::CoreReset() {
  cpu_.Reset();
  cpu_.Sfr(reg::kClkcon) = 0xC9;  // system clock on the RC oscillator
  // Both reset values select code bank 1, so the upper half of code space continues the lower:
  // 0x8000 maps to 1 * 0x8000. On the older chips this is 0x10 >> 4, on the newer ones the low
  // bits of FMAP.
  cpu_.Sfr(reg::kMemctr) = Newer() ? 0x00 : 0x10;
  cpu_.Sfr(reg::kFmap) = 0x01;
  for (auto& bp : cpu_.Breakpoints()) bp = {};
  xreg_.fill(0);
  flash_.Reset();
  dma_.Reset();
  config_ = 0;
  in_.clear();
  out_.clear();
  // Minus one means that no burst is in progress.
  burstLeft_ = -1;
  halted_ = false;
  inDebug_ = false;
}

void CcChip::LeaveReset() {
  // The newer chips sample their lock bit here, so clearing it in flash by a write takes effect at
  // the next reset. A zero bit means locked.
  lockLatched_ = Newer() && (mem_.main[fig_.flashSize - 1] & 0x80) == 0;
  // Two falling clock edges during reset select debug mode, with the CPU halted before its first
  // instruction. Fewer edges start the application.
  if (fallingEdges_ >= 2) {
    inDebug_ = true;
    halted_ = true;
    haltStatus_ = false;
  }
  fallingEdges_ = 0;
}

void CcChip::SetReset(bool active, uint64_t nowUs) {
  AdvanceTo(nowUs);
  if (active == resetActive_) return;
  resetActive_ = active;
  if (active) {
    // Edges are counted afresh for each reset pulse, so clocking from before it cannot add up to a
    // debug entry.
    fallingEdges_ = 0;
    CoreReset();
  } else if (powered_) {
    LeaveReset();
  }
}

void CcChip::SetDebugClock(bool high, uint64_t nowUs) {
  AdvanceTo(nowUs);
  // Only a real high-to-low change counts, so setting the pin low twice adds one edge.
  if (powered_ && resetActive_ && clockHigh_ && !high) ++fallingEdges_;
  clockHigh_ = high;
}

// --- memory map -------------------------------------------------------------

int CcChip::CodeBank() const {
  const auto& s = cpu_.State().sfr;
  return Newer() ? (s[reg::kFmap - 0x80] & 7) : ((s[reg::kMemctr - 0x80] >> 4) & 3);
}

uint8_t CcChip::FlashByte(uint32_t addr) const {
  // A bank can point past the end of a small flash; such addresses read as erased.
  return addr < mem_.main.size() ? mem_.main[addr] : 0xFF;
}

// On an older chip with 4096 bytes, 0xF010 becomes 0x1010 and then 0x010 after masking. On the
// newer ones the argument is already an offset from the start of RAM.
uint32_t CcChip::SramOffset(uint16_t xaddr) const {
  // RAM smaller than its address range repeats through it.
  const uint32_t base = newer_ ? xaddr : static_cast<uint32_t>(xaddr - 0xE000);
  return ramMask_ ? base & ramMask_ : base % fig_.ramSize;
}

uint8_t CcChip::ReadCode(uint16_t addr) {
  uint8_t memctr = cpu_.Sfr(reg::kMemctr);
  if (Newer()) {
    if (addr < 0x8000) return FlashByte(addr);
    // With XMAP set, RAM covers the start of the banked half, which lets code run from RAM. This
    // has to be tested before the bank.
    if ((memctr & dbg::memctr::kXmap) && addr <= dbg::kRamWindowNewer.last)
      return sram_[SramOffset(addr - 0x8000)];
    return FlashByte(uint32_t(CodeBank()) * 0x8000 + (addr - 0x8000));
  }
  // The RAM window is tested before the information page, so code in RAM can still be fetched
  // while that page is selected. The page itself repeats through the rest of code space.
  if (addr >= dbg::kRamWindowOlder.first &&
      ((memctr & dbg::memctr::kMunif) || fig_.flashSize <= 0x8000))
    return ReadXdata(addr);
  if (config_ & dbg::config::kInfoPage) return mem_.info[addr % mem_.info.size()];
  if (addr < 0x8000) return FlashByte(addr);
  return FlashByte(uint32_t(CodeBank()) * 0x8000 + (addr - 0x8000));
}

const uint8_t* CcChip::FlashPage(uint32_t addr) const {
  // Gives a pointer only if all 256 bytes exist. Otherwise null sends the caller back to ReadCode,
  // which supplies 0xFF past the end.
  return addr + 0x100 <= mem_.main.size() ? &mem_.main[addr] : nullptr;
}

// Mirrors ReadCode() a page at a time; pages that reach registers are
// left to it.
const uint8_t* CcChip::CodePage(uint8_t page) {
  // The order of tests must match ReadCode, or a fetch would depend on which of the two served it.
  // On the older chips the window below 0xE000 includes registers and therefore yields null.
  const uint16_t addr = static_cast<uint16_t>(page << 8);
  const uint8_t memctr = cpu_.Sfr(reg::kMemctr);
  if (newer_) {
    if (addr < 0x8000) return FlashPage(addr);
    if ((memctr & dbg::memctr::kXmap) && addr <= dbg::kRamWindowNewer.last)
      return &sram_[SramOffset(addr - 0x8000)];
    return FlashPage(uint32_t(CodeBank()) * 0x8000 + (addr - 0x8000));
  }
  if (addr >= dbg::kRamWindowOlder.first &&
      ((memctr & dbg::memctr::kMunif) || fig_.flashSize <= 0x8000))
    return addr >= 0xE000 ? &sram_[SramOffset(addr)] : nullptr;
  if (config_ & dbg::config::kInfoPage)
    return mem_.info.size() % 0x100 == 0 ? &mem_.info[addr % mem_.info.size()] : nullptr;
  if (addr < 0x8000) return FlashPage(addr);
  return FlashPage(uint32_t(CodeBank()) * 0x8000 + (addr - 0x8000));
}

uint8_t CcChip::ReadXdata(uint16_t addr) {
  // The register windows: XDATA 0x6000..0x63FF and the SFRs at
  // 0x7080..0x70FF on the newer chips, 0xDF00..0xDFFF on the older ones.
  if (noteXdataReads_ && (Newer() ? (addr >= 0x6000 && addr < 0x6400) ||
                                        (addr >= 0x7080 && addr < 0x7100)
                                  : (addr >= 0xDF00 && addr < 0xE000))) {
    registerReads_.xdata.push_back(addr);
  }
  if (Newer()) {
    if (addr < 0x2000) return sram_[SramOffset(addr)];
    if (addr >= 0x6000 && addr < 0x6400) {
      switch (addr) {
        case reg::kXFctl:
          return flash_.ReadFctl();
        case reg::kXFaddrl:
          return flash_.faddrl;
        case reg::kXFaddrh:
          return flash_.faddrh;
        case reg::kXFwdata:
          return 0;
        case reg::kXChipInfo0:
          return static_cast<uint8_t>(fig_.flashSizeCode << 4);
        case reg::kXChipInfo1:
          // Encodes the size in KB minus one: 8192 bytes give 7.
          return static_cast<uint8_t>((fig_.ramSize / 1024 - 1) & 7);
        case reg::kXChipId:
          return fig_.chipId;
        case reg::kXChipVersion:
          return fig_.revision;
        default:
          return xreg_[addr - 0x6000];
      }
    }
    // The low address byte is the SFR address: 0x7093 reaches SFR 0x93. The older chips do the
    // same from 0xDF80.
    if (addr >= 0x7080 && addr < 0x7100) return cpu_.ReadSfr(static_cast<uint8_t>(addr));
    if (addr >= reg::kXInfoPage && addr < 0x8000) {
      uint32_t i = addr - reg::kXInfoPage;
      return i < mem_.info.size() ? mem_.info[i] : 0xFF;
    }
    // This window has its own bank in the low bits of MEMCTR, independent of the code bank in
    // FMAP.
    if (addr >= 0x8000)
      return FlashByte(uint32_t(cpu_.Sfr(reg::kMemctr) & 7) * 0x8000 + (addr - 0x8000));
    return 0;
  }
  if (addr >= 0xE000) return sram_[SramOffset(addr)];
  if (addr >= 0xDF80) return cpu_.ReadSfr(static_cast<uint8_t>(addr));
  if (addr >= 0xDF00) return radioReg_[addr - 0xDF00];
  return FlashByte(addr);
}

// Writes to the flash and information windows are dropped, as flash changes only through its
// controller. A write to an identification register lands in xreg_, but ReadXdata goes on
// answering from the chip figures.
void CcChip::WriteXdata(uint16_t addr, uint8_t value) {
  if (Newer()) {
    if (addr < 0x2000) {
      sram_[SramOffset(addr)] = value;
    } else if (addr >= 0x6000 && addr < 0x6400) {
      switch (addr) {
        case reg::kXFctl:
          flash_.WriteFctl(value);
          break;
        case reg::kXFaddrl:
          flash_.faddrl = value;
          break;
        case reg::kXFaddrh:
          flash_.faddrh = value;
          break;
        case reg::kXFwdata:
          flash_.WriteFwdata(value);
          break;
        default:
          xreg_[addr - 0x6000] = value;
      }
    } else if (addr >= 0x7080 && addr < 0x7100) {
      cpu_.WriteSfr(static_cast<uint8_t>(addr), value);
    }
    return;
  }
  if (addr >= 0xE000)
    sram_[SramOffset(addr)] = value;
  else if (addr >= 0xDF80)
    cpu_.WriteSfr(static_cast<uint8_t>(addr), value);
  else if (addr >= 0xDF00)
    radioReg_[addr - 0xDF00] = value;
}

// --- lock bits and factory data ---------------------------------------------

bool CcChip::Locked() const {
  // The older chips have no latch: bit 0 of the information page is read live, so a change counts
  // immediately. A chip without that page is never locked.
  if (Newer()) return lockLatched_;
  return !mem_.info.empty() && (mem_.info[0] & 1) == 0;
}

void CcChip::LockDebug() {
  if (Newer()) {
    mem_.main[fig_.flashSize - 1] &= 0x7F;
    // Sets the latch as well, so the lock holds without waiting for a reset.
    lockLatched_ = true;
  } else {
    mem_.info[0] &= 0xFE;
  }
}

void CcChip::SetIeeeAddress(uint64_t value) {
  // Stored least significant byte first, so a value ending in 08 starts with byte 0x08. The newer
  // chips keep it in the information page; the older ones use the last eight bytes of main flash,
  // within the range StartChipErase erases.
  if (Newer()) {
    for (int i = 0; i < fig_.ieeeSize; ++i)
      mem_.info[fig_.ieeeOffset + i] = static_cast<uint8_t>(value >> (8 * i));
    return;
  }
  for (int i = 0; i < 8; ++i)
    mem_.main[fig_.flashSize - 8 + i] = static_cast<uint8_t>(value >> (8 * i));
}

// --- debug interface ---------------------------------------------------------

void CcChip::Record(const std::string& rule, const std::string& detail) {
  breaches_.push_back({rule, detail});
}

uint8_t CcChip::Status(uint64_t nowUs) {
  AdvanceTo(nowUs);
  bool erasing = Now() < chipEraseUntil_;
  uint8_t s = status::kPowerMode0 | status::kOscStable;
  // The bit has opposite senses: on the newer chips it is set while an erase runs, on the older
  // ones once none is running.
  if (Newer() ? erasing : !erasing) s |= status::kChipErase;
  if (halted_) s |= status::kCpuHalted;
  if (halted_ && haltStatus_) s |= status::kHaltStatus;
  if (Locked()) s |= status::kDebugLocked;
  return s;
}

uint8_t CcChip::DebugRead(uint64_t nowUs) {
  AdvanceTo(nowUs);
  // An empty queue reads as a high line, or as low without supply.
  if (out_.empty()) return powered_ ? 0xFF : 0x00;
  uint8_t b = out_.front();
  out_.pop_front();
  return b;
}

void CcChip::DebugWrite(uint8_t b, uint64_t nowUs) {
  AdvanceTo(nowUs);
  if (!powered_ || resetActive_) return;
  if (!inDebug_) {
    Record("not-in-debug", "debug byte " + Hex(b) + " while the chip runs outside debug mode");
    return;
  }
  if (burstLeft_ > 0) {
    // A locked chip still counts the burst bytes, so command framing stays in step, but it
    // discards the data.
    if (!Locked()) {
      // The byte has to be in the debug data register before the trigger, since that is where a
      // DMA transfer can fetch it.
      xreg_[reg::kXDbgData - 0x6000] = b;
      dma_.paused = (config_ & dbg::config::kDmaPause) && halted_;
      if (!dma_.Armed()) Record("burst-unarmed", "burst byte with DMA channel 0 not armed");
      dma_.Trigger(kTriggerDebugBurst);
    }
    if (--burstLeft_ == 0) {
      burstLeft_ = -1;
      Answer(Locked() ? 0 : Status(nowUs));
    }
    return;
  }
  if (in_.empty()) out_.clear();  // answers not clocked out are gone
  in_.push_back(b);
  uint8_t cmd = in_[0];
  if (dbg::IsBurstWrite(cmd)) {
    if (in_.size() < 2) return;
    // The low three command bits are the top of the length: bits 010 followed by 0x10 give 528
    // bytes. A length of zero has no data phase and is answered at once.
    int len = (cmd & 0x07) << 8 | in_[1];
    in_.clear();
    if (Locked()) ++refused_;
    if (len == 0) {
      Answer(Locked() ? 0 : Status(nowUs));
      return;
    }
    burstLeft_ = len;
    return;
  }
  size_t need = 1 + dbg::OperandCount(cmd);
  // Waits until the operands are complete; the opcode alone decides how many there are. They must
  // fit the three bytes of args.
  if (in_.size() < need) return;
  uint8_t args[3];
  const int n = static_cast<int>(need) - 1;
  std::copy(in_.begin() + 1, in_.begin() + 1 + n, args);
  in_.clear();
  Execute(cmd, args, n);
  ForgetBadCell();
}

void CcChip::StartChipErase() {
  // The contents go immediately and only the end time models the duration. Clearing the latch lets
  // the debugger in without a reset; on the older chips the lock bit sits in the information page,
  // which is erased too.
  mem_.Erase(false, 0, static_cast<uint32_t>(mem_.main.size()));
  if (!Newer()) mem_.Erase(true, 0, static_cast<uint32_t>(mem_.info.size()));
  lockLatched_ = false;
  chipEraseUntil_ = Now() + FlashTimesOf(fig_).chipEraseUs * faults_.eraseSlowdown;
}

void CcChip::SetBreakpoint(const uint8_t* args) {
  uint8_t ctrl = args[0];
  uint16_t addr = static_cast<uint16_t>(args[1] << 8 | args[2]);
  int num, bank;
  bool enabled;
  // The control byte is laid out differently: 0x1A means breakpoint 1, enabled, bank 2 on the
  // newer chips, but breakpoint 3, disabled, bank 2 on the older ones.
  if (Newer()) {
    num = (ctrl >> 4) & 3;
    enabled = ctrl & 0x08;
    bank = ctrl & 7;
  } else {
    num = (ctrl >> 3) & 3;
    enabled = ctrl & 0x04;
    bank = ctrl & 3;
  }
  if (num >= fig_.hwBreakpoints) {
    Record("breakpoint-number", "hardware breakpoint " + std::to_string(num));
    return;
  }
  cpu_.Breakpoints()[num] = {enabled, addr, bank};
}

void CcChip::Execute(uint8_t cmd, const uint8_t* args, int n) {
  const dbg::DebugCommand* command = dbg::FindCommand(cmd);
  const uint8_t op = command != nullptr ? command->base : 0;
  const int answers = command != nullptr ? command->answerBytes : 1;
  if (Locked() && !(command != nullptr && command->allowedLocked)) {
    // A locked chip ignores the command; its answer bytes carry nothing.
    ++refused_;
    for (int i = 0; i < answers; ++i) Answer(0);
    return;
  }
  // The lock is checked before this, so a locked chip counts a refusal and records no breach for a
  // running CPU.
  if (command != nullptr && command->needsHalt && !halted_) {
    Record("cpu-running", "command " + Hex(cmd) + " needs a halted CPU");
    Answer(cpu_.A());
    return;
  }
  uint64_t now = NowUs();
  switch (op) {
    case dbg::kChipErase.base:
      StartChipErase();
      Answer(Status(now));
      break;
    case dbg::kWrConfig.base:
      config_ = args[0];
      // On the older chips this flag also tells the flash controller to work on the information
      // page instead of main flash.
      if (!Newer()) flash_.infoSelected = (config_ & dbg::config::kInfoPage) != 0;
      Answer(Status(now));
      break;
    case dbg::kRdConfig.base:
      Answer(config_);
      break;
    case dbg::kGetPc.base:
      Answer(static_cast<uint8_t>(cpu_.Pc() >> 8));
      Answer(static_cast<uint8_t>(cpu_.Pc()));
      break;
    case dbg::kReadStatus.base:
      Answer(Status(now));
      break;
    case dbg::kSetHwBrkpnt.base:
      if (n == 3) SetBreakpoint(args);
      Answer(Status(now));
      break;
    case dbg::kHalt.base:
      // Halting a CPU that is already halted keeps haltStatus_, so the debugger can still see that
      // a breakpoint stopped it.
      if (!halted_) {
        halted_ = true;
        haltStatus_ = false;
      }
      Answer(Status(now));
      break;
    case dbg::kResume.base:
      // No instruction runs here; execution starts when the next call moves time forward.
      halted_ = false;
      Answer(Status(now));
      break;
    case dbg::kDebugInstr.base:
    case dbg::kStepReplace.base:
      if (n == 0) {
        Record("instruction-length", "command " + Hex(cmd) + " without instruction bytes");
        Answer(cpu_.A());
        break;
      }
      // Register reads are logged just for this command, through both SFR and XDATA. The log is
      // switched off again below so that program runs and single steps do not add to it.
      if (command == &dbg::kDebugInstr) {
        cpu_.sfrReadLog = &registerReads_.sfr;
        noteXdataReads_ = true;
      }
      Answer(cpu_.ExecuteInjected(args, n, command == &dbg::kStepReplace));
      cpu_.sfrReadLog = nullptr;
      noteXdataReads_ = false;
      break;
    case dbg::kStepInstr.base:
      cpu_.Step();
      Answer(cpu_.A());
      break;
    case dbg::kGetChipId.base:
      // A non-negative override replaces the identifier but not the revision.
      Answer(faults_.chipIdOverride >= 0 ? static_cast<uint8_t>(faults_.chipIdOverride)
                                         : fig_.chipId);
      Answer(fig_.revision);
      break;
    default:
      Record("unknown-command", "debug command " + Hex(cmd));
      Answer(0);
  }
}

}  // namespace sim::cc
