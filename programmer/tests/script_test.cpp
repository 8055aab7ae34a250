// Scripts run by the interpreter the way -rf runs them (on the GUI
// thread), against an edition whose procedure rows record what they are
// asked, with the headless backend answering the real boxes. Time is
// simulated.
#include "programmer/script/script.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless.h"
#include "platform/ui/types.h"
#include "programmer/edition/app_state.h"
#include "programmer/script/control_dll.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/exit_status.h"
#include "programmer/run/frame.h"
#include "programmer/edition/message_box.h"
#include "programmer/edition/pending.h"
#include "programmer/edition/report.h"
#include "programmer/script/script_file.h"

namespace programmer {
namespace {

namespace ui = platform::ui;

// Exercises the script reader, the label and token rules and the interpreter inside the test
// process. The fixture replaces the procedure functions by recorders and the main window by a
// dialog that logs its button calls, so both kinds of action end up in g_events in the order they
// happened. Run writes a script, loads it and interprets it on the calling thread; the tests then
// compare the events, the boxes shown, the report history and the trace file. The globals are
// shared by the tests, so the fixture resets them before and after each one.
const std::string kNexctl = std::string(YQD_BINARY_DIR) + "/bin/Nexctl.so";
// A library without F_Control.
const std::string kOtherLibrary = std::string(YQD_BINARY_DIR) + "/tests/plugins/ytestplug.so";

// What the procedures and the dialog's buttons were asked, in order.
std::vector<std::string> g_events;
// The pass mark each procedure leaves.
int32_t g_passMark = 1;
// AUTO PROGRAM asks the serialization and the erase questions.
bool g_autoAsks = false;

// One function is made per row code, so the code is known inside without being passed in. It logs
// itself, optionally asks the two questions, and leaves g_passMark both in g_codeValid and as its
// result, which is what a later IF DONE or IF FAILED depends on.
template <int kCode>
int32_t Record(job::Run& /*run*/) {
  g_events.push_back("procedure " + std::to_string(kCode));
  if (kCode == 2 && g_autoAsks) {
    const int32_t serial =
        Message_Box_Auto("Serial number already used. Continue?", "Warning", ui::MB_YESNO);
    const int32_t erase = Message_Box_Auto("Erase the whole flash?", "Erase", ui::MB_YESNOCANCEL);
    // The answers are logged as button numbers: 6 is Yes, 7 is No and 2 is Cancel, so "answers 7
    // 2" means No to the first question and Cancel to the second.
    g_events.push_back("answers " + std::to_string(serial) + " " + std::to_string(erase));
  }
  g_codeValid = g_passMark;
  return g_passMark;
}

// A template argument must be a constant, so a run-time code is mapped to its recorder case by
// case. A code without a case gives null; a new procedure row needs a case here and would
// otherwise be left without a function.
ProcedureFn RecorderFor(int32_t code) {
  switch (code) {
    case 1:
      return Record<1>;
    case 2:
      return Record<2>;
    case 3:
      return Record<3>;
    case 4:
      return Record<4>;
    case 5:
      return Record<5>;
    case 6:
      return Record<6>;
    case 7:
      return Record<7>;
    case 8:
      return Record<8>;
    case 9:
      return Record<9>;
    case 11:
      return Record<11>;
    case 12:
      return Record<12>;
    case 13:
      return Record<13>;
    case 14:
      return Record<14>;
    default:
      return nullptr;
  }
}

// Takes the place of the main window in its three roles: a dialog the headless backend can open,
// the program's main dialog, and the host the interpreter calls for supply, reset and lamps. The
// host calls are logged and do nothing else, so a test sees their order and arguments.
class ScriptDialog final : public ui::Dialog, public MainDialog, public ScriptHost {
 public:
  ScriptDialog() : Dialog(Spec()) {}
  ui::Dialog& Window() override { return *this; }
  int32_t ShowVccAndCurrent() override { return 1; }
  void ScriptSupplyState(int32_t on) override {
    g_events.push_back("supply state " + std::to_string(on));
  }
  void ScriptPowerButton() override { g_events.push_back("power button"); }
  void ScriptResetButton() override { g_events.push_back("reset button"); }
  void ScriptResetLamps() override { g_events.push_back("lamps"); }

