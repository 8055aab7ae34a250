/*
 * Searches the stored command line for a switch and extracts its argument. Each search copies
 * g_commandLine into the shared g_lineBuffer, steps through it by token and, on a match, has
 * Command_Line_Take_Argument cut the rest. The stored text stays intact, so searches can be
 * repeated in any order, but each one replaces g_switchArgument.
 */
#include "programmer/edition/command_line.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "engine/util/text.h"

namespace programmer {

std::string g_commandLine;
std::string g_switchArgument;

namespace {

bool StartsWithNoCase(const char* text, std::string_view prefix) {
  return strncasecmp(text, prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::string Command_Line_From_Args(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

int32_t Command_Line_Find_Option(std::string_view option) {
  const size_t length = std::min<size_t>(g_commandLine.size(), kLineMax);
  std::memcpy(g_lineBuffer, g_commandLine.data(), length);
  g_lineBuffer[length] = 0;
  g_switchArgument.clear();
  // An empty prefix would match the first token.
  if (option.empty()) return 0;

  int left = Line_Next_Token(-1);
  while (left > 0) {
    if (StartsWithNoCase(g_lineBuffer, option)) {
      // A switch that ends the line still counts as found, with an empty argument.
      if (Line_Next_Token(1) > 0) Command_Line_Take_Argument();
      return 1;
    }
    left = Line_Next_Token(1);
  }
  return 0;
}

void Command_Line_Take_Argument() {
  char* text = g_lineBuffer;
  for (size_t i = 1; text[i] != 0; ++i) {
    if (text[i] != '-') continue;
    // A dash inside a name does not cut: "my-cfg.hex -SF x" yields "my-cfg.hex".
    const bool afterBlank = text[i - 1] == ' ' || text[i - 1] == '\t';
    if (!afterBlank) continue;
    for (std::string_view option : kCommandLineSwitches) {
      if (StartsWithNoCase(text + i, option)) {
        text[i - 1] = 0;
        break;
      }
    }
    // The inner break leaves only the switch loop; the zero just written ends the scan.
    if (text[i - 1] == 0) break;
  }
  size_t length = std::strlen(text);
  while (length > 3 && (text[length - 1] == ' ' || text[length - 1] == '\t')) --length;
  text[length] = 0;
  g_switchArgument.assign(text, length);
}

bool Command_Line_Has_Extension(const std::string& commandLine, std::string_view extension) {
  const size_t dot = commandLine.rfind('.');
  if (dot == std::string::npos) return false;
  const size_t slash = commandLine.find_last_of("/\\");
  // The last dot belongs to a folder name, as in "/a.b/file".
  if (slash != std::string::npos && slash > dot) return false;
  const std::string_view have = std::string_view(commandLine).substr(dot + 1);
  return have.size() == extension.size() &&
         strncasecmp(have.data(), extension.data(), extension.size()) == 0;
}

}  // namespace programmer
