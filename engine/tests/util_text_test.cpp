#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/util/text.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File FileWith(const std::string& bytes) {
  File f(std::tmpfile());
  std::fwrite(bytes.data(), 1, bytes.size(), f.get());
  std::rewind(f.get());
  Line_Reader_Reset();
  return f;
}

std::vector<std::string> ReadAll(const std::string& bytes, int mode) {
  File f = FileWith(bytes);
  std::vector<std::string> lines;
  while (Line_Read(mode, f.get()) != 0) lines.emplace_back(g_lineBuffer);
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, LineEndsCaseModesAndEmptyLines) {
  struct Case {
    std::string bytes;
    int mode;
    Lines want;
  };
  const Case cases[] = {
      {"ab\r\ncd\r\n", 'N', {"ab", "cd"}},
      {"ab\ncd\n", 'N', {"ab", "cd"}},                      // LF-only files read alike
      {"ab\rcd", 'N', {"ab", "cd"}},                        // last line without a line end
      {"\r\n\r\n\nab\n\n\ncd\r\n\r\n", 'N', {"ab", "cd"}},  // empty lines skipped
      {"ab\x1A"
       "cd",
       'N',
       {"ab", "cd"}},                         // 0x1A ends a line
      {"MiXed 0x1F\n", 'l', {"mixed 0x1f"}},  // mode in either case
      {"MiXed 0x1f\n", 'U', {"MIXED 0X1F"}},
      {"MiXed\n", 'X', {"MiXed"}},
      {"", 'N', {}},
      {"\r\n\r\n", 'N', {}},
      // A UTF-8 byte-order mark is skipped at the start of the file only.
      {"\xEF\xBB\xBF:ab\r\ncd\r\n", 'N', {":ab", "cd"}},
      {"\xEF\xBB\xBF\r\nab", 'N', {"ab"}},
      {"\xEF\xBB\xBF", 'N', {}},
      {"ab\n\xEF\xBB\xBF" "cd\n", 'N', {"ab", "\xEF\xBB\xBF" "cd"}},
      {"\xEF\xBB" "ab\n", 'N', {"\xEF\xBB" "ab"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.bytes, c.mode), c.want) << c.bytes;
  }
}

// Each line read tells the file's line where it begins: LF, CR LF and a CR
// alone each end a file line; 0x1A parts the reader's lines within one.
TEST(LineReader, EachLineTellsTheFileLineWhereItBegins) {
  struct Case {
    std::string bytes;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"ab\ncd\n", {1, 2}},
      {"ab\r\n\r\n\r\ncd", {1, 4}},
      {"ab\rcd\r\ref", {1, 2, 4}},   // CR alone
      {"ab\r\r\ncd", {1, 3}},         // a CR, then CR LF
      {"ab\n\rcd", {1, 3}},            // LF, then a CR alone
      {"ab\x1A" "cd\nef", {1, 1, 2}},  // 0x1A
      {"\xEF\xBB\xBF\n\tab", {2}},
      {std::string(1500, 'x') + "\r\ny\n", {1, 2}},  // the rest of a long line skipped
      {std::string(200, '\t') + "\nz", {1, 2}},
  };
  for (const Case& c : cases) {
    File f = FileWith(c.bytes);
    std::vector<int> numbers;
    while (Line_Read(0, f.get()) != 0) numbers.push_back(Line_Number());
    EXPECT_EQ(numbers, c.want) << c.bytes;
  }
}

TEST(LineReader, TabsExpandToMultiplesOfEight) {
  EXPECT_EQ(ReadAll("abc\tx\n", 'N'), Lines{"abc     x"});  // tab at column 3: 5 blanks
  EXPECT_EQ(ReadAll("\tx\n", 'N'), Lines{"        x"});
  EXPECT_EQ(ReadAll("abcdefgh\tx\n", 'N'), Lines{"abcdefgh        x"});
}

