// Memory by zone, PC, go, step and reset, and the breakpoints that reach
// the driver.
#include <algorithm>
#include <cstdio>

#include "idedriver/binding.h"
#include "idedriver/messages.h"
#include "idedriver/td_driver.h"
#include "platform/os/clock.h"
#include "protocol/ccdebug.h"

namespace idedriver {

namespace {

// The wait between two looks at the target during a go, and so roughly the longest delay before a
// stop request is noticed.
constexpr uint64_t kGoPollMs = 50;

char* Chars(uint8_t* p) { return reinterpret_cast<char*>(p); }
const char* Chars(const uint8_t* p) { return reinterpret_cast<const char*>(p); }

// The adapter calls that read (Text = char*) or write (const char*) each
// memory zone; code memory is read outside a download and written only
// inside one.
template <typename Text>
struct ZoneCalls {
  int (hilclient::HilBinding::*idata)(int, Text, int);
  int (hilclient::HilBinding::*xdata)(int, Text, int);
  int (hilclient::HilBinding::*sfr)(int, Text, int);
  int (hilclient::HilBinding::*code)(int, Text, int);
  bool codeInDownload;
};

// The initializers are positional: idata, xdata, sfr, code. The calls for the first three share
// one signature, so a swapped pair would compile and reach the wrong memory.
constexpr ZoneCalls<char*> kReads{&hilclient::HilBinding::ReadIdirect, &hilclient::HilBinding::ReadXdata,
                                  &hilclient::HilBinding::ReadDirect, &hilclient::HilBinding::ReadFlash, false};
constexpr ZoneCalls<const char*> kWrites{&hilclient::HilBinding::WriteIdirect, &hilclient::HilBinding::WriteXdata,
                                         &hilclient::HilBinding::WriteDirect, &hilclient::HilBinding::WriteFlash,
                                         true};

// Refused: `code` is the driver's answer as it stands; otherwise `code` is
// the adapter's result.
struct ZoneAccess {
  bool refused;
  int code;
};

// Carries out one zone access for both directions; Text selects the reading or the writing table.
// The refused flag keeps the driver's own answers, busy or -1, apart from adapter results, because
// the callers pass only the latter through Result. A refusal therefore shows no box and leaves
// lastResult alone.
template <typename Text>
ZoneAccess Access_Zone(ide::DpDriver& driver, const ZoneCalls<Text>& calls, int32_t zone, uint32_t address,
                       uint32_t count, Text buffer) {
  if (driver.Running()) return {true, ide::kDrvBusy};
  int (hilclient::HilBinding::*call)(int, Text, int) = nullptr;
  int at = static_cast<int>(address);
  // Held from the choice of the call until the adapter has answered, so the download check and the
  // transfer happen under one lock.
  ide::DpCriticalSectionLock lock(driver.LockObject());
  switch (zone) {
    case ide::kZoneIdata: call = calls.idata; break;
    case ide::kZoneXdata: call = calls.xdata; break;
    case ide::kZoneSfr: call = calls.sfr; break;
    case ide::kZoneCode:
      if (driver.Downloading() != calls.codeInDownload) return {true, ide::kDrvBusy};
      call = calls.code;
      // Only code addresses are translated; the other zones pass the host's address on unchanged.
      at = static_cast<int>(BankedCodeAddress(address));
      break;
    default: return {true, -1};
  }
  return {false, (Hil().*call)(at, buffer, static_cast<int>(count))};
}

}  // namespace

// 0x29234 has bit 15 set and bank 2, which gives 2 * 0x8000 + 0x1234 = 0x11234. 0x9234 has bank 0,
// counted as 1, and stays 0x9234. 0x31234 has bit 15 clear, so its bank bits are dropped and
// 0x1234 remains.
uint32_t BankedCodeAddress(uint32_t hostAddress) {
  if ((hostAddress & 0x8000) == 0) return hostAddress & 0xFFFF;
  uint32_t bank = (hostAddress >> 16) & 0xF;
  if (bank == 0) bank = 1;
  return (bank * 0x8000 + (hostAddress & 0x7FFF)) & 0x7FFFF;
}

bool IsRangeType(int32_t type) {
  return (type >= 100 && type <= 102) || (type >= 110 && type <= 112);
}

int TdDriver::ReadMemory(int32_t zone, uint32_t address, uint32_t count, uint8_t* buffer) {
  // Registers come from the driver's register copy, so this path makes no zone call and skips the
  // running check.
  if (zone == ide::kZoneRegisters) {
    ReadRegisterCopy(address, count, buffer);
    return 0;
  }
  const ZoneAccess access = Access_Zone(*this, kReads, zone, address, count, Chars(buffer));
  return access.refused ? access.code : Result(access.code);
}

int TdDriver::WriteMemory(int32_t zone, uint32_t address, uint32_t count, const uint8_t* buffer) {
  if (zone == ide::kZoneRegisters) {
    WriteRegisterCopy(address, count, buffer);
    // Must follow the copy's update, because the refresh reads the new PC bytes back from that
    // copy.
    RefreshPcAfterRegisterWrite(address, count);
    return 0;
  }
  const ZoneAccess access = Access_Zone(*this, kWrites, zone, address, count, Chars(buffer));
  return access.refused ? access.code : Result(access.code);
}

int TdDriver::GetPC(ide::DcLocation* location) {
  int pc = 0;
  int r = 0;
  {
    // The inner block ends the lock before Result runs, since Result may open a modal box and
    // would otherwise hold the lock until the user answers. SetPC, Step and the breakpoint calls
    // follow the same pattern.
    ide::DpCriticalSectionLock lock(LockObject());
    r = Hil().GetPC(&pc);
  }
  // On a failed read the caller's location stays untouched; RefreshLocation relies on the return
  // value to tell.
  if (r == 1) {
    *location = ide::DcLocation{};
    location->kind = 3;
    location->address = pc;
    // Extends the sign of the 32-bit address into the high part.
    location->high = pc < 0 ? -1 : 0;
  }
  return Result(r);
}

int TdDriver::SetPC(const ide::DcLocation& location) {
  int r = 0;
  {
    ide::DpCriticalSectionLock lock(LockObject());
    r = Hil().SetPC(location.address);
  }
  return Result(r);
}

int TdDriver::Step() {
  int r = 0;
  {
    ide::DpCriticalSectionLock lock(LockObject());
    r = Hil().SingleStep();
  }
  return Result(r);
}

// Each step runs only while r is still 1, so the first failure skips the rest and is the code that
// Result reports. The status byte's content is not looked at; only the success of reading it
// counts.
int TdDriver::Reset() {
  int r = 0;
  {
    ide::DpCriticalSectionLock lock(LockObject());
    hilclient::HilBinding& hil = Hil();
    r = hil.CpuDebugInit();
    char status = 0;
    if (r == 1) r = hil.ReadStatus(&status);
    int pc = 0;
    if (r == 1) r = hil.GetPC(&pc);
    if (r == 1) {
      ide::DcLocation location;
      location.kind = 0;
      location.address = pc;
      StoreLocation(location);
      // The target forgets its breakpoints at a reset: arm them again.
      r = HwBreakpoints().Write();
    }
  }
  return Result(r);
}

// Blocks until the target halts or the host asks for a stop. The answer is 0 for a halt of the
// target's own and 1 for a requested stop; only a failed resume goes through Result.
int TdDriver::Go() {
  hilclient::HilBinding& hil = Hil();
  int r = 0;
  {
    ide::DpCriticalSectionLock lock(LockObject());
    r = hil.ResumeCPU();
  }
  if (r != 1) return Result(r);
  bool stopped = false;
  platform::os::Clock& clock = platform::os::CurrentClock();
  for (;;) {
    // Tested ahead of the delay, so a request that is already pending halts the target without
    // waiting a poll period.
    if (StopRequested()) {
      ide::DpCriticalSectionLock lock(LockObject());
      hil.HaltCPU();
      hil.Halted();
      stopped = true;
      break;
    }
    // The delay runs without the lock, which leaves other users of the adapter a gap between
    // polls.
    clock.DelayMs(kGoPollMs);
    ide::DpCriticalSectionLock lock(LockObject());
    // A status read that fails keeps the go polling: only a halted target
    // or the host's stop ends it (a lost adapter waits for the stop).
    if (hil.Halted() == 1) break;
  }
  ide::DpCriticalSectionLock lock(LockObject());
  char status = 0;
  // Without this status bit the PC is left where it is and no stop is reported from here.
  if (hil.ReadStatus(&status) == 1 && (static_cast<uint8_t>(status) & protocol::ccdebug::status::kHaltStatus)) {
    // The target reports the address after the breakpoint's instruction
    // byte; the PC is put back only when both reads are good.
    int pc = 0;
    if (hil.GetPC(&pc) == 1) {
      // A breakpoint at 0x0100 reads back as 0x0101 and is set to 0x0100 again. The lower bound
      // keeps a PC of 0 from becoming -1.
      pc = std::max(pc - 1, 0);
      hil.SetPC(pc);
      ide::DcLocation location;
      location.kind = 3;
      location.address = pc;
      ReportStop(location);
    }
  }
  return stopped ? 1 : 0;
}

int TdDriver::SetBreakpoint(const ide::DcBreakpointRecord& breakpoint) {
  if (breakpoint.type == 0) {
    const uint32_t address = static_cast<uint32_t>(breakpoint.words[2]);
    int r = 0;
    {
      ide::DpCriticalSectionLock lock(LockObject());
      // The bank travels separately from the 16-bit address: 0x29234 is passed as bank 2 and
      // 0x9234.
      r = HwBreakpoints().Set(static_cast<int>((address >> 16) & 0xF), address & 0xFFFF);
    }
    return Result(r);
  }
  if (IsRangeType(breakpoint.type)) {
    DriverGlobals& g = Globals();
    // Numbers only count up, so a removed range's number is not given out again. Two identical
    // ranges take two entries.
    g.ranges[g.nextRange++] = breakpoint;
  }
  return 0;
}

int TdDriver::ClearBreakpoint(const ide::DcBreakpointRecord& breakpoint) {
  if (breakpoint.type == 0) {
    const uint32_t address = static_cast<uint32_t>(breakpoint.words[2]);
    int r = 0;
    {
      ide::DpCriticalSectionLock lock(LockObject());
      r = HwBreakpoints().Clear(static_cast<int>((address >> 16) & 0xF), address & 0xFFFF);
    }
    return Result(r);
  }
  if (IsRangeType(breakpoint.type)) {
    auto& ranges = Globals().ranges;
    for (auto it = ranges.begin(); it != ranges.end(); ++it) {
      const ide::DcBreakpointRecord& b = it->second;
      // Compares the type and words 0, 2 and 3, but not word 1. The entry with the lowest number
      // goes first, and one call removes one entry; a range that is not found still answers 0.
      if (b.type == breakpoint.type && b.words[0] == breakpoint.words[0] &&
          b.words[2] == breakpoint.words[2] && b.words[3] == breakpoint.words[3]) {
        ranges.erase(it);
        break;
      }
    }
  }
  return 0;
}

// Appends to the list without emptying it first. The entries come from the driver's own table, so
// no adapter call is made.
int TdDriver::HardwareBreakpointUsage(std::vector<ide::DcUsageEntry>* list) {
  if (edition_.fixedUsageEntry) {
    list->push_back({ide::DcLocation{}, "Read+Write+Whatnot", "Dummy information!"});
    return 0;
  }
  const hilclient::HwBreakpointTable& table = HwBreakpoints();
  for (int i = 0; i < table.Usable(); ++i) {
    const HwBreakpointSlot& row = table.Rows()[i];
    if (row.enabled == 0) continue;
    ide::DcUsageEntry entry;
    entry.location.kind = 3;
    // Puts the bank back above the 16-bit address: bank 2 with 0x9234 becomes 0x29234.
    entry.location.address = static_cast<int32_t>(static_cast<uint32_t>(row.bank) << 16 |
                                                  (row.address & 0xFFFF));
    char text[32];
    std::snprintf(text, sizeof text, "Fetch  Bank-%1.1i", row.bank);
    entry.text = text;
    entry.type = "Hardware breakpoint";
    list->push_back(entry);
  }
  return 0;
}

}  // namespace idedriver
