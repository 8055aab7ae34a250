// The program's command line: the text after the program name, searched
// for switches that begin tokens, each taking the text up to the next
// switch as its argument (so a path may hold blanks).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace programmer {

// The text after the program name as the process received it; empty when
// there was none.
extern std::string g_commandLine;
// The argument of the switch found last; emptied at the start of every
// search.
extern std::string g_switchArgument;

// The switches, in the order the argument cut compares them.
inline constexpr std::array<std::string_view, 7> kCommandLineSwitches = {
    "-lock", "-sf", "-cf", "-rf", "-nf", "-prj", "-yqd"};

// The command-line text of a program started with `argc` and `argv`: the
// arguments after the program name joined by single blanks, as the text
// read before a shell split it.
std::string Command_Line_From_Args(int argc, const char* const* argv);

// 1 when a token of g_commandLine begins with `option` (compared without
// regard to case, over the option's length), else 0. On 1,
// g_switchArgument holds the option's argument (possibly empty).
int32_t Command_Line_Find_Option(std::string_view option);

// Cuts the argument out of the shared line buffer, which begins at the
// token after the switch: the text up to the first switch of the table
// that follows a blank or tab, less trailing blanks and tabs (never below
// 3 characters by that trim). Stores it in g_switchArgument.
void Command_Line_Take_Argument();

// True when the whole command line is a path whose extension (after the
// last '.') is `extension`, compared without regard to case.
bool Command_Line_Has_Extension(const std::string& commandLine, std::string_view extension);

}  // namespace programmer
