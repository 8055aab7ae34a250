// Start-up actions that record what start-up asks of them, in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "programmer/edition/app_state.h"
#include "programmer/startup/startup.h"

namespace programmer::testing {

// Stands in for the real actions: each override adds a line to calls and does no real work, so a
// test can compare the whole sequence. Exit is only noted too, so calls made after it are still
// recorded.
class RecordingActions final : public StartupActions {
 public:
  // One entry per call, the arguments following after single spaces: LoadSetupFile("a.cfg", 2)
  // gives "LoadSetupFile a.cfg 2".
  std::vector<std::string> calls;
  // What ScriptFileLoad returns; the other actions with a result return a fixed 1.
  int32_t scriptLoadResult = 1;
  // Lock options a project or setup load leaves behind (-1: untouched).
  int32_t lockOptionsAfterLoad = -1;
  // What connecting the adapter does (nothing when empty).
  std::function<void()> onConnect;

  void PrepareMenus() override { Note("PrepareMenus"); }
  void PrepareControls() override { Note("PrepareControls"); }
  void ShowSplash() override { Note("ShowSplash"); }
  void ConnectAdapter() override {
    // Noted before the callback runs, so whatever the callback records comes after it. Calling an
    // empty std::function would throw, hence the check.
    Note("ConnectAdapter");
    if (onConnect) onConnect();
  }
  void FillVccList() override { Note("FillVccList"); }
  void RefreshStatusLamps() override { Note("RefreshStatusLamps"); }
  void NewSetup(int32_t mode) override { Note("NewSetup " + std::to_string(mode)); }
  void PreferencesLoad() override { Note("PreferencesLoad"); }
  int32_t OpenProject(const std::string& path) override {
    Note("OpenProject " + path);
    Loaded();
    return 1;
  }
  int32_t LoadSetupFile(const std::string& path, int32_t flags) override {
    Note("LoadSetupFile " + path + " " + std::to_string(flags));
    Loaded();
    return 1;
  }
  int32_t ReadCodeFile(CodeRead mode) override {
    // The mode is recorded as its number, so renumbering CodeRead changes the expected strings.
    Note("ReadCodeFile " + std::to_string(static_cast<int32_t>(mode)));
    return 1;
  }
  int32_t OpenIeeeSnListFile(const std::string& path) override {
    Note("OpenIeeeSnListFile " + path);
    return 1;
  }
  void SetScriptButtonCaption(const std::string& caption) override { Note("Caption " + caption); }
  int32_t ScriptFileLoad() override {
    Note("ScriptFileLoad");
    return scriptLoadResult;
  }
  void SerialPrepareNext() override { Note("SerialPrepareNext"); }
  void RefreshSetupState() override { Note("RefreshSetupState"); }
  int32_t RunScriptFile() override {
    Note("RunScriptFile");
    return 1;
  }
  void Exit() override { Note("Exit"); }
  void KillIdleTimer() override { Note("KillIdleTimer"); }
  int32_t WriteSetupFile(const std::string& path, int32_t flags) override {
    Note("WriteSetupFile " + path + " " + std::to_string(flags));
    return 1;
  }

 private:
  void Note(std::string call) { calls.push_back(std::move(call)); }
  void Loaded() {
    // Zero counts as a value and is written; only a negative one leaves the global alone. The
    // change outlives this object, so a test that sets it has to reset g_app.
    if (lockOptionsAfterLoad >= 0) g_app.projectLockOptions = lockOptionsAfterLoad;
  }
};

}  // namespace programmer::testing