 private:
  static ui::DialogSpec Spec() {
    ui::DialogSpec s;
    s.id = 23;
    s.caption = "Quelvane-CC";
    s.width = 400;
    s.height = 300;
    // Control 1062 is the script button whose text the file dialog test reads.
    s.controls = {
        {1042, ui::ControlKind::kEdit, "", {10, 10, 380, 200}, ui::kMultiLine | ui::kReadOnly},
        {1038, ui::ControlKind::kProgress, "", {10, 220, 380, 20}},
        {1062, ui::ControlKind::kButton, "Script File", {10, 250, 120, 20}},
    };
    return s;
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Prepares a clean program state, the recording edition, a temporary folder and an open dialog for
// each test. The clock and the backend are declared before the objects that install them, so on
// destruction they are uninstalled first and destroyed afterwards.
class Script : public ::testing::Test {
 protected:
  Script() : useClock_(clock_), useUi_(ui_) {
    App_State_Reset();
    Report_Clear_All();
    Script_State_Reset();
    g_events.clear();
    g_passMark = 1;
    g_autoAsks = false;
    g_codeValid = 0;
    rows_.assign(kQuelvaneEdition.procedures.begin(), kQuelvaneEdition.procedures.end());
    for (ProcedureRow& row : rows_) {
      // Row 10 keeps its own function and is not recorded, so a command that runs it leaves no
      // procedure event.
      if (row.code != 10) row.run = RecorderFor(row.code);
    }
    edition_ = kQuelvaneEdition;
    edition_.procedures = rows_;
    Edition_Install(&edition_);
    char folder[] = "/tmp/yqd-script-XXXXXX";
    folder_ = mkdtemp(folder);
    g_script.traceFolder = folder_;
    // The viewer only notes the path it is asked to show, which lets a test check that a trace was
    // shown and how often.
    Script_Set_Trace_Viewer([this](const std::string& path) { shown_.push_back(path); });
    ui_.Open(dialog_);
    g_app.mainDialog = &dialog_;
  }
  ~Script() override {
    Script_State_Reset();
    Edition_Install(nullptr);
    App_State_Reset();
    Report_Clear_All();
    std::string command = "rm -rf '" + folder_ + "'";
    if (system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << folder_;
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // Writes `text` as a script file and loads it.
  void Load(const std::string& text, const std::string& name = "test.sf") {
    // The temporary stream is closed at the end of this statement. The script is therefore
    // complete on disk before Script_File_Load reads it below.
    std::ofstream(Path(name), std::ios::binary) << text;
    g_app.scriptFileName = Path(name);
    g_app.scriptFileTitle = name;
    g_app.scriptLoaded = 1;
    ASSERT_EQ(Script_File_Load(), 1);
  }
  // Returns what the interpreter returns. That is 1 for a script that was run, even if an error
  // stopped it, so tests of failures look at the events and boxes instead.
  int32_t Run(const std::string& text) {
    Load(text);
    return RunScriptFile();
  }

  std::vector<ui::HeadlessBackend::ShownBox> Boxes() const { return ui_.MessageBoxes(); }

  platform::os::VirtualClock clock_;
  platform::os::ScopedClock useClock_;
  ui::HeadlessBackend ui_;
  ui::ScopedBackend useUi_;
  ScriptDialog dialog_;
  std::vector<ProcedureRow> rows_;
  Edition edition_;
  std::string folder_;
  std::vector<std::string> shown_;
};

// ---------------------------------------------------------------- the file

TEST(ScriptFile, TheCommandTableHasItsCodesAndKeywords) {
  // Compared with the whole table, order included, so a moved, added or missing row fails. Code 27
  // has three keywords, and the row with code -1 closes the table.
  const std::vector<std::pair<int32_t, std::string>> expected = {
      {1, "MESSAGEBOX"},
      {2, "MESSAGE"},
      {3, "GOTO"},
      {4, "IF"},
      {5, "END"},
      {6, "RETURN"},
      {7, "CALL"},
      {8, "TRACEON"},
      {9, "TRACEOFF"},
      {10, "PAUSE"},
      {11, "FCONTROL"},
      {12, "OPENDLLFILE"},
      {13, "LOADCFGFILE"},
      {14, "LOADCODEFILE"},
      {15, "LOADPASSWFILE"},
      {16, "LOADSNFILE"},
      {17, "SAVEMSG"},
      {18, "APPENDMSG"},
      {19, "SAVEREPORT"},
      {20, "APPENDREPORT"},
      {21, "GUIMSGBOX"},
      {22, "IFGUIMSGBOXPRESS"},
      {23, "VCCOFF"},
      {24, "VCCON"},
      {25, "RESET"},
      {26, "AUTOPROGRAM"},
      {27, "VERIFYFUSE"},
      {27, "VERIFYPASSWORD"},
      {27, "VERIFYACCESS"},
      {28, "ERASEFLASH"},
      {29, "BLANKCHECK"},
      {30, "WRITEFLASH"},
      {31, "VERIFYFLASH"},
      {32, "READFLASH"},
      {33, "READSN"},
      {34, "LOCKFLASH"},
      {35, "READIEEE"},
      {-1, ""},
  };
  std::vector<std::pair<int32_t, std::string>> table;
  for (const ScriptCommand& row : Script_Command_Table()) table.emplace_back(row.code, row.keyword);
  EXPECT_EQ(table, expected);
  for (const auto& [code, keyword] : expected) {
    if (code < 0) continue;
    EXPECT_LE(keyword.size(), kScriptKeywordMax);
    std::string lower = keyword;
    // The keywords consist of capital letters, so shifting by the distance between A and a is
    // enough. The lookup must find the lower-case form as well.
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    EXPECT_EQ(Script_Command_Code(lower), code) << keyword;
  }
  // Equal in length as well as text.
  EXPECT_EQ(Script_Command_Code("GOTOX"), -1);
  EXPECT_EQ(Script_Command_Code("GOT"), -1);
  EXPECT_EQ(Script_Command_Code(""), -1);
}

TEST(ScriptFile, ReadingCutsCommentsAndBlanksAndEndsWithTheEndLine) {
  // The byte order mark, the comment, the blank line and leading separators disappear, while
  // blanks inside a line stay. A tab becomes blanks up to the next multiple of 8 columns: PAUSE
  // takes 5, so 3 blanks follow it. The last line has no line end and is still read.
  const std::string text =
      "\xEF\xBB\xBF; a comment line\r\n"
      "   \t  \r\n"
      "  \tGOTO   start   ; jump\r\n"
      "\r\n"
      ">start\t\t\n"
      "\"Hello, world\"  \n"
      ", MESSAGE\n"
      "PAUSE\t10";
  // fmemopen takes a pointer to non-const memory, hence the cast. The mode is read only, so the
  // text is not changed.
  FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  ASSERT_NE(file, nullptr);
  const std::vector<std::string> lines = Script_Read(file);
  fclose(file);
  const std::vector<std::string> expected = {"GOTO   start", ">start",     "\"Hello, world\"",
                                             "MESSAGE",      "PAUSE   10", " END"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(Script_Line_Kind(lines[1]), ScriptLineKind::kLabel);
  EXPECT_EQ(Script_Line_Kind(lines[2]), ScriptLineKind::kMessage);
  EXPECT_EQ(Script_Line_Kind(lines[0]), ScriptLineKind::kCommand);
}

TEST(ScriptFile, AScriptOf1200LinesKeepsItsFirst1000) {
  std::string text;
  for (int i = 0; i < 1200; ++i) text += "PAUSE " + std::to_string(i + 1) + "\r\n";
  FILE* file = fmemopen(text.data(), text.size(), "rb");
  ASSERT_NE(file, nullptr);
  const std::vector<std::string> lines = Script_Read(file);
  fclose(file);
  // The 1000 lines kept plus the end line that the reader appends itself.
  ASSERT_EQ(lines.size(), 1001u);
  EXPECT_EQ(lines[999], "PAUSE 1000");
  EXPECT_EQ(lines[1000], " END");
}

// The numbers of the lines kept (the place named on the standard error)
// are the file lines they come from, however the lines end and whatever
// the reader takes as separators or leaves out: a CR alone ends a line,
// 0x1A parts one, and a line whose start is only separators (a vertical
// tab, a form feed, tabs past the 1024th column), a zero byte or a comment
// is not kept and takes no number.
TEST(ScriptFile, EachKeptLineHasTheNumberOfItsFileLine) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    std::vector<int32_t> numbers;
  };
  const Case cases[] = {
      {"; head\r\n\r\nRESET\r\n  ;\r\nGOTO x ; why\r\n>x", {"RESET", "GOTO x", ">x"}, {3, 5, 6}},
      {"RESET\rVCCON\r\rEND", {"RESET", "VCCON", "END"}, {1, 2, 4}},
      {"RESET\r\n\rVCCON\n\r\nEND\n", {"RESET", "VCCON", "END"}, {1, 3, 5}},
      {"RESET\x1AVCCON\nEND", {"RESET", "VCCON", "END"}, {1, 1, 2}},
      {"\v;x\n\f\nRESET\n", {"RESET"}, {3}},
      {std::string("\0RESET\nVCCON\n", 13), {"VCCON"}, {2}},
      {"RESET\n\xEF\xBB\xBF;x\nVCCON\n", {"RESET", "\xEF\xBB\xBF", "VCCON"}, {1, 2, 3}},
      {std::string(128, '\t') + "RESET\nVCCON\n", {"VCCON"}, {2}},
  };
  for (const Case& c : cases) {
    FILE* file = fmemopen(const_cast<char*>(c.text.data()), c.text.size(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<int32_t> numbers;
    std::vector<std::string> lines = Script_Read(file, &numbers);
    fclose(file);
    ASSERT_FALSE(lines.empty());
    lines.pop_back();  // the end line, which has no number
    EXPECT_EQ(lines, c.lines) << c.text;
    EXPECT_EQ(numbers, c.numbers) << c.text;
  }

  // In texts of LF or CR LF lines and the usual separators, the lines with
  // a token are those whose first character other than blank, tab, ',' and
  // '=' is no ';', counted by their line feeds.
  std::mt19937 random(20261218);
  // Line ends are listed twice and so make up 4 of the 13 pieces, which keeps the lines short and
  // yields many empty ones.
  const std::string pieces[] = {"RESET", "GOTO x", ">x", "\"say\"", " ",  "\t",  ",",
                                "=",     ";note",  "\n", "\r\n",    "\n", "\r\n"};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (size_t n = 1 + random() % 200; n > 0; --n) text += pieces[random() % std::size(pieces)];
    std::vector<int32_t> want;
    int32_t fileLine = 1;
    for (size_t start = 0; start <= text.size(); ++fileLine) {
      const size_t end = std::min(text.find('\n', start), text.size());
      const size_t first = text.find_first_not_of(" \t\r,=", start);
      if (first < end && text[first] != ';') want.push_back(fileLine);
      start = end + 1;
    }
    FILE* file = fmemopen(text.data(), text.size(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<int32_t> numbers;
    const std::vector<std::string> lines = Script_Read(file, &numbers);
    fclose(file);
    EXPECT_EQ(numbers, want) << text;
    // One more than the numbers, because the end line has no line in the file.
    EXPECT_EQ(lines.size(), numbers.size() + 1) << text;
  }
}

// The lines past the 1000th are dropped, and the run says so: on the
// standard error and, with the trace on, in the trace after the script's
// contents. Comment and blank lines are not counted; a script within the
// limit says nothing.
TEST_F(Script, LinesPastTheThousandthAreDroppedAndSaidSo) {
  // Here commands is the number of lines kept, TRACEON included. With 1203 of them the reader
  // keeps 1000 and the note speaks of 203.
  struct Case {
    int commands;
    std::string note;
  } cases[] = {
      {1000, ""},
      {1001, "only the first 1000 lines of a script are read; the 1 line after them is not run"},
      {1203,
       "only the first 1000 lines of a script are read; the 203 lines after them are not run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    std::string text = "TRACEON\r\n";
    // The loop starts at 1 because TRACEON is already the first line. The comment and the blank
    // line before each RESET would push a script of 1000 commands over the limit if they were
    // counted.
    for (int i = 1; i < c.commands; ++i) text += "; a comment\r\n\r\nRESET\r\n";
    Load(text);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunScriptFile(), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string trace = ReadFile(Path("Trace-Scr.txt"));
    const std::string contentsEnd = "============ End of script contents ==========\r\n";
    // The numbers grow a digit past 999.
    EXPECT_NE(trace.find("[999]   RESET\r\n[1000]    END\r\n" + contentsEnd), std::string::npos);
    if (c.note.empty()) {
      EXPECT_EQ(err.find("only the first"), std::string::npos) << err;
      // Without a note the blank line follows the end of the contents directly.
      EXPECT_NE(trace.find(contentsEnd + "\r\n"), std::string::npos);
    } else {
      EXPECT_NE(err.find(Path("test.sf") + ": " + c.note + "\n"), std::string::npos) << err;
      EXPECT_NE(trace.find(contentsEnd + Path("test.sf") + ": " + c.note + "\r\n\r\n"),
                std::string::npos)
          << trace.substr(trace.find(contentsEnd));
    }
    // Each RESET that ran logged a button call, so the log is emptied before the next script.
    g_events.clear();
  }
}

TEST(ScriptFile, ALabelMatchesOverTheLengthOfItsName) {
  // The search ignores case and compares only as many characters as the wanted name has, starting
  // right after the '>'. So "next" finds ">Next step", "abcd" is longer than any label here and
  // finds nothing, "b" does not match in the middle of a name, and "x" fails because GOTO x is no
  // label line. An empty name finds nothing.
  const std::vector<std::string> lines = {"GOTO x", ">abc", ">ab", ">Next step", " END"};
  struct Case {
    const char* label;
    int32_t line;
  } cases[] = {
      {"ab", 1},  // the first line that begins with ">ab" is ">abc"
      {"abc", 1}, {"ABC", 1}, {"abcd", -1}, {"next", 3}, {"b", -1}, {"", -1}, {"x", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Script_Find_Label(lines, c.label), c.line) << c.label;
}

// Separators (blank, tab, ',', '=') part the tokens; a token itself runs
// to the next blank or tab, or from a '"' to the closing one.
TEST(ScriptFile, TokensFollowTheSeparatorRules) {
  // Moving on and reading follow different rules, which is why some text shows up twice. In "1,0"
  // the token runs to the next blank and gives "1,0", but the next step stops behind the comma and
  // gives "0". Likewise the quoted text is read whole, while the step after it lands on its second
  // word.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"IF\tCONTROL  3 , CALL = \"a label\" tail",
       {"IF", "CONTROL", "3", "CALL", "a label", "label\"", "tail"}},
      {"FCONTROL 1,0", {"FCONTROL", "1,0", "0"}},
      {"  ,SAVEMSG=x.txt", {"SAVEMSG=x.txt", "x.txt"}},
  };
  for (const auto& [line, expected] : cases) {
    ScriptTokens tokens(line);
    std::vector<std::string> seen;
    // The first token can be read before any step, with leading separators already skipped, so the
    // loop reads first and moves afterwards.
    do seen.push_back(tokens.Token());
    while (tokens.Next());
    EXPECT_EQ(seen, expected) << line;
  }
  // Rest gives everything from the current position to the end of the line, so a path with blanks
  // in it survives. A limit passed to Token counts one place for a terminator: 4 yields three
  // characters.
  ScriptTokens rest("OPENDLLFILE   my folder/ctl.so");
  ASSERT_TRUE(rest.Next());
  EXPECT_EQ(rest.Rest(), "my folder/ctl.so");
  EXPECT_EQ(ScriptTokens("ABCDEFGH").Token(4), "ABC");
}

// -------------------------------------------------------------- errors

TEST_F(Script, EachErrorStopsTheScriptWithItsTextAndLine) {
  // The line is the index among the lines kept, counted from 0, and the text is compared exactly,
  // spelling and trailing blank included. The PAUSE rows cover zero, the first value above the
  // limit, a far larger one and a missing argument.
  struct Case {
    std::string script;
    int32_t line;
    std::string text;
  } cases[] = {
      {"BOGUS\r\n", 0, "unknow command "},
      {"PAUSE 5\r\nLOADPASSWFILE pw.txt\r\n", 1, "unknow command "},
      {"\"a stray message line\"\r\n", 0, "unknow command "},
      {"IF MAYBE GOTO x\r\n>x\r\n", 0, "unknow condition after IF "},
      {"IF\r\n", 0, "unknow condition after IF "},
      {"GOTO nowhere\r\n", 0, "unknow label "},
      {"GOTO\r\n", 0, "unknow label "},
      {"CALL nowhere\r\n", 0, "unknow label "},
      {"PAUSE 1\r\nRETURN\r\n", 1, "return without call "},
      {"IF FAILED JUMP x\r\n>x\r\n", 0, "unknow command on 3-th position"},
      {"IF FAILED\r\n", 0, "unknow command on 3-th position"},
      {"PAUSE 0\r\n", 0, "argument out of range"},
      {"PAUSE 100002\r\n", 0, "argument out of range"},
      {"PAUSE 200000\r\n", 0, "argument out of range"},
      {"PAUSE\r\n", 0, "argument out of range"},
      {"FCONTROL 1 0\r\n", 0, "Control DLL is not active"},
      {"OPENDLLFILE " + kOtherLibrary + "\r\nFCONTROL 1 0\r\n", 1, "Control DLL is not active"},
      {"OPENDLLFILE /no/such/ctl.so\r\nFCONTROL 1 0\r\n", 1, "Control DLL is not active"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Report_Clear_All();
    ui_.AnswerMessageBox(ui::IDOK, c.text);
    // The backend keeps the boxes of the earlier cases, so the check below is for exactly one more
    // than before.
    const size_t before = Boxes().size();
    g_events.clear();
    // AUTOPROGRAM is added as a tell-tale: had the script gone on after the error, it would have
    // logged an event.
    EXPECT_EQ(Run(c.script + "AUTOPROGRAM\r\n"), 1);
    EXPECT_TRUE(g_events.empty());  // nothing after the error ran
    const std::string error = "     !!! ERROR: " + c.text + "\r\n          Program terminated.";
    ASSERT_EQ(Boxes().size(), before + 1);
    EXPECT_EQ(Boxes().back().text, error);
    EXPECT_EQ(Boxes().back().caption, "Script file command ERROR");
    EXPECT_EQ(Boxes().back().flags, ui::MB_OK | ui::MB_ICONERROR);
    char number[16];
    snprintf(number, sizeof number, "[%3.3i]   ", c.line);
    const std::string line = g_script.lines[static_cast<size_t>(c.line)];
    // The failing line must be followed at once by the error text. Because the history is cleared
    // for each case, a match cannot come from an earlier one.
    EXPECT_NE(Report_History().find(number + line + "\r\n" + error + "\r\n"), std::string::npos)
        << Report_History();
  }
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

TEST_F(Script, PauseWaitsFromOneTo100001Milliseconds) {
  for (int32_t ms : {1, 250, 100001}) {
    // The clock is simulated, so the longest pause costs no real time and the elapsed time can be
    // compared exactly. It counts microseconds: 250 ms must advance it by 250000.
    const uint64_t start = clock_.NowUs();
    EXPECT_EQ(Run("PAUSE " + std::to_string(ms) + "\r\nEND\r\n"), 1);
    EXPECT_EQ(clock_.NowUs() - start, static_cast<uint64_t>(ms) * 1000) << ms;
  }
  EXPECT_TRUE(Boxes().empty());
}

// ------------------------------------------------- labels, calls, branches

TEST_F(Script, GotoContinuesAtTheFirstLabelThatBeginsWithTheName) {
  Run("GOTO ab\r\n"
      "ERASEFLASH\r\n"
      ">abc\r\n"
      "BLANKCHECK\r\n"
      "END\r\n"
      ">ab\r\n"
      "WRITEFLASH\r\n");
  EXPECT_EQ(g_events, std::vector<std::string>{"procedure 5"});
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Script, CallsNestAndReturnAfterTheirCallLine) {
  // The END before the first label keeps the main part from running on into the subroutines. The
  // order is 4 in a, 8 in b, 9 in c because the recorder left a pass mark of 1, then back through
  // b to 6 in a, and last 5 after the first CALL.
  Run("CALL a\r\n"
      "BLANKCHECK\r\n"
      "END\r\n"
      ">a\r\n"
      "ERASEFLASH\r\n"
      "CALL b\r\n"
      "WRITEFLASH\r\n"
      "RETURN\r\n"
      ">b\r\n"
      "VERIFYFLASH\r\n"
      "IF DONE CALL c\r\n"
      "RETURN\r\n"
      ">c\r\n"
      "READFLASH\r\n"
      "RETURN\r\n");
  EXPECT_EQ(g_events, (std::vector<std::string>{"procedure 4", "procedure 8", "procedure 9",
                                                "procedure 6", "procedure 5"}));
  // Each CALL was matched by its RETURN, so no return place is left over.
  EXPECT_EQ(g_script.callDepth, 0);
  EXPECT_TRUE(Boxes().empty());
}

// A chain of `depth` nested calls, then a procedure and the returns.
std::string NestedCalls(int depth) {
  std::string text = "CALL l0\r\nBLANKCHECK\r\nEND\r\n";
  // For a depth of 2, l0 calls l1 and l1 erases; the returns then lead back to BLANKCHECK. The
  // labels must stay in rising order: a name also matches longer labels that begin with it, so
  // CALL l1 finds >l1 only because that stands before >l10.
  for (int i = 0; i < depth; ++i) {
    text += ">l" + std::to_string(i) + "\r\n";
    text += i + 1 < depth ? "CALL l" + std::to_string(i + 1) + "\r\n" : "ERASEFLASH\r\n";
    text += "RETURN\r\n";
  }
  return text;
}

TEST_F(Script, AHundredNestedCallsReturnAndTheHundredAndFirstStopsTheScript) {
  // The innermost level logs procedure 4, and 5 follows once all 100 returns have led back to the
  // main part.
  Run(NestedCalls(100));
  EXPECT_EQ(g_events, (std::vector<std::string>{"procedure 4", "procedure 5"}));
  EXPECT_TRUE(Boxes().empty());

  g_events.clear();
  ui_.AnswerMessageBox(ui::IDOK);
  Run(NestedCalls(101));
  // The call that goes one level too deep fails before the innermost ERASEFLASH, so nothing is
  // logged at all.
  EXPECT_TRUE(g_events.empty());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text,
            "     !!! ERROR: argument out of range\r\n          Program terminated.");
}

TEST_F(Script, ConditionsFollowTheRealBoxAnswers) {
  // The set is the argument of MESSAGEBOX, the answer is the button pressed, and taken says
  // whether the IF line must jump. The lower-case condition checks that case is ignored here too.
  struct Case {
    const char* set;
    int answer;
    const char* condition;
    bool taken;
  } cases[] = {
      {"YESNO", ui::IDYES, "BUTTONYES", true},
      {"YESNO", ui::IDNO, "BUTTONYES", false},
      {"YESNO", ui::IDNO, "BUTTONNO", true},
      {"OKCANCEL", ui::IDOK, "BUTTONOK", true},
      {"OKCANCEL", ui::IDCANCEL, "BUTTONOK", false},
      {"OKCANCEL", ui::IDCANCEL, "buttoncancel", true},
      {"YESNOCANCEL", ui::IDCANCEL, "BUTTONCANCEL", true},
      {"YESNOCANCEL", ui::IDYES, "BUTTONNO", false},
      {"OK", ui::IDOK, "BUTTONOK", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.set) + " " + c.condition);
    g_events.clear();
    ui_.AnswerMessageBox(c.answer);
    const size_t before = Boxes().size();
    Run(std::string("PAUSE 1\r\nMESSAGEBOX ") + c.set +
        "\r\n\"Program the next board?\"\r\n\"Second line\"\r\nIF " + c.condition +
        " GOTO next\r\nERASEFLASH\r\nEND\r\n>next\r\nBLANKCHECK\r\n");
    ASSERT_EQ(Boxes().size(), before + 1);
    const ui::HeadlessBackend::ShownBox box = Boxes().back();
    EXPECT_EQ(box.text, "Program the next board?\r\nSecond line\r\n");
    EXPECT_EQ(box.caption, "Line [001]");
    EXPECT_EQ(g_script.boxAnswer, c.answer);
    EXPECT_EQ(g_events, std::vector<std::string>{c.taken ? "procedure 5" : "procedure 4"});
  }
  const auto boxes = Boxes();
  // One box was shown per case, so the index into the boxes is the index into the table. The mask
  // leaves the button set and drops the icon bits.
  EXPECT_EQ(boxes[0].flags & ui::MB_TYPEMASK, ui::MB_YESNO);
  EXPECT_EQ(boxes[3].flags & ui::MB_TYPEMASK, ui::MB_OKCANCEL);
  EXPECT_EQ(boxes[6].flags & ui::MB_TYPEMASK, ui::MB_YESNOCANCEL);
  EXPECT_EQ(boxes[8].flags & ui::MB_TYPEMASK, ui::MB_OK);
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

TEST_F(Script, AMessageBoxIsRealEvenWhileAScriptAnswersItsOwnBoxes) {
  g_app.scriptAutoRun = 1;  // started by -rf, with a display
  ui_.AnswerMessageBox(ui::IDNO);
  // With automatic answers the procedures' own questions would get Yes. The queued No must reach
  // the script instead, so the jump skips ERASEFLASH and nothing is logged.
  Run("MESSAGEBOX YESNO\r\n\"Go on?\"\r\nIF BUTTONNO GOTO stop\r\nERASEFLASH\r\n>stop\r\n");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(g_events.empty());
}

TEST_F(Script, DoneAndFailedReadThePassMarkOfTheLastRun) {
  struct Case {
    int32_t pass;
    const char* condition;
    bool taken;
  } cases[] = {{1, "DONE", true}, {0, "DONE", false}, {1, "FAILED", false}, {0, "FAILED", true}};
  for (const Case& c : cases) {
    g_passMark = c.pass;
    g_events.clear();
    // READSN inside the subroutine logs procedure 12 and so marks that the branch was taken.
    Run(std::string("AUTOPROGRAM\r\nIF ") + c.condition +
        " CALL sub\r\nEND\r\n>sub\r\nREADSN\r\nRETURN\r\n");
    std::vector<std::string> expected = {"procedure 2"};
    if (c.taken) expected.push_back("procedure 12");
    EXPECT_EQ(g_events, expected) << c.pass << " " << c.condition;
  }
}

// A pass earned before a new IEEE/SN list or a new setup says nothing
// about the runs that follow it.
TEST_F(Script, ANewListOrSetupClearsThePassMark) {
  std::ofstream(Path("list.txt"), std::ios::binary) << "#IEEE_LIST\r\n00124B0000000001\r\n";
  std::ofstream(Path("board.cfg"), std::ios::binary) << "MCU_name\tCC2530F256\r\n";
  for (const std::string& load :
       {"LOADSNFILE " + Path("list.txt"), "LOADCFGFILE " + Path("board.cfg")}) {
    for (const char* condition : {"DONE", "FAILED"}) {
      SCOPED_TRACE(load + " " + condition);
      g_events.clear();
      Run("AUTOPROGRAM\r\n" + load + "\r\nIF " + condition +
          " CALL sub\r\nEND\r\n>sub\r\nREADSN\r\nRETURN\r\n");
      // AUTOPROGRAM passed, yet after the load DONE must not hold and FAILED must. Testing both
      // conditions rules out that neither of them holds.
      std::vector<std::string> expected = {"procedure 2"};
      if (std::string(condition) == "FAILED") expected.push_back("procedure 12");
      EXPECT_EQ(g_events, expected);
    }
  }
}

// -rf runs its script with the Script File procedure idle, and a setup
// names a script (every setup the program saves does): the running script
// keeps its name and its lines, and runs on to its end.
TEST_F(Script, ASetupLoadedByTheRunningScriptLeavesTheScriptInPlace) {
  // The other script would log procedure 12, so its absence from the events shows that it did not
  // replace the running one.
  std::ofstream(Path("other.sf"), std::ios::binary) << "READSN\r\n";
  std::ofstream(Path("board.cfg"), std::ios::binary)
      << "MCU_name\tCC2530F256\r\nScriptFileName  " << Path("other.sf") << "\r\n";
  Run("ERASEFLASH\r\nBLANKCHECK\r\nLOADCFGFILE " + Path("board.cfg") + "\r\nWRITEFLASH\r\n");
  EXPECT_EQ(g_events, (std::vector<std::string>{"procedure 4", "procedure 5", "procedure 6"}));
  EXPECT_EQ(g_app.scriptFileName, Path("test.sf"));
  // The four commands of the running script and the end line.
  EXPECT_EQ(g_script.lines.size(), 5u);
}

// A load command without a file name is a load that fails: the script
// ends there with the script error status.
TEST_F(Script, ALoadWithoutAFileNameEndsTheScript) {
  for (const char* command : {"LOADCFGFILE", "LOADCODEFILE", "LOADSNFILE"}) {
    SCOPED_TRACE(command);
    g_events.clear();
    Run(std::string(command) + "\r\nRESET\r\n");
    // RESET would have logged the reset button, so an empty log means the script stopped at the
    // load.
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(Exit_Status(), kExitScriptError);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().text.find("!!! ERROR: Open File or Read File Error"),
              std::string::npos)
        << Boxes().back().text;
  }
}

TEST_F(Script, EachProcedureCommandRunsItsProcedure) {
  // The numbers logged are procedure codes and not the command codes of the keyword table:
  // AUTOPROGRAM is command 26 and runs procedure 2. The three VERIFY words for access share
  // procedure 3.
  Run("AUTOPROGRAM\r\nVERIFYFUSE\r\nVERIFYPASSWORD\r\nverifyaccess\r\nERASEFLASH\r\n"
      "BLANKCHECK\r\nWRITEFLASH\r\nVERIFYFLASH\r\nREADFLASH\r\nREADSN\r\nREADIEEE\r\n");
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"procedure 2", "procedure 3", "procedure 3", "procedure 3",
                                      "procedure 4", "procedure 5", "procedure 6", "procedure 8",
                                      "procedure 9", "procedure 12", "procedure 14"}));
}

TEST_F(Script, SupplyAndResetGoThroughTheDialogButtons) {
  Load("VCCON\r\nRESET\r\nVCCOFF\r\nLOCKFLASH\r\n");
  g_app.scriptRunning = 1;  // as from the Script File button: the frame's boxes answer themselves
  RunScriptFile();
  g_app.scriptRunning = 0;
  // The button toggles, so the state before it is the opposite of the one
  // wanted. LOCKFLASH resets the lamps; its run does not start without an
  // adapter.
  EXPECT_EQ(g_events, (std::vector<std::string>{"supply state 0", "power button", "reset button",
                                                "supply state 1", "power button", "lamps"}));
}

// ----------------------------------------------------- the control library

TEST_F(Script, FControlCallsTheLibraryAndIfControlTestsItsResult) {
  ui_.AnswerMessageBox(ui::IDOK);
  ui_.AnswerMessageBox(ui::IDOK);
  // Code 1 gives 1, so the first IF calls on and logs procedure 4. Code 2 gives 0, so the IF for 1
  // is passed over and the IF for 0x0 calls off, which logs procedure 5. The arguments are
  // accepted in decimal and in hex, and FCTEXT shows the text the library wrote in the latest
  // call.
  Run("OPENDLLFILE " + kNexctl +
      "\r\n"
      "FCONTROL 1 0\r\n"
      "IF CONTROL 1 CALL on\r\n"
      "FCONTROL 2 0\r\n"
      "IF CONTROL 1 CALL on\r\n"
      "IF CONTROL 0x0 CALL off\r\n"
      "FCONTROL 3 0x7\r\n"
      "MESSAGEBOX OK FCTEXT\r\n"
      "FCONTROL 4 0\r\n"
      "MESSAGEBOX OK FCTEXT\r\n"
      "END\r\n"
      ">on\r\nERASEFLASH\r\nRETURN\r\n"
      ">off\r\nBLANKCHECK\r\nRETURN\r\n");
  EXPECT_EQ(g_events, (std::vector<std::string>{"procedure 4", "procedure 5"}));
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, " configuration setup 007");
  // The buffer is cleared before each call; code 4 writes nothing.
  EXPECT_EQ(boxes[1].text, "");
  // The result is that of the last call, code 4, and stays readable after the run.
  EXPECT_EQ(g_script.controlResult, 0);
  // The run's end released the library.
  EXPECT_FALSE(Control_Dll_Loaded());
}

TEST_F(Script, TheControlTextAlwaysEndsInsideItsBuffer) {
  // A library that fills the whole buffer without a terminating zero.
  ASSERT_TRUE(
      Control_Dll_Load(std::string(YQD_BINARY_DIR) + "/tests/plugins/ctl_unterminated.so", ""));
  EXPECT_EQ(Control_Dll_Call(5, 0), 5);
  // The last byte of the buffer is kept for the terminating zero, so a full buffer yields one
  // character less than its size.
  EXPECT_EQ(Control_Dll_Text(), std::string(kControlTextSize - 1, 'A'));
  Control_Dll_Free();
  EXPECT_FALSE(Control_Dll_Loaded());
  // Once the library is released a call does nothing and gives 0, and the old text is gone as
  // well.
  EXPECT_EQ(Control_Dll_Call(1, 0), 0);
  EXPECT_EQ(Control_Dll_Text(), "");
}

TEST_F(Script, FControlAfterTheRunThatLoadedTheLibraryIsAnError) {
  // The result of the first run stays in the script state, but the library does not: a script has
  // to open it again before its own FCONTROL.
  Run("OPENDLLFILE " + kNexctl + "\r\nFCONTROL 1 0\r\n");
  EXPECT_EQ(g_script.controlResult, 1);
  ui_.AnswerMessageBox(ui::IDOK);
  Run("FCONTROL 1 0\r\n");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find("Control DLL is not active"), std::string::npos);
}

TEST_F(Script, ABareLibraryNameIsLookedUpBesideTheScriptOnly) {
  // The copy beside the script is found under its old ".dll" name.
  ASSERT_EQ(system(("cp '" + kNexctl + "' '" + Path("Nexctl.so") + "'").c_str()), 0);
  ui_.AnswerMessageBox(ui::IDOK);
  // The name ends in .dll while the file beside the script ends in .so, so finding it requires the
  // ending to be replaced.
  Run("OPENDLLFILE Nexctl.dll\r\nFCONTROL 0 0\r\nMESSAGEBOX OK FCTEXT\r\n");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "UNIT TURN-OFF");

