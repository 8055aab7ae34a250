/*
 * Answers the host's table of driver entries by forwarding calls to one driver object that the
 * plug-in's factory creates. Table calls pass through Guard, which refuses them once a fault has
 * occurred; what must survive between calls sits in the single KitState behind S(). Configure
 * comes first, then the start entry, which binds the host's tables and creates the driver; a
 * download needs a successful connect before it, and shutdown destroys the driver. In the other
 * direction, the DpDriver methods at the end give the driver its run flags, a register copy and
 * the host's log, menu and stop notice.
 */
#include "idedriver/kit/kit.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "idedriver/kit/usage_dialog.h"
#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"

namespace idekit {

using ide::DcBreakpointRecord;
using ide::DcLocation;
using ide::DcPair;
using ide::DrvResult;

namespace {

// State shared by the entries and the driver's services. The run, download, stop and fault flags
// are atomic so that another thread can read or set them during a run; the breakpoint map has its
// own mutex. The other fields carry no lock, so a new use from a second thread has to bring one.
struct KitState {
  KitProfile profile = Profile750();
  DriverFactory factory = nullptr;
  std::unique_ptr<ide::DpDriver> driver;
  std::atomic<bool> faulted{false};
  bool started = false;
  bool batch = false;
  const ide::KernelApi3* kernel = nullptr;
  const ide::PluginApi3* plugin = nullptr;
  bool connected = false;
  std::atomic<bool> running{false};
  std::atomic<bool> downloading{false};
  std::atomic<bool> stop{false};
  DcPair counters;
  std::mutex breakpointsMutex;
  std::map<int32_t, DcBreakpointRecord> breakpoints;  // by handle
  // Starts at 1, so 0 is not handed out first, and shutdown does not reset it: a handle kept from
  // before a shutdown does not match a breakpoint set afterwards.
  int32_t nextHandle = 1;
  std::vector<DcBreakpointRecord> hostList;
  bool guiStarted = false;
  const ide::DcMenuPart* menuPart = nullptr;
  bool menuInstalled = false;
  std::vector<std::string> hostCategories;
  bool tableFilled = false;
  const void* table[kMaxEntries] = {};
};

// A function-local static is built on first use, so Configure works even when a plug-in calls it
// from a static initializer.
KitState& S() {
  static KitState state;
  return state;
}

// Every entry but the revisions: -1 after a fault or before the start; an
// exception from the driver is the first fault (-2).
template <typename F>
DrvResult Guard(bool needsDriver, F&& body) {
  KitState& s = S();
  if (s.faulted.load()) return ide::kDrvFailed;
  // needsDriver = false skips only this check; the latched fault above still answers first, for
  // the revisions and the start as well.
  if (needsDriver && !s.driver) return ide::kDrvFailed;
  try {
    return static_cast<DrvResult>(body());
  } catch (...) {
    // The exception ends here because the host calls through a plain function table. The flag is
    // not reset in the kit, so later entries, shutdown included, return without touching a driver
    // that was interrupted part way.
    s.faulted.store(true);
    return ide::kDrvFault;
  }
}

// Called both when the GUI starts and when the driver hands over a menu part, so the two may come
// in either order: the call that completes the conditions installs the menu, and menuInstalled
// prevents a second installation.
void InstallMenu() {
  KitState& s = S();
  if (!s.guiStarted || s.menuInstalled || s.menuPart == nullptr || s.plugin == nullptr ||
      s.plugin->installMenuPart == nullptr)
    return;
  s.menuInstalled = s.plugin->installMenuPart(s.menuPart) != 0;
}

// The host removes the part by its name, read through menuPart, so call this before menuPart is
// cleared or replaced.
void RemoveMenu() {
  KitState& s = S();
  if (s.menuInstalled && s.plugin != nullptr && s.plugin->removeMenuPart != nullptr)
    s.plugin->removeMenuPart(s.menuPart->name);
  s.menuInstalled = false;
}

int32_t MenuCommand(int32_t command) {
  KitState& s = S();
  if (!s.driver) return 0;
  return s.driver->OnCommand(command) ? 1 : 0;
}

// The host's tables, found in the process by name.
bool BindHost() {
  KitState& s = S();
  Dl_info self{};
  // An address inside this function makes dladdr report the plug-in's own file, which the host's
  // comparison takes along with the framework generation; only an answer of 1 goes on.
  dladdr(reinterpret_cast<void*>(&BindHost), &self);
  auto compare = reinterpret_cast<ide::CompareGenerationFn>(
      dlsym(RTLD_DEFAULT, ide::kCompareGenerationName));
  if (compare == nullptr ||
      compare(self.dli_fname != nullptr ? self.dli_fname : "", ide::kFrameworkGeneration) != 1)
    return false;
  if (s.profile.apiVersion == 3) {
    s.kernel = static_cast<const ide::KernelApi3*>(dlsym(RTLD_DEFAULT, ide::kKernelApi3Name));
    s.plugin = static_cast<const ide::PluginApi3*>(dlsym(RTLD_DEFAULT, ide::kPluginApi3Name));
  } else {
    // Version 2 hosts export one table that holds both halves; pointing at its members lets the
    // rest of the kit work the same for either version.
    auto* both = static_cast<const ide::KernelApi2*>(dlsym(RTLD_DEFAULT, ide::kKernelApi2Name));
    s.kernel = both != nullptr ? &both->kernel : nullptr;
    s.plugin = both != nullptr ? &both->plugin : nullptr;
  }
  if (s.kernel == nullptr || s.plugin == nullptr) return false;
  // With the host's window layer installed as the backend, the kit's own dialogs go through the
  // host's windows.
  if (s.kernel->windowLayer != nullptr) {
    if (auto* layer = static_cast<platform::ui::Backend*>(s.kernel->windowLayer()))
      platform::ui::InstallBackend(layer);
  }
  return true;
}

// ---- the fixed entries ----
DrvResult EntryRevision() {
  return Guard(false, [] { return S().profile.revision; });
}
DrvResult EntryRevision2() {
  return Guard(false, [] { return S().profile.revision2; });
}

DrvResult EntryStart() {
  return Guard(false, [] {
    KitState& s = S();
    // Binding comes before the driver is created, so the driver's constructor can already use the
    // host's log, categories and menu.
    if (!BindHost()) return -1;
    Driver();
    s.started = true;
    return 0;
  });
}

DrvResult EntrySetArguments(int32_t argc, const char* const* argv) {
  return Guard(true, [&] {
    KitState& s = S();
    std::vector<std::string> args;
    for (int32_t i = 0; i < argc; ++i) {
      // A missing argument counts as a fault, not as a plain refusal: the throw reaches Guard,
      // which latches it.
      if (argv == nullptr || argv[i] == nullptr) throw std::invalid_argument("argument missing");
      // The kit keeps -B for itself, to be read through BatchMode. From {"-B", "x"} the driver's
      // ParseOptions sees only {"x"}.
      if (std::strcmp(argv[i], "-B") == 0) {
        s.batch = true;
        continue;
      }
      args.emplace_back(argv[i]);
    }
    return s.driver->ParseOptions(args);
  });
}

DrvResult EntryInitialize() {
  return Guard(true, [] {
    KitState& s = S();
    const int r = s.driver->Initialize();
    // Categories and macros are registered even when Initialize reports an error; its result is
    // only passed back.
    s.driver->RegisterCategories();
    s.driver->RegisterMacros();
    return r;
  });
}

DrvResult EntryShutdown() {
  return Guard(true, [] {
    KitState& s = S();
    s.driver->UnregisterCategories();
    if (s.connected) {
      // The lock object comes from the driver, so this inner block has to end before the driver is
      // destroyed below.
      ide::DpCriticalSectionLock lock(s.driver->LockObject());
      s.driver->Disconnect();
    }
    // Order matters: RemoveMenu still needs menuPart for the name, and clearing menuPart before
    // the reset leaves the driver's destructor no menu to remove.
    RemoveMenu();
    s.menuPart = nullptr;
    s.connected = false;
    s.driver.reset();
    s.started = false;
    {
      std::lock_guard<std::mutex> hold(s.breakpointsMutex);
      s.breakpoints.clear();
    }
    return 0;
  });
}

// ---- the kit's slots ----
DrvResult OpCheckOption(int32_t value) {
  return Guard(true, [&] { return value == 0 ? 1 : 0; });
}

DrvResult OpSetBreakpoint(const DcBreakpointRecord* breakpoint, int32_t* handle) {
  return Guard(true, [&] {
    KitState& s = S();
    if (breakpoint == nullptr) return -1;
    // The driver decides first; a breakpoint it refuses gets no handle and no record. The mutex is
    // taken afterwards and covers only the map, not the driver call.
    const int r = s.driver->SetBreakpoint(*breakpoint);
    if (r != 0) return r;
    std::lock_guard<std::mutex> hold(s.breakpointsMutex);
    const int32_t h = s.nextHandle++;
    s.breakpoints[h] = *breakpoint;
    if (handle != nullptr) *handle = h;
    return 0;
  });
}

DrvResult OpClearBreakpoint(int32_t handle) {
  return Guard(true, [&] {
    KitState& s = S();
    DcBreakpointRecord record;
    {
      std::lock_guard<std::mutex> hold(s.breakpointsMutex);
      auto it = s.breakpoints.find(handle);
      if (it == s.breakpoints.end()) return -1;
      // The record is copied and erased under the mutex, then given to the driver without it. The
      // handle is gone even if the driver fails, so clearing it a second time returns -1.
      record = it->second;
      s.breakpoints.erase(it);
    }
    return s.driver->ClearBreakpoint(record);
  });
}

DrvResult OpReadMemory(int32_t zone, uint32_t address, uint32_t count, uint8_t* buffer) {
  return Guard(true, [&] {
    // A null buffer is accepted only for a count of zero. There is no check for a running target
    // here; that answer is the driver's.
    if (buffer == nullptr && count != 0) return -1;
    return S().driver->ReadMemory(zone, address, count, buffer);
  });
}

DrvResult OpWriteMemory(int32_t zone, uint32_t address, uint32_t count, const uint8_t* buffer) {
  return Guard(true, [&] {
    if (buffer == nullptr && count != 0) return -1;
    return S().driver->WriteMemory(zone, address, count, buffer);
  });
}

DrvResult OpGetCounters(DcPair* pair) {
  return Guard(true, [&] {
    if (pair != nullptr) *pair = S().counters;
    return 0;
  });
}

DrvResult OpGetDefaultPair(DcPair* pair) {
  return Guard(true, [&] {
    if (pair != nullptr) *pair = DcPair{1, 0};
    return 0;
  });
}

DrvResult OpConnect() {
  return Guard(true, [] {
    KitState& s = S();
    // Connecting again while connected succeeds without reaching the driver; after a failed
    // attempt connected stays false, so the host can retry.
    if (s.connected) return 0;
    ide::DpCriticalSectionLock lock(s.driver->LockObject());
    const int r = s.driver->Connect();
    s.connected = r == 0;
    // Still under the lock, this loads the target's PC into the kit's location and register copy.
    if (s.connected) s.driver->RefreshLocation();
    return r;
  });
}

// A flat flash address as the host names code: at 0x8000 and above, the
// bank in bits 16..19 and the address within the upper half.
uint32_t HostCodeAddress(uint32_t flat) {
  // The lower 32 KB keeps its address. Above it the bank is flat / 0x8000: 0x8000 becomes 0x18000,
  // and 0x12345 (bank 2, offset 0x2345) becomes 0x2A345.
  if (flat < 0x8000) return flat;
  return (flat >> 15) << 16 | 0x8000 | (flat & 0x7FFF);
}

struct DownloadRun {
  ide::DpDriver* driver;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> segments;
};

// Called by the host's decoder for a piece of the application. The bytes are copied, so the
// segments do not depend on how long the decoder keeps its buffer.
int32_t TakeSegment(void* context, uint32_t address, const uint8_t* bytes, uint32_t count) {
  auto* run = static_cast<DownloadRun*>(context);
  run->segments.emplace_back(address, std::vector<uint8_t>(bytes, bytes + count));
  return 1;
}

DrvResult OpDownload(const char* fileName) {
  return Guard(true, [&] {
    KitState& s = S();
    if (!s.connected || fileName == nullptr || s.kernel->decodeApplication == nullptr) return -1;
    DownloadRun run{s.driver.get(), {}};
    // The whole file is decoded before the first write, so a file that fails to decode leaves the
    // target untouched, and the total for the progress bar is known from the start.
    if (s.kernel->decodeApplication(fileName, &TakeSegment, &run) != 1) return -1;
    uint32_t total = 0;
    for (const auto& seg : run.segments) total += static_cast<uint32_t>(seg.second.size());
    DownloadProgressDlg progress;
    progress.Create();
    s.downloading.store(true);
    int result = 0;
    uint32_t done = 0;
    constexpr uint32_t kPiece = 256;
    for (const auto& [start, bytes] : run.segments) {
      uint32_t at = 0;
      while (result == 0 && at < bytes.size()) {
        const uint32_t flat = start + at;
        // A piece stays inside its 32 KB bank and inside the segment.
        uint32_t n = std::min<uint32_t>(kPiece, static_cast<uint32_t>(bytes.size()) - at);
        // Needed because HostCodeAddress jumps at a bank border. With 512 bytes from flat 0x7FC0
        // the pieces are 64 bytes up to 0x8000, then 256, then 192.
        n = std::min<uint32_t>(n, 0x8000 - (flat & 0x7FFF));
        result = s.driver->WriteMemory(ide::kZoneCode, HostCodeAddress(flat), n, &bytes[at]);
        at += n;
        done += n;
        progress.Advance(done, total);
      }
      // The first failed write ends the download with the driver's result; pieces written before
      // it stay in the target.
      if (result != 0) break;
    }
    s.downloading.store(false);
    progress.DestroyWindow();
    return result;
  });
}

DrvResult OpRunTo(const DcLocation*) {
  return Guard(true, [] { return -1; });
}

DrvResult OpReset() {
  return Guard(true, [] {
    KitState& s = S();
    // The counters go back to zero even if the driver's reset then fails.
    s.counters = DcPair{};
    return s.driver->Reset();
  });
}

DrvResult OpGo(int32_t) {
  return Guard(true, [] {
    KitState& s = S();
    // Cleared before the run begins, so a stop request left from an earlier run does not carry
    // over into this one.
    s.stop.store(false);
    s.running.store(true);
    // A destructor clears the flag, so running ends on an exception from Go too; otherwise
    // location requests would go on answering busy.
    struct Ran {
      ~Ran() { S().running.store(false); }
    } ran;
    const int r = s.driver->Go();
    // Counts a run whatever result Go returned; only an exception skips it.
    ++s.counters.first;
    return r;
  });
}

DrvResult OpStep(int32_t) {
  return Guard(true, [] {
    KitState& s = S();
    const int r = s.driver->Step();
    // A completed step updates the kit's location here. OpGo does not do this: after a run the
    // driver supplies the location itself, for example through ReportStop.
    if (r == 0) s.driver->RefreshLocation();
    return r;
  });
}

DrvResult OpSetBreakpointList(int32_t count, const DcBreakpointRecord* list) {
  return Guard(true, [&] {
    KitState& s = S();
    s.hostList.assign(list, list + (list != nullptr && count > 0 ? count : 0));
    return 0;
  });
}

DrvResult OpStop() {
  return Guard(true, [] {
    // Only raises the flag that StopRequested returns; the driver's Go has to poll it for the run
    // to end.
    S().stop.store(true);
    return 0;
  });
}

DrvResult OpGetLocation(DcLocation* location) {
  return Guard(true, [&] {
    KitState& s = S();
    if (location == nullptr) return -1;
    // The PC of a running CPU cannot be read: busy, as memory is.
    if (s.running.load()) return static_cast<int>(ide::kDrvBusy);
    return s.driver->GetPC(location);
  });
}

DrvResult OpSetLocation(const DcLocation* location) {
  return Guard(true, [&] {
    KitState& s = S();
    if (location == nullptr) return -1;
    if (s.running.load()) return static_cast<int>(ide::kDrvBusy);
    return s.driver->SetPC(*location);
  });
}

// The host's call carries no slot number, so each slot gets a function of its own with the number
// compiled in.
template <int Slot>
DrvResult OpDefault() {
  return Guard(false, [] { return SlotDefault(Slot); });
}

template <int... Slots>
constexpr std::array<const void*, sizeof...(Slots)> Defaults(std::integer_sequence<int, Slots...>) {
  return {reinterpret_cast<const void*>(&OpDefault<Slots>)...};
}

// The kit's driver interface, slot by slot.
std::array<const void*, kKitOps> Slots() {
  // Every slot starts with its default, so one without a put below, such as kOpEntry15, still
  // holds a callable function.
  std::array<const void*, kKitOps> slots = Defaults(std::make_integer_sequence<int, kKitOps>());
  auto put = [&](int slot, auto fn) { slots[slot] = reinterpret_cast<const void*>(fn); };
  put(kOpCheckOption, &OpCheckOption);
  put(kOpSetBreakpoint, &OpSetBreakpoint);
  put(kOpClearBreakpoint, &OpClearBreakpoint);
  put(kOpReadMemory, &OpReadMemory);
  put(kOpWriteMemory, &OpWriteMemory);
  put(kOpGetCounters, &OpGetCounters);
  put(kOpGetDefaultPair, &OpGetDefaultPair);
  put(kOpConnect, &OpConnect);
  put(kOpDownload, &OpDownload);
  put(kOpRunTo, &OpRunTo);
  put(kOpReset, &OpReset);
  put(kOpGo, &OpGo);
  put(kOpStep, &OpStep);
  put(kOpSetBreakpointList, &OpSetBreakpointList);
  put(kOpStop, &OpStop);
  put(kOpGetLocation, &OpGetLocation);
  put(kOpSetLocation, &OpSetLocation);
  return slots;
}

}  // namespace

DrvResult SlotDefault(int slot) {
  switch (slot) {
    case kOpEntry15:
    case 23:
    case 26:
    case 28:
      return 0;
    default:
      return -1;
  }
}

KitProfile Profile750() {
  KitProfile p;
  p.entries = {kEntryRevision, kEntryRevision2, kEntryStart, kEntrySetArguments,
               kEntryInitialize, kEntryShutdown};
  // Two of the six fixed entries' places are made up by the offset: entry 6 is slot 4 (check
  // option) and entry 13 is slot 11 (connect).
  for (int e = 6; e <= 29; ++e) p.entries[e] = static_cast<int8_t>(e - 2);
  p.entries[30] = 31;
  p.entries[31] = 32;
  p.entries[32] = 28;
  p.entries[33] = 29;
  p.entries[34] = 30;
  return p;
}

// Must run before EntryTable, which reads the profile only once, and before Driver, which calls
// the factory.
void Configure(const KitProfile& profile, DriverFactory factory) {
  KitState& s = S();
  s.profile = profile;
  s.factory = factory;
}

const void* const* EntryTable() {
  KitState& s = S();
  if (!s.tableFilled) {
    const std::array<const void*, kKitOps> slots = Slots();
    for (int e = 0; e < s.profile.entryCount; ++e) {
      const int8_t what = s.profile.entries[e];
      switch (what) {
        case kEntryRevision: s.table[e] = reinterpret_cast<const void*>(&EntryRevision); break;
        case kEntryRevision2: s.table[e] = reinterpret_cast<const void*>(&EntryRevision2); break;
        case kEntryStart: s.table[e] = reinterpret_cast<const void*>(&EntryStart); break;
        case kEntrySetArguments:
          s.table[e] = reinterpret_cast<const void*>(&EntrySetArguments);
          break;
        case kEntryInitialize: s.table[e] = reinterpret_cast<const void*>(&EntryInitialize); break;
        case kEntryShutdown: s.table[e] = reinterpret_cast<const void*>(&EntryShutdown); break;
        // A slot number outside the profile's range falls back to slot 0, whose default answer is
        // -1. Table entries past entryCount stay null.
        default: s.table[e] = slots[what < s.profile.slots ? what : 0]; break;
      }
    }
    s.tableFilled = true;
  }
  return s.table;
}

// The start entry or the GUI start, whichever comes first, creates the driver. Its constructor
// must not call this: the pointer is still empty then and the factory would run again.
ide::DpDriver& Driver() {
  KitState& s = S();
  if (!s.driver) s.driver.reset(s.factory());
  return *s.driver;
}

int32_t StartGuiModule() {
  KitState& s = S();
  Driver();
  // Set before InstallMenu, which does nothing without it; a menu part handed over earlier has
  // only been waiting in menuPart.
  s.guiStarted = true;
  InstallMenu();
  return 1;
}

int32_t ShutDownGuiModule() {
  KitState& s = S();
  // The part itself stays in menuPart, so a later GUI start can install the menu again.
  RemoveMenu();
  s.guiStarted = false;
  return 1;
}

using MenuCommandFn = int32_t (*)(int32_t);
MenuCommandFn MenuCommandTarget() { return &MenuCommand; }

}  // namespace idekit

