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
// The file's line breaks passed so far (a line feed, or a carriage return
// that no line feed follows), whether the last byte passed was a carriage
// return, and the number of the line Line_Read returned last.
int g_lineBreaks = 0;
bool g_lineAfterCr = false;
int g_lineNumber = 0;

// The bytes a line read looks at one by one: the line ends and the tab.
// Everything between them is taken as a run.
constexpr unsigned char kStopBytes[] = {'\r', '\n', 0x1A, '\t'};
constexpr int kStops = 4;
// Where each stop byte next lies in the block, at or after the position
// it was looked for from (g_lineBlockCount when the block has none); -1
// before the block was looked at. A byte found once is found again only
// after the reader passed it, so a block is searched once for each byte.
int g_nextStop[kStops] = {-1, -1, -1, -1};

void ForgetStops() {
  for (int& next : g_nextStop) next = -1;
}

// The next byte of the file through the block buffer; -1 at the end.
int NextByte(std::FILE* file) {
  if (g_lineBlockPos >= g_lineBlockCount) {
    if (!file) return -1;
    g_lineBlockCount = static_cast<int>(std::fread(g_lineBlock, 1, kBlockSize, file));
    g_lineBlockPos = 0;
    ForgetStops();
    if (g_lineBlockCount <= 0) {
      g_lineBlockCount = 0;
      return -1;
    }
  }
  return g_lineBlock[g_lineBlockPos++];
}

// Whether a byte is left to read, the next block read when this one is
// used up.
bool BlockHasByte(std::FILE* file) {
  if (g_lineBlockPos < g_lineBlockCount) return true;
  if (NextByte(file) < 0) return false;
  --g_lineBlockPos;  // a fresh block: its first byte is still to be read
  return true;
}

// Where the next of the first `stops` stop bytes lies in the block, from
// the read position on; g_lineBlockCount when none does.
int NextStop(int stops) {
  int nearest = g_lineBlockCount;
  for (int k = 0; k < stops; ++k) {
    int& next = g_nextStop[k];
    if (next < g_lineBlockPos) {
      const void* found = std::memchr(g_lineBlock + g_lineBlockPos, kStopBytes[k],
                                      static_cast<size_t>(g_lineBlockCount - g_lineBlockPos));
      next = found != nullptr ? static_cast<int>(static_cast<const unsigned char*>(found) - g_lineBlock)
                              : g_lineBlockCount;
    }
    nearest = std::min(nearest, next);
  }
  return nearest;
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

bool IsLineEnd(int c) {
  return c == '\r' || c == '\n' || c == 0x1A;
}

// Counts the line end `c` just passed: CR LF is one line break, and so is
// a CR or an LF on its own; 0x1A ends the reader's line but not the
// file's.
void PassLineEnd(int c) {
  if (c == '\r' || (c == '\n' && !g_lineAfterCr)) ++g_lineBreaks;
  g_lineAfterCr = c == '\r';
}

// Skips the rest of a line, its end included.
void SkipToLineEnd(std::FILE* file) {
  for (;;) {
    if (!BlockHasByte(file)) return;
    const int end = NextStop(3);  // the line ends, not the tab
    if (end < g_lineBlockCount) {
      g_lineBlockPos = end + 1;
      PassLineEnd(g_lineBlock[end]);
      return;
    }
    g_lineBlockPos = g_lineBlockCount;
  }
}

// The separators (Text_Skip_Separators), by mode, and with a ';' behind
// them the characters a first token ends at.
constexpr char kSeparators[] = "\t\n\v\f\r ,=";
constexpr char kSeparatorsMode2[] = "\t\n\v\f\r ,=([{";
constexpr char kFirstTokenEnds[] = "\t\n\v\f\r ,=;";
constexpr char kFirstTokenEndsMode2[] = "\t\n\v\f\r ,=([{;";

// The characters of one mode's case conversion ('L' lower, 'U' upper, any
// other as they are), by character.
struct CaseTable {
  unsigned char to[256];
};

constexpr CaseTable MakeCaseTable(int mode) {
  CaseTable table{};
  for (int c = 0; c < 256; ++c) {
    int d = c;
    if (mode == 'L' && c >= 'A' && c <= 'Z') d = c - 'A' + 'a';
    if (mode == 'U' && c >= 'a' && c <= 'z') d = c - 'a' + 'A';
    table.to[c] = static_cast<unsigned char>(d);
  }
  return table;
}

constexpr CaseTable kLower = MakeCaseTable('L');
constexpr CaseTable kUpper = MakeCaseTable('U');

// `n` bytes of `from` into `to` through `table`, every byte alike. Out of
// line, so that the fuzz build can leave it without coverage hooks
// (cmake/fuzz_coverage_ignore.txt).
[[gnu::noinline]] void CopyCased(const CaseTable& table, const unsigned char* from, size_t n, char* to) {
  for (size_t i = 0; i < n; ++i) to[i] = static_cast<char>(table.to[from[i]]);
}

}  // namespace

