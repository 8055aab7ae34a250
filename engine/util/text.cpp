#include "engine/util/text.h"

#include <algorithm>
#include <cstring>

#include "engine/util/numbers.h"

char g_lineBuffer[kLineMax + 1];
int g_lineLength = 0;

namespace {

constexpr int kBlockSize = 1024;

unsigned char g_lineBlock[kBlockSize];
int g_lineBlockPos = 0;
int g_lineBlockCount = 0;
// Nothing of the file has been read yet: a UTF-8 byte-order mark there is
// not part of the first line.
bool g_lineAtFileStart = true;

// The next byte of the file through the block buffer; -1 at the end.
int NextByte(std::FILE* file) {
  if (g_lineBlockPos >= g_lineBlockCount) {
    if (!file) return -1;
    g_lineBlockCount = static_cast<int>(std::fread(g_lineBlock, 1, kBlockSize, file));
    g_lineBlockPos = 0;
    if (g_lineBlockCount <= 0) {
      g_lineBlockCount = 0;
      return -1;
    }
  }
  return g_lineBlock[g_lineBlockPos++];
}

// Skips a UTF-8 byte-order mark (EF BB BF) at the start of the file, as
// editors on Windows write it; it would otherwise spoil the first line.
void SkipByteOrderMark(std::FILE* file) {
  if (!g_lineAtFileStart) return;
  g_lineAtFileStart = false;
  const int c = NextByte(file);
  if (c < 0) return;
  --g_lineBlockPos;  // the first fill holds the whole block, so the byte stays
  static const unsigned char kMark[3] = {0xEF, 0xBB, 0xBF};
  if (g_lineBlockCount - g_lineBlockPos >= 3 &&
      std::memcmp(g_lineBlock + g_lineBlockPos, kMark, 3) == 0) {
    g_lineBlockPos += 3;
  }
}

constexpr bool IsLineEnd(int c) {
  return c == '\r' || c == '\n' || c == 0x1A;
}

bool IsSeparator(int mode, char c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case ',':
    case '=':
      return true;
    case '(':
    case '[':
    case '{':
      return mode == 2;
    default:
      return false;
  }
}

