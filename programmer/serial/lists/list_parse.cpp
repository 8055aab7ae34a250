/*
 * Turns the lines of used-list and list files into two in-memory texts and reads those texts back.
 * Tokens come from one walker, ForEachToken, and what is written through AppendQuoted is meant to
 * be split again by that same walker, so the two must agree on separators and quoting.
 * Used_List_Entries condenses a used list; Pending_List_Parse reads that result through
 * Used_Entries_Lines, builds sets of taken keys and lets only unused entries of the right size
 * into the pending text. Parsing is steered by g_setup and also writes to it, since list keywords
 * can change the serial number size and memory format.
 */
#include "programmer/serial/lists/list_parse.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/setup/setup_keys.h"
#include "engine/util/numbers.h"
#include "engine/util/text.h"

namespace programmer {

namespace {

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 63 characters, which is ample for the single integers formatted here but
// not for free text.
std::string Printf(const char* format, ...) {
  char text[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '=';
}

std::string Upper(std::string text) {
  // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
  // char above 0x7F can be.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

int32_t CustomSize() {
  // The setup value is clamped on each call, so a size set by a keyword in the list applies to the
  // entries that follow it.
  return std::clamp(g_setup.Custom_SN_size, 0, 256);
}

std::string FormatToken() {
  return Printf("F%i", g_setup.SNDispFormatIndex);
}

}  // namespace

// The returned views point into `text`, so it must outlive them. A CR LF pair yields an empty
// piece between its two characters, which the length test drops.
std::vector<std::string_view> Text_Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find_first_of("\r\n\x1A", pos);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    if (stop > pos) lines.push_back(text.substr(pos, stop - pos));
    pos = stop + 1;
  }
  return lines;
}

namespace {

// Hands `take` each token of `line` in order, as its position and its text
// (without the quotes of a quoted one), as List_Split splits the line.
template <typename Take>
void ForEachToken(std::string_view line, Take take) {
  size_t pos = 0;
  bool any = false;
  while (pos < line.size()) {
    if (IsSeparator(line[pos])) {
      ++pos;
      continue;
    }
    const char c = line[pos];
    // Both characters are tested only where a token starts, so `ab;c ;d` gives the one token
    // `ab;c`. `any` lets a leading '#' through as a list keyword, while a later one ends the line.
    if (c == ';' || (c == '#' && any)) break;
    const size_t start = pos;
    if (c == '"') {
      const size_t close = line.find('"', pos + 1);
      // A quote that is never closed takes the rest of the line. The position handed over is that
      // of the opening quote, not of the text after it.
      const size_t end = close == std::string_view::npos ? line.size() : close;
      take(start, line.substr(pos + 1, end - pos - 1));
      pos = close == std::string_view::npos ? line.size() : close + 1;
    } else {
      size_t end = pos;
      while (end < line.size() && !IsSeparator(line[end])) ++end;
      take(start, line.substr(pos, end - pos));
      pos = end;
    }
    any = true;
  }
}

// A token where it stands in its line.
struct TokenView {
  size_t pos;
  std::string_view text;
};

void AppendQuoted(std::string& out, std::string_view token) {
  // An empty token must be written as a pair of quotes; otherwise it would vanish on reading and
  // the fields after it would move one place forward.
  bool quote = token.empty();
  for (char c : token) {
    if (IsSeparator(c) || c == ';' || c == '#') quote = true;
  }
  if (quote) out += '"';
  out.append(token);
  if (quote) out += '"';
}

size_t TokenCount(std::string_view line) {
  size_t count = 0;
  ForEachToken(line, [&count](size_t, std::string_view) { ++count; });
  return count;
}

}  // namespace

// Walks the line twice, first to count and then to fill, so the vector is allocated once. The
// texts are copies and do not depend on `line` afterwards.
std::vector<ListToken> List_Split(std::string_view line) {
  std::vector<ListToken> tokens;
  tokens.reserve(TokenCount(line));
  ForEachToken(line, [&tokens](size_t pos, std::string_view text) {
    tokens.push_back(ListToken{std::string(text), pos});
  });
  return tokens;
}

std::vector<std::string> List_Tokens(std::string_view line) {
  std::vector<std::string> texts;
  texts.reserve(TokenCount(line));
  ForEachToken(line, [&texts](size_t, std::string_view text) { texts.emplace_back(text); });
  return texts;
}

std::string List_Quote(const std::string& token) {
  std::string quoted;
  AppendQuoted(quoted, token);
  return quoted;
}

void TextKeySet::Insert(const std::string& key) {
  ++insertions_;
  keys_.insert(key);
}

// The counter only short-cuts lookups in a set that never received a key. Clear leaves it as it
// is, and lookups then still answer false from the emptied set.
bool TextKeySet::Contains(const std::string& key) const {
  if (insertions_ == 0) return false;
  return keys_.count(key) != 0;
}

void TextKeySet::Clear() {
  keys_.clear();
}

std::string Used_List_Entries(const std::vector<std::string>& lines, int32_t view) {
  std::string text = " ";
  int32_t count = 0;
  std::vector<TokenView> tokens;
  for (const std::string& line : lines) {
    // The tokens are views into the current line, so they are dropped before the next line is
    // split.
    tokens.clear();
    ForEachToken(line, [&tokens](size_t pos, std::string_view token) {
      tokens.push_back(TokenView{pos, token});
    });
    if (tokens.empty()) continue;
    ++count;
    // Lines without a token are not counted, so the numbers run without gaps: the seventh device
    // shows as 0007.
    if (view != 0) text += Printf(" %4.4i  ", count);
    AppendQuoted(text, tokens[0].text.substr(0, 16));
    text += " \t";
    if (tokens.size() > 1 && !tokens[1].text.empty() && tokens[1].text[0] == 'F') {
      text.append(tokens[1].text.substr(0, 3));
    }
    if (tokens.size() > 2) {
      text += " \t";
      AppendQuoted(text, tokens[2].text.substr(0, 768));
      if (view != 0) {
        text += " \t";
        if (tokens.size() > 3) text.append(tokens[3].text.substr(0, 2));
        text += "\t";
        // The date from its month name, the second word after "(" (the
        // seventh token of a line with status characters).
        size_t month = 6;
        // For `( Mon Jan ...` after a status token, "(" is token 4 and the month token 6, equal to
        // the default; without a status token they are 3 and 5.
        for (size_t i = 3; i < tokens.size(); ++i) {
          if (tokens[i].text == "(") {
            month = i + 2;
            break;
          }
        }
        // Copied from the raw line rather than from tokens, so the date keeps its own spacing;
        // substr stops at the line end when fewer than 18 characters remain.
        if (tokens.size() > month) text += std::string_view(line).substr(tokens[month].pos, 18);
      }
    }
    text += "\r\n";
  }
  return text;
}

std::vector<std::vector<std::string>> Used_Entries_Lines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  for (std::string_view line : Text_Lines(text)) {
    std::vector<std::string> tokens = List_Tokens(line);
    if (!tokens.empty()) lines.push_back(std::move(tokens));
  }
  return lines;
}

