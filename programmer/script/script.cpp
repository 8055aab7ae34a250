#include "programmer/script/script.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <string_view>

#include "engine/setup/setup_keys.h"
#include "engine/target/power.h"
#include "engine/util/numbers.h"
#include "engine/util/timing.h"
#include "platform/os/process.h"
#include "platform/os/whole_file.h"
#include "platform/ui/backend.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/types.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/exit_status.h"
#include "programmer/edition/load_failure.h"
#include "programmer/edition/message_box.h"
#include "programmer/edition/pending.h"
#include "programmer/edition/procedure.h"
#include "programmer/edition/report.h"
#include "programmer/files/code_file_read.h"
#include "programmer/files/setup_file.h"
#include "programmer/run/frame.h"
#include "programmer/run/single_run.h"
#include "programmer/run/steps.h"
#include "programmer/run/worker.h"
#include "programmer/script/control_dll.h"
#include "programmer/script/script_file.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/startup/startup.h"

namespace programmer {

namespace ui = platform::ui;

ScriptState g_script;

namespace {

// A box nobody could answer while a script runs: the note goes to the
// trace, and the script ends after the command that asked.
bool UnansweredInScript(const std::string& note) {
  if (!Script_In_Run()) return false;
  Script_Trace_Line(note);
  g_script.stopRequested = 1;
  return true;
}

[[maybe_unused]] const bool kUnansweredHooked =
    (Set_Unanswered_In_Script(UnansweredInScript), true);

// A setup keeps the name of a running script, and reads the script it names.
[[maybe_unused]] const bool kSetupHooked =
    (Set_Setup_Script_Hooks({Script_In_Run, Script_File_Load}), true);

constexpr int32_t kMessageLinesMax = 50;
constexpr int32_t kPauseMin = 1;
constexpr int32_t kPauseMax = 100001;
constexpr long kPauseStepMs = 20;

// Script commands.
enum Command : int32_t {
  kMessageBox = 1,
  kMessage = 2,
  kGoto = 3,
  kIf = 4,
  kEnd = 5,
  kReturn = 6,
  kCall = 7,
  kTraceOn = 8,
  kTraceOff = 9,
  kPause = 10,
  kFControl = 11,
  kOpenDll = 12,
  kLoadCfg = 13,
  kLoadCode = 14,
  kLoadPassw = 15,
  kLoadSn = 16,
  kSaveMsg = 17,
  kAppendMsg = 18,
  kSaveReport = 19,
  kAppendReport = 20,
  kGuiMsgBox = 21,
  kIfGuiMsgBoxPress = 22,
  kVccOff = 23,
  kVccOn = 24,
  kReset = 25,
  kLockFlash = 34,
};

// Script commands that run a procedure, and its code.
int32_t ProcedureOf(int32_t command) {
  switch (command) {
    case 26:
      return 2;  // AUTOPROGRAM
    case 27:
      return 3;  // VERIFYFUSE, VERIFYPASSWORD, VERIFYACCESS
    case 28:
      return 4;  // ERASEFLASH
    case 29:
      return 5;  // BLANKCHECK
    case 30:
      return 6;  // WRITEFLASH
    case 31:
      return 8;  // VERIFYFLASH
    case 32:
      return 9;  // READFLASH
    case 33:
      return 12;  // READSN
    case 35:
      return 14;  // READIEEE
    default:
      return 0;
  }
}

std::FILE* g_traceFile = nullptr;
std::atomic<int32_t> g_scriptInRun{0};
std::mutex g_viewerMutex;
TraceViewer g_viewer;

// Adds line `index` (0 or more) as the trace and the report show it: its
// number of at least three digits in brackets, and behind it the line (a
// label one column further left).
void AppendNumbered(std::string& to, int32_t index, const std::string& line, bool label) {
  char digits[16];
  char* first = std::end(digits);
  auto left = static_cast<uint32_t>(index);
  do {
    *--first = static_cast<char>('0' + left % 10);
    left /= 10;
  } while (left != 0 || std::end(digits) - first < 3);
  to += '[';
  to.append(first, std::end(digits));
  to += label ? "] " : "]   ";
  to += line;
}

ScriptHost* Host() {
  return dynamic_cast<ScriptHost*>(g_app.mainDialog);
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return text;
}

// The tokens of the current line.
ScriptTokens CurrentTokens() {
  return ScriptTokens(g_script.lines[static_cast<size_t>(g_script.line)]);
}

// The folder of the script file, without a trailing '/'; empty when the
// script path names none.
std::string ScriptFolder() {
  const size_t slash = g_app.scriptFileName.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : g_app.scriptFileName.substr(0, slash);
}

// The rest of the line after the keyword: a file name that may hold blanks.
std::string RestArgument(ScriptTokens tokens) {
  if (!tokens.Next()) return {};
  return tokens.Rest();
}

// Continue at `label` (the line index goes to the line before the label,
// so that the label line runs next).
int32_t JumpTo(std::string_view label) {
  const int32_t found = Script_Find_Label(g_script.lines, label);
  if (found < 0) return kScriptUnknownLabel;
  g_script.line = found - 1;
  return kScriptContinue;
}

int32_t Call(std::string_view label) {
  if (g_script.callDepth >= kScriptCallSlots) return kScriptOutOfRange;
  const int32_t from = g_script.line;
  const int32_t result = JumpTo(label);
  if (result != kScriptContinue) return result;
  g_script.callStack[static_cast<size_t>(g_script.callDepth++)] = from;
  return kScriptContinue;
}

// GOTO and CALL and the two forms after an IF condition: `tokens` stands on
// the keyword.
int32_t Branch(int32_t command, ScriptTokens& tokens) {
  const std::string_view label = tokens.Next() ? tokens.TokenView(kScriptLabelMax + 1) : "";
  if (label.empty()) return kScriptUnknownLabel;
  return command == kCall ? Call(label) : JumpTo(label);
}

int32_t ExecuteIf(ScriptTokens& tokens) {
  if (!tokens.Next()) return kScriptUnknownCondition;
  const std::string condition = Upper(tokens.Token());
  bool holds = false;
  if (condition == "BUTTONOK") {
    holds = g_script.boxAnswer == ui::IDOK;
  } else if (condition == "BUTTONYES") {
    holds = g_script.boxAnswer == ui::IDYES;
  } else if (condition == "BUTTONNO") {
    holds = g_script.boxAnswer == ui::IDNO;
  } else if (condition == "BUTTONCANCEL") {
    holds = g_script.boxAnswer == ui::IDCANCEL;
  } else if (condition == "DONE") {
    holds = g_codeValid.load() == 1;
  } else if (condition == "FAILED") {
    holds = g_codeValid.load() != 1;
  } else if (condition == "CONTROL") {
    const std::string number = tokens.Next() ? tokens.Token() : std::string();
    holds = g_script.controlResult == Text_To_Int(number.c_str());
  } else {
    return kScriptUnknownCondition;
  }
  if (!holds) return kScriptContinue;
  const std::string word = tokens.Next() ? Upper(tokens.Token()) : std::string();
  if (word == "GOTO") return Branch(kGoto, tokens);
  if (word == "CALL") return Branch(kCall, tokens);
  return kScriptNoGotoOrCall;
}

int32_t ExecuteMessageBox(ScriptTokens& tokens) {
  const std::string set = tokens.Next() ? Upper(tokens.Token()) : std::string();
  uint32_t type = ui::MB_OK;
  if (set == "YESNOCANCEL") {
    type = ui::MB_YESNOCANCEL;
  } else if (set == "YESNO") {
    type = ui::MB_YESNO;
  } else if (set == "OKCANCEL") {
    type = ui::MB_OKCANCEL;
  }
  const bool controlText = tokens.Next() && Upper(tokens.Token()) == "FCTEXT";
  char caption[32];
  std::snprintf(caption, sizeof caption, "Line [%3.3i]", g_script.line);
  const std::string text = controlText ? Control_Dll_Text() : Script_Collect_Text();
  g_script.boxAnswer = Message_Box_Real(text, caption, type);
  return kScriptContinue;
}

int32_t ExecutePause(ScriptTokens& tokens) {
  const std::string token = tokens.Next() ? tokens.Token() : std::string();
  const long ms = std::strtol(token.c_str(), nullptr, 10);
  if (ms < kPauseMin || ms > kPauseMax) return kScriptOutOfRange;
  // In steps, so that a stop of the Script File procedure is not kept
  // waiting by a long pause.
  for (long left = ms; left > 0 && !Procedure_Stop_Requested(); left -= kPauseStepMs) {
    Delay_Ms(static_cast<int32_t>(left < kPauseStepMs ? left : kPauseStepMs));
  }
  return kScriptContinue;
}

int32_t ExecuteFControl(ScriptTokens& tokens) {
  if (!Control_Dll_Has_Function()) return kScriptNoControlDll;
  const std::string code = tokens.Next() ? tokens.Token() : std::string();
  const std::string value = tokens.Next() ? tokens.Token() : std::string();
  g_script.controlResult = Control_Dll_Call(Text_To_Int(code.c_str()), Text_To_Int(value.c_str()));
  return kScriptContinue;
}

void ExecuteOpenDll(ScriptTokens& tokens) {
  const std::string name = RestArgument(tokens);
  std::string error;
  if (!Control_Dll_Load(name, ScriptFolder(), &error)) {
    // Why, for the trace and the standard error; the report keeps its
    // own lines.
    Script_Trace_Line("     Control DLL not loaded: " + error);
    std::fprintf(stderr, "%s\n",
                 Script_Line_Place(g_script.line, "control library not loaded: " + error).c_str());
  }
}

// The lock-bit write of LOCKFLASH: the lamps, the run's start, the
// connection and the run's end with the write, without a question. With
// the setup's lock box off nothing would be locked: the run fails rather
// than report a chip left open as done.
void LockFlash() {
  Note_Procedure_End(ProcedureEnd::kFailed);
  if (ScriptHost* host = Host()) host->ScriptResetLamps();
  SingleRun run;
  if (run.Start() != 1) return;
  int32_t result = 0;
  if (g_setup.LockSecurityBitsEnable != 1) {
    std::fprintf(stderr, "%s\n",
                 Script_Line_Place(g_script.line,
                                   "the setup does not lock the chip (its lock box is off): "
                                   "nothing was locked")
                     .c_str());
  } else {
    result = run.Connect();
    if (result == 1) result = run.WriteLock();
  }
  run.Finish(result);
}

void SupplyButton(int32_t wanted) {
  ScriptHost* host = Host();
  if (host == nullptr) return;
  // The button toggles: the state before the press is the opposite.
  host->ScriptSupplyState(wanted != 0 ? 0 : 1);
  host->ScriptPowerButton();
}

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// "         %a, %b %d,%Y, %H:%M" in English whatever the locale.
std::string TraceDateLine() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::string("         ") + kDays[local.tm_wday % 7] + ", " + kMonths[local.tm_mon % 12] +
         " " + TwoDigits(local.tm_mday) + "," + std::to_string(local.tm_year + 1900) + ", " +
         TwoDigits(local.tm_hour) + ":" + TwoDigits(local.tm_min) + "\r\n";
}

// Writes `text` and then `end` to the trace file at once.
void WriteTrace(std::string_view text, std::string_view end = {}) {
  if (g_traceFile == nullptr) return;
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), g_traceFile);
  if (!end.empty()) std::fwrite(end.data(), 1, end.size(), g_traceFile);
  std::fflush(g_traceFile);
}

