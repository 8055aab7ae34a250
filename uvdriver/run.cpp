// Go, step and stop; breakpoints as attribute bits and host records, armed
// in the target's hardware breakpoints around a go.
#include <algorithm>

#include "platform/os/clock.h"
#include "protocol/ccdebug.h"
#include "uvdriver/driver.h"

namespace dbg = protocol::ccdebug;

namespace uvdrv {

namespace {

// How often a go looks whether the target has halted.
constexpr uint64_t kHaltPollUs = 50000;

constexpr const char* kRealTimeWarning =
    "Application does not run in real time because of conditional breakpoint(s) !\n";

bool Enabled(const UvBreakpoint& bp) {
  return (bp.flags & UV_BP_ENABLED) != 0;
}
int Kind(const UvBreakpoint& bp) {
  return static_cast<int>(bp.flags & UV_BP_KIND_MASK);
}
uint32_t Linear(uint32_t codeAddress) {
  return codeAddress & 0xFFFFFF;
}

}  // namespace

uint32_t Driver::CpuAddressOf(uint32_t codeAddress) {
  const uint32_t linear = Linear(codeAddress);
  return linear < 0x8000 ? linear : ((linear & 0x7FFF) | 0x8000);
}

uint32_t Driver::CodeAddressOfCpuPc(int pc) {
  const uint32_t cpu = static_cast<uint32_t>(pc) & 0xFFFF;
  if (cpu < 0x8000 || device_.flashEnd < 0x8000) return UV_ADDRESS(UV_SPACE_CODE, cpu);
  // The upper half shows the bank that the chip's bank register selects:
  // MEMCTR bits 4..5 on the older chips, FMAP on the newer ones.
  const bool older = device_.chipId == 0x85 || device_.chipId == 0x89;
  uint8_t value = 0;
  int bank = 1;
  if (ReadSfr(older ? dbg::reg::kMemctr : dbg::reg::kFmap, &value) == 1)
    bank = older ? (value >> 4) & 3 : value & 7;
  return UV_ADDRESS(UV_SPACE_CODE, static_cast<uint32_t>(bank) * 0x8000 + (cpu & 0x7FFF));
}

bool Driver::ReadPc(uint32_t* pc) {
  char status = 0;
  int cpu = 0;
  const int statusRead = Lib([&](hilclient::HilBinding& hil) { return hil.ReadStatus(&status); });
  if (Lib([&](hilclient::HilBinding& hil) { return hil.GetPC(&cpu); }) != 1) return false;
  if (resumed_ && statusRead == 1 && (status & dbg::status::kHaltStatus) != 0) {
    // Halted at a hardware breakpoint: the CPU is one past it.
    cpu = std::max(cpu - 1, 0);
    Lib([&](hilclient::HilBinding& hil) { return hil.SetPC(cpu); });
  }
  resumed_ = false;
  *pc = CodeAddressOfCpuPc(cpu);
  lastPc_ = *pc;
  return true;
}

Driver::Kinds Driver::CountKinds() const {
  Kinds kinds;
  if (breakpoints_ == nullptr) return kinds;
  for (const UvBreakpoint* bp = *breakpoints_; bp != nullptr; bp = bp->next) {
    if (!Enabled(*bp)) continue;
    if (Kind(*bp) == UV_BP_EXECUTION) {
      ++kinds.execution;
    } else {
      ++kinds.conditional;
    }
  }
  return kinds;
}

int Driver::SetHw(uint32_t codeAddress, bool set) {
  const uint32_t linear = Linear(codeAddress);
  const int bank = static_cast<int>(linear >> 15);
  const uint32_t cpu = CpuAddressOf(codeAddress);
  return set ? hwBreakpoints_.Set(bank, cpu) : hwBreakpoints_.Clear(bank, cpu);
}

bool Driver::Arm(bool arm, std::optional<uint32_t> runTo) {
  (void)runTo;
  const Kinds kinds = CountKinds();
  if (arm == (armed_ == 1)) return true;
  armed_ = arm ? 1 : 0;
  if (arm) armedKinds_ = kinds;
  if (armedKinds_.conditional > 0 || breakpoints_ == nullptr) return true;
  for (const UvBreakpoint* bp = *breakpoints_; bp != nullptr; bp = bp->next) {
    if (!Enabled(*bp) || Kind(*bp) != UV_BP_EXECUTION) continue;
    const int result = SetHw(bp->address, arm);
    if (arm && result != 1) {
      // Not all fit: none stays armed.
      hwBreakpoints_.ClearAll();
      armed_ = 0;
      return false;
    }
  }
  return true;
}

const UvBreakpoint* Driver::BreakpointAt(uint32_t pc, bool anyKind) const {
  if (breakpoints_ == nullptr) return nullptr;
  for (const UvBreakpoint* bp = *breakpoints_; bp != nullptr; bp = bp->next) {
    if (!Enabled(*bp) || Linear(bp->address) != Linear(pc)) continue;
    if (anyKind || Kind(*bp) == UV_BP_EXECUTION) return bp;
  }
  return nullptr;
}

bool Driver::RunEnds(uint32_t pc) {
  if (breakpoints_ == nullptr) return true;
  for (UvBreakpoint* bp = *breakpoints_; bp != nullptr; bp = bp->next) {
    if (!Enabled(*bp) || Kind(*bp) != UV_BP_EXECUTION || Linear(bp->address) != Linear(pc)) {
      continue;
    }
    if (bp->passCount > 1) {
      --bp->passCount;
      return false;
    }
    if (bp->command == nullptr) return true;
    if (callback_ != nullptr) callback_(UV_CB_COMMAND, const_cast<char*>(bp->command));
    return false;
  }
  return true;
}

bool Driver::StepOnce() {
  const int r = Lib([](hilclient::HilBinding& hil) { return hil.SingleStep(); });
  InvalidateCaches();
  uint32_t pc = 0;
  return r == 1 && ReadPc(&pc);
}

bool Driver::WaitForHalt() {
  platform::os::Clock& clock = platform::os::CurrentClock();
  for (;;) {
    // The stop request is looked at every poll step on the caller's time
    // line; between the steps, the status tells whether the target halted.
    if (clock.WaitFor([this] { return stop_.load(); }, kHaltPollUs, kHaltPollUs)) {
      Lib([](hilclient::HilBinding& hil) { return hil.HaltCPU(); });
      return false;
    }
    const int halted = Lib([](hilclient::HilBinding& hil) { return hil.Halted(); });
    if (halted == 1) return true;
    if (halted != 0) {
      // The status cannot be read: the target is halted as far as the
      // driver can tell.
      Lib([](hilclient::HilBinding& hil) { return hil.HaltCPU(); });
      return false;
    }
  }
}

void Driver::GoLoop(std::optional<uint32_t> runTo) {
  if (stop_.load()) return;
  const Kinds kinds = CountKinds();
  if (kinds.conditional > 0) {
    // The hardware cannot tell a condition: the run goes by single steps,
    // each followed by a look at the PC.
    Output(kRealTimeWarning);
    while (!stop_.load()) {
      if (!StepOnce()) break;
      if (runTo && Linear(lastPc_) == Linear(*runTo)) break;
      if (BreakpointAt(lastPc_, true) != nullptr && RunEnds(lastPc_)) break;
    }
    return;
  }
  uint32_t pc = lastPc_;
  if (!ReadPc(&pc)) return;
  // Armed first, so that a go whose breakpoints do not fit runs nothing
  // (it answers 0 as every go does; the PC the host reads is unchanged);
  // then off a breakpoint at the PC.
  if (!Arm(true, runTo)) return;
  if (BreakpointAt(pc, false) != nullptr) {
    // The step may reach the run-to address already.
    if (!StepOnce() || (runTo && Linear(lastPc_) == Linear(*runTo))) {
      Arm(false, runTo);
      return;
    }
  }
  while (!stop_.load()) {
    // A temporary breakpoint at the run-to address, unless a host
    // breakpoint is armed there already.
    bool temporary = false;
    if (runTo && BreakpointAt(*runTo, false) == nullptr) {
      if (SetHw(*runTo, true) != 1) break;
      temporary = true;
    }
    if (Lib([](hilclient::HilBinding& hil) { return hil.ResumeCPU(); }) != 1) {
      if (temporary) SetHw(*runTo, false);
      break;
    }
    resumed_ = true;
    const bool halted = WaitForHalt();
    if (temporary) SetHw(*runTo, false);
    InvalidateCaches();
    if (!ReadPc(&pc)) break;
    if (!halted || closing_.load()) break;
    if (runTo && Linear(pc) == Linear(*runTo)) break;
    if (RunEnds(pc)) break;
    // A pass that goes on: off the breakpoint first.
    if (!StepOnce()) break;
  }
  Arm(false, runTo);
}

void Driver::AfterRun() {
  InvalidateCaches();
  running_.store(false);
  ResetHistory();
}

int Driver::GoStep(int32_t code, uint32_t count, UvAddressCell* cell) {
  int result = 0;
  switch (code) {
    case UV_GO_STOP: {
      stop_.store(true);
      if (running_.load()) {
        // A go or step is in progress on another thread: it sees the
        // request, ends, and reads the registers itself.
        return Lib([](hilclient::HilBinding& hil) { return hil.HaltCPU(); }) == 1 ? 1 : 0;
      }
      // Nothing runs: the request has nothing to end, and left pending it
      // would cancel the next step or go.
      stop_.store(false);
      result = 1;
      InvalidateCaches();
      ResetHistory();
      break;
    }
    case UV_GO_STEP:
      running_.store(true);
      while (count > 0 && !stop_.load()) {
        --count;
        if (Lib([](hilclient::HilBinding& hil) { return hil.SingleStep(); }) != 1) break;
      }
      stop_.store(false);
      AfterRun();
      break;
    case UV_GO_TILL:
    case UV_GO: {
      std::optional<uint32_t> runTo;
      if (code == UV_GO_TILL && cell != nullptr) runTo = UV_ADDRESS(UV_SPACE_CODE, cell->address);
      running_.store(true);
      GoLoop(runTo);
      stop_.store(false);
      AfterRun();
      break;
    }
    default:
      return 0;
  }
  if (!closing_.load()) {
    ReadAllRegisters();
    if (pcCell_ != nullptr) *pcCell_ = copy_.pc;
  }
  return result;
}

UvBreakpoint* Driver::BreakFunc(int32_t code, UvAddressCell* cell, UvBreakpoint* record) {
  if (cell == nullptr) return nullptr;
  uint16_t* word = AttributeWord(UV_ADDRESS(UV_SPACE_CODE, cell->address));
  if (word == nullptr) return nullptr;
  switch (code) {
    case UV_BREAK_SET:
    case UV_BREAK_CHANGE:
      *word &= static_cast<uint16_t>(~(UV_ATT_BREAKPOINT | UV_ATT_BP_DISABLED));
      if (record != nullptr) {
        *word |= Enabled(*record) ? UV_ATT_BREAKPOINT : UV_ATT_BP_DISABLED;
      }
      return record;
    case UV_BREAK_CLEAR:
      *word &= static_cast<uint16_t>(~(UV_ATT_BREAKPOINT | UV_ATT_BP_DISABLED));
      return record;
    case UV_BREAK_ACCEPT:
      return record != nullptr && Kind(*record) == UV_BP_ACCESS ? nullptr : record;
    default:
      return record;
  }
}

uint32_t Driver::BpInfo(int32_t code, UvAddressCell* cell) {
  if (code == UV_BPINFO_DISABLE_ALL || code == UV_BPINFO_CLEAR_ALL) {
    uint32_t n = 0;
    if (breakpoints_ == nullptr) return 0;
    for (const UvBreakpoint* bp = *breakpoints_; bp != nullptr; bp = bp->next) {
      if (Kind(*bp) != UV_BP_EXECUTION) continue;
      uint16_t* word = AttributeWord(UV_ADDRESS(UV_SPACE_CODE, bp->address));
      if (code == UV_BPINFO_DISABLE_ALL) {
        if (!Enabled(*bp)) continue;
        ++n;
        if (word != nullptr && (*word & UV_ATT_BREAKPOINT) != 0) {
          *word = static_cast<uint16_t>((*word & ~UV_ATT_BREAKPOINT) | UV_ATT_BP_DISABLED);
        }
      } else {
        ++n;
        if (word != nullptr) {
          *word &= static_cast<uint16_t>(~(UV_ATT_BREAKPOINT | UV_ATT_BP_DISABLED));
        }
      }
    }
    return n;
  }
  if (cell == nullptr) return UV_BPINFO_NONE;
  uint16_t* word = AttributeWord(UV_ADDRESS(UV_SPACE_CODE, cell->address));
  if (word == nullptr) return UV_BPINFO_NONE;
  constexpr uint16_t kBoth = UV_ATT_BREAKPOINT | UV_ATT_BP_DISABLED;
  switch (code) {
    case UV_BPINFO_QUERY:
    case UV_BPINFO_QUERY2:
      return *word & (kBoth | UV_ATT_REPORTED);
    case UV_BPINFO_ENABLE:
      if (*word & UV_ATT_BP_DISABLED) {
        *word = static_cast<uint16_t>((*word & ~UV_ATT_BP_DISABLED) | UV_ATT_BREAKPOINT);
      }
      return 0;
    case UV_BPINFO_DISABLE:
      if (*word & UV_ATT_BREAKPOINT) {
        *word = static_cast<uint16_t>((*word & ~UV_ATT_BREAKPOINT) | UV_ATT_BP_DISABLED);
      }
      return 0;
    case UV_BPINFO_CLEAR:
      *word &= static_cast<uint16_t>(~kBoth);
      return 0;
    case UV_BPINFO_SET:
      *word = static_cast<uint16_t>((*word & ~UV_ATT_BP_DISABLED) | UV_ATT_BREAKPOINT);
      return 0;
    default:
      return 0;
  }
}

}  // namespace uvdrv
