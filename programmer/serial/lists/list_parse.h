// The text forms behind the used list and the IEEE/SN list files, free of
// files and windows: the tokens of a line, the used-entries text made from
// a used-list file's lines, and the pending list made from a list file's
// lines. They read the setup values that decide what a list holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace programmer {

// ---------------------------------------------------------------- tokens

// One token of a list line and where it starts in the line.
struct ListToken {
  std::string text;
  size_t pos = 0;
};

// Splits a line of a list, used-list or pending text: blanks, tabs, CR, LF,
// commas and '=' separate tokens; a token that begins with '"' runs to the
// closing quote (taken without the quotes); a token that begins with ';'
// ends the line, and so does one that begins with '#' when it is not the
// first.
std::vector<ListToken> List_Split(std::string_view line);
std::vector<std::string> List_Tokens(std::string_view line);

// The lines of a list or used-list file as the engine's line reader gives
// them, upper-cased, from an open file.
std::vector<std::string> List_Read_Upper_Lines(std::FILE* file);
// `token` as it must be written so that List_Split reads it back whole:
// in double quotes when it is empty or holds a separator, ';' or '#'. A
// token that holds a '"' as well as a separator cannot be written whole.
std::string List_Quote(const std::string& token);

// A sorted set of text keys (callers upper-case them).
class TextKeySet {
 public:
  void Insert(const std::string& key);
  bool Contains(const std::string& key) const;
  void Clear();
  size_t Size() const { return keys_.size(); }

 private:
  int32_t insertions_ = 0;
  std::set<std::string> keys_;
};

// The pending list of the last reading.
struct PendingList {
  std::string text;      // "  <value>\r\n" per accepted entry; ';' marks a used one
  int32_t kind = 0;      // 1 SN, 2 IEEE, 3 IEEE and SN
  int32_t accepted = 0;  // entries put into the text by the reading
  int32_t pending = 0;   // entries not yet used
  int32_t rejected = 0;  // already used, or of a wrong size
  int32_t snSizeErrors = 0;
  int32_t ieeeSizeErrors = 0;
  size_t readPos = 0;
};

// The lines of a text, split at CR, LF and Ctrl-Z; empty lines left out.
std::vector<std::string_view> Text_Lines(std::string_view text);

// Reads a used-list text (its lines, upper-cased) into a used-entries text:
// one blank, then per line with a token the IEEE field, the "F" token and
// the serial number (view 1: numbered, with the status and the date).
std::string Used_List_Entries(const std::vector<std::string>& lines, int32_t view);
// The lines of a used-entries text as tokens (lines without one left out).
std::vector<std::vector<std::string>> Used_Entries_Lines(const std::string& text);

// Reads a list file's lines (upper-cased) into `out`, refusing entries of a
// wrong size and those the used-entries text already holds. The accepted
// count.
int32_t Pending_List_Parse(const std::vector<std::string>& lines, const std::string& usedEntries,
                           PendingList& out);
// The lines of a pending text not yet used, each without its leading blanks.
std::vector<std::string> Pending_Text_Lines(const std::string& text);

}  // namespace programmer