void ShowTrace(const std::string& path) {
  TraceViewer viewer;
  {
    std::lock_guard<std::mutex> lock(g_viewerMutex);
    viewer = g_viewer;
  }
  if (viewer) {
    viewer(path);
    return;
  }
  if (g_app.noDisplay != 0) return;  // nobody would see it
  std::string error;
  if (!platform::os::OpenWithViewer(path, "", &error)) {
    AppendReportHistory("Cannot show " + path + ": " + error + "\r\n");
  }
}

// Ends the run: the control library released, the trace closed and shown,
// the box overrides back to their defaults.
void FinishRun() {
  Control_Dll_Free();
  if (g_script.traceStarted != 0) {
    Script_Trace_End();
    ShowTrace(Script_Trace_Path());
  }
  g_app.forceRealBox = 0;
  g_app.negativeAnswers = 0;
}

}  // namespace

std::string Script_Trace_Path() {
  if (!g_script.traceFolder.empty()) {
    std::string folder = g_script.traceFolder;
    if (folder.back() != '/') folder += '/';
    return folder + kTraceFileName;
  }
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) return kTraceFileName;
  return std::string(folder) + "/" + kTraceFileName;
}

void Script_Set_Trace_Viewer(TraceViewer viewer) {
  std::lock_guard<std::mutex> lock(g_viewerMutex);
  g_viewer = std::move(viewer);
}

