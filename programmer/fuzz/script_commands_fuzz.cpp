// libFuzzer target of the script interpreter's commands and their
// arguments: any bytes are read as a script file, through the stream the
// interpreter's file load reads (the script_file target and the script
// tests read real files), and run by the interpreter as -rf runs it (on the
// calling thread, no script button procedure around it). Every command
// runs as in the program, on a stub that does nothing:
// - the procedures the commands start are stubs that touch nothing (their
//   pass mark alternates, so that IF DONE and IF FAILED both branch);
// - the bus is a simulated bench without adapters: no real adapter is ever
//   reached, and LOCKFLASH and VCCOFF find none;
// - the clock is one simulated time line moved by hand (nothing runs on
//   another thread): PAUSE does not sleep, and its steps cost an addition
//   each;
// - the modal keeper says nobody answers: no box or dialog is ever shown
//   (the door answers Cancel, or No), and the script goes on;
// - the window is a dialog of the report box and the progress bar, whose
//   supply and reset buttons do nothing;
// - the working folder and the script's folder are the target's own
//   folder, and an input with a '/' is passed over: every file a command
//   names (setups, code, lists, control libraries, the texts it saves, the
//   trace) is in that folder. The script's own file stands there (under
//   the name of the script being run) only for an input that names it, as
//   a setup, code or list file; files an input wrote there are removed
//   after it.
// A script may loop for ever, as in the program (where the user stops
// it): every command line shows in the report box, and a run ends (as a
// run whose box nobody could answer ends) after the line that makes the
// box change for the kShowsMax-th time, or after the line that began the
// kWritesMax-th file written whole or appended to (counted by the file
// layer's step hook, which lets every step run): a loop that saves a text
// repeats the same writes, which cost more than the rest of its lines. A
// script that turned the report history off shows nothing per line; a
// watchdog ends a run that takes more than two seconds of real time.
// The where/why lines the interpreter writes to the standard error go to
// /dev/null.
#include <dirent.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/fuzz/fuzz_input.h"
#include "platform/os/clock.h"
#include "platform/os/whole_file.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless.h"
#include "platform/ui/modal_door.h"
#include "platform/usb/bench.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/run/frame.h"
#include "programmer/edition/report.h"
#include "programmer/script/script.h"
#include "programmer/files/setup_file.h"
#include "sim/bench/bench.h"

namespace {

namespace ui = platform::ui;
using namespace programmer;

constexpr char kScriptName[] = "script.sf";
// Above the interpreter's 100 call slots: a script that calls itself
// overflows them before its run ends.
constexpr int kShowsMax = 128;
constexpr int kWritesMax = 32;
constexpr auto kRunMax = std::chrono::seconds(2);

int32_t g_procedureRuns = 0;
int g_shows = 0;
int g_writes = 0;
// The inputs begun, and when the current one began.
std::atomic<uint64_t> g_inputs{0};
std::atomic<int64_t> g_inputStartNs{0};

int32_t Procedure_Stub(job::Run& /*run*/) {
  g_codeValid = ++g_procedureRuns & 1;
  return g_codeValid.load();
}

// Counts the files the run begins to write; every step goes on.
platform::os::FileStepAnswer CountWrites(platform::os::FileStep step, const std::string&) {
  if (step == platform::os::FileStep::kOpen && ++g_writes >= kWritesMax) {
    g_script.stopRequested = 1;
  }
  return platform::os::FileStepAnswer::kGo;
}

class NoOneAnswers final : public ui::ModalKeeper {
 public:
  bool NobodyAnswers() const override { return true; }
  void Unanswered(const ui::UnansweredModal&) override {}
};

class FuzzWindow final : public ui::Dialog, public MainDialog, public ScriptHost {
 public:
  FuzzWindow() : Dialog(Spec()) {}
  ui::Dialog& Window() override { return *this; }
  int32_t ShowVccAndCurrent() override { return 1; }
  void ScriptSupplyState(int32_t) override {}
  void ScriptPowerButton() override {}
  void ScriptResetButton() override {}
  void ScriptResetLamps() override {}
  void OnCommand(int id, ui::Notify code) override {
    if (id != kQuelvaneEdition.reportBoxId || code != ui::Notify::kChanged) return;
    if (++g_shows >= kShowsMax) g_script.stopRequested = 1;
  }

 private:
  static ui::DialogSpec Spec() {
    ui::DialogSpec s;
    s.id = 23;
    s.caption = "Quelvane-CC";
    s.width = 400;
    s.height = 300;
    s.controls = {
        {kQuelvaneEdition.reportBoxId,
         ui::ControlKind::kEdit,
         "",
         {10, 10, 380, 200},
         ui::kMultiLine | ui::kReadOnly},
        {kQuelvaneEdition.progressBarId, ui::ControlKind::kProgress, "", {10, 220, 380, 20}},
    };
    return s;
  }
};

// What stays in place for the process.
struct Stage {
  platform::usb::ScopedBench bench{std::make_shared<sim::Bench>()};
  platform::os::VirtualClock clock;
  platform::os::ScopedClock useClock{clock};
  ui::HeadlessBackend backend;
  ui::ScopedBackend useBackend{backend};
  NoOneAnswers keeper;
  std::vector<ProcedureRow> rows;
  Edition edition;
  FuzzWindow window;
  std::string scriptPath;