  // A library that only the system's search path knows is not loaded.
  std::string error;
  EXPECT_FALSE(Control_Dll_Load("libc.so.6", folder_, &error));
  EXPECT_FALSE(Control_Dll_Loaded());
  EXPECT_NE(error.find("not found"), std::string::npos) << error;
}

// -------------------------------------------------------------- text files

TEST_F(Script, MessagesAndReportsAreSavedAndAppended) {
  // Gives the report a finished run to save; the script itself writes nothing to the text that the
  // report commands store.
  Report_Begin_Run();
  AppendReport("Erasing ...\t done\r\n");
  Report_End_Run();
  const std::string message = Path("msg.txt");
  const std::string report = Path("report.txt");
  // SAVEMSG replaces the file and APPENDMSG adds to it, so after the last SAVEMSG only "last" is
  // left. The save into a folder that does not exist must not stop the script, which AUTOPROGRAM
  // at the end confirms.
  Run("MESSAGE\r\n\"first\"\r\n\"line two\"\r\n"
      "SAVEMSG " +
      message +
      "\r\n"
      "APPENDMSG " +
      message +
      "\r\n"
      "MESSAGE\r\n\"second\"\r\n"
      "APPENDMSG " +
      message +
      "\r\n"
      "APPENDREPORT " +
      report +
      "\r\n"
      "APPENDREPORT " +
      report +
      "\r\n"
      "SAVEMSG " +
      Path("no/such/folder/x.txt") +
      "\r\n"
      "MESSAGE\r\n\"last\"\r\n"
      "SAVEMSG " +
      message +
      "\r\n"
      "AUTOPROGRAM\r\n");
  EXPECT_EQ(ReadFile(message), "last\r\n\r\n\r\n");
  // Two appends to a file that did not exist: the first creates it, and each copy is followed by
  // two extra line ends.
  EXPECT_EQ(ReadFile(report), "Erasing ...\t done\r\n\r\n\r\nErasing ...\t done\r\n\r\n\r\n");
  EXPECT_EQ(g_events, std::vector<std::string>{"procedure 2"});  // nothing stopped the run
  EXPECT_TRUE(Boxes().empty());

  // Before the last SAVEMSG the appends had built the file up.
  Run("MESSAGE\r\n\"a\"\r\nSAVEMSG " + message + "\r\nMESSAGE\r\n\"b\"\r\nAPPENDMSG " + message +
      "\r\nSAVEREPORT " + report + "\r\n");
  EXPECT_EQ(ReadFile(message), "a\r\n\r\n\r\nb\r\n\r\n\r\n");
  EXPECT_EQ(ReadFile(report), "Erasing ...\t done\r\n\r\n\r\n");
}

TEST_F(Script, MessageLinesAreTakenUpToFiftyAndTwoHundredCharacters) {
  std::string text = "MESSAGE\r\n";
  // Lines m0 to m51 are written. MESSAGE takes m0 to m49, and m50 is then read as a command, which
  // is the error; SAVEMSG is not reached.
  for (int i = 0; i < 52; ++i) text += "\"m" + std::to_string(i) + "\"\r\n";
  text += "SAVEMSG " + Path("m.txt") + "\r\n";
  ui_.AnswerMessageBox(ui::IDOK);
  Run(text);
  // The 51st message line is left over and stops the script.
  std::string expected;
  for (int i = 0; i < 50; ++i) expected += "m" + std::to_string(i) + "\r\n";
  EXPECT_EQ(g_script.lastMessage, expected);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find("unknow command "), std::string::npos);

