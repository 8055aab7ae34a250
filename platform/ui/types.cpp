/*
 * Turns message box flags into answer codes, splits the filter text of file dialogs, and matches
 * file names against the resulting patterns. The default and Escape answers are both derived from
 * the button list, so that list alone decides which answers a box has. The functions share no
 * state.
 */
#include "platform/ui/types.h"

#include <cctype>

namespace platform::ui {

// Unknown types fall back to a lone OK, as MB_OK does, so the list is never empty and
// MessageBoxDefault may call front().
std::vector<int> MessageBoxButtons(uint32_t flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

int MessageBoxDefault(uint32_t flags) {
  const std::vector<int> buttons = MessageBoxButtons(flags);
  // MB_DEFBUTTON2 is 0x100 and gives index 1, which is IDNO in a yes/no box. MB_DEFBUTTON3 gives
  // 2, past the end there, and falls back to IDYES.
  const size_t index = (flags & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

int MessageBoxEscape(uint32_t flags) {
  const std::vector<int> buttons = MessageBoxButtons(flags);
  for (int b : buttons) {
    if (b == IDCANCEL) return IDCANCEL;
  }
  return buttons.size() == 1 ? IDOK : 0;
}

std::vector<FileFilter> ParseFileFilter(const std::string& filter) {
  // Fields alternate description and patterns; an empty description ends
  // the list (the "||" at the end).
  std::vector<std::string> fields;
  std::string field;
  for (char ch : filter) {
    if (ch == '|') {
      fields.push_back(field);
      field.clear();
    } else {
      field += ch;
    }
  }
  // Keeps the last field of a text that does not end in a bar.
  if (!field.empty()) fields.push_back(field);
  std::vector<FileFilter> out;
  for (size_t i = 0; i < fields.size(); i += 2) {
    if (fields[i].empty()) break;
    FileFilter f;
    f.description = fields[i];
    if (i + 1 < fields.size()) {
      std::string pattern;
      // The added semicolon flushes the last pattern. "*.hex; *.bin" gives two patterns without
      // the space, and blank pieces are dropped.
      for (char ch : fields[i + 1] + ";") {
        if (ch == ';') {
          size_t b = pattern.find_first_not_of(' ');
          size_t e = pattern.find_last_not_of(' ');
          if (b != std::string::npos) f.patterns.push_back(pattern.substr(b, e - b + 1));
          pattern.clear();
        } else {
          pattern += ch;
        }
      }
    }
    out.push_back(std::move(f));
  }
  return out;
}

bool MatchFilePattern(const std::string& pattern, const std::string& name) {
  // Iterative '*' matching with one back-track point.
  size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      // The star first stands for nothing; each later mismatch returns here and lets it take one
      // more character. With "*.hex" and "a.b.hex" it ends up covering "a.b".
      mark = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // For "*.*" and "README" the name runs out with ".*" still unmatched, which the last test
  // accepts.
  if (p == pattern.size()) return true;
  // "*.*" matches names without a dot too, as on Windows.
  return pattern.substr(p) == ".*" && star != std::string::npos;
}

}  // namespace platform::ui
