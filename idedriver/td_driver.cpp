/*
 * Covers the driver's side of a host session: process-wide state, menu, options, category and
 * macro registration, and the stored PC. Library results pass through Result, which records the
 * raw code before MessageBoxResult translates it. A new PC is handed to the kit with
 * SetKitLocation, either directly or through StoreLocation with its extra wait.
 */
#include "idedriver/td_driver.h"

#include "idedriver/binding.h"
#include "idedriver/messages.h"
#include "platform/os/clock.h"

namespace idedriver {

DriverGlobals& Globals() {
  static DriverGlobals globals;
  return globals;
}

TdDriver::TdDriver(const Edition& edition) : edition_(edition) {
  // Other editions get their menu in ParseOptions, once BatchMode() can be asked; menuMade_
  // prevents a second one there.
  if (edition_.menuInBatchMode) MakeMenuPart();
}

TdDriver::~TdDriver() {
  // The kit was given the address of menu_, a member, so it must let go before this object ends.
  if (menuMade_) SetMenuPart(nullptr);
}

void TdDriver::MakeMenuPart() {
  menu_.name = ide::kMainMenuPartName;
  menu_.menuId = ide::kDriverMenuId;
  menu_.caption = edition_.menuCaption;
  menu_.itemCount = edition_.menuItemCount;
  menu_.items = edition_.menuItems;
  menu_.onCommand = idekit::MenuCommandTarget();
  menuMade_ = true;
  SetMenuPart(&menu_);
}

int TdDriver::Result(int code) {
  Globals().lastResult = code;
  return MessageBoxResult(code);
}

bool TdDriver::OnCommand(int32_t command) {
  if (command != ide::kBreakpointUsageCommand) return false;
  OpenBreakpointUsageDialog();
  return true;
}

int TdDriver::ParseOptions(const std::vector<std::string>& arguments) {
  DriverGlobals& g = Globals();
  g.config[0] = 0;
  g.options.Parse(arguments);
  if (!edition_.menuInBatchMode && !BatchMode() && !menuMade_) MakeMenuPart();
  return 0;
}

int TdDriver::Initialize() { return 0; }

void TdDriver::RegisterCategories() {
  RegisterKitCategory(0);
  RegisterKitCategory(2);
  // A repeated registration keeps the existing category objects and only announces them again.
  if (!categories_) {
    categories_ = std::make_unique<SampleCategories>(CategoryNames{
        edition_.probeKey, edition_.probeLabel, edition_.rangeKey, edition_.rangeLabel});
  }
  for (const ide::BfUserBreakCategoryProvider* c :
       {static_cast<ide::BfUserBreakCategoryProvider*>(&categories_->Probe()),
        static_cast<ide::BfUserBreakCategoryProvider*>(&categories_->Range())}) {
    RegisterHostCategory(c->Key().c_str(), c->Label().c_str());
  }
}

void TdDriver::UnregisterCategories() {
  if (categories_) {
    // The keys are read from the category objects, so both removals must come before the reset.
    UnregisterHostCategory(categories_->Probe().Key().c_str());
    UnregisterHostCategory(categories_->Range().Key().c_str());
    categories_.reset();
  }
  UnregisterKitCategories();
}

void TdDriver::RegisterMacros() {
  RegisterKitMacro("__setCodeBreak", 5);
  RegisterKitMacro("__setDataBreak", 6);
  RegisterKitMacro("__clearBreak", 1);
}

bool TdDriver::Disconnect() {
  {
    ide::DpCriticalSectionLock lock(LockObject());
    Hil().CloseTarget();
  }
  // Code 1 has no box, and calling this directly instead of Result leaves lastResult as it was.
  MessageBoxResult(1);
  return true;
}

void TdDriver::RefreshLocation() {
  ide::DcLocation location;
  if (GetPC(&location) == 0) SetKitLocation(location);
}

void TdDriver::StoreLocation(const ide::DcLocation& location) {
  SetKitLocation(location);
  if (edition_.pcStoreWaitMs > 0) platform::os::CurrentClock().DelayMs(edition_.pcStoreWaitMs);
}

void TdDriver::RefreshPcAfterRegisterWrite(uint32_t offset, uint32_t) {
  // Only a write that starts exactly at the PC's offset moves the stored location.
  if (offset != ide::kRegisterPcOffset) return;
  uint8_t pc[4];
  ReadRegisterCopy(ide::kRegisterPcOffset, 4, pc);
  ide::DcLocation location;
  location.kind = 0;
  // Lowest byte first: 34 12 00 00 gives 0x1234. The top byte is widened to unsigned so that its
  // shift cannot overflow an int.
  location.address = static_cast<int32_t>(pc[0] | pc[1] << 8 | pc[2] << 16 |
                                          static_cast<uint32_t>(pc[3]) << 24);
  StoreLocation(location);
}

int TdDriver::Operation16() { return 0; }
bool TdDriver::Operation18() { return false; }

}  // namespace idedriver