constexpr char ConvertCase(int mode, int c) {
  if (mode == 'L' && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if (mode == 'U' && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return static_cast<char>(c);
}

// What each case mode makes of each byte value.
struct CaseTables {
  char lower[256];
  char upper[256];
};

constexpr CaseTables kCase = [] {
  CaseTables t{};
  for (int c = 0; c < 256; ++c) {
    t.lower[c] = ConvertCase('L', c);
    t.upper[c] = ConvertCase('U', c);
  }
  return t;
}();

// How many characters from the start of `text` (at most `n`) come before
// the first line end or tab.
int PlainRunLength(const unsigned char* text, int n) {
  static constexpr int kEnds[] = {'\r', '\n', 0x1A, '\t'};
  size_t length = static_cast<size_t>(n);
  for (const int end : kEnds) {
    if (const void* at = std::memchr(text, end, length)) {
      length = static_cast<size_t>(static_cast<const unsigned char*>(at) - text);
    }
  }
  return static_cast<int>(length);
}

// Copies `n` characters through `table` (null: as they are).
void CopyConverted(char* to, const unsigned char* from, int n, const char* table) {
  if (table == nullptr) {
    std::memcpy(to, from, static_cast<size_t>(n));
    return;
  }
  for (int i = 0; i < n; ++i) to[i] = table[from[i]];
}

}  // namespace

void Line_Reader_Reset() {
  g_lineBlockPos = 0;
  g_lineBlockCount = 0;
  g_lineBlock[0] = 0;
  g_lineBuffer[0] = 0;
  g_lineLength = 0;
  g_lineAtFileStart = true;
}

int Line_Read_Raw(std::FILE* file) {
  g_lineAtFileStart = false;  // raw bytes are taken as they are
  int n = 0;
  while (n < kLineMax) {
    if (g_lineBlockPos >= g_lineBlockCount) {
      if (NextByte(file) < 0) break;
      --g_lineBlockPos;  // the block was filled: the byte stays in it
    }
    const int take = std::min(kLineMax - n, g_lineBlockCount - g_lineBlockPos);
    std::memcpy(g_lineBuffer + n, g_lineBlock + g_lineBlockPos, static_cast<size_t>(take));
    n += take;
    g_lineBlockPos += take;
  }
  g_lineBuffer[n] = 0;
  g_lineLength = n;
  return n;
}

int Line_Read(int mode, std::FILE* file) {
  if (mode >= 'a' && mode <= 'z') mode = mode - 'a' + 'A';
  g_lineBuffer[0] = 0;
  g_lineLength = 0;
  if (mode == 'B') return Line_Read_Raw(file);
  SkipByteOrderMark(file);

  const char* const table = mode == 'L' ? kCase.lower : mode == 'U' ? kCase.upper : nullptr;
  int len = 0;
  for (;;) {
    // The plain characters ahead in the block are taken as one run; the
    // character that ends the run is read below.
    const unsigned char* from = g_lineBlock + g_lineBlockPos;
    const int run =
        PlainRunLength(from, std::min(g_lineBlockCount - g_lineBlockPos, kLineMax - len));
    CopyConverted(g_lineBuffer + len, from, run, table);
    len += run;
    g_lineBlockPos += run;
    const int c = NextByte(file);
    if (c < 0) break;
    if (IsLineEnd(c)) {
      if (len > 0) break;
      continue;  // empty line
    }
    if (len >= kLineMax) {
      // Too long: the rest of the line up to its end is dropped.
      int d;
      do d = NextByte(file);
      while (d >= 0 && !IsLineEnd(d));
      break;
    }
    if (c == '\t') {
      int blanks = 8 - len % 8;
      if (blanks > kLineMax - len) blanks = kLineMax - len;
      std::memset(g_lineBuffer + len, ' ', static_cast<size_t>(blanks));
      len += blanks;
    } else {
      g_lineBuffer[len++] = ConvertCase(mode, c);
    }
  }
  g_lineBuffer[len] = 0;
  g_lineLength = len;
  return len;
}

const char* Text_Separators_End(int mode, const char* text) {
  if (!text) return nullptr;
  const char* p = text;
  if (mode > 0) {
    for (; *p && !IsSeparator(mode, *p); ++p) {
      if (*p == ';') return nullptr;
    }
  }
  while (*p && IsSeparator(mode, *p)) ++p;
  if (*p == 0 || *p == ';' || (*p == '#' && mode >= 0)) return nullptr;
  return p;
}

int Text_Skip_Separators(int mode, char* text) {
  if (!text) return 0;
  const char* p = Text_Separators_End(mode, text);
  if (p == nullptr) {
    text[0] = 0;
    return 0;
  }
  const size_t left = std::strlen(p);
  if (mode >= -1 || *p == '#') std::memmove(text, p, left + 1);
  return static_cast<int>(left);
}

int Line_Next_Token(int mode) {
  g_lineBuffer[kLineMax] = 0;
  g_lineLength = Text_Skip_Separators(mode, g_lineBuffer);
  return g_lineLength;
}

int Token_Copy(int size, char* out) {
  if (!out || size <= 0) return 0;
  const char* p = g_lineBuffer;
  const char* end = g_lineBuffer + kLineMax;  // the buffer's last byte is always 0
  int n = 0;
  if (*p == '"') {
    for (++p; p < end && *p && *p != '"' && n < size - 1; ++p) out[n++] = *p;
  } else {
    for (; p < end && *p && *p != ' ' && *p != '\t' && n < size - 1; ++p) out[n++] = *p;
  }
  out[n] = 0;
  return n;
}

uint64_t Line_Parse_Hex_Bytes() {
  uint64_t value = 0;
  if (Line_Next_Token(-1) == 0) return 0;
  for (int i = 0; i < 8; ++i) {
    char token[kLineMax + 1];
    Token_Copy(sizeof token, token);
    value = (value << 8) | (Hex_To_U32(token) & 0xFF);
    if (Line_Next_Token(1) == 0) break;
  }
  return value;
}
