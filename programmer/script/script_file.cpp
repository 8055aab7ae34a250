/*
 * Turns a script file into a vector of lines and supplies what is needed to walk them: command
 * codes, line kinds, tokens and label positions. Script_Read_Into pulls the lines through the
 * shared line reader, whose buffer and length are globals, so two readings must not be
 * interleaved. A line read this way can be sorted with Script_Line_Kind and split in place with
 * ScriptTokens, and its first token looked up with Script_Command_Code. That lookup goes through
 * an index by keyword length, which is built at compile time.
 */
#include "programmer/script/script_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/util/text.h"

namespace programmer {

namespace {

// The row with code -1 must stay last, because building the index stops there. Codes may repeat:
// VERIFYFUSE, VERIFYPASSWORD and VERIFYACCESS share 27, so the code alone does not tell which of
// them the script used.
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

namespace {

// The rows of the command table by the length of their keyword, each
// length's rows in table order.
struct CommandsByLength {
  std::array<uint8_t, kCommands.size()> rows{};
  // The rows of keywords `size` long: rows[first[size]] up to rows[first[size + 1]].
  std::array<uint8_t, kScriptKeywordMax + 2> first{};
};

// Passes over the table once per length and packs the row numbers. IF (row 3) is the one keyword
// of length 2 and END (row 4) the one of length 3, so rows begins 3, 4 and first[2], first[3],
// first[4] are 0, 1, 2.
constexpr CommandsByLength MakeCommandsByLength() {
  CommandsByLength index;
  size_t taken = 0;
  for (size_t size = 0; size <= kScriptKeywordMax; ++size) {
    index.first[size] = static_cast<uint8_t>(taken);
    for (size_t row = 0; kCommands[row].code != -1; ++row) {
      if (std::string_view(kCommands[row].keyword).size() == size) {
        index.rows[taken++] = static_cast<uint8_t>(row);
      }
    }
  }
  index.first[kScriptKeywordMax + 1] = static_cast<uint8_t>(taken);
  return index;
}

constexpr CommandsByLength kCommandsByLength = MakeCommandsByLength();
// Every keyword has its place, and no first token compared is longer than
// the index reaches.
static_assert(kCommandsByLength.first[kScriptKeywordMax + 1] == kCommands.size() - 1);
static_assert(kScriptFirstTokenMax <= kScriptKeywordMax);

}  // namespace

int32_t Script_Command_Code(std::string_view token) {
  // The cut also keeps token.size() + 1 inside the index. An empty token meets an empty range,
  // since no keyword has length 0, and gives -1.
  token = token.substr(0, kScriptFirstTokenMax);
  // Only the rows of the token's length can match it.
  const size_t end = kCommandsByLength.first[token.size() + 1];
  for (size_t i = kCommandsByLength.first[token.size()]; i < end; ++i) {
    const ScriptCommand& row = kCommands[kCommandsByLength.rows[i]];
    if (SameText(token, row.keyword)) return row.code;
  }
  return -1;
}

void Script_Read_Into(std::FILE* file, std::vector<std::string>* lines,
                      std::vector<int32_t>* numbers, size_t* dropped) {
  lines->clear();
  if (numbers != nullptr) numbers->clear();
  Line_Reader_Reset();
  // The size test comes before the read: once the limit is reached, the next line is still in the
  // file for the dropped count below.
  while (lines->size() < kScriptLinesMax && Line_Read(0, file) != 0) {
    if (Line_Next_Token(-1) == 0) continue;
    // Up to the comment, without the blanks and tabs before it.
    size_t size = static_cast<size_t>(g_lineLength);
    if (const void* comment = std::memchr(g_lineBuffer, ';', size)) {
      size = static_cast<size_t>(static_cast<const char*>(comment) - g_lineBuffer);
    }
    while (size > 0 && IsBlank(g_lineBuffer[size - 1])) --size;
    lines->emplace_back(g_lineBuffer, size);
    // Pushed together with the line, so both vectors share their indexes; the end line added last
    // has no number, which leaves numbers one shorter.
    if (numbers != nullptr) numbers->push_back(Line_Number());
  }
  if (dropped != nullptr) {
    *dropped = 0;
    while (Line_Read(0, file) != 0) {
      if (Line_Next_Token(-1) != 0) ++*dropped;
    }
  }
  lines->emplace_back(kScriptEndLine);
}

std::vector<std::string> Script_Read(std::FILE* file, std::vector<int32_t>* numbers,
                                     size_t* dropped) {
  std::vector<std::string> lines;
  Script_Read_Into(file, &lines, numbers, dropped);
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
  // Falling back to a literal instead of a null view keeps data() pointing at a terminated string,
  // which Next and TokenView rely on.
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
    // Without a closing quote, find gives npos and the token runs to the end of the line. For "OK"
    // in quotes, first is 1 and end is 3, so the two letters between are returned.
    end = std::min(text_.find('"', 1), text_.size());
  } else {
    end = std::min(std::strcspn(text_.data(), " \t"), text_.size());  // a zero follows the text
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
    // The length test comes first, so line[0] and the substr are within the line. Only the label's
    // length is compared: RUN also matches a line >RUN2 if that one stands earlier.
    if (line.size() < label.size() + 1 || line[0] != '>') continue;
    if (SameText(std::string_view(line).substr(1, label.size()), label)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

}  // namespace programmer