  Run("MESSAGE\r\n\"" + std::string(300, 'x') + "\"\r\n");
  // Text beyond 200 characters is cut without an error, and the line end is added after the cut.
  EXPECT_EQ(g_script.lastMessage, std::string(200, 'x') + "\r\n");
}

// -------------------------------------------------------------- the trace

TEST_F(Script, TheTraceListsTheScriptAndEveryLineWhileTracingIsOn) {
  // Tracing is switched on, off and on again so that both the traced and the untraced parts can be
  // told apart in the file. The script's contents are listed once, at the first TRACEON.
  Run("PAUSE 5\r\n"
      "TRACEON\r\n"
      ">loop\r\n"
      "ERASEFLASH ; wipe\r\n"
      "TRACEOFF\r\n"
      "BLANKCHECK\r\n"
      "TRACEON\r\n"
      "END\r\n");
  const std::string path = Path("Trace-Scr.txt");
  EXPECT_EQ(shown_, std::vector<std::string>{path});
  const std::string trace = ReadFile(path);
  // The whole file has to match, so anything extra fails. A TRACEON line appears only as its
  // banner, a TRACEOFF line is still traced before its banner, and BLANKCHECK between them is
  // absent from the trace part. Only the date and time are left open. The appended end line shows
  // four blanks because its text begins with one.
  const std::regex layout(
      "============== Script contents ===============\r\n"
      "\\[000\\]   PAUSE 5\r\n"
      "\\[001\\]   TRACEON\r\n"
      "\\[002\\] >loop\r\n"
      "\\[003\\]   ERASEFLASH\r\n"
      "\\[004\\]   TRACEOFF\r\n"
      "\\[005\\]   BLANKCHECK\r\n"
      "\\[006\\]   TRACEON\r\n"
      "\\[007\\]   END\r\n"
      "\\[008\\]    END\r\n"
      "============ End of script contents ==========\r\n\r\n"
      "==============================================\r\n"
      "         (Sun|Mon|Tue|Wed|Thu|Fri|Sat), "
      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-3][0-9],20[0-9][0-9], "
      "[0-2][0-9]:[0-5][0-9]\r\n"
      "==============================================\r\n"
      "---------------- TRACE ON --------------------\r\n"
      "\\[002\\] >loop\r\n"
      "\\[003\\]   ERASEFLASH\r\n"
      "\\[004\\]   TRACEOFF\r\n"
      "---------------- TRACE OFF -------------------\r\n"
      "---------------- TRACE ON --------------------\r\n"
      "\\[007\\]   END\r\n"
      "\r\n=================== END ======================");
  EXPECT_TRUE(std::regex_match(trace, layout)) << trace;
  // Zero means that the trace was closed at the end of the run, so the next TRACEON begins a new
  // file.
  EXPECT_EQ(g_script.traceStarted, 0);
}

