/*
 * Carries a run's lamps, banner and fields to the main dialog, which is looked up again at each
 * call, so nothing happens when there is no suitable window. Except for Set_Box, calls that change
 * the display are dropped while Run_Stopping holds; reads still go through. Sounds and log results
 * are also counted in a record shared under a mutex.
 */
#include "programmer/show/run_window.h"

#include <mutex>

#include "engine/device/device_table.h"
#include "engine/device/families.h"
#include "engine/setup/setup_keys.h"
#include "platform/ui/dialog.h"
#include "programmer/edition/app_state.h"
#include "programmer/show/result_sound.h"
#include "programmer/show/run_text.h"

namespace programmer {

using job::BannerState;
using job::FieldRole;
using job::LampRole;
using job::LampState;

namespace {

std::mutex g_resultGuard;
ResultCalls g_resultCalls;

}  // namespace

// Null when there is no main dialog or it is not a RunWindow, so callers test the result before
// use.
RunWindow* Run_Window() {
  return dynamic_cast<RunWindow*>(g_app.mainDialog);
}

bool Boot_Device() {
  const DeviceRecord* record = Devtable_Record(g_setup.SelectedProcessorIndex);
  return record != nullptr && record->family == kFamilyBoot;
}

bool Pair_Mode() {
  return g_setup.TwoMCUEnable == 1 && Boot_Device();
}

void Set_Lamp(LampRole role, LampState state) {
  Set_Lamp(role, kMasterTarget, state);
}

void Set_Lamp(LampRole role, int target, LampState state) {
  if (Run_Stopping()) return;
  if (RunWindow* w = Run_Window()) w->ShowLamp(role, target, state);
}

void Set_Run_Lamps(LampRole role, LampState state) {
  Set_Lamp(role, kMasterTarget, state);
  if (Pair_Mode()) Set_Lamp(role, kSlaveTarget, state);
}

// Splits one result into two lamps: 1 passes both, 16 only the master, 32 only the slave. Any
// other code fails both.
void Pair_Lamps(LampRole role, int32_t result) {
  const bool master = result == 1 || result == 16;
  const bool slave = result == 1 || result == 32;
  Set_Lamp(role, kMasterTarget, master ? LampState::kPassed : LampState::kFailed);
  Set_Lamp(role, kSlaveTarget, slave ? LampState::kPassed : LampState::kFailed);
}

LampState Lamp_Shown(LampRole role, int target) {
  RunWindow* w = Run_Window();
  // Without a window the answer is kOff, the same as for a lamp that is off.
  return w != nullptr ? w->LampShown(role, target) : LampState::kOff;
}

void Set_Banner(BannerState state) {
  if (Run_Stopping()) return;
  if (RunWindow* w = Run_Window()) w->ShowBanner(state);
}

void Redraw_Lamps() {
  if (Run_Stopping()) return;
  if (RunWindow* w = Run_Window()) w->RedrawLamps();
}

void Set_Field(FieldRole role, const std::string& text) {
  if (Run_Stopping()) return;
  if (RunWindow* w = Run_Window()) w->ShowField(role, text);
}

std::string Field_Text(FieldRole role, size_t max) {
  RunWindow* w = Run_Window();
  return w != nullptr ? w->FieldShown(role).substr(0, max) : std::string();
}

void Set_Box(BoxRole role, bool checked) {
  if (RunWindow* w = Run_Window()) w->SetBox(role, checked);
}

// Addresses a control by its id and needs only a main dialog, not a RunWindow.
void Set_Field(int id, const std::string& text) {
  if (Run_Stopping() || g_app.mainDialog == nullptr) return;
  g_app.mainDialog->Window().SetText(id, text);
}

void Step_Text(const std::string& text) {
  Set_Field(FieldRole::kStepText, text);
}

void Set_Repeat(int32_t code, const std::string& text) {
  if (Run_Stopping()) return;
  if (RunWindow* w = Run_Window()) w->SetRepeat(code, text);
}

void Show_Next_Serial_Values() {
  if (Run_Stopping()) return;
  if (RunWindow* w = Run_Window()) w->ShowNextSerialValues();
}

// A nonzero forceRealBox wins over a running script, so the answer is then false.
bool Answers_Automatically() {
  const bool scripted = g_app.scriptAutoRun.load() != 0 || g_app.scriptRunning.load() != 0;
  return scripted && g_app.forceRealBox.load() == 0;
}

// Returns a copy made under the lock, so the counts and last values belong together.
ResultCalls Result_Calls() {
  std::lock_guard lock(g_resultGuard);
  return g_resultCalls;
}

void Result_Calls_Reset() {
  std::lock_guard lock(g_resultGuard);
  g_resultCalls = {};
}

// The lock is released before playing, because Play_Result_Sound returns only when the sound has
// ended and Result_Calls would wait that long. The call is counted even when the preferences keep
// it silent.
void Play_Run_Sound(int32_t kind) {
  {
    std::lock_guard lock(g_resultGuard);
    ++g_resultCalls.sounds;
    g_resultCalls.lastSound = kind;
  }
  Play_Result_Sound(kind);
}

void Note_Log_Result(int32_t result) {
  std::lock_guard lock(g_resultGuard);
  ++g_resultCalls.logs;
  g_resultCalls.lastLogResult = result;
}

}  // namespace programmer
