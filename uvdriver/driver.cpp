/*
 * Answers the host's numbered requests and holds the single Driver object behind them. Init sorts
 * a request by group into connecting, feature queries and host setup, with close and reset handled
 * after the switch. The setup requests leave the callback, window and message number that later
 * notifications use; a text sent before the window is known is dropped. Hardware work goes through
 * Lib to the HIL library, where 1 means success, whereas Init answers 0 for a good connect.
 * Connect erases the chip and drops cached state; Close shuts target and adapter and unloads the
 * library.
 */
#include "uvdriver/driver.h"

#include <cstdio>
#include <cstring>

namespace uvdrv {

namespace {

int Anchor;  // an object of this module: dladdr finds the plug-in's file by it

void UpdateEntry() {
  PeriodicUpdate();
}

}  // namespace

Driver& Driver::Get() {
  static Driver driver;
  return driver;
}

// The breakpoint table writes its rows through this callback, which keeps the Driver's address;
// that holds because Get hands out one static object.
Driver::Driver()
    : hwBreakpoints_([this](const HwBreakpointSlot* rows) {
        return Lib([&](hilclient::HilBinding& hil) { return hil.SetHwBreakpoints(rows); });
      }) {}

// Does nothing until the close request has set closing_; after that it closes the library side and
// posts the closed notification.
void Driver::EndOfEntry() {
  if (!closing_.load()) return;
  Close();
  PostClosed();
}

intptr_t Driver::Send(uintptr_t value, const void* data) {
  if (window_ == nullptr || window_->send == nullptr) return 0;
  return window_->send(window_->context, message_, value, data);
}

void Driver::PostClosed() {
  if (window_ == nullptr || window_->post == nullptr) return;
  window_->post(window_->context, message_, UV_NOTE_CLOSED, nullptr);
}

// The pointer is good only while text lives, so the string goes by send and the receiver must copy
// what it wants to keep.
void Driver::Output(const std::string& text) {
  Send(flashMode_ ? UV_NOTE_FLASH_OUTPUT : UV_NOTE_OUTPUT, text.c_str());
}

void Driver::Error(const std::string& text) {
  Output("*** Error: " + text + "\n");
}

bool Driver::LoadLibrary() {
  const std::string self = hilclient::ModuleFileOf(&Anchor);
  if (self.empty()) return false;
  return hil_.LoadBeside(self);
}

int Driver::Init(uint32_t code, void* data) {
  const int group = UV_INIT_GROUP(code);
  const int item = static_cast<int>(code & 0xFF);
  switch (group) {
    case 0x01: {
      features_ = 0;
      MarkConnected();
      const int result = Connect();
      ResetHistory();
      if (result != 1) return 1;
      if (callback_ != nullptr) {
        callback_(UV_CB_REGISTER_VIEW, const_cast<UvRegisterView*>(&RegisterView()));
        callback_(UV_CB_COMMAND, const_cast<char*>("U $\n"));
      }
      return 0;
    }
    case 0x02:
      // Items 1 to 7 read bits 0 to 6, so item 3 answers bit 2; other items answer 0.
      return item >= 1 && item <= 7 ? (features_ >> (item - 1)) & 1 : 0;
    case 0x03:
      switch (code) {
        case UV_INIT_DIALOG_TABLE:
          if (data != nullptr) *static_cast<UvDialogRow**>(data) = DialogTable();
          return 0;
        case UV_INIT_UPDATE_FUNCTION:
          if (data != nullptr) *static_cast<UvUpdateFunction*>(data) = &UpdateEntry;
          return 0;
        case UV_INIT_MODELESS_CELL:
          // This cell, like the window, the breakpoint list and the PC cell, is kept as a pointer
          // into host memory and must stay valid while the driver uses it. The message number and
          // the callback are copied instead.
          modelessCell_ = static_cast<void**>(data);
          return 0;
        case UV_INIT_HOST_WINDOW:
          window_ = static_cast<const UvHostWindow*>(data);
          return 0;
        case UV_INIT_INSTANCE:
          // The handle is the host's; the plug-in finds its own file.
          LoadLibrary();
          return 0;
        case UV_INIT_BREAKPOINTS:
          breakpoints_ = static_cast<UvBreakpoint**>(data);
          return 0;
        case UV_INIT_PC_CELL:
          pcCell_ = static_cast<uint32_t*>(data);
          return 0;
        case UV_INIT_MESSAGE:
          if (data != nullptr) message_ = *static_cast<const uint32_t*>(data);
          return 0;
        case UV_INIT_CALLBACK:
          if (data != nullptr) callback_ = *static_cast<const UvHostCallback*>(data);
          return 0;
        case UV_INIT_FLASH_ERASE:
          return FlashErase();
        case UV_INIT_FLASH_PROGRAM:
          return FlashProgram();
        default:
          return 0;
      }
    default:
      break;
  }
  if (code == UV_INIT_CLOSE) {
    flashMode_ = false;
    // Set before the dialogs and the library go down, so that TargetSettingsRun refuses to start a
    // reconnect during the close.
    closing_.store(true);
    CloseDialogs();
    Close();
    if (hostRecord_ != nullptr) {
      WriteOptionText(settings_, hostRecord_->optionText, sizeof hostRecord_->optionText);
    }
    return 0;
  }
  if (code == UV_INIT_RESET) {
    if (!closing_.load() && window_ != nullptr) {
      Lib([](hilclient::HilBinding& hil) { return hil.ResetDebug(); });
      registersCurrent_ = false;
      if (callback_ != nullptr) callback_(UV_CB_COMMAND, const_cast<char*>("U $\n"));
      ResetHistory();
    }
    return 0;
  }
  return 0;
}

// Returns 1 or a HIL failure code. The lambda casts its codes to int because its return type is
// deduced and every return must agree.
int Driver::Connect() {
  const int millivolts = SupplyMillivolts(settings_);
  const std::string adapter = AdapterText(settings_);
  const int result = Lib([&](hilclient::HilBinding& hil) {
    int version = 0;
    hil.DLLTypeVer(&version);
    const int cfg[1] = {SpeedWord(settings_)};
    hil.SetYqdCfg(cfg);
    const int opened = hil.InitYQD(adapter.c_str());
    // 0 and other values than 1 are told apart: no adapter at all, or one that would not open.
    if (opened == 0) return static_cast<int>(HIL_NO_ADAPTER);
    if (opened != 1) return static_cast<int>(HIL_ADAPTER_NOT_OPENED);
    hil.SetVcc(millivolts);
    if (hil.GetVcc() < 1800) return static_cast<int>(HIL_SUPPLY_LOW);
    TargetDeviceInfo info{};
    if (hil.GetTargetDevice(&info) != 1) return static_cast<int>(HIL_TARGET_NOT_DETECTED);
    if (info.status == 0) return static_cast<int>(HIL_UNKNOWN_DEVICE);
    device_ = info;
    // At most four breakpoints are used: a device with 2 gets 2, one with 6 gets 4.
    hwBreakpoints_.SetUsable(info.breakpoints < 4 ? info.breakpoints : 4);
    // The whole chip is erased at every connect; a failed erase fails it.
    if (hil.EraseMassMemory() != 1) return static_cast<int>(HIL_TARGET_NOT_DETECTED);
    char id = 0;
    char revision = 0;
    char config = 0;
    char status = 0;
    hil.GetChipID(&id, &revision);
    hil.ReadConfig(&config);
    hil.ReadStatus(&status);
    return 1;
  });
  // The chip was erased (or another one may answer now): no copy holds.
  ForgetCachedBytes();
  // On failure the run state and breakpoints below stay untouched, though the cached bytes are
  // already gone.
  if (result != 1) return result;
  running_.store(false);
  stop_.store(false);
  resumed_ = false;
  armed_ = 0;
  registersCurrent_ = false;
  hwBreakpoints_.ClearAll();
  return 1;
}

void Driver::Close() {
  FreeSegments();
  // Held through the unload, so no other holder of this mutex can be inside the library when it
  // goes. The target is closed before the adapter that reaches it.
  std::lock_guard<std::mutex> lock(libraryMutex_);
  if (hil_.Loaded()) {
    hil_.CloseTarget();
    hil_.CloseYQD();
  }
  hil_.Unload();
}

}  // namespace uvdrv