// Resets `p`, collects the used keys, then goes through the list once from top to bottom, so a
// keyword affects only what comes after it. Changes made to g_setup by keywords remain after the
// return.
int32_t Pending_List_Parse(const std::vector<std::string>& lines, const std::string& usedEntries,
                           PendingList& p) {
  p = PendingList{};
  TextKeySet ieeeSet;
  TextKeySet snSet;
  if (g_setup.IEEEAddressOption == 5 || g_setup.IEEEAddressOption == 6 ||
      g_setup.SerializationEnable == 1) {
    const std::string format = FormatToken();
    const bool snKeys = g_setup.SerializationEnable == 1 &&
                        (g_setup.SNDispFormatIndex == 6 || g_setup.SNDispFormatIndex == 7);
    for (const std::vector<std::string>& tokens : Used_Entries_Lines(usedEntries)) {
      if (g_setup.IEEEAddressOption == 5 || g_setup.IEEEAddressOption == 6)
        ieeeSet.Insert(Upper(tokens[0].substr(0, 30)));
      // A used serial number blocks a new one only if it was recorded under the current display
      // format: with index 7, lines marked F7 count and F6 lines are ignored. Without keys in a
      // set, its duplicate check refuses nothing.
      if (snKeys && tokens.size() > 2 && strcasecmp(tokens[1].c_str(), format.c_str()) == 0) {
        snSet.Insert(Upper(tokens[2].substr(0, 257)));
      }
    }
  }
  int32_t kind = 0;
  std::string snPrefix, snSuffix, ieeePrefix, ieeeSuffix;
  for (const std::string& line : lines) {
    const std::vector<std::string> tokens = List_Tokens(line);
    if (tokens.empty()) continue;
    const std::string& first = tokens[0];
    // '=' is a separator, so `#SN_PREFIX=AB` and `#SN_PREFIX AB` both give AB as the argument.
    const std::string argument = tokens.size() > 1 ? tokens[1] : std::string();
    if (first[0] == '#') {
      int32_t listKind = 0;
      if (StartsWith(first, "#SN_LIST")) listKind = 1;
      if (StartsWith(first, "#IEEE_LIST")) listKind = 2;
      if (StartsWith(first, "#IEEE_SN_LIST")) listKind = 3;
      if (listKind != 0) {
        // The last list keyword decides what the entries are: entries of
        // another kind taken before it would be read as the wrong values.
        if (listKind != kind) {
          p.text.clear();
          p.accepted = 0;
        }
        kind = listKind;
      } else if (kind == 1 || kind == 3) {
        if (StartsWith(first, "#SN_SIZE")) {
          const int32_t size = Text_To_Int(argument.c_str());
          // Sizes outside 4 to 256 are ignored. With size 8 in force and three entries accepted,
          // `#SN_SIZE 12` moves those three to the rejected and size-error counts and restarts the
          // text empty.
          if (size >= 4 && size <= 256) {
            // Serial numbers taken under another size no longer fit.
            if (size != g_setup.Custom_SN_size && p.accepted > 0) {
              p.snSizeErrors += p.accepted;
              p.rejected += p.accepted;
              p.accepted = 0;
              p.text.clear();
            }
            g_setup.Custom_SN_size = size;
          }
        } else if (StartsWith(first, "#SN_PREFIX")) {
          snPrefix = argument.substr(0, 768);
        } else if (StartsWith(first, "#SN_SUFFIX")) {
          snSuffix = argument.substr(0, 768);
        } else if (StartsWith(first, "#SN_HEX_MSB")) {
          g_setup.SNMemFormatIndex = 4;
        } else if (StartsWith(first, "#SN_HEX_LSB")) {
          g_setup.SNMemFormatIndex = 3;
        } else if (StartsWith(first, "#SN_ASCII")) {
          g_setup.SNMemFormatIndex = 2;
        } else if (StartsWith(first, "#IEEE_PREFIX")) {
          ieeePrefix = argument.substr(0, 24);
        } else if (StartsWith(first, "#IEEE_SUFFIX")) {
          ieeeSuffix = argument.substr(0, 24);
        }
      }
      continue;
    }
    // Entries ahead of the first list keyword have no known meaning; they are skipped and not
    // counted as rejected.
    if (kind == 0) continue;
    // The entries are taken whole, so an overlong one fails the size check
    // instead of being cut to size.
    std::string ieee, sn;
    bool hasSn = false;
    if (kind == 1) {
      sn = (snPrefix + first + snSuffix).substr(0, 768);
      hasSn = true;
    } else {
      // Keeping 17 characters is enough to tell an overlong address from a valid one of 16. The
      // 768 limit for serial numbers works alike, since the largest size is 256.
      ieee = (ieeePrefix + first + ieeeSuffix).substr(0, 17);
      if (kind == 3 && tokens.size() > 1) {
        sn = (snPrefix + tokens[1] + snSuffix).substr(0, 768);
        hasSn = true;
      }
    }
    const bool ieeeSizeOk = ieee.size() == 16;
    // A pair line without its serial number counts as an SN of wrong size.
    const bool snSizeOk = hasSn && static_cast<int32_t>(sn.size()) == CustomSize();
    bool accept = true;
    // An entry adds to at most one size counter: a pair with both values wrong counts as an IEEE
    // error only. Already used entries raise just `rejected`, so that total less the two size
    // counters gives their number.
    if (kind != 1 && !ieeeSizeOk) {
      ++p.ieeeSizeErrors;
      accept = false;
    } else if (kind != 2 && !snSizeOk) {
      ++p.snSizeErrors;
      accept = false;
    } else if ((kind != 2 && snSet.Contains(Upper(sn))) ||
               (kind != 1 && ieeeSet.Contains(Upper(ieee)))) {
      accept = false;
    }
    if (!accept) {
      ++p.rejected;
      continue;
    }
    // Values are quoted where needed so that a serial number with a blank, such as `AB 12`, comes
    // back as one token when the pending text is split.
    p.text += "  ";
    if (kind == 1) p.text += List_Quote(sn);
    if (kind == 2) p.text += List_Quote(ieee);
    if (kind == 3) p.text += List_Quote(ieee) + " \t" + List_Quote(sn);
    p.text += "\r\n";
    ++p.accepted;
  }
  p.readPos = 0;
  p.pending = p.accepted;
  p.kind = kind;
  return p.accepted;
}

std::vector<std::string> Pending_Text_Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string_view line : Text_Lines(text)) {
    const size_t first = line.find_first_not_of(" \t");
    // The ';' test looks at the first character after the blanks, so a used mark is recognised
    // with or without indentation.
    if (first == std::string_view::npos || line[first] == ';') continue;
    lines.emplace_back(line.substr(first));
  }
  return lines;
}

std::vector<std::string> List_Read_Upper_Lines(std::FILE* file) {
  std::vector<std::string> lines;
  // The reader is reset before the first read, and each line is copied out of the global buffer
  // before the next one is fetched. Reading ends at the first result of zero or less; the file
  // stays open for the caller.
  Line_Reader_Reset();
  while (Line_Read('U', file) > 0) lines.emplace_back(g_lineBuffer);
  return lines;
}

}  // namespace programmer