std::string Script_Error_Text(int32_t result) {
  switch (result) {
    case kScriptNoControlDll:
      return "Control DLL is not active";
    case kScriptOutOfRange:
      return "argument out of range";
    case kScriptNoGotoOrCall:
      return "unknow command on 3-th position";
    case kScriptReturnWithoutCall:
      return "return without call ";
    case kScriptUnknownLabel:
      return "unknow label ";
    case kScriptUnknownCondition:
      return "unknow condition after IF ";
    case kScriptLoadFailed: {
      // The load's own message, on one line.
      std::string text;
      for (const char c : Load_Failure()) {
        if (c != '\r' && c != '\n') {
          text += c;
        } else if (!text.empty() && text.back() != ' ') {
          text += ' ';
        }
      }
      return text;
    }
    default:
      return "unknow command ";
  }
}

std::string Script_Line_Place(int32_t at, const std::string& why) {
  const size_t index = static_cast<size_t>(at);
  const std::string_view line =
      index < g_script.lines.size() ? std::string_view(g_script.lines[index]) : std::string_view();
  char number[16] = "END";
  if (index < g_script.fileLines.size()) {
    std::snprintf(number, sizeof number, "%d", static_cast<int>(g_script.fileLines[index]));
  }
  // Built in one piece.
  std::string place;
  place.reserve(g_app.scriptFileName.size() + std::strlen(number) + line.size() + why.size() + 6);
  place.append(g_app.scriptFileName).append(":").append(number).append(": ");
  place.append(line).append(": ").append(why);
  return place;
}