TEST(LineReader, LongLinesAreCutAndTabsStayInside) {
  const std::string longLine(1500, 'a');
  Lines got = ReadAll(longLine + "\r\nNEXT\r\n", 'N');
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::string(1024, 'a'));
  EXPECT_EQ(got[1], "NEXT");

  // A tab close to the end fills only up to the line's limit.
  got = ReadAll(std::string(1021, 'b') + "\t\t\tTAIL\n" + "z\n", 'N');
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::string(1021, 'b') + "   ");
  EXPECT_EQ(got[1], "z");

  // A line of tabs only ends at the limit, with the terminator in place.
  File f = FileWith(std::string(300, '\t'));
  EXPECT_EQ(Line_Read('N', f.get()), 1024);
  EXPECT_EQ(std::string(g_lineBuffer), std::string(1024, ' '));
  EXPECT_EQ(g_lineLength, 1024);
  EXPECT_EQ(Line_Read('N', f.get()), 0);
}

TEST(LineReader, LinesCrossBlockBoundaries) {
  std::string bytes;
  Lines want;
  for (int i = 0; i < 500; ++i) {
    want.push_back("line " + std::to_string(i));
    bytes += want.back() + "\r\n";
  }
  EXPECT_EQ(ReadAll(bytes, 'N'), want);
}

TEST(LineReader, RawModesTakeBytesAsTheyAre) {
  std::string bytes(1500, 'r');
  bytes[3] = '\n';
  bytes[4] = '\t';
  File f = FileWith(bytes);
  ASSERT_EQ(Line_Read('B', f.get()), 1024);
  EXPECT_EQ(std::string(g_lineBuffer, 1024), bytes.substr(0, 1024));
  EXPECT_EQ(Line_Read_Raw(f.get()), 476);
  EXPECT_EQ(std::string(g_lineBuffer), bytes.substr(1024));
  EXPECT_EQ(Line_Read_Raw(f.get()), 0);
  EXPECT_EQ(g_lineBuffer[0], 0);
  // Raw reads keep a byte-order mark: it is data there.
  for (int mode : {int{'B'}, 0}) {
    File g = FileWith("\xEF\xBB\xBFxy");
    EXPECT_EQ(mode == 'B' ? Line_Read('B', g.get()) : Line_Read_Raw(g.get()), 5);
    EXPECT_EQ(std::string(g_lineBuffer), "\xEF\xBB\xBFxy");
  }
}

TEST(LineReader, EachFileIsCheckedForItsOwnByteOrderMark) {
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(ReadAll("\xEF\xBB\xBFline\n", 'N'), Lines{"line"}) << round;
  }
}