TEST_F(Script, ATracePausedAtTheEndIsClosedAndShown) {
  // Tracing is off when the script ends, but the file was begun, so it must still get its closing
  // line and be shown.
  Run("TRACEON\r\nTRACEOFF\r\nERASEFLASH\r\n");
  ASSERT_EQ(shown_.size(), 1u);
  const std::string trace = ReadFile(shown_[0]);
  EXPECT_NE(trace.find("---------------- TRACE OFF -------------------\r\n"
                       "\r\n=================== END ======================"),
            std::string::npos)
      << trace;
  EXPECT_EQ(g_script.traceStarted, 0);
  EXPECT_EQ(g_script.traceOn, 0);

  // A run without TRACEON writes and shows no trace.
  shown_.clear();
  // The file of the first run has to go, or the check below could not tell an old trace from a new
  // one.
  std::remove(Path("Trace-Scr.txt").c_str());
  Run("ERASEFLASH\r\n");
  EXPECT_TRUE(shown_.empty());
  EXPECT_FALSE(Exists(Path("Trace-Scr.txt")));
}

TEST_F(Script, AnErrorIsTraced) {
  ui_.AnswerMessageBox(ui::IDOK);
  // The error text goes into the trace directly after the failing line, as it does in the report
  // history.
  Run("TRACEON\r\nRETURN\r\n");
  const std::string trace = ReadFile(Path("Trace-Scr.txt"));
  EXPECT_NE(trace.find("[001]   RETURN\r\n     !!! ERROR: return without call \r\n"
                       "          Program terminated.\r\n"),
            std::string::npos)
      << trace;
}