void Line_Reader_Reset() {
  g_lineBlockPos = 0;
  g_lineBlockCount = 0;
  g_lineBlock[0] = 0;
  g_lineBuffer[0] = 0;
  g_lineLength = 0;
  g_lineAtFileStart = true;
  g_lineBreaks = 0;
  g_lineAfterCr = false;
  g_lineNumber = 0;
  ForgetStops();
}

int Line_Number() {
  return g_lineNumber;
}

int Line_Read_Raw(std::FILE* file) {
  g_lineAtFileStart = false;  // raw bytes are taken as they are
  int n = 0;
  while (n < kLineMax) {
    if (!BlockHasByte(file)) break;
    const int take = std::min(kLineMax - n, g_lineBlockCount - g_lineBlockPos);
    std::memcpy(g_lineBuffer + n, g_lineBlock + g_lineBlockPos, static_cast<size_t>(take));
    g_lineBlockPos += take;
    n += take;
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
  const CaseTable* cased = mode == 'L' ? &kLower : mode == 'U' ? &kUpper : nullptr;

  int len = 0;
  for (;;) {
    if (!BlockHasByte(file)) break;
    // The characters up to the next line end or tab are taken as a run.
    const int run = NextStop(kStops) - g_lineBlockPos;
    if (run > 0) {
      if (len == 0) g_lineNumber = g_lineBreaks + 1;
      g_lineAfterCr = false;
      if (len >= kLineMax) {
        // Too long: the rest of the line up to its end is dropped.
        SkipToLineEnd(file);
        break;
      }
      const int take = std::min(run, kLineMax - len);
      const unsigned char* from = g_lineBlock + g_lineBlockPos;
      if (cased != nullptr) {
        CopyCased(*cased, from, static_cast<size_t>(take), g_lineBuffer + len);
      } else {
        std::memcpy(g_lineBuffer + len, from, static_cast<size_t>(take));
      }
      g_lineBlockPos += take;
      len += take;
      continue;
    }
    const int c = g_lineBlock[g_lineBlockPos++];
    if (IsLineEnd(c)) {
      PassLineEnd(c);
      if (len > 0) break;
      continue;  // empty line
    }
    // A tab.
    if (len == 0) g_lineNumber = g_lineBreaks + 1;
    g_lineAfterCr = false;
    if (len >= kLineMax) {
      SkipToLineEnd(file);
      break;
    }
    int blanks = 8 - len % 8;
    if (blanks > kLineMax - len) blanks = kLineMax - len;
    std::memset(g_lineBuffer + len, ' ', static_cast<size_t>(blanks));
    len += blanks;
  }
  g_lineBuffer[len] = 0;
  g_lineLength = len;
  return len;
}

const char* Text_Separators_End(int mode, const char* text) {
  if (!text) return nullptr;
  const char* separators = mode == 2 ? kSeparatorsMode2 : kSeparators;
  const char* firstTokenEnds = mode == 2 ? kFirstTokenEndsMode2 : kFirstTokenEnds;
  const char* p = text;
  if (mode > 0) {
    p += std::strcspn(p, firstTokenEnds);
    if (*p == ';') return nullptr;
  }
  p += std::strspn(p, separators);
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
