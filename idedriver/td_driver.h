// TdDriver: the IDE debugger driver's class. The kit makes one and calls
// its operations for every host request; every call into the debug
// library is made under the driver's lock, and its result reaches the host
// through the message box (messages.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debuglib/include/ccYQDhil.h"
#include "idedriver/categories.h"
#include "idedriver/edition.h"
#include "idedriver/options.h"
#include "platform/hosts/ide/dp_driver.h"

namespace idedriver {

// What the driver keeps for the process, across host sessions.
struct DriverGlobals {
  DriverOptions options;
  int config[1] = {0};  // HilConfig
  TargetDeviceInfo device{};
  std::string detail;   // messages 10 and 11
  int lastResult = 0;   // the last binding result
  // IEEE bytes saved at a connect whose write-back failed: written at the
  // next connect to the same location instead of reading a blank one.
  std::optional<std::pair<uint32_t, std::array<uint8_t, 8>>> pendingIeee;
  // Range breakpoints under their running numbers.
  std::map<int, ide::DcBreakpointRecord> ranges;
  int nextRange = 1;
};
DriverGlobals& Globals();

// The library address of a host CODE address: with bit 15 set, bank
// bits 16..19 (bank 0 counts as 1) times 0x8000 plus the low 15 bits,
// within 19 bits; otherwise the low 16 bits.
uint32_t BankedCodeAddress(uint32_t hostAddress);

class TdDriver : public ide::DpDriver {
 public:
  explicit TdDriver(const Edition& edition);
  ~TdDriver() override;

  bool OnCommand(int32_t command) override;
  int ParseOptions(const std::vector<std::string>& arguments) override;
  int Initialize() override;
  void RegisterCategories() override;
  void UnregisterCategories() override;
  void RegisterMacros() override;
  int Connect() override;
  bool Disconnect() override;
  int Reset() override;
  void RefreshLocation() override;
  void StoreLocation(const ide::DcLocation& location) override;
  int ReadMemory(int32_t zone, uint32_t address, uint32_t count, uint8_t* buffer) override;
  int WriteMemory(int32_t zone, uint32_t address, uint32_t count, const uint8_t* buffer) override;
  int GetPC(ide::DcLocation* location) override;
  int SetPC(const ide::DcLocation& location) override;
  void RefreshPcAfterRegisterWrite(uint32_t offset, uint32_t count) override;
  int Go() override;
  int Step() override;
  int SetBreakpoint(const ide::DcBreakpointRecord& breakpoint) override;
  int ClearBreakpoint(const ide::DcBreakpointRecord& breakpoint) override;
  int Operation16() override;
  int HardwareBreakpointUsage(std::vector<ide::DcUsageEntry>* list) override;
  bool Operation18() override;

  const Edition& GetEdition() const { return edition_; }
  bool HasMenuPart() const { return menuMade_; }

 private:
  // The connect's steps; answers a message code (1: connected) or, after
  // a question, the box's answer through `answered`.
  int ConnectSteps(bool* answered, int* answer);
  int PrepareIeee(uint32_t* location, std::array<uint8_t, 8>* bytes, bool* keep);
  int RestoreIeee(uint32_t location, const std::array<uint8_t, 8>& bytes);
  int Result(int code);
  void MakeMenuPart();

  const Edition& edition_;
  ide::DcMenuPart menu_{};
  bool menuMade_ = false;
  // The sample categories, from the category registration to the removal.
  std::unique_ptr<SampleCategories> categories_;
};

// The three range access codes of each memory: code 100..102, data 110..112.
bool IsRangeType(int32_t type);

}  // namespace idedriver