// ---------------------------------------------------- the procedures' boxes

TEST_F(Script, BoxAnswersFollowIfGuiMsgBoxPressAndGuiMsgBox) {
  g_autoAsks = true;
  g_app.scriptAutoRun = 1;
  // By default the boxes are answered Yes, logged as 6. After CANCEL the Yes/No box gets No and
  // the box with a Cancel button gets Cancel, logged as 7 and 2. OK goes back to the first choice.
  Run("AUTOPROGRAM\r\nIFGUIMSGBOXPRESS CANCEL\r\nAUTOPROGRAM\r\nIFGUIMSGBOXPRESS OK\r\n"
      "AUTOPROGRAM\r\n");
  EXPECT_EQ(g_events, (std::vector<std::string>{"procedure 2", "answers 6 6", "procedure 2",
                                                "answers 7 2", "procedure 2", "answers 6 6"}));
  EXPECT_TRUE(Boxes().empty());
  // Nothing touched the target supply.
  for (const std::string& e : g_events) EXPECT_EQ(e.find("supply"), std::string::npos) << e;

  // GUIMSGBOX ENABLE shows them for real until DISABLE.
  g_events.clear();
  // These answers go to the boxes shown while ENABLE is in force. The second AUTOPROGRAM must not
  // show any, so two answers are enough and the box count below stays at 2.
  ui_.AnswerMessageBox(ui::IDNO, "Serial number");
  ui_.AnswerMessageBox(ui::IDCANCEL, "Erase");
  Run("GUIMSGBOX ENABLE\r\nAUTOPROGRAM\r\nGUIMSGBOX DISABLE\r\nAUTOPROGRAM\r\n");
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"procedure 2", "answers 7 2", "procedure 2", "answers 6 6"}));
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_TRUE(ui_.ScriptProblems().empty());
  // The run's end puts both choices back.
  EXPECT_EQ(g_app.forceRealBox.load(), 0);
  EXPECT_EQ(g_app.negativeAnswers.load(), 0);
}

