#include "programmer/run/worker.h"

#include <atomic>
#include <map>

#include "engine/device/device_table.h"
#include "engine/device/families.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "job/run.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gui_call.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/procedure.h"
#include "programmer/edition/report.h"

namespace programmer {

std::atomic<int32_t> ProcedureOpCode{0};

namespace {

using platform::ui::MenuState;

// The controls and menu items of the edition's window that a run locks.
const RunLockIds& Lock() {
  static const RunLockIds kNone;
  const RunLockIds* lock = CurrentEdition().runLock;
  return lock != nullptr ? *lock : kNone;
}

// Procedure codes whose buttons follow the serialization settings.
constexpr int32_t kCodeAutoProgram = 2;
constexpr int32_t kCodeWriteSn = 7;
constexpr int32_t kCodeVerifyFlash = 8;
constexpr int32_t kCodeReadCopy = 9;
constexpr int32_t kCodeScript = 10;
constexpr int32_t kCodeNext = 11;
constexpr int32_t kCodeReadSn = 12;
// The repeat code that Verify LOCK Bits only refreshes.
constexpr int32_t kRepeatVerifyLock = 2;

constexpr uint64_t kStopBudgetUs = 1000000;
constexpr uint64_t kStopPollUs = 50000;

// The run's state. The GUI thread owns the worker object; the flags are
// what the two threads share.
platform::os::WorkerThread g_worker;
std::atomic<bool> g_active{false};  // a worker runs whose controls are not back yet
std::atomic<bool> g_ended{true};    // the worker's body has returned
// The worker's time when its body returned after a stop was asked.
std::atomic<uint64_t> g_endedAtUs{0};
std::atomic<bool> g_draining{false};  // a stopped worker unwinds on its own
// g_setupUnlock as each procedure's button found it when it started one.
std::map<int32_t, int32_t> g_savedUnlock;

platform::ui::Dialog& Window() {
  return g_app.mainDialog->Window();
}

ProcedureHost* Host() {
  return dynamic_cast<ProcedureHost*>(g_app.mainDialog);
}

CaptionContext Context() {
  CaptionContext c;
  c.scriptLoaded = !g_app.scriptFileTitle.empty();
  c.scriptTitle = g_app.scriptFileTitle;
  const DeviceRecord* device = Devtable_Record(g_setup.SelectedProcessorIndex);
  c.bootFamily = device != nullptr && device->family == kFamilyBoot;
  return c;
}

std::string Caption(const ProcedureRow& row, CaptionPhase phase) {
  return Procedure_Caption(row, phase, Context());
}

// Whether the serialization settings allow the button of `code`.
bool SettingsAllow(int32_t code) {
  if (code == kCodeReadSn || code == Lock().readIeeeCode) return g_setup.SerializationEnable == 1;
  if (code == kCodeWriteSn)
    return g_setup.SerializationEnable == 1 && g_setup.SNDispFormatIndex == 7;
  if (code == Lock().writeIeeeCode)
    return g_setup.SerializationEnable == 1 && g_setup.IEEEAddressOption != 0;
  return true;
}

void EnableCode(int32_t code, bool enabled) {
  if (const ProcedureRow* row = Procedure_Find(CurrentEdition(), code)) {
    Window().Enable(row->buttonId, enabled);
  }
}

// The controls of a run, set on the GUI thread before the worker starts,
// so that no other button can be pressed between the start and the lock.
void LockForRun(const ProcedureRow& running) {
  g_app.setupUnlock = 0;
  if (ProcedureHost* host = Host()) host->RefreshSetupState();
  platform::ui::Dialog& w = Window();
  for (int id : Lock().greyedMenus) w.SetMenuState(id, MenuState::kGrayed);
  w.Enable(Lock().totalField, false);
  w.Enable(Lock().resetButton, false);
  // The running procedure's button is its cancel: it stays enabled even
  // where the serialization settings would grey it (a button left enabled
  // from before the settings changed).
  for (const ProcedureRow& row : CurrentEdition().procedures) {
    w.Enable(row.buttonId, &row == &running);
  }
  w.SetMenuState(Lock().lockSetupMenu, MenuState::kGrayed);
}

void RestoreProcedureControls(int32_t unlock) {
  Procedure_Flags().busy = 0;
  g_app.setupUnlock = unlock;
  if (ProcedureHost* host = Host()) host->RefreshSetupState();
  platform::ui::Dialog& w = Window();
  w.Enable(Lock().resetButton, true);
  for (int32_t code : {kCodeAutoProgram, kCodeVerifyFlash, kCodeReadCopy, kCodeNext, kCodeScript}) {
    EnableCode(code, true);
  }
  for (int32_t code : {kCodeReadSn, Lock().readIeeeCode, kCodeWriteSn, Lock().writeIeeeCode}) {
    EnableCode(code, SettingsAllow(code));
  }
  for (int id : Lock().greyedMenus) w.SetMenuState(id, MenuState::kEnabled);
  w.Enable(Lock().totalField, true);
}

// The repeat action after a run of `row`, set once the setup has its own
// lock state back: a setup that the user or a project locked keeps AUTO
// PROGRAM (the dialog's rule), an unlocked one repeats what ran.
void SetRepeatAfter(const ProcedureRow& row) {
  ProcedureHost* host = Host();
  if (host == nullptr || row.repeatCode == 0) return;
  if (row.rule == CaptionRule::kAccessCheck) {
    // Verify LOCK Bits only brings its caption to a repeat action that
    // already is its own.
    if (host->RepeatActionCode() == kRepeatVerifyLock) {
      host->SetRepeatAction(kRepeatVerifyLock, Caption(row, CaptionPhase::kEnded));
    }
    return;
  }
  host->SetRepeatAction(row.repeatCode, std::string(row.repeatText));
}

// The end of a run that was not stopped, on the GUI thread.
void FinishRun(const ProcedureRow& row, int32_t unlock) {
  Window().SetText(row.buttonId, Caption(row, CaptionPhase::kEnded));
  RestoreProcedureControls(unlock);
  SetRepeatAfter(row);
  g_active = false;
}

// The stop flags go back once the stopped worker has ended: whichever of
// the GUI thread and the worker comes last does it, exactly once.
void ReleaseStop() {
  g_link.stopFlag.store(0);
  Window().GetBackend().Caller().ClearStop();
}

void ProcedureThread(const ProcedureRow* row, int32_t unlock) {
  Procedure_Run_Row(*row);
  if (!Procedure_Flags().stopRequested.load()) {
    // Dropped when a stop came first: a stopped run leaves the window alone.
    Window().GetBackend().Caller().Call([row, unlock] {
      if (!Procedure_Flags().stopRequested.load()) FinishRun(*row, unlock);
    });
  }
  g_endedAtUs.store(platform::os::CurrentClock().NowUs());
  g_ended.store(true);
  if (g_draining.exchange(false)) ReleaseStop();
}

// The stop sequence, on the GUI thread: true when the link came to a
// packet boundary within the budget.
bool StopProcedure(const std::string& label) {
  Procedure_Flags().stopRequested = true;
  // The worker's line may be ahead of this thread's: what it did later
  // than the moment looked at does not count yet.
  g_link.stoppedAtUs.store(UINT64_MAX);
  g_link.stopFlag.store(1);
  // Window calls of the worker return at once from now on.
  Window().GetBackend().Caller().RequestStop();
  platform::os::Clock& clock = platform::os::CurrentClock();
  Report_Clear();
  AppendReport("Attempting graceful stop");
  // A dot for every look that finds the link busy, the one at the end of
  // the budget excepted.
  uint64_t looks = 0;
  const bool reached = clock.WaitFor(
      [&] {
        const uint64_t now = clock.NowUs();
        if (g_link.idleFlag.load() != 0 && g_link.stoppedAtUs.load() <= now) return true;
        if (g_ended.load() && g_endedAtUs.load() <= now) return true;
        if (++looks <= kStopBudgetUs / kStopPollUs) AppendReport(".");
        return false;
      },
      kStopBudgetUs, kStopPollUs);
  if (reached) {
    AppendReport("...\t done\r\n");
    AppendReport("YQD should still respond correctly\t\r\n");
    // At a boundary every link call fails at once and every window call
    // is dropped: the worker unwinds without another transfer.
    g_worker.Join();
    ReleaseStop();
  } else {
    AppendReport("...\t failed\r\n");
    AppendReport("YQD stopped responding (might require reconnect)\t\r\n");
    g_draining.store(true);
    if (g_ended.load() && g_draining.exchange(false)) {
      g_worker.Join();
      ReleaseStop();
    }
  }
  g_active = false;
  ProcedureOpCode = 0;
  AppendReport(label);
  AppendReport("...\t failed\r\n");
  Window().SetProgress(CurrentEdition().progressBarId, 0);
  if (ProcedureHost* host = Host()) host->ShowFailedResult();
  return reached;
}

// Joins the last worker. Its controls are back, so it is past its last
// window call, or it was stopped and makes no transfer and no window call
// any more: either way it ends.
void CollectWorker() {
  if (!g_worker.Joinable()) return;
  g_worker.Join();
  if (g_draining.exchange(false)) ReleaseStop();
}

}  // namespace

void Procedure_Button(int32_t buttonId) {
  if (g_app.mainDialog == nullptr) return;
  const ProcedureRow* row = Procedure_For_Button(CurrentEdition(), buttonId);
  if (row == nullptr) return;
  if (g_active.load()) {
    // Only the running procedure's button takes a press while it runs.
    const ProcedureRow* running = Procedure_Find(CurrentEdition(), ProcedureOpCode.load());
    if (running != row) return;
    Procedure_Flags().busy = 1;
    StopProcedure(Caption(*row, CaptionPhase::kLabel));
    Window().SetText(buttonId, Caption(*row, CaptionPhase::kStopped));
    RestoreProcedureControls(g_savedUnlock[row->code]);
    return;
  }
  Procedure_Flags().busy = 1;
  CollectWorker();
  const int32_t unlock = g_app.setupUnlock;
  g_savedUnlock[row->code] = unlock;
  ProcedureOpCode = row->code;
  Window().SetText(buttonId, Caption(*row, CaptionPhase::kRunning));
  LockForRun(*row);
  Procedure_Flags().stopRequested = false;
  g_ended = false;
  g_active = true;
  g_worker = platform::os::WorkerThread([row, unlock] { ProcedureThread(row, unlock); });
}

bool Procedure_Busy() {
  return Procedure_Flags().busy.load() != 0 || g_draining.load();
}

void Procedure_Shutdown() {
  if (!g_worker.Joinable()) return;
  if (g_active.load() || g_draining.load()) {
    // The window closes: the worker's calls into it are dropped and its
    // link calls fail, so it unwinds.
    Procedure_Flags().stopRequested = true;
    g_link.stopFlag.store(1);
    Window().GetBackend().Caller().RequestStop();
  }
  g_worker.Join();
  g_draining = false;
  if (Procedure_Flags().stopRequested.load()) ReleaseStop();
  g_active = false;
  Procedure_Flags().busy = 0;
}

// NEXT's own procedure code.
constexpr int32_t kNextCode = 11;

int32_t RunNext(job::Run& given) {
  ProcedureHost* host = dynamic_cast<ProcedureHost*>(g_app.mainDialog);
  const int32_t code = host != nullptr ? host->RepeatActionCode() : 0;
  // Repeat actions 1 to 8 are the procedure rows that set them (each
  // edition repeats its own procedures); any other code runs nothing.
  if (code < 1 || code > 8) return 0;
  for (const ProcedureRow& row : CurrentEdition().procedures) {
    if (row.repeatCode == code && row.code != kNextCode && row.run != nullptr)
      return row.run(given);
  }
  return 0;
}

}  // namespace programmer