// The line rule a character at a time over the whole text, as the reader
// states it: a byte-order mark at the start skipped, empty lines skipped,
// CR, LF and 0x1A end a line, a tab fills blanks up to the next multiple of
// eight, a line is cut at kLineMax characters and the rest of it dropped,
// 'L' and 'U' change the case of letters. Each line with its length; in
// `numbers` the file's line number where each begins (the file's lines
// parted by LF, CR LF or a CR alone).
Lines ReferenceLines(const std::string& bytes, int mode, std::vector<int>* numbers = nullptr) {
  if (mode >= 'a' && mode <= 'z') mode = mode - 'a' + 'A';
  auto lineEnd = [](char c) { return c == '\r' || c == '\n' || c == 0x1A; };
  size_t i = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int fileLine = 1;
  auto next = [&] {
    const char c = bytes[i++];
    if (c == '\r' || (c == '\n' && (i < 2 || bytes[i - 2] != '\r'))) ++fileLine;
    return c;
  };
  Lines lines;
  for (;;) {
    std::string line;
    int number = 0;
    while (i < bytes.size()) {
      char c = next();
      if (lineEnd(c)) {
        if (!line.empty()) break;
        continue;
      }
      if (number == 0) number = fileLine;
      if (line.size() >= static_cast<size_t>(kLineMax)) {
        while (i < bytes.size() && !lineEnd(next())) {
        }
        break;
      }
      if (c == '\t') {
        line.append(std::min<size_t>(8 - line.size() % 8, kLineMax - line.size()), ' ');
        continue;
      }
      if (mode == 'L' && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (mode == 'U' && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      line += c;
    }
    if (line.empty()) return lines;
    lines.push_back(line);
    if (numbers != nullptr) numbers->push_back(number);
  }
}

// Whatever the bytes (line ends of every kind in any mix, tabs, zero bytes,
// byte-order marks, lines far longer than the limit, lines across the
// reader's 1024-byte blocks), the reader gives the lines of the rule above,
// with their lengths, zero bytes included, and their file line numbers.
TEST(LineReader, EveryTextReadsAsTheLineRuleSays) {
  std::mt19937 random(20261217);
  const std::string pieces[] = {"a",  "Bc", "\r", "\n", "\r\n", "\x1A", "\t", " ",
                                std::string(1, '\0'), "\xEF\xBB\xBF", "xyZ", "\xE9"};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const size_t target = random() % 5000;
    while (bytes.size() < target) {
      const uint32_t pick = random() % 40;
      if (pick < std::size(pieces)) {
        bytes += pieces[pick];
      } else if (pick < 36) {
        bytes.append(1 + random() % 30, static_cast<char>('A' + random() % 58));
      } else {
        // A long run, often past the line limit and across a block.
        bytes.append(500 + random() % 1500, static_cast<char>('a' + random() % 26));
      }
    }
    for (const int mode : {0, int{'L'}, int{'u'}, int{'N'}}) {
      File f = FileWith(bytes);
      Lines got;
      std::vector<int> numbers;
      for (int length; (length = Line_Read(mode, f.get())) != 0;) {
        ASSERT_EQ(length, g_lineLength);
        ASSERT_EQ(g_lineBuffer[length], 0);
        got.emplace_back(g_lineBuffer, static_cast<size_t>(length));
        numbers.push_back(Line_Number());
      }
      std::vector<int> wantNumbers;
      ASSERT_EQ(got, ReferenceLines(bytes, mode, &wantNumbers))
          << "round " << round << " mode " << mode;
      ASSERT_EQ(numbers, wantNumbers) << "round " << round << " mode " << mode;
    }
  }
}

// Splits `line` with the tokenizer: the first token with mode `first`, the
// others with mode 1, as the readers of the setup and list files do.
Lines Tokens(const std::string& line, int first) {
  snprintf(g_lineBuffer, sizeof g_lineBuffer, "%s", line.c_str());
  Lines tokens;
  char token[64];
  for (int mode = first; Line_Next_Token(mode) != 0; mode = 1) {
    Token_Copy(sizeof token, token);
    tokens.emplace_back(token);
  }
  return tokens;
}

TEST(Tokenizer, SeparatorsCommentsAndNumberSigns) {
  struct Case {
    std::string line;
    int first;
    Lines want;
  };
  const Case cases[] = {
      {"  KEY = 0x1F ; comment", -1, {"KEY", "0x1F"}},
      {"  KEY = 0x1F ; comment", 0, {"KEY", "0x1F"}},
      {"a b\tc , d", 0, {"a", "b", "c", "d"}},
      {"a,b=c", 0, {"a,b=c", "b=c", "c"}},      // a token copy ends only at blank or tab
      {"#SN_LIST 12", -1, {"#SN_LIST", "12"}},  // list keyword kept as first token
      {"#SN_LIST 12", 0, {}},                   // a comment in mode 0
      {"VALUE #12", -1, {"VALUE"}},             // '#' after the first token
      {"VALUE x#12", -1, {"VALUE", "x#12"}},    // '#' inside a token is text
      {"; all comment", -1, {}},
      {"   ;", -1, {}},
      {"KEY;comment 5", -1, {"KEY;comment"}},  // ';' inside the first token
      {"   ", -1, {}},
      {"", -1, {}},
      {"\"a b\" c", -1, {"a b", "b\"", "c"}},  // quoted token; removal ends at blank
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tokens(c.line, c.first), c.want) << c.line;
  }
}

TEST(Tokenizer, SkipModesEditTheTextAsSpecified) {
  struct Case {
    const char* text;
    int mode;
    int result;
    const char* after;
  };
  const Case cases[] = {
      {"  key val", -1, 7, "key val"},
      {"  key val", -2, 7, "  key val"},  // mode -2 keeps the separators
      {"  #key val", -2, 8, "#key val"},  // ... unless a '#' token follows
      {"  #key val", -1, 8, "#key val"},
      {"  #key val", 0, 0, ""},
      {"key val", 1, 3, "val"},
      {"key # val", 1, 0, ""},
      {"key ; val", 1, 0, ""},
      {"ke;y val", 1, 0, ""},
      {"f(1, 2)", 1, 2, "2)"},     // '(' is not a separator in mode 1
      {"f(1, 2)", 2, 5, "1, 2)"},  // ... but is in mode 2
      {"  {[x", 2, 1, "x"},
      {"key", 1, 0, ""},
  };
  for (const Case& c : cases) {
    char text[32];
    snprintf(text, sizeof text, "%s", c.text);
    EXPECT_EQ(Text_Skip_Separators(c.mode, text), c.result) << c.text << " mode " << c.mode;
    EXPECT_STREQ(text, c.after) << c.text << " mode " << c.mode;
  }
}