  Stage() {
    rows.assign(kQuelvaneEdition.procedures.begin(), kQuelvaneEdition.procedures.end());
    for (ProcedureRow& row : rows) row.run = Procedure_Stub;
    edition = kQuelvaneEdition;
    edition.procedures = rows;
    Edition_Install(&edition);
    ui::ModalDoor::Install(&keeper);
    platform::os::SetFileStepHook(&CountWrites);
    backend.Open(window);
    scriptPath = fuzz::Folder() + "/" + kScriptName;
  }

  // The program's state as -rf leaves it before the script runs.
  void Ready() {
    App_State_Reset();
    g_app.mainDialog = &window;
    g_app.scriptFileName = scriptPath;
    g_app.scriptFileTitle = kScriptName;
    g_app.scriptLoaded = 1;
    g_app.scriptAutoRun = 1;
  }
};

Stage* g_stage = nullptr;

int64_t Now_Ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Watchdog() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint64_t input = g_inputs.load();
    const int64_t started = g_inputStartNs.load();
    if (started != 0 && Now_Ns() - started > std::chrono::nanoseconds(kRunMax).count() &&
        g_inputs.load() == input) {
      g_script.stopRequested = 1;
    }
  }
}

// Removes every file of the folder. The folder stays open for the process
// and is read again from its start each time.
void Remove_Written_Files() {
  static DIR* const dir = opendir(fuzz::Folder().c_str());
  if (dir == nullptr) std::abort();
  rewinddir(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    unlinkat(dirfd(dir), entry->d_name, 0);
  }
}

// The working folder becomes the target's own: the corpus folders, input
// files and artifact paths given relative to the folder the target was
// started in are made absolute first (libFuzzer reads its arguments after
// this target's initialisation).
void Absolute_Arguments(int* argc, char*** argv) {
  char start[PATH_MAX];
  if (getcwd(start, sizeof start) == nullptr) std::abort();
  for (int i = 1; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    std::string flag;
    if (arg.empty()) continue;
    if (arg[0] == '-') {
      for (const char* path_flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
        if (arg.rfind(path_flag, 0) == 0) flag = path_flag;
      }
      if (flag.empty()) continue;
      arg.erase(0, flag.size());
    }
    if (arg.empty() || arg[0] == '/') continue;
    (*argv)[i] = strdup((flag + start + "/" + arg).c_str());
  }
}

// The input in capitals (ASCII letters only, as commands are compared),
// in a buffer kept from one input to the next. Out of line: the fuzz build
// leaves it without coverage hooks (cmake/fuzz_coverage_ignore.txt).
[[gnu::noinline]] std::string_view UpperInput(const uint8_t* data, size_t size) {
  static std::string upper;
  if (upper.size() < size) upper.resize(size);
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return std::string_view(upper.data(), size);
}

// Whether the input holds one of `words` in either case. A line runs as
// a command (whatever its kind: a message line in a command's place runs
// as the quoted word) only when its first token is a keyword, whose
// letters stand in the file as they are: an input without the keyword
// cannot run it.
bool HoldsAny(std::string_view upper, std::initializer_list<std::string_view> words) {
  for (const std::string_view word : words) {
    if (memmem(upper.data(), upper.size(), word.data(), word.size()) != nullptr) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  Absolute_Arguments(argc, argv);
  fuzz::QuietStandardError();
  if (chdir(fuzz::Folder().c_str()) != 0) std::abort();
  Report_Clear_All();
  Script_State_Reset();
  Setup_Reset_Defaults();
  g_stage = new Stage;
  g_script.traceFolder = fuzz::Folder();
  Script_Set_Trace_Viewer([](const std::string&) {});
  g_stage->Ready();
  std::thread(Watchdog).detach();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (std::memchr(data, '/', size) != nullptr) return -1;
  // The script's file is there for an input that names it.
  const bool namesScript = memmem(data, size, kScriptName, sizeof kScriptName - 1) != nullptr;
  if (namesScript) fuzz::InputFile(kScriptName, data, size);
  {
    const fuzz::InputStream script(data, size);
    if (Script_Stream_Load(script.get()) != 1) std::abort();
  }
  // The command words the input holds tell what the run may have touched;
  // the files it wrote whole or appended to, the file layer's step hook
  // counts (the trace is the one file made without it).
  const std::string_view upper = UpperInput(data, size);
  const bool loads = HoldsAny(upper, {"LOADCFGFILE", "LOADCODEFILE", "LOADSNFILE", "LOCKFLASH"});
  const bool traces = HoldsAny(upper, {"TRACEON"});
  g_inputs.fetch_add(1);
  g_inputStartNs = Now_Ns();
  const int32_t ran = RunScriptFile();
  g_inputStartNs = 0;
  if (ran != 1) std::abort();

  const bool wrote = namesScript || traces || g_writes > 0;
  g_procedureRuns = 0;
  g_shows = 0;
  g_writes = 0;
  g_script.stopRequested = 0;
  g_reportHistoryEnabled = 1;
  g_codeValid = 0;
  g_script.boxAnswer = 0;
  g_script.controlResult = 0;
  // What the input allocated is given back before it ends (libFuzzer runs
  // an input again, to look for a leak, when it allocated more than it
  // freed): the script's lines and the last message, which would otherwise
  // stay until the next input. The two line vectors keep their room.
  std::string().swap(g_script.lastMessage);
  g_script.lines.clear();
  g_script.fileLines.clear();
  Report_Clear_All();
  if (loads) Setup_Reset_Defaults();
  if (wrote) Remove_Written_Files();
  g_stage->Ready();
  return 0;
}
