// The switch search and the argument cut of the command line.
#include "programmer/edition/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace programmer {
namespace {

struct SearchCase {
  const char* name;
  std::string commandLine;
  std::string option;
  int32_t found;
  std::string argument;
};

void PrintTo(const SearchCase& c, std::ostream* os) {
  *os << c.name;
}

class SwitchSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SwitchSearch, FindsTheSwitchAndCutsItsArgument) {
  const SearchCase& c = GetParam();
  g_commandLine = c.commandLine;
  g_switchArgument = "left over";
  EXPECT_EQ(Command_Line_Find_Option(c.option), c.found);
  EXPECT_EQ(g_switchArgument, c.argument);
}

const SearchCase kSearchCases[] = {
    // A path with a blank in a folder name keeps the blank; the argument
    // ends before the blank that precedes the next switch.
    {"CodePathWithBlank", "-cf /home/my files/app.hex -nf list.txt", "-cf", 1,
     "/home/my files/app.hex"},
    {"ListAfterCodePath", "-cf /home/my files/app.hex -nf list.txt", "-nf", 1, "list.txt"},
    {"TabBeforeNextSwitch", "-cf /a b/c.hex\t-nf x.txt", "-cf", 1, "/a b/c.hex"},
    // A dash inside a path that follows no blank is no switch.
    {"DashInsidePath", "-cf /tmp/my-cf/a.hex -sf s.cfg", "-cf", 1, "/tmp/my-cf/a.hex"},
    // A blank before a dash that begins no switch does not cut.
    {"DashWordInPath", "-cf /tmp/a -b/c.hex", "-cf", 1, "/tmp/a -b/c.hex"},
    // Switches match without regard to case, in the search and in the cut.
    {"MixedCaseSwitch", "-CF code.hex -Nf list.txt", "-cf", 1, "code.hex"},
    {"MixedCaseSearch", "-sF setup.cfg", "-Sf", 1, "setup.cfg"},
    {"UpperLock", "-LOCK", "-lock", 1, ""},
    {"LockNotThere", "-sf setup.cfg", "-lock", 0, ""},
    // A switch matches as the beginning of a token.
    {"LongerTokenMatches", "-locked", "-lock", 1, ""},
    {"SwitchInsideTokenDoesNot", "x-cf a.hex", "-cf", 0, ""},
    // The argument runs to the next switch: a switch as the next token is
    // taken as the argument's text.
    {"SwitchWithoutArgument", "-lock -sf s.cfg", "-lock", 1, "-sf s.cfg"},
    {"RfWithPrj", "-prj /p/board.QVCCprj -rf run.sf", "-prj", 1, "/p/board.QVCCprj"},
    {"RfAfterPrj", "-prj /p/board.QVCCprj -rf run.sf", "-rf", 1, "run.sf"},
    // Leading separators and the tokenizer's separators.
    {"LeadingBlanks", "   -yqd 12345", "-yqd", 1, "12345"},
    {"EqualsSeparates", "-sf=setup.cfg", "-sf", 1, "setup.cfg"},
    {"SemicolonEndsText", "-sf a.cfg ; -cf b.hex", "-cf", 0, ""},
    // Trailing blanks go, but never below three characters.
    {"TrailingBlanksTrimmed", "-cf a.hex   -nf l.txt", "-cf", 1, "a.hex"},
    {"TrimStopsAtThree", "-yqd 12   -cf a.hex", "-yqd", 1, "12 "},
    // The single '-' matches any token that begins with one.
    {"AnyDash", "board -x", "-", 1, ""},
    {"NoDash", "board.QVCCprj", "-", 0, ""},
    {"EmptyLine", "", "-", 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, SwitchSearch, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, OnlyTheFirst1024CharactersAreSearched) {
  g_commandLine = std::string(1030, 'a') + " -sf x.cfg";
  EXPECT_EQ(Command_Line_Find_Option("-sf"), 0);
  g_commandLine = std::string(1000, 'a') + " -sf x.cfg";
  EXPECT_EQ(Command_Line_Find_Option("-sf"), 1);
  EXPECT_EQ(g_switchArgument, "x.cfg");
}

TEST(CommandLine, ArgumentsJoinWithSingleBlanks) {
  const char* argv[] = {"Quelvane-CC", "-cf", "/home/my files/app.hex", "-lock"};
  EXPECT_EQ(Command_Line_From_Args(4, argv), "-cf /home/my files/app.hex -lock");
  EXPECT_EQ(Command_Line_From_Args(1, argv), "");
}

TEST(CommandLine, ProjectExtensionOfTheWholeLine) {
  struct Case {
    const char* line;
    bool project;
  } cases[] = {
      {"/home/a b/board.QVCCprj", true},      {"board.qvccPRJ", true},
      {"board.QVCCprj.bak", false},           {"/dir.QVCCprj/board", false},
      {"-prj board.QVCCprj -rf x.sf", false}, {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Command_Line_Has_Extension(c.line, "QVCCprj"), c.project) << c.line;
  }
}

}  // namespace
}  // namespace programmer
