// The script interpreter: a script file drives the programmer without a
// user. It loads setups, code and IEEE/SN list files, runs the procedures,
// shows or saves messages and reports, branches on results and on the
// answers of message boxes, and calls an external-control library.
//
// A script runs from the Script File button on the worker thread (RunScript
// is that button's procedure), or at start-up from -rf on the GUI thread,
// after which the program closes. The procedures it starts run on the same
// thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace job {
class Run;
}  // namespace job

namespace programmer {

// What the interpreter needs of the main dialog beyond the procedures: the
// POWER ON/OFF and RESET buttons, the supply state the power button
// toggles, and the status lamps. The dialog class implements it.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  virtual void ScriptSupplyState(int32_t on) = 0;
  virtual void ScriptPowerButton() = 0;
  virtual void ScriptResetButton() = 0;
  virtual void ScriptResetLamps() = 0;
};

inline constexpr int32_t kScriptCallSlots = 100;

// The interpreter's state: the thread that runs the script (the worker, or
// the GUI thread under -rf) writes it; the GUI thread reads only
// stopRequested, which a box that nobody can answer sets.
struct ScriptState {
  std::vector<std::string> lines;  // the lines and " END"; empty when unread
  std::vector<int32_t> fileLines;  // the file's line number of each line
  size_t droppedLines = 0;         // lines past the limit, not read
  int32_t line = 0;
  std::array<int32_t, kScriptCallSlots> callStack{};
  int32_t callDepth = 0;
  int32_t boxAnswer = 0;      // 1 OK, 2 Cancel, 6 Yes, 7 No
  int32_t controlResult = 0;  // the last F_Control result
  std::string lastMessage;
  int32_t traceStarted = 0;  // the trace file exists for this run
  int32_t traceOn = 0;       // lines are written to it
  // Set when an unattended run met a box that nobody can answer: the
  // script ends after the command that showed it.
  std::atomic<int32_t> stopRequested{0};
  // Where "Trace-Scr.txt" goes: the working folder when empty.
  std::string traceFolder;
};

// The application's script interpreter state.
extern ScriptState g_script;

inline constexpr char kTraceFileName[] = "Trace-Scr.txt";
std::string Script_Trace_Path();

// Shows the finished trace file; the default opens it in the document
// viewer (nothing is opened for a run without a display). Tests install
// their own.
using TraceViewer = std::function<void(const std::string& path)>;
void Script_Set_Trace_Viewer(TraceViewer viewer);

// Error results of ExecuteScriptLine.
inline constexpr int32_t kScriptContinue = 0;
inline constexpr int32_t kScriptEnd = -1;
inline constexpr int32_t kScriptUnknownCommand = -2;
inline constexpr int32_t kScriptUnknownCondition = -3;
inline constexpr int32_t kScriptUnknownLabel = -4;
inline constexpr int32_t kScriptReturnWithoutCall = -5;
inline constexpr int32_t kScriptNoGotoOrCall = -6;
inline constexpr int32_t kScriptOutOfRange = -7;
inline constexpr int32_t kScriptNoControlDll = -8;
// LOADCFGFILE, LOADCODEFILE or LOADSNFILE failed; the text is the load's
// message (load_failure.h).
inline constexpr int32_t kScriptLoadFailed = -9;

// The text of an error result, as the error box and the report give it.
std::string Script_Error_Text(int32_t result);

// Where line `at` (an index of g_script.lines) stands and what happened
// there, for the standard error: "<script file>:<line number in the
// file>: <line>: <why>".
std::string Script_Line_Place(int32_t at, const std::string& why);

// Reads g_scriptFileName into g_script.lines: 1 loaded (or a script is
// running, and nothing is read), 0 when the file cannot be read (the
// lines are then empty and RunScriptFile runs nothing).
int32_t Script_File_Load();
// The same from a stream open for reading, which stays open (null: the
// file could not be opened). Script_File_Load reads its file through it.
int32_t Script_Stream_Load(std::FILE* file);

// When the script file had lines past the 1000 that are read: a line that
// says how many were dropped (the run says it on the standard error, the
// trace after the script's contents); empty otherwise.
std::string Script_Dropped_Note();

// The Script File procedure (code 10): opens a script when none is loaded,
// then runs it with g_scriptRunning set.
int32_t RunScript();
// The same as the procedure row runs it: the run it is handed stays
// unused, each procedure of the script runs on its own.
int32_t RunScript(job::Run& run);

// The interpreter loop: 1 when a script was run, 0 when none is loaded or
// its file could not be read.
int32_t RunScriptFile();

// Executes the command `code` of the current line: 0 continue, -1 end,
// below -1 an error (the constants above).
int32_t ExecuteScriptLine(int32_t code);

// The text of the message lines that follow the current line; the line
// index moves past them.
std::string Script_Collect_Text();

// SAVEMSG (17), APPENDMSG (18), SAVEREPORT (19), APPENDREPORT (20): 1
// written, 0 when the file cannot be opened.
int32_t Script_Write_Text_File(int32_t code, const std::string& fileName);

void Script_Trace_Start();
void Script_Trace_Line(std::string_view text);
void Script_Trace_End();

// Open Script File (menu 28): chooses and loads a script.
void Open_Script_File_Dialog();

// True while RunScriptFile runs a script.
bool Script_In_Run();

// Back to the state at program start (tests).
void Script_State_Reset();

}  // namespace programmer
