// Reading code files a line at a time (CodeLineReader: a large block read
// at once, most lines taken where they lie in it). Every record is checked
// before a byte of it is stored: a record that is short, long-winded,
// mis-counted or mis-summed ends the read with 627. The letters of a line
// keep their case: every check here takes either.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "engine/code/code_file.h"
#include "engine/code/code_lines.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/util/files.h"
#include "engine/util/numbers.h"
#include "engine/util/text.h"

int32_t g_codeOutsideWarning = 0;
int32_t g_codeOverwriteWarning = 0;
std::string g_codeWarnings;
CodeSpan g_codeStoredSpan;

namespace {

constexpr size_t kWarningsKeep = 9000;
constexpr int64_t kBankedSpace = 0xFFFFF;  // the addresses banked folding understands

enum LineResult { kLineError = kCodeLineError, kLineOk = kCodeLineOk, kLineEnd = kCodeLineEnd };

void KeepLast(std::string& text) {
  if (text.size() > kWarningsKeep) text.erase(0, text.size() - kWarningsKeep);
}

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ',' ||
         c == '=';
}

using ReadState = CodeParseState;

// Whether any of the `count` flags is set, eight at a time.
bool AnyDefined(const uint8_t* defined, int32_t count) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, defined + i, sizeof eight);
    if (eight != 0) return true;
  }
  for (; i < count; ++i) {
    if (defined[i] != 0) return true;
  }
  return false;
}

// Where banked placement puts `addr` (0 to kBankedSpace): each 32 KB
// bank window of a 64 KB segment after the other, the upper half of
// segment 0 as the first bank.
int64_t Banked(int64_t addr) {
  int64_t seg = addr & 0xF0000;
  if (seg == 0 && (addr & 0x8000) != 0) seg = 0x10000;
  return (seg >> 1) | (addr & 0x7FFF);
}

// Code_Store_Byte of a byte already placed.
void StorePlaced(int32_t image, uint8_t byte, int64_t addr) {
  if (image != kImageMain && image != kImageWrite && image != kImageSlave) return;
  if (addr < 0 || addr > kTopAddress) {
    g_codeOutsideWarning = 1;
    return;
  }
  CodeImage& target = image == kImageMain    ? g_code.image
                      : image == kImageSlave ? g_code.slaveImage
                                             : g_code.writeImage;
  int32_t a = static_cast<int32_t>(addr);
  g_codeStoredSpan.Add(a);
  if (target.defined[a]) {
    g_codeOverwriteWarning = 1;
    char line[48];
    std::snprintf(line, sizeof line, "\r\nAddr %4.4X overwritten %2.2X %2.2X", a, target.data[a],
                  byte);
    g_codeWarnings += line;
    // Trimmed now and then, and to the exact length when a read ends.
    if (g_codeWarnings.size() > 2 * kWarningsKeep) KeepLast(g_codeWarnings);
  }
  Code_Image_Put(target, a, byte);
  if (image == kImageWrite) return;
  int32_t page = Code_Page_Of(a);
  if (image == kImageMain) {
    g_code.loaded = 1;
    if (page >= 0) g_code.pages[page].mainPresent = 1;
  } else {
    g_code.slaveLoaded = 1;
    if (page >= 0) g_code.pages[page].slavePresent = 1;
  }
}

// StorePlaced for `count` bytes from `addr` on: the part that lands in the
// image a block at a time, byte by byte only for the bytes that overwrite
// one.
void StorePlacedBytes(int32_t image, const uint8_t* bytes, int32_t count, int64_t addr) {
  if (count <= 0 || (image != kImageMain && image != kImageWrite && image != kImageSlave)) return;
  // The bytes outside the image only warn.
  const int64_t from = std::max<int64_t>(addr, 0);
  const int64_t to = std::min<int64_t>(addr + count - 1, kTopAddress);
  if (from != addr || to != addr + count - 1) g_codeOutsideWarning = 1;
  if (from > to) return;
  bytes += from - addr;
  count = static_cast<int32_t>(to - from + 1);
  addr = from;
  CodeImage& target = image == kImageMain    ? g_code.image
                      : image == kImageSlave ? g_code.slaveImage
                                             : g_code.writeImage;
  const int32_t first = static_cast<int32_t>(addr);
  const int32_t last = first + count - 1;
  if (!AnyDefined(target.defined + first, count)) {
    std::memcpy(target.data + first, bytes, static_cast<size_t>(count));
    std::memset(target.defined + first, 1, static_cast<size_t>(count));
  } else {
    for (int32_t i = 0; i < count; ++i) {
      if (target.defined[first + i]) {
        StorePlaced(image, bytes[i], first + i);  // with its warning
        continue;
      }
      target.data[first + i] = bytes[i];
      target.defined[first + i] = 1;
    }
  }
  target.held.Add(first);
  target.held.Add(last);
  g_codeStoredSpan.Add(first);
  g_codeStoredSpan.Add(last);
  if (image == kImageWrite) return;
  (image == kImageMain ? g_code.loaded : g_code.slaveLoaded) = 1;
  for (int32_t a = first; a <= last;) {
    const int32_t page = Code_Page_Of(a);
    if (page < 0) {
      // Before the first page the pages may still come; past the last none.
      if (g_code.pageCount <= 0 || g_pageSize <= 0 || a >= g_code.pages[0].start) break;
      a = g_code.pages[0].start;
      continue;
    }
    (image == kImageMain ? g_code.pages[page].mainPresent : g_code.pages[page].slavePresent) = 1;
    a = g_code.pages[0].start + (page + 1) * g_pageSize;
  }
}

