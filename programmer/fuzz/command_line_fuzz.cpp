// Feeds arbitrary bytes to the command-line search as the text after the
// program name, for every switch. Whatever the input, the search answers 0
// or 1, a switch not found has no argument, an argument is no longer than
// the line and holds no further switch after a blank, and the extension
// test never reads past the text.

#include <strings.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "programmer/edition/command_line.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// True when a switch of the table follows a blank or a tab in `text`.
bool HoldsSwitch(const std::string& text) {
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i - 1] != ' ' && text[i - 1] != '\t') continue;
    for (std::string_view option : programmer::kCommandLineSwitches) {
      if (strncasecmp(text.c_str() + i, option.data(), option.size()) == 0) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace programmer;
  g_commandLine.assign(reinterpret_cast<const char*>(data), size);
  for (std::string_view option : kCommandLineSwitches) {
    const int32_t found = Command_Line_Find_Option(option);
    Check(found == 0 || found == 1);
    if (found == 0) {
      Check(g_switchArgument.empty());
      continue;
    }
    Check(g_switchArgument.size() <= g_commandLine.size());
    Check(!HoldsSwitch(g_switchArgument));
  }
  Command_Line_Has_Extension(g_commandLine, "prj");
  Command_Line_Has_Extension(g_commandLine, "");
  return 0;
}
