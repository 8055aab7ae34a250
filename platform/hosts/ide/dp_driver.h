// The driver kit's base class DpDriver and its lock, as the driver sees
// them. The kit answers the host's driver-API entries and calls these
// virtual operations, which a driver class overrides; the rest of the
// class is the kit's services to the driver. The kit (linked into every
// plug-in) defines the non-virtual members and the defaults.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hosts/ide/host_tables.h"
#include "platform/hosts/ide/location.h"
#include "platform/hosts/ide/menu_part.h"

namespace ide {

// The driver's lock object. Recursive: the connect holds it and calls
// operations that take it again.
class DpLockObject {
 public:
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// Holds a lock object for the lifetime of a scope.
class DpCriticalSectionLock {
 public:
  explicit DpCriticalSectionLock(DpLockObject& object) : object_(object) { object_.Lock(); }
  ~DpCriticalSectionLock() { object_.Unlock(); }
  DpCriticalSectionLock(const DpCriticalSectionLock&) = delete;
  DpCriticalSectionLock& operator=(const DpCriticalSectionLock&) = delete;

 private:
  DpLockObject& object_;
};

// One row of the Breakpoint Usage list.
struct DcUsageEntry {
  DcLocation location;
  std::string text;  // where: "Fetch  Bank-1"
  std::string type;  // what: "Hardware breakpoint"
};

class DpDriver {
 public:
  DpDriver();
  virtual ~DpDriver();
  DpDriver(const DpDriver&) = delete;
  DpDriver& operator=(const DpDriver&) = delete;

  // ---- the operations a driver overrides, in the kit's table order ----
  // 1. Message map: a menu command; true when handled.
  virtual bool OnCommand(int32_t command);
  // 2. The host's arguments (batch switch removed); 0.
  virtual int ParseOptions(const std::vector<std::string>& arguments);
  // 3. Initialisation.
  virtual int Initialize();
  // 4, 5. Breakpoint categories.
  virtual void RegisterCategories();
  virtual void UnregisterCategories();
  // 6. System macros.
  virtual void RegisterMacros();
  // 7. Connect: the message box's result, 0 when connected.
  virtual int Connect();
  // 8. Disconnect.
  virtual bool Disconnect();
  // 9. Reset: a host result.
  virtual int Reset();
  // 10. Location refresh (read the PC for the kit) and store (hand the
  // kit a new location).
  virtual void RefreshLocation();
  virtual void StoreLocation(const DcLocation& location);
  // 11. Memory by zone: host results (10 while the target runs).
  virtual int ReadMemory(int32_t zone, uint32_t address, uint32_t count, uint8_t* buffer);
  virtual int WriteMemory(int32_t zone, uint32_t address, uint32_t count, const uint8_t* buffer);
  // 12. PC.
  virtual int GetPC(DcLocation* location);
  virtual int SetPC(const DcLocation& location);
  // 13. After a write to the register block.
  virtual void RefreshPcAfterRegisterWrite(uint32_t offset, uint32_t count);
  // 14. Run control: go answers 1 when the stop request ended the run.
  virtual int Go();
  virtual int Step();
  // 15. Breakpoints the kit's breakpoint system arms and disarms.
  virtual int SetBreakpoint(const DcBreakpointRecord& breakpoint);
  virtual int ClearBreakpoint(const DcBreakpointRecord& breakpoint);
  // 16.
  virtual int Operation16();
  // 17. The hardware breakpoints in use, for the Breakpoint Usage dialog.
  virtual int HardwareBreakpointUsage(std::vector<DcUsageEntry>* list);
  // 18.
  virtual bool Operation18();

  // ---- the kit's services ----
  bool BatchMode() const;
  DpLockObject& LockObject() { return lock_; }
  // The target runs (inside a go) / an application download is under way.
  bool Running() const;
  bool Downloading() const;
  bool StopRequested() const;
  // The register block (zone 5) kept by the kit.
  void ReadRegisterCopy(uint32_t offset, uint32_t count, uint8_t* buffer);
  void WriteRegisterCopy(uint32_t offset, uint32_t count, const uint8_t* buffer);
  // Hands the kit the current location (the PC).
  void SetKitLocation(const DcLocation& location);
  const DcLocation& KitLocation() const { return location_; }
  // The target stopped at `location` during a go.
  void ReportStop(const DcLocation& location);
  // The kit's own breakpoint categories (by number) and system macros.
  void RegisterKitCategory(int number);
  void UnregisterKitCategories();
  void RegisterKitMacro(const char* name, int argumentCount);
  // A category of the driver's own, registered with the host.
  bool RegisterHostCategory(const char* key, const char* label);
  void UnregisterHostCategory(const char* key);
  // The driver's menu part: installed in the host while the GUI part runs.
  void SetMenuPart(const DcMenuPart* part);
  // The kit's Breakpoint Usage dialog (5122) over HardwareBreakpointUsage.
  void OpenBreakpointUsageDialog();
  // A line for the host's log.
  void Log(const std::string& text);

 private:
  DpLockObject lock_;
  uint8_t registers_[kRegisterBlockSize] = {};
  DcLocation location_;
  std::vector<int> kitCategories_;
};

}  // namespace ide