// Code_Store_Byte for `count` bytes from `addr` on. With banked placement
// a bank window at a time: inside one the placed addresses follow each
// other.
void StoreBytes(int32_t image, const uint8_t* bytes, int32_t count, int64_t addr) {
  if (g_setup.BankedPlacementCode != 1) {
    StorePlacedBytes(image, bytes, count, addr);
    return;
  }
  for (int32_t i = 0; i < count;) {
    const int64_t a = addr + i;
    int32_t n = count - i;  // beyond the banked space: as they are
    int64_t placed = a;
    if (a < 0) {
      n = static_cast<int32_t>(std::min<int64_t>(n, -a));
    } else if (a <= kBankedSpace) {
      n = static_cast<int32_t>(std::min<int64_t>(n, (a | 0x7FFF) - a + 1));
      placed = Banked(a);
    }
    StorePlacedBytes(image, bytes + i, n, placed);
    i += n;
  }
}

// `count` bytes of a line from `addr` on, into the image the state names;
// or, with a scratch image, there at their own address (the bytes are
// already placed: no banked folding, no warnings; beyond 0x3FFFF dropped).
void StoreRun(ReadState& st, const uint8_t* bytes, size_t count, int64_t addr) {
  if (st.into == nullptr) {
    StoreBytes(st.image, bytes, static_cast<int32_t>(count), addr);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const int64_t a = addr + static_cast<int64_t>(i);
    if (a < 0 || a > kTopAddress) continue;
    st.stored.Add(static_cast<int32_t>(a));
    Code_Image_Put(*st.into, static_cast<int32_t>(a), bytes[i]);
  }
}

// Hex_Digit of every byte value, looked up.
constexpr std::array<uint8_t, 256> kHexValue = [] {
  std::array<uint8_t, 256> value{};
  for (int c = 0; c < 256; ++c) value[static_cast<size_t>(c)] = static_cast<uint8_t>(Hex_Digit(c));
  return value;
}();

// A pair's first and second digit by character, as the high and the low
// half of its byte: 0x100 where the character is no hexadecimal digit.
struct DigitTables {
  std::array<uint16_t, 256> high{};
  std::array<uint16_t, 256> low{};
};

constexpr DigitTables kDigits = [] {
  DigitTables t;
  for (size_t c = 0; c < 256; ++c) {
    const unsigned d = kHexValue[c];
    t.high[c] = static_cast<uint16_t>(d > 15 ? 0x100 : d << 4);
    t.low[c] = static_cast<uint16_t>(d > 15 ? 0x100 : d);
  }
  return t;
}();

// Decodes `count` pairs of hexadecimal digits from `text` into `out`,
// adding the bytes to `sum`; false at the first pair that is not two
// digits.
bool HexPairs(const char* text, size_t count, uint8_t* out, unsigned& sum) {
  unsigned total = 0;
  for (size_t i = 0; i < count; ++i) {
    const unsigned byte = kDigits.high[static_cast<unsigned char>(text[2 * i])] |
                          kDigits.low[static_cast<unsigned char>(text[2 * i + 1])];
    if (byte > 0xFF) return false;
    out[i] = static_cast<uint8_t>(byte);
    total += byte;
  }
  sum += total;
  return true;
}

// `count` bytes of hexadecimal pairs from `text`, added to `sum`; false
// when a pair is missing or not hexadecimal.
bool HexBytes(const char* text, size_t length, size_t count, uint8_t* out, unsigned& sum) {
  return length >= 2 * count && HexPairs(text, count, out, sum);
}

// A hexadecimal number behind a marker: separators may stand between, at
// least one digit must follow, and the number ends at a separator.
bool HexNumber(const char* p, int64_t& value) {
  while (*p && IsSeparator(*p)) ++p;
  if (kHexValue[static_cast<unsigned char>(*p)] > 15) return false;
  value = 0;
  int digits = 0;
  for (; kHexValue[static_cast<unsigned char>(*p)] <= 15; ++p) {
    if (++digits > 8) return false;
    value = value << 4 | kHexValue[static_cast<unsigned char>(*p)];
  }
  return *p == 0 || IsSeparator(*p);
}