// Where the separators end, by the rule a character at a time: tab, LF,
// VT, FF, CR, blank, ',' and '=' (in mode 2 '(', '[' and '{' as well) are
// separators; mode > 0 first passes the first token, which a ';' makes a
// comment; a ';' behind the separators is a comment, and so is a '#' in
// modes 0 and up.
const char* ReferenceSeparatorsEnd(int mode, const char* p) {
  auto separator = [mode](char c) {
    return std::strchr("\t\n\v\f\r ,=", c) != nullptr ||
           (mode == 2 && std::strchr("([{", c) != nullptr);
  };
  if (mode > 0) {
    for (; *p != 0 && !separator(*p); ++p) {
      if (*p == ';') return nullptr;
    }
  }
  while (*p != 0 && separator(*p)) ++p;
  if (*p == 0 || *p == ';' || (*p == '#' && mode >= 0)) return nullptr;
  return p;
}

TEST(Tokenizer, SeparatorsEndWhereTheRuleSays) {
  std::mt19937 random(20261218);
  const char alphabet[] = "\t\n\v\f\r ,=([{;#ab\x80\xFF)";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (size_t n = random() % 12; n > 0; --n) text += alphabet[random() % (sizeof alphabet - 1)];
    for (const int mode : {-2, -1, 0, 1, 2}) {
      EXPECT_EQ(Text_Separators_End(mode, text.c_str()), ReferenceSeparatorsEnd(mode, text.c_str()))
          << ::testing::PrintToString(text) << " mode " << mode;
    }
  }
}

TEST(Tokenizer, LineNextTokenKeepsTheLength) {
  snprintf(g_lineBuffer, sizeof g_lineBuffer, "  KEY 5");
  EXPECT_EQ(Line_Next_Token(-1), 5);
  EXPECT_EQ(g_lineLength, 5);
  EXPECT_EQ(Line_Next_Token(1), 1);
  EXPECT_EQ(g_lineLength, 1);
  EXPECT_EQ(Line_Next_Token(1), 0);
  EXPECT_EQ(g_lineLength, 0);
}

TEST(Tokenizer, TokenCopyStaysInsideItsBuffer) {
  snprintf(g_lineBuffer, sizeof g_lineBuffer, "ABCDEFGH rest");
  char out[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(Token_Copy(4, out), 3);
  EXPECT_STREQ(out, "ABC");
  EXPECT_EQ(out[4], 'x');  // untouched beyond the given size
  EXPECT_EQ(Token_Copy(1, out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(Token_Copy(0, out), 0);

  // A quote that never closes ends with the line.
  snprintf(g_lineBuffer, sizeof g_lineBuffer, "\"open text");
  char big[64];
  EXPECT_EQ(Token_Copy(sizeof big, big), 9);
  EXPECT_STREQ(big, "open text");

  // A full line without a terminator inside the text area stops at its end.
  std::memset(g_lineBuffer, 'q', kLineMax);
  g_lineBuffer[0] = '"';
  std::vector<char> whole(kLineMax + 10, 'x');
  EXPECT_EQ(Token_Copy(static_cast<int>(whole.size()), whole.data()), kLineMax - 1);
  EXPECT_EQ(whole[kLineMax - 1], 0);
}

TEST(Tokenizer, HexBytesOfALine) {
  struct Case {
    const char* line;
    uint64_t want;
  };
  const Case cases[] = {
      {"01 02", 0x0102},
      {"12 34 56 78 9A BC DE F0", 0x123456789ABCDEF0ull},
      {"12 34 56 78 9A BC DE F0 11", 0x123456789ABCDEF0ull},  // only 8 tokens
      {"  1FF,2", 0xFF02},                                    // low byte of each
      {"", 0},
      {"   ; 12 34", 0},
      {"aa bb ; cc", 0xAABB},
  };
  for (const Case& c : cases) {
    snprintf(g_lineBuffer, sizeof g_lineBuffer, "%s", c.line);
    EXPECT_EQ(Line_Parse_Hex_Bytes(), c.want) << c.line;
  }
}

}  // namespace
