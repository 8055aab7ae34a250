// The script file, without any window: reading a script into its lines,
// the command table, the line kinds, the tokens of a line and the label
// search. The interpreter (script.h) runs what this reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace programmer {

// At most this many lines are read; the end line follows them.
inline constexpr size_t kScriptLinesMax = 1000;
inline constexpr char kScriptEndLine[] = " END";
// Longest keyword that the table may hold, and the longest first token
// that is compared with the keywords.
inline constexpr size_t kScriptKeywordMax = 27;
inline constexpr size_t kScriptFirstTokenMax = 25;
// Longest label and message text.
inline constexpr size_t kScriptLabelMax = 50;
inline constexpr size_t kScriptMessageMax = 200;

struct ScriptCommand {
  int32_t code = 0;
  const char* keyword = "";
};

// The 37 rows of the command table and the end row (code -1).
std::span<const ScriptCommand> Script_Command_Table();

// The command code of `token` (equal to a keyword in length and text,
// either case; the first matching row wins); -1 when none matches. Only
// the first kScriptFirstTokenMax characters of the token count.
int32_t Script_Command_Code(std::string_view token);

// Reads a script: lines of up to 1024 characters (tabs expanded), lines
// without a token skipped, leading separators dropped, each line cut at its
// first ';' and stripped of trailing blanks and tabs; at most 1000 lines,
// then the end line " END". Uses the shared line reader. `numbers`, when
// given, gets the file's line number (from 1) of each line kept (lines
// part at LF, CR LF or CR alone); `dropped` the number of lines past the
// 1000th that would have been kept.
std::vector<std::string> Script_Read(std::FILE* file, std::vector<int32_t>* numbers = nullptr,
                                     size_t* dropped = nullptr);
// The same into `lines` and `numbers`, which are emptied first and keep
// their room.
void Script_Read_Into(std::FILE* file, std::vector<std::string>* lines,
                      std::vector<int32_t>* numbers = nullptr, size_t* dropped = nullptr);

enum class ScriptLineKind { kLabel, kMessage, kCommand };
ScriptLineKind Script_Line_Kind(std::string_view line);

// The tokens of one line, in the system's separator rules (blank, tab, CR,
// LF, ',' and '='). A token that begins with '"' runs to the closing quote.
// The line ends at its first zero. The tokens are read in place: the line
// must stay as it is while they are read.
class ScriptTokens {
 public:
  explicit ScriptTokens(const char* line);
  explicit ScriptTokens(const std::string& line) : ScriptTokens(line.c_str()) {}
  explicit ScriptTokens(std::string&&) = delete;
  // The current token, at most `size` - 1 characters; empty at the end.
  std::string Token(size_t size = 1024) const { return std::string(TokenView(size)); }
  // The same, in the line itself.
  std::string_view TokenView(size_t size = 1024) const;
  // Moves to the next token; false when there is none.
  bool Next();
  // The rest of the line from the current token on.
  std::string Rest() const { return std::string(text_); }
  bool AtEnd() const { return text_.empty(); }

 private:
  // Up to the line's end: a zero follows it.
  std::string_view text_;
};

// The index of the first label line that begins with '>' followed by
// `label` (either case, over the length of '>' and the label); -1 when
// the label is empty or no line matches.
int32_t Script_Find_Label(std::span<const std::string> lines, std::string_view label);

}  // namespace programmer