int32_t Script_File_Load() {
  if (g_app.scriptRunning.load() != 0) return 1;
  std::FILE* file = std::fopen(g_app.scriptFileName.c_str(), "rb");
  if (file != nullptr) {
    // The stream's buffer is the loading thread's own, kept for the next load.
    thread_local char buffer[4096];
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
  }
  const int32_t loaded = Script_Stream_Load(file);
  if (file != nullptr) std::fclose(file);
  return loaded;
}

int32_t Script_Stream_Load(std::FILE* file) {
  if (g_app.scriptRunning.load() != 0) return 1;
  g_script.lines.clear();
  g_script.fileLines.clear();
  g_script.droppedLines = 0;
  if (file == nullptr) return 0;
  // Read in place: the lines keep their room from one load to the next.
  size_t dropped = 0;
  Script_Read_Into(file, &g_script.lines, &g_script.fileLines, &dropped);
  if (std::ferror(file) != 0) {  // a folder, or a read error
    g_script.lines.clear();
    g_script.fileLines.clear();
    return 0;
  }
  g_script.droppedLines = dropped;
  return 1;
}

std::string Script_Dropped_Note() {
  if (g_script.droppedLines == 0) return {};
  return g_app.scriptFileName + ": only the first " + std::to_string(kScriptLinesMax) +
         " lines of a script are read; the " + std::to_string(g_script.droppedLines) +
         (g_script.droppedLines == 1 ? " line after them is" : " lines after them are") +
         " not run";
}

std::string Script_Collect_Text() {
  std::string text;
  const int32_t count = static_cast<int32_t>(g_script.lines.size());
  for (int32_t taken = 0; taken < kMessageLinesMax && g_script.line + 1 < count; ++taken) {
    const std::string& next = g_script.lines[static_cast<size_t>(g_script.line + 1)];
    if (Script_Line_Kind(next) != ScriptLineKind::kMessage) break;
    ++g_script.line;
    text += ScriptTokens(next).TokenView(kScriptMessageMax + 1);
    text += "\r\n";
  }
  return text;
}

int32_t Script_Write_Text_File(int32_t code, const std::string& fileName) {
  const bool append = code == kAppendMsg || code == kAppendReport;
  const bool message = code == kSaveMsg || code == kAppendMsg;
  // Built in a buffer of the running thread's own, which keeps its room.
  thread_local std::string text;
  if (message) {
    text.assign(g_script.lastMessage);
  } else {
    text.assign(Report_Last());
  }
  text.append("\r\n\r\n");
  const bool written = append ? platform::os::AppendRecord(fileName, text)
                              : platform::os::ReplaceFileWhole(fileName, text);
  return written ? 1 : 0;
}