// A control library that cannot be loaded: the trace says why (and the
// standard error, with the script's line); the report keeps its own lines.
TEST_F(Script, AControlLibraryThatCannotBeLoadedIsExplainedInTheTrace) {
  Report_Clear_All();
  // The load fails without stopping the script and without a box; an error would follow only at an
  // FCONTROL.
  EXPECT_EQ(Run("TRACEON\r\nOPENDLLFILE /no/such/ctl.so\r\n"), 1);
  EXPECT_NE(ReadFile(Path("Trace-Scr.txt")).find("     Control DLL not loaded: "),
            std::string::npos);
  EXPECT_EQ(Report_History().find("not loaded"), std::string::npos) << Report_History();
}

// ------------------------------------------------------ unattended runs

TEST_F(Script, WithoutADisplayABoxThatWouldWaitEndsTheScript) {
  // Both flags together describe a run started by -rf with nobody to answer: boxes that would have
  // to be shown are answered and noted, and the script ends.
  g_app.scriptAutoRun = 1;
  g_app.noDisplay = 1;
  struct Case {
    std::string script;
    std::string noted;
    std::vector<std::string> events;
  } cases[] = {
      {"TRACEON\r\nMESSAGEBOX YESNO\r\n\"Insert the board\"\r\nIF BUTTONNO GOTO no\r\n>no\r\n"
       "ERASEFLASH\r\n",
       "Message box \"Line [001]\" answered No (no display to show it):\r\nInsert the board\r\n",
       {}},
      {"TRACEON\r\nMESSAGEBOX OKCANCEL\r\n\"Ready?\"\r\nERASEFLASH\r\n",
       "Message box \"Line [001]\" answered Cancel (no display to show it):\r\nReady?\r\n",
       {}},
      {"TRACEON\r\nGUIMSGBOX ENABLE\r\nAUTOPROGRAM\r\nERASEFLASH\r\n",
       "Message box \"Warning\" answered No (no display to show it):\r\n"
       "Serial number already used. Continue?",
       {"procedure 2", "answers 7 2"}},
      {"TRACEON\r\nRETURN\r\n",
       "Message box \"Script file command ERROR\" answered Cancel (no display to show it):\r\n"
       "     !!! ERROR: return without call ",
       {}},
  };
  // Needed by the GUIMSGBOX case. Its first question ends the script, but the procedure already
  // under way asks the second one too and finishes, so "answers 7 2" is logged while ERASEFLASH is
  // not started.
  g_autoAsks = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    g_events.clear();
    Report_Clear_All();
    EXPECT_EQ(Run(c.script), 1);
    EXPECT_EQ(g_events, c.events);
    // The note has to be in both places, since either one may be all that is left to explain why
    // the script ended.
    EXPECT_NE(Report_Text().find(c.noted), std::string::npos) << Report_Text();
    EXPECT_NE(ReadFile(Path("Trace-Scr.txt")).find(c.noted), std::string::npos);
  }
  // The backend saw no box at all: the answers were given before anything was shown.
  EXPECT_TRUE(Boxes().empty());
}