// The bytes of a TI-TXT data line, stored as one run from the address on
// and the address moved past them. A byte that is not one or two digits
// (or one where the rules want two) makes the line an error, after the
// bytes before it were stored.
int TiTxtBytes(ReadState& st, const char* p) {
  uint8_t bytes[kLineMax];  // a byte takes two characters, a separator included
  size_t count = 0;
  int result = kLineOk;
  while (result == kLineOk) {
    while (*p && IsSeparator(*p)) ++p;
    if (*p == 0) break;
    int digits = 0;
    unsigned value = 0;
    for (; *p && !IsSeparator(*p); ++p) {
      const unsigned d = kHexValue[static_cast<unsigned char>(*p)];
      if (d > 15 || ++digits > 2) {
        result = kLineError;
        break;
      }
      value = value << 4 | d;
    }
    if (result == kLineOk && digits == 1 && !st.rules.tiTxtOneDigitBytes) result = kLineError;
    if (result == kLineOk) bytes[count++] = static_cast<uint8_t>(value);
  }
  StoreRun(st, bytes, count, st.address);
  st.address += static_cast<int64_t>(count);
  return result;
}

int ParseTiTxt(ReadState& st, const char* line, bool cut) {
  // A line as long as the reader's limit may have lost its end: its data
  // cannot be trusted.
  if (cut) return kLineError;
  char c = line[0];
  const bool markers = st.rules.tiTxtMarkers;
  if (markers && c == 0x02) return kLineOk;
  if (c == 'q' || c == 'Q' || (markers && c == 0x03)) return kLineEnd;
  if (c == '@') return HexNumber(line + 1, st.address) ? kLineOk : kLineError;
  if (markers && c == '$' && (line[1] == 'a' || line[1] == 'A')) {
    return HexNumber(line + 2, st.address) ? kLineOk : kLineError;
  }
  return TiTxtBytes(st, line);
}

int ParseSrec(ReadState& st, const char* line, size_t length) {
  char type = line[1];  // the terminating 0 on a line of one character
  if (type == '0' || type == '5') return kLineOk;
  if (type == '7' || type == '8' || type == '9') return kLineEnd;
  if (type < '1' || type > '3' || length < 4) return kLineError;
  size_t addressBytes = static_cast<size_t>(type - '1') + 2;
  uint8_t record[256];
  unsigned sum = 0;
  if (!HexBytes(line + 2, length - 2, 1, record, sum)) return kLineError;
  size_t count = record[0];
  // The count covers the address, the data and the checksum.
  if (count < addressBytes + 1) return kLineError;
  if (!HexBytes(line + 4, length - 4, count, record + 1, sum)) return kLineError;
  if ((sum & 0xFF) != 0xFF) return kLineError;
  int64_t address = 0;
  for (size_t i = 0; i < addressBytes; ++i) address = address << 8 | record[1 + i];
  StoreRun(st, record + 1 + addressBytes, count - addressBytes - 1, address);
  return kLineOk;
}

int ParseIntelHex(ReadState& st, const char* line, size_t length) {
  // The usual end record ends the file, whatever follows it.
  if (line[1] == '0' && std::strncmp(line, ":00000001", 9) == 0 &&
      (line[9] == 'f' || line[9] == 'F')) {
    return kLineEnd;
  }
  uint8_t record[260];
  unsigned sum = 0;
  if (!HexBytes(line + 1, length - 1, 1, record, sum)) return kLineError;
  size_t count = record[0];
  // Address (2), type, data and checksum must all be on the line.
  if (!HexBytes(line + 3, length - 3, count + 4, record + 1, sum)) return kLineError;
  if ((sum & 0xFF) != 0) return kLineError;
  int64_t offset = record[1] << 8 | record[2];
  const uint8_t* data = record + 4;
  switch (record[3]) {
    case 0x00:
      StoreRun(st, data, count, st.base + offset);
      return kLineOk;
    case 0x01:  // an end record, whatever its address (unless the rules say not)
      return st.rules.hexAnyEndRecord ? kLineEnd : kLineOk;
    case 0x02:
    case 0x04:
      if (count != 2) return kLineError;
      st.base = int64_t{data[0] << 8 | data[1]} << (record[3] == 0x02 ? 4 : 16);
      return kLineOk;
    default:
      return kLineOk;
  }
}

void ClearFor(int32_t image) {
  if (image == kImageMain) Code_Clear_Main_Image();
  if (image == kImageSlave) Code_Clear_Slave_Image();
  if (image == kImageWrite) Code_Clear_Write_Image();
}