// ---- DpDriver: the kit's defaults and services ----
namespace ide {

using idekit::S;
using idekit::RemoveMenu;
using idekit::InstallMenu;
using idekit::KitState;
using idekit::BreakpointUsageDlg;

DpDriver::DpDriver() = default;
// Takes the menu out of the host before the driver goes, since menuPart is only a pointer to data
// the driver handed over.
DpDriver::~DpDriver() {
  KitState& s = S();
  if (s.menuPart != nullptr) {
    RemoveMenu();
    s.menuPart = nullptr;
  }
}

bool DpDriver::OnCommand(int32_t) { return false; }
int DpDriver::ParseOptions(const std::vector<std::string>&) { return 0; }
int DpDriver::Initialize() { return 0; }
void DpDriver::RegisterCategories() {}
void DpDriver::UnregisterCategories() { UnregisterKitCategories(); }
void DpDriver::RegisterMacros() {}
// Operations that need the target fail by default. A driver that does not override Connect
// therefore never becomes connected, and OpDownload refuses it.
int DpDriver::Connect() { return -1; }
bool DpDriver::Disconnect() { return true; }
int DpDriver::Reset() { return 0; }
void DpDriver::RefreshLocation() {
  DcLocation location;
  // If the PC cannot be read, the previous location stays.
  if (GetPC(&location) == 0) SetKitLocation(location);
}
void DpDriver::StoreLocation(const DcLocation& location) { SetKitLocation(location); }
int DpDriver::ReadMemory(int32_t, uint32_t, uint32_t, uint8_t*) { return -1; }
int DpDriver::WriteMemory(int32_t, uint32_t, uint32_t, const uint8_t*) { return -1; }
int DpDriver::GetPC(DcLocation*) { return -1; }
int DpDriver::SetPC(const DcLocation&) { return -1; }
void DpDriver::RefreshPcAfterRegisterWrite(uint32_t, uint32_t) {}
int DpDriver::Go() { return -1; }
int DpDriver::Step() { return -1; }
int DpDriver::SetBreakpoint(const DcBreakpointRecord&) { return 0; }
int DpDriver::ClearBreakpoint(const DcBreakpointRecord&) { return 0; }
int DpDriver::Operation16() { return 0; }
int DpDriver::HardwareBreakpointUsage(std::vector<ide::DcUsageEntry>*) { return 0; }
bool DpDriver::Operation18() { return false; }

bool DpDriver::BatchMode() const { return S().batch; }
bool DpDriver::Running() const { return S().running.load(); }
bool DpDriver::Downloading() const { return S().downloading.load(); }
bool DpDriver::StopRequested() const { return S().stop.load(); }

// Bytes past the end of the block read as 0, and WriteRegisterCopy drops them: a read of 4 bytes
// starting 2 before the end gives 2 real bytes and 2 zeros.
void DpDriver::ReadRegisterCopy(uint32_t offset, uint32_t count, uint8_t* buffer) {
  for (uint32_t i = 0; i < count; ++i)
    buffer[i] = offset + i < ide::kRegisterBlockSize ? registers_[offset + i] : 0;
}

void DpDriver::WriteRegisterCopy(uint32_t offset, uint32_t count, const uint8_t* buffer) {
  for (uint32_t i = 0; i < count && offset + i < ide::kRegisterBlockSize; ++i)
    registers_[offset + i] = buffer[i];
}

// Keeps location_ and the PC in the register copy in agreement. The PC is stored low byte first:
// 0x0001A2B3 becomes B3 A2 01 00.
void DpDriver::SetKitLocation(const DcLocation& location) {
  location_ = location;
  const uint32_t pc = static_cast<uint32_t>(location.address);
  const uint8_t bytes[4] = {static_cast<uint8_t>(pc), static_cast<uint8_t>(pc >> 8),
                            static_cast<uint8_t>(pc >> 16), static_cast<uint8_t>(pc >> 24)};
  WriteRegisterCopy(ide::kRegisterPcOffset, 4, bytes);
}

// The copy is updated before the host is told, so it already holds the new PC. When called from
// inside Go, running is still set and OpGetLocation answers busy until Go returns.
void DpDriver::ReportStop(const DcLocation& location) {
  SetKitLocation(location);
  KitState& s = S();
  if (s.kernel != nullptr && s.kernel->notifyStop != nullptr) s.kernel->notifyStop(&location);
}

void DpDriver::RegisterKitCategory(int number) { kitCategories_.push_back(number); }
void DpDriver::UnregisterKitCategories() { kitCategories_.clear(); }

void DpDriver::RegisterKitMacro(const char* name, int argumentCount) {
  KitState& s = S();
  if (s.plugin != nullptr && s.plugin->registerMacro != nullptr)
    s.plugin->registerMacro(name, argumentCount);
}

// False means either that the host has no such function or that it refused the category.
bool DpDriver::RegisterHostCategory(const char* key, const char* label) {
  KitState& s = S();
  if (s.plugin == nullptr || s.plugin->registerCategory == nullptr) return false;
  return s.plugin->registerCategory(key, label) != 0;
}

void DpDriver::UnregisterHostCategory(const char* key) {
  KitState& s = S();
  if (s.plugin != nullptr && s.plugin->unregisterCategory != nullptr)
    s.plugin->unregisterCategory(key);
}

// The old menu goes while menuPart still names it. The part is kept by pointer and must outlive
// its use here; null just takes the menu away.
void DpDriver::SetMenuPart(const ide::DcMenuPart* part) {
  KitState& s = S();
  RemoveMenu();
  s.menuPart = part;
  InstallMenu();
}

void DpDriver::OpenBreakpointUsageDialog() {
  std::vector<ide::DcUsageEntry> list;
  {
    // The lock covers only the query. Held through the modal dialog, it would block other users of
    // the driver until the dialog was closed; the list shown is a snapshot.
    DpCriticalSectionLock lock(LockObject());
    HardwareBreakpointUsage(&list);
  }
  BreakpointUsageDlg dialog(std::move(list));
  platform::ui::ModalDoor::Run(dialog);
}

void DpDriver::Log(const std::string& text) {
  KitState& s = S();
  if (s.kernel != nullptr && s.kernel->logMessage != nullptr) s.kernel->logMessage(text.c_str());
}

}  // namespace ide