void Script_Trace_Start() {
  if (g_script.traceStarted != 0 && g_traceFile != nullptr) {
    g_script.traceOn = 1;
    return;
  }
  g_traceFile = std::fopen(Script_Trace_Path().c_str(), "wb");
  if (g_traceFile == nullptr) return;
  // One trace is open at a time; its buffer is kept for the next one.
  static char buffer[4096];
  std::setvbuf(g_traceFile, buffer, _IOFBF, sizeof buffer);
  g_script.traceStarted = 1;
  // The contents are written at once, built in a buffer of the running
  // thread's own that keeps its room: each line with its number and line
  // end.
  thread_local std::string head;
  size_t room = 512;
  for (const std::string& line : g_script.lines) room += line.size() + 16;
  head.reserve(room);
  head = "============== Script contents ===============\r\n";
  for (size_t i = 0; i < g_script.lines.size(); ++i) {
    const std::string& line = g_script.lines[i];
    AppendNumbered(head, static_cast<int32_t>(i), line,
                   Script_Line_Kind(line) == ScriptLineKind::kLabel);
    head += "\r\n";
  }
  head += "============ End of script contents ==========\r\n";
  // The lines the reader dropped are no part of the contents above.
  const std::string dropped = Script_Dropped_Note();
  if (!dropped.empty()) head += dropped + "\r\n";
  head += "\r\n";
  head += "==============================================\r\n";
  head += TraceDateLine();
  head += "==============================================\r\n";
  WriteTrace(head);
  g_script.traceOn = 1;
}

void Script_Trace_Line(std::string_view text) {
  if (g_script.traceOn != 0) WriteTrace(text, "\r\n");
}

void Script_Trace_End() {
  // A trace paused by TRACEOFF is closed too: the run's end closes the
  // file either way.
  if (g_traceFile != nullptr) {
    WriteTrace("\r\n=================== END ======================");
    std::fclose(g_traceFile);
    g_traceFile = nullptr;
  }
  g_script.traceOn = 0;
  g_script.traceStarted = 0;
}

namespace {

// LOADCFGFILE, LOADCODEFILE and LOADSNFILE. A load that fails (the file
// cannot be read or holds nothing usable) has changed nothing, and the
// script ends on its message: what follows was written for the file.
int32_t ExecuteLoad(int32_t code, const std::string& path) {
  Load_Failure_Clear();
  if (code == kLoadCfg) {
    // From New Setup, keeping the lock, once the file is known to be good.
    LoadSetupFile(path, kSetupFlagsBase | kSetupAlsoCode | kSetupFreshStart, 1);
  } else if (code == kLoadCode) {
    // Without a name there is no file to read either.
    if (Read_Code_File_Path(CodeRead::kReload, path) != 1 && Load_Failure().empty()) {
      Load_Failed("Open File or Read File Error\r\n\r\n" + path);
    }
  } else if (auto* window = dynamic_cast<StartupActions*>(g_app.mainDialog)) {
    // As the window's own command: the list's name in its field and the
    // status panel follow the new list.
    window->OpenIeeeSnListFile(path);
  } else {
    OpenIeeeSnListFile(path);
  }
  return Load_Failure().empty() ? kScriptContinue : kScriptLoadFailed;
}

int32_t Return() {
  if (g_script.callDepth <= 0) return kScriptReturnWithoutCall;
  g_script.line = g_script.callStack[static_cast<size_t>(--g_script.callDepth)];
  return kScriptContinue;
}

void Trace(bool on) {
  if (on) {
    Script_Trace_Start();
    Script_Trace_Line("---------------- TRACE ON --------------------");
    return;
  }
  Script_Trace_Line("---------------- TRACE OFF -------------------");
  g_script.traceOn = 0;
}

// GUIMSGBOX ENABLE|DISABLE: boxes shown for real; IFGUIMSGBOXPRESS
// CANCEL|OK: the answer a box gets.
void BoxSetting(int32_t code, ScriptTokens& tokens) {
  const std::string word = tokens.Next() ? Upper(tokens.Token()) : std::string();
  if (code == kGuiMsgBox) {
    if (word == "ENABLE") g_app.forceRealBox = 1;
    if (word == "DISABLE") g_app.forceRealBox = 0;
    return;
  }
  if (word == "CANCEL") g_app.negativeAnswers = 1;
  if (word == "OK") g_app.negativeAnswers = 0;
}

void VccOff() {
  // Checked without a box: the POWER button's command checks the adapter
  // and says so, once.
  if (Adapter_Ready()) {
    Adapter_Release_Pins(g_setup.ReleaseIOstate);
    Tgt_Reset_Assert();
  }
  SupplyButton(0);
}

}  // namespace

