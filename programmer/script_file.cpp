/*
 * Reads a script into lines and offers the lookups for working through them: command codes, line
 * kinds, tokens and labels. Script_Read takes the lines from the shared line reader, then, if line
 * numbers are wanted, goes over the same stream a second time byte by byte to find them. That
 * second pass rewinds, so the stream must be seekable, and it has to follow the count of dropped
 * lines. ScriptTokens keeps only a view into the caller's line and moves its start forward.
 */
#include "programmer/script_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "engine/util/text.h"

namespace programmer {

namespace {

// Rows are searched from the top down to the row with code -1, so that row must stay last. Three
// keywords share code 27.
constexpr std::array<ScriptCommand, 38> kCommands = {{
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
}};

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::span<const ScriptCommand> Script_Command_Table() {
  return kCommands;
}

int32_t Script_Command_Code(std::string_view token) {
  token = token.substr(0, kScriptFirstTokenMax);
  for (const ScriptCommand& row : kCommands) {
    if (row.code == -1) break;
    if (SameText(token, row.keyword)) return row.code;
  }
  return -1;
}

namespace {

// The line numbers (from 1) of the first `count` lines of `file` that hold
// a token: the lines the reader kept.
std::vector<int32_t> KeptLineNumbers(std::FILE* file, size_t count) {
  // A line is judged by its first byte that is no separator: a semicolon rules it out, anything
  // else records its number. An empty line, then a line with only a comment, then GOTO A gives the
  // single number 3.
  std::vector<int32_t> numbers;
  std::rewind(file);
  int32_t number = 1;
  bool lineStart = true;  // only separators seen on this line so far
  bool kept = false;
  for (int c = std::fgetc(file); c != EOF && numbers.size() < count; c = std::fgetc(file)) {
    if (c == '\n') {
      ++number;
      lineStart = true;
      kept = false;
      continue;
    }
    if (!lineStart || kept) continue;
    // fgetc gives bytes as 0 to 255, so the byte-order mark can be compared with plain constants.
    if (c == ' ' || c == '\t' || c == '\r' || c == ',' || c == '=' || c == 0xEF || c == 0xBB ||
        c == 0xBF) {
      continue;  // separators, and the bytes of a byte-order mark
    }
    lineStart = false;
    if (c != ';') {
      kept = true;
      numbers.push_back(number);
    }
  }
  return numbers;
}

}  // namespace

std::vector<std::string> Script_Read(std::FILE* file, std::vector<int32_t>* numbers,
                                     size_t* dropped) {
  std::vector<std::string> lines;
  Line_Reader_Reset();
  // At the limit the size test stops the loop before another read, leaving the next line for the
  // dropped count.
  while (lines.size() < kScriptLinesMax && Line_Read(0, file) != 0) {
    if (Line_Next_Token(-1) == 0) continue;
    std::string line = g_lineBuffer;
    const size_t comment = line.find(';');
    if (comment != std::string::npos) line.resize(comment);
    while (!line.empty() && IsBlank(line.back())) line.pop_back();
    lines.push_back(std::move(line));
  }
  if (dropped != nullptr) {
    *dropped = 0;
    while (Line_Read(0, file) != 0) {
      if (Line_Next_Token(-1) != 0) ++*dropped;
    }
  }
  // Must come after the dropped count, which continues from the current position, while this
  // rewinds the stream. It also comes before the end line is added, which has no number in the
  // file.
  if (numbers != nullptr) *numbers = KeptLineNumbers(file, lines.size());
  lines.emplace_back(kScriptEndLine);
  return lines;
}

ScriptLineKind Script_Line_Kind(std::string_view line) {
  if (!line.empty() && line[0] == '>') return ScriptLineKind::kLabel;
  if (!line.empty() && line[0] == '"') return ScriptLineKind::kMessage;
  return ScriptLineKind::kCommand;
}

namespace {

// The text from where Text_Separators_End(mode, text) takes it; empty where
// it would empty it. Either way a zero follows it.
std::string_view RestFrom(int mode, const char* text) {
  // A null result becomes an empty literal, so data() can still be passed on as a terminated
  // string by Next.
  const char* rest = Text_Separators_End(mode, text);
  return std::string_view(rest != nullptr ? rest : "");
}

}  // namespace

ScriptTokens::ScriptTokens(const char* line) : text_(RestFrom(-1, line)) {}

std::string_view ScriptTokens::TokenView(size_t size) const {
  if (size == 0) return {};
  size_t first = 0;
  size_t end = 0;
  if (!text_.empty() && text_[0] == '"') {
    first = 1;
    // An unclosed quote makes find return npos, and the token then runs to the line's end. The
    // final substr allows size - 1 characters, so a size of 4 gives at most 3.
    end = std::min(text_.find('"', 1), text_.size());
  } else {
    while (end < text_.size() && !IsBlank(text_[end])) ++end;
  }
  return text_.substr(first, std::min(end - first, size - 1));
}

bool ScriptTokens::Next() {
  if (text_.empty()) return false;
  text_ = RestFrom(1, text_.data());
  return !text_.empty();
}

int32_t Script_Find_Label(std::span<const std::string> lines, std::string_view label) {
  if (label.empty()) return -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Checking the length first keeps line[0] and the substr inside the line. The first line that
    // begins with the label wins, so >RUN2 answers a search for RUN if it comes earlier.
    if (line.size() < label.size() + 1 || line[0] != '>') continue;
    if (SameText(std::string_view(line).substr(1, label.size()), label)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

}  // namespace programmer