// -------------------------------------------------------------- loading

TEST_F(Script, AScriptThatCannotBeReadDoesNotRun) {
  // A readable script is loaded first, so that a failed load must also prevent its old lines from
  // being run. Both ways of failing are tried: a file that does not exist and a path that is a
  // folder.
  Load("ERASEFLASH\r\n");
  for (const std::string& unreadable : {Path("missing.sf"), folder_}) {
    g_app.scriptFileName = unreadable;
    EXPECT_EQ(Script_File_Load(), 0) << unreadable;
    EXPECT_EQ(RunScriptFile(), 0) << unreadable;
  }
  EXPECT_TRUE(g_events.empty());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Report_History(), "");
}

TEST_F(Script, AStreamReadsAsTheFileOfTheSameBytes) {
  const std::string text = "  PAUSE 3 ; wait\r\n\r\n>x\rERASEFLASH\n";
  Load(text);
  const std::vector<std::string> lines = g_script.lines;
  const std::vector<int32_t> numbers = g_script.fileLines;
  EXPECT_EQ(lines, (std::vector<std::string>{"PAUSE 3", ">x", "ERASEFLASH", " END"}));
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 3, 4}));

  std::FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  ASSERT_NE(stream, nullptr);
  // Filled with wrong values beforehand, so that equality afterwards proves the stream load
  // replaced both lists and did not add to them.
  g_script.lines.assign(3, "left over");
  g_script.fileLines.assign(3, 7);
  EXPECT_EQ(Script_Stream_Load(stream), 1);
  std::fclose(stream);
  EXPECT_EQ(g_script.lines, lines);
  EXPECT_EQ(g_script.fileLines, numbers);

  // No stream: nothing is left of the lines read before.
  EXPECT_EQ(Script_Stream_Load(nullptr), 0);
  EXPECT_TRUE(g_script.lines.empty());
  EXPECT_TRUE(g_script.fileLines.empty());
  EXPECT_EQ(RunScriptFile(), 0);
}

TEST_F(Script, NothingIsReadAgainWhileAScriptRuns) {
  Load("ERASEFLASH\r\n");
  // While this flag is set a load must leave the lines alone, as the interpreter is still using
  // them. It reports success without opening the file, which does not even exist here.
  g_app.scriptRunning = 1;
  g_app.scriptFileName = Path("missing.sf");
  EXPECT_EQ(Script_File_Load(), 1);
  EXPECT_EQ(g_script.lines.size(), 2u);
  g_app.scriptRunning = 0;
}

TEST_F(Script, EachCommandLineGoesToTheReportHistory) {
  Run("PAUSE 3\r\n>x\r\nERASEFLASH\r\n");
  EXPECT_EQ(Report_History(), "[000]   PAUSE 3\r\n[002]   ERASEFLASH\r\n[003]    END\r\n");
}

TEST_F(Script, OpenScriptFileTakesTheChosenFile) {
  std::ofstream(Path("chosen.sf"), std::ios::binary) << "BLANKCHECK\r\n";
  // No script has been chosen yet, so the dialog is expected to start in the folder of the code
  // file.
  g_app.codeFileName = folder_ + "/code.hex";
  g_app.codeFileTitle = "code.hex";
  ui_.AnswerFileDialog(Path("chosen.sf"));
  Open_Script_File_Dialog();
  ASSERT_EQ(ui_.FileDialogs().size(), 1u);
  EXPECT_EQ(ui_.FileDialogs()[0].request.filter,
            "Script File (*.sf)|*.sf|Script File (*.txt)|*.txt|Any (*.*)|*.*|");
  EXPECT_EQ(ui_.FileDialogs()[0].request.start, folder_ + "/");
  EXPECT_EQ(g_app.scriptLoaded, 1);
  EXPECT_EQ(g_app.scriptFileTitle, "chosen.sf");
  EXPECT_EQ(dialog_.Text(1062), "Script: chosen.sf");
  EXPECT_EQ(g_script.lines, (std::vector<std::string>{"BLANKCHECK", " END"}));

  // No value stands for a cancelled dialog. Cancelling does not keep the previous choice: the
  // loaded flag, the name and the button text go back to no script.
  ui_.AnswerFileDialog(std::nullopt);
  Open_Script_File_Dialog();
  EXPECT_EQ(g_app.scriptLoaded, 0);
  EXPECT_EQ(g_app.scriptFileName, "");
  EXPECT_EQ(dialog_.Text(1062), "Script - none");
}

TEST_F(Script, TheScriptFileProcedureAsksForAScriptWhenNoneIsLoaded) {
  // With nothing loaded RunScript opens the file dialog itself. Cancelling it leads to the box and
  // a result of 0, and the running flag must be clear again on that path too.
  ui_.AnswerFileDialog(std::nullopt);
  ui_.AnswerMessageBox(ui::IDOK, "Script File not present.");
  EXPECT_EQ(RunScript(), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Script File");
  EXPECT_EQ(g_app.scriptRunning.load(), 0);

  std::ofstream(Path("run.sf"), std::ios::binary) << "ERASEFLASH\r\n";
  ui_.AnswerFileDialog(Path("run.sf"));
  // The file chosen in the dialog is loaded and run within the same call, with no second click.
  EXPECT_EQ(RunScript(), 1);
  EXPECT_EQ(g_events, std::vector<std::string>{"procedure 4"});
  EXPECT_EQ(g_app.scriptRunning.load(), 0);
}

}  // namespace
}  // namespace programmer