int32_t ExecuteScriptLine(int32_t code) {
  ScriptTokens tokens = CurrentTokens();
  switch (code) {
    case kMessageBox:
      return ExecuteMessageBox(tokens);
    case kMessage:
      g_script.lastMessage = Script_Collect_Text();
      return kScriptContinue;
    case kGoto:
    case kCall:
      return Branch(code, tokens);
    case kIf:
      return ExecuteIf(tokens);
    case kEnd:
      return kScriptEnd;
    case kReturn:
      return Return();
    case kTraceOn:
    case kTraceOff:
      Trace(code == kTraceOn);
      return kScriptContinue;
    case kPause:
      return ExecutePause(tokens);
    case kFControl:
      return ExecuteFControl(tokens);
    case kOpenDll:
      ExecuteOpenDll(tokens);
      return kScriptContinue;
    case kLoadCfg:
    case kLoadCode:
    case kLoadSn:
      return ExecuteLoad(code, RestArgument(tokens));
    case kSaveMsg:
    case kAppendMsg:
    case kSaveReport:
    case kAppendReport:
      Script_Write_Text_File(code, tokens.Next() ? tokens.Token() : std::string());
      return kScriptContinue;
    case kGuiMsgBox:
    case kIfGuiMsgBoxPress:
      BoxSetting(code, tokens);
      return kScriptContinue;
    case kVccOff:
      VccOff();
      return kScriptContinue;
    case kVccOn:
      SupplyButton(1);
      return kScriptContinue;
    case kReset:
      if (ScriptHost* host = Host()) host->ScriptResetButton();
      return kScriptContinue;
    case kLockFlash:
      LockFlash();
      return kScriptContinue;
    case kLoadPassw:
      return kScriptUnknownCommand;
    default: {
      const int32_t procedure = ProcedureOf(code);
      if (procedure == 0) return kScriptUnknownCommand;
      Note_Procedure_End(ProcedureEnd::kFailed);
      Procedure_Run(procedure);
      return kScriptContinue;
    }
  }
}

int32_t RunScriptFile() {
  // A script that could not be read does not run.
  if (g_app.scriptLoaded == 0 || g_script.lines.empty()) return 0;
  g_script.callStack.fill(0);
  g_script.callDepth = 0;
  g_script.line = 0;
  g_script.stopRequested = 0;
  g_scriptInRun = 1;
  Note_Script_Begin();
  if (const std::string dropped = Script_Dropped_Note(); !dropped.empty()) {
    std::fprintf(stderr, "%s\n", dropped.c_str());
  }
  const int32_t count = static_cast<int32_t>(g_script.lines.size());
  // The line being run as the report shows it, with its line end; its room
  // is kept from one line and one run to the next.
  thread_local std::string shown;
  while (g_script.line >= 0 && g_script.line < count) {
    const std::string& line = g_script.lines[static_cast<size_t>(g_script.line)];
    const bool label = Script_Line_Kind(line) == ScriptLineKind::kLabel;
    shown.clear();
    AppendNumbered(shown, g_script.line, line, label);
    shown += "\r\n";
    const std::string_view numbered(shown.data(), shown.size() - 2);  // without the line end
    if (label) {
      Script_Trace_Line(numbered);
    } else {
      const int32_t command = g_script.line;
      const int32_t code =
          Script_Command_Code(ScriptTokens(line).TokenView(kScriptFirstTokenMax + 1));
      Script_Trace_Line(numbered);
      AppendReportHistory(shown);
      const int32_t result = ExecuteScriptLine(code);
      if (result == kScriptEnd) break;
      if (result < kScriptEnd) {
        const std::string why = Script_Error_Text(result);
        constexpr std::string_view kHead = "     !!! ERROR: ";
        constexpr std::string_view kTail = "\r\n          Program terminated.";
        std::string text;
        text.reserve(kHead.size() + why.size() + kTail.size());
        text.append(kHead).append(why).append(kTail);
        Script_Trace_Line(text);
        shown.append(text).append("\r\n");  // the line, and the error under it
        AppendReportHistory(shown);
        Note_Script_Error();
        std::fprintf(stderr, "%s\n", Script_Line_Place(command, why).c_str());
        Message_Box_Real(text, "Script file command ERROR", ui::MB_OK | ui::MB_ICONERROR);
        break;
      }
      if (g_script.stopRequested.load() != 0) {
        const std::string text =
            "     !!! Script ended: a message box could not be answered (no display).";
        Script_Trace_Line(text);
        std::fprintf(stderr, "%s\n",
                     Script_Line_Place(command, "nobody could answer (no display): the script ends")
                         .c_str());
        Note_Script_Unanswered();
        break;
      }
      if (Procedure_Stop_Requested()) break;
    }
    ++g_script.line;
  }
  g_scriptInRun = 0;
  FinishRun();
  return 1;
}