void ResetWarnings() {
  g_codeStoredSpan = CodeSpan{};
  g_codeOutsideWarning = 0;
  g_codeOverwriteWarning = 0;
}

}  // namespace

int32_t Code_Parse_Line(int32_t format, CodeParseState& state, const char* line, size_t length,
                        bool cut) {
  switch (format) {
    case kCodeFileTiTxt:
      return ParseTiTxt(state, line, cut);
    case kCodeFileSrec:
      return line[0] == 's' || line[0] == 'S' ? ParseSrec(state, line, length) : kLineError;
    case kCodeFileIntelHex:
      return line[0] == ':' ? ParseIntelHex(state, line, length) : kLineOk;
    default:
      return kLineError;
  }
}

void Code_Store_Byte(int32_t image, uint8_t byte, int64_t addr) {
  const bool banked = g_setup.BankedPlacementCode == 1 && addr >= 0 && addr <= kBankedSpace;
  StorePlaced(image, byte, banked ? Banked(addr) : addr);
}

int32_t Code_Read_Stream(int32_t image, int32_t format, std::FILE* file) {
  return Code_Read_Stream(image, format, file, CodeReadRules{});
}

int32_t Code_Read_Stream(int32_t image, int32_t format, std::FILE* file,
                         const CodeReadRules& rules) {
  ClearFor(image);
  ResetWarnings();
  g_codeWarnings = "  Code from the file warnings report";
  ReadState st;
  st.image = image & 7;
  st.rules = rules;
  int32_t result = 1;
  CodeLineReader lines(file);
  CodeLine line;
  while (lines.Next(line)) {
    int kind = format;
    if (format == kCodeFileDetect) {
      if (line.text[0] == ':')
        kind = kCodeFileIntelHex;
      else if (line.text[0] == 's' || line.text[0] == 'S')
        kind = kCodeFileSrec;
      else
        continue;
    }
    const int r = Code_Parse_Line(kind, st, line.text, line.length, line.cut);
    if (r == kLineError) {
      result = kCodeFileError;
      break;
    }
    if (r == kLineEnd) break;
  }
  g_codeWarnings += "\r\n";
  KeepLast(g_codeWarnings);
  return result;
}

int32_t Code_Read_File(int32_t image, int32_t format, const char* path, const char* /*name*/) {
  std::FILE* file = File_Open_Read(path);
  if (file == nullptr) return 0;
  int32_t result = Code_Read_Stream(image, format, file);
  std::fclose(file);
  return result;
}

int32_t Code_Read_Raw_Stream(int32_t image, int32_t start, std::FILE* file) {
  if (image == kImageMain) Code_Clear_Main_Image();
  ResetWarnings();
  int32_t total = 0;
  Line_Reader_Reset();
  for (;;) {
    int n = Line_Read_Raw(file);
    if (n <= 0) break;
    // The count stops at its limit; the bytes past it all go to its address.
    const int32_t whole = static_cast<int32_t>(std::min<int64_t>(n, int64_t{INT32_MAX} - total));
    StoreBytes(image & 7, reinterpret_cast<const uint8_t*>(g_lineBuffer), whole,
               int64_t{start} + total);
    for (int i = whole; i < n; ++i) {
      Code_Store_Byte(image & 7, static_cast<uint8_t>(g_lineBuffer[i]), int64_t{start} + INT32_MAX);
    }
    total += whole;
  }
  KeepLast(g_codeWarnings);
  return total;
}

int32_t Code_Read_Raw_File(int32_t image, int32_t start, const char* path) {
  std::FILE* file = File_Open_Read(path);
  if (file == nullptr) return -1;
  int32_t result = Code_Read_Raw_Stream(image, start, file);
  std::fclose(file);
  return result;
}

bool Code_Warnings_Text(const char* name, std::string& text) {
  if (!g_codeOutsideWarning && !g_codeOverwriteWarning) return false;
  text = "The Code File \r\n";
  text += name != nullptr ? name : "";
  text +=
      "\r\n"
      "contains data outside of the CC-xx\r\n"
      "True SoC MCU Flash Memory space\r\n"
      "or data that should be verified!!\r\n\r\n"
      "Detected: \r\n";
  if (g_codeOutsideWarning) text += "  - data outside of the FLASH space\r\n";
  if (g_codeOverwriteWarning) {
    text += "  - data has been overwritten (specified more then one time on the same location)\r\n";
  }
  text +=
      "See the report window for details.\r\n"
      "\r\nPlease Check the Code file, source code or compiler setup.\r\n\r\n"
      "Excess data will be ignored.\r\n\r\n";
  return true;
}