int32_t RunScript() {
  if (g_app.scriptLoaded == 0) Open_Script_File_Dialog();
  if (g_app.scriptLoaded == 0) {
    Message_Box_Real("Script File not present.\r\n\r\n", "Script File",
                     ui::MB_OK | ui::MB_ICONERROR);
    g_app.scriptRunning = 0;
    return 0;
  }
  // The file is read again, so that a script edited since it was chosen
  // runs as it stands now.
  if (Script_File_Load() != 1) {
    Message_Box_Real("Script File Open or Read Error\r\n\r\n" + g_app.scriptFileName, "Error",
                     ui::MB_OK | ui::MB_ICONERROR);
    return 0;
  }
  g_app.scriptRunning = 1;
  const int32_t result = RunScriptFile();
  g_app.scriptRunning = 0;
  return result;
}

int32_t RunScript(job::Run& /*run*/) {
  return RunScript();
}

void Open_Script_File_Dialog() {
  g_app.scriptLoaded = 0;
  g_app.scriptFileName.clear();
  g_app.scriptFileTitle.clear();
  ui::FileDialogRequest request;
  request.filter = "Script File (*.sf)|*.sf|Script File (*.txt)|*.txt|Any (*.*)|*.*|";
  request.start =
      g_app.codeFileName.substr(0, g_app.codeFileName.size() - g_app.codeFileTitle.size());
  ui::Dialog* owner = g_app.mainDialog != nullptr ? &g_app.mainDialog->Window() : nullptr;
  const std::optional<std::string> path = ui::ModalDoor::FileDialog(request, owner);
  const int32_t button = CurrentEdition().scriptButtonId;
  if (path) {
    g_app.scriptFileName = *path;
    g_app.scriptFileTitle = File_Title(*path);
    g_app.scriptLoaded = 1;
    if (owner != nullptr) owner->SetText(button, Script_Button_Caption(g_app.scriptFileTitle));
    Script_File_Load();
  } else if (owner != nullptr) {
    owner->SetText(button, "Script - none");
  }
}

bool Script_In_Run() {
  return g_scriptInRun.load() != 0;
}

void Script_State_Reset() {
  Control_Dll_Free();
  if (g_traceFile != nullptr) {
    std::fclose(g_traceFile);
    g_traceFile = nullptr;
  }
  g_script.lines.clear();
  g_script.fileLines.clear();
  g_script.droppedLines = 0;
  g_script.line = 0;
  g_scriptInRun = 0;
  g_script.callStack.fill(0);
  g_script.callDepth = 0;
  g_script.boxAnswer = 0;
  g_script.controlResult = 0;
  g_script.lastMessage.clear();
  g_script.traceStarted = 0;
  g_script.traceOn = 0;
  g_script.stopRequested = 0;
  g_script.traceFolder.clear();
  Script_Set_Trace_Viewer(nullptr);
}

}  // namespace programmer
