// Writing code images as TI-TXT, Motorola S-record or Intel HEX text, in
// records of up to 16 bytes.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/code/code_file.h"
#include "engine/device/device_table.h"
#include "engine/util/files.h"
#include "platform/os/folders.h"
#include "platform/os/process.h"
#include "platform/os/whole_file.h"

int32_t g_codeFileType = kCodeFileUnknown;

namespace {

const char* const kFilters[4] = {
    "*.txt, *.s19,*.s28,*.s37, *.hex|*.txt;*.s19;*.s28;*.s37;*.hex|",
    "Texas Instruments (*.txt)|*.txt|",
    "Motorola  (*.s19, *.s28, *.s37)|*.s19;*.s28;*.s37|",
    "Intel  (*.hex)|*.hex|",
};

// `value` in upper-case hexadecimal, at least `digits` digits, as
// "%<digits>.<digits>X" writes it.
void AppendHex(std::string& out, unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char text[8];
  int n = 0;
  for (unsigned rest = value; rest != 0 || n < digits; rest >>= 4) text[n++] = kDigits[rest & 0xF];
  char ordered[8];
  for (int i = 0; i < n; ++i) ordered[i] = text[n - 1 - i];
  out.append(ordered, static_cast<size_t>(n));
}

// The bytes as pairs of upper-case hexadecimal digits, each followed by
// `gap` (TI-TXT's two blanks, or nothing), added to `sum`; written a piece
// at a time.
void AppendHexBytes(std::string& out, const uint8_t* data, int32_t count, const char* gap,
                    unsigned& sum) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const size_t gapLength = std::strlen(gap);
  char text[128];
  for (int32_t i = 0; i < count;) {
    size_t n = 0;
    for (; i < count && n + 2 + gapLength <= sizeof text; ++i) {
      text[n++] = kDigits[data[i] >> 4];
      text[n++] = kDigits[data[i] & 0xF];
      for (size_t g = 0; g < gapLength; ++g) text[n++] = gap[g];
      sum += data[i];
    }
    out.append(text, n);
  }
}

// Builds the records of one file into a text of the caller's; the type's
// low three bits select the format, kCodeFileExtended the S2 records.
class RecordWriter {
 public:
  // `bytes`: at most how many bytes the records will hold, for the room of
  // the text (some three characters a byte; more grows as it comes).
  RecordWriter(int32_t flags, size_t bytes, std::string& out) : flags_(flags), out_(out) {
    out_.clear();
    out_.reserve(std::min<size_t>(bytes, 0x10000) * 3 + 64);
  }

  void Record(int32_t a, const uint8_t* data, int32_t count) {
    unsigned sum = 0;
    switch (flags_ & 7) {
      case kCodeFileIntelHex: {
        unsigned segment = static_cast<unsigned>(a) & 0xFF0000;
        if (segment != segment_) {
          unsigned s = segment >> 16;
          out_ += ":0200000400";
          AppendHex(out_, s, 2);
          AppendHex(out_, (250 - s) & 0xFF, 2);
          out_ += "\r\n";
          segment_ = segment;
        }
        unsigned offset = static_cast<unsigned>(a) & 0xFFFF;
        out_ += ':';
        AppendHex(out_, static_cast<unsigned>(count), 2);
        AppendHex(out_, offset, 4);
        out_ += "00";
        sum = static_cast<unsigned>(count) + (offset >> 8) + (offset & 0xFF);
        AppendHexBytes(out_, data, count, "", sum);
        AppendHex(out_, (0x100 - (sum & 0xFF)) & 0xFF, 2);
        break;
      }
      case kCodeFileSrec: {
        unsigned addr = static_cast<unsigned>(a);
        if (flags_ & kCodeFileExtended) {
          out_ += "S2";
          AppendHex(out_, static_cast<unsigned>(count) + 4, 2);
          AppendHex(out_, addr, 6);
          sum = static_cast<unsigned>(count) + 4 + (addr >> 16 & 0xFF) + (addr >> 8 & 0xFF) +
                (addr & 0xFF);
        } else {
          addr &= 0xFFFF;
          out_ += "S1";
          AppendHex(out_, static_cast<unsigned>(count) + 3, 2);
          AppendHex(out_, addr, 4);
          sum = static_cast<unsigned>(count) + 3 + (addr >> 8) + (addr & 0xFF);
        }
        AppendHexBytes(out_, data, count, "", sum);
        AppendHex(out_, ~sum & 0xFF, 2);
        break;
      }
      case kCodeFileTiTxt: {
        if (a < next_) next_ = 0;
        if (a != next_ || a % 256 == 0 || forceAt_) {
          out_ += '@';
          AppendHex(out_, static_cast<unsigned>(a), 4);
          out_ += "\r\n";
          forceAt_ = a % 16 != 0;
        }
        AppendHexBytes(out_, data, count, "  ", sum);
        break;
      }
      default:
        return;
    }
    out_ += "\r\n";
    next_ = a + count;
  }

  void Finish() {
    switch (flags_ & 7) {
      case kCodeFileTiTxt:
        out_ += "q\r\n";
        break;
      case kCodeFileSrec:
        out_ += (flags_ & kCodeFileExtended) ? "S804000000FB\r\n" : "S9030000FC\r\n";
        break;
      case kCodeFileIntelHex:
        out_ += ":00000001FF\r\n";
        break;
      default:
        break;
    }
  }

 private:
  int32_t flags_;
  std::string& out_;
  int32_t next_ = 0;      // TI-TXT: the next contiguous address
  unsigned segment_ = 0;  // Intel HEX: the last 64 KB segment written
  bool forceAt_ = false;  // TI-TXT: the next record starts with an "@" line
};

// The first address from `a` to `last` whose mark is set, or last + 1: an
// unmarked stretch is passed over eight marks at a time.
int32_t NextMarked(const uint8_t* marks, int32_t a, int32_t last) {
  for (; a + 8 <= last + 1; a += 8) {
    uint64_t eight;
    std::memcpy(&eight, marks + a, sizeof eight);
    if (eight != 0) break;
  }
  while (a <= last && marks[a] == 0) ++a;
  return a;
}

// The last address of the run of marked bytes that begins at `a`, at most
// `last`.
int32_t RunEnd(const uint8_t* marks, int32_t a, int32_t last) {
  const void* unmarked = std::memchr(marks + a, 0, static_cast<size_t>(last - a + 1));
  return unmarked == nullptr ? last
                             : static_cast<int32_t>(static_cast<const uint8_t*>(unmarked) - marks) - 1;
}

// Gathers the marked bytes (all bytes without marks) into records: a run
// of marked bytes is cut at the end of each 16-byte block; with
// `splitFirst` every run begins with a one-byte record.
void Records(int32_t type, const uint8_t* data, const uint8_t* marks, bool splitFirst,
             std::string& out, int32_t from = 0, int32_t last = kTopAddress) {
  from = std::max(from, 0);
  last = std::min(last, kTopAddress);
  const bool from64k = last >= 0x10000 && (marks == nullptr || NextMarked(marks, 0x10000, last) <= last);
  RecordWriter writer((type & 7) | (from64k ? kCodeFileExtended : 0),
                      last >= from ? static_cast<size_t>(last - from + 1) : 0, out);
  for (int32_t a = from; a <= last;) {
    const int32_t start = marks == nullptr ? a : NextMarked(marks, a, last);
    if (start > last) break;
    const int32_t end = marks == nullptr ? last : RunEnd(marks, start, last);
    int32_t p = start;
    if (splitFirst) {
      writer.Record(p, data + p, 1);
      ++p;
    }
    while (p <= end) {
      const int32_t pieceEnd = std::min(end, p | 0xF);
      writer.Record(p, data + p, pieceEnd - p + 1);
      p = pieceEnd + 1;
    }
    a = end + 1;
  }
  writer.Finish();
}

std::string Records(int32_t type, const uint8_t* data, const uint8_t* marks, bool splitFirst,
                    int32_t from = 0, int32_t last = kTopAddress) {
  std::string out;
  Records(type, data, marks, splitFirst, out, from, last);
  return out;
}

int32_t WriteText(const char* path, const std::string& text) {
  if (path == nullptr) return 0;
  return platform::os::ReplaceFileWhole(path, text) ? 1 : 0;
}

}  // namespace

int32_t Code_File_Type(const char* ext) {
  std::string e;
  for (int i = 0; ext != nullptr && ext[i] != 0 && i < 3; ++i) {
    char c = ext[i];
    e += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  int32_t type = kCodeFileUnknown;
  if (e == "txt") type = kCodeFileTiTxt;
  if (e == "sre" || e == "s19" || e == "s28" || e == "s37") type = kCodeFileSrec;
  if (e == "hex") type = kCodeFileIntelHex;
  g_codeFileType = type;
  return type;
}

std::string Code_File_Filter(int32_t saving) {
  std::string filter;
  int32_t current = g_codeFileType;
  if (saving) {
    if (current >= 1 && current <= 3) filter += kFilters[current];
    for (int32_t t = 1; t <= 3; ++t) {
      if (t != current) filter += kFilters[t];
    }
  } else {
    // Opening always offers the four filters, the current type's first.
    if (current >= 1 && current <= 3) {
      filter += "-->";
      filter += kFilters[current];
    } else {
      current = 0;
      filter += kFilters[0];
    }
    for (int32_t t = 0; t <= 3; ++t) {
      if (t != current) filter += kFilters[t];
    }
  }
  return filter + "|";
}

std::string Code_Main_File_Text(int32_t type) {
  return Records(type, g_code.image.data, g_code.image.defined, true);
}

std::string Code_Main_File_Text(int32_t type, int32_t first, int32_t last) {
  return Records(type, g_code.image.data, g_code.image.defined, true, first, last);
}

void Code_Main_File_Text(int32_t type, int32_t first, int32_t last, std::string& out) {
  Records(type, g_code.image.data, g_code.image.defined, true, out, first, last);
}

std::string Code_Image_File_Text(int32_t type, const uint8_t* data, const uint8_t* marks) {
  return Records(type, data, marks, false);
}

std::string Code_Memory_File_Text(int32_t type, const uint8_t* data) {
  // Full 16-byte lines over the selected device's flash: the record rules
  // give an "@" line at the start and at each 256-byte boundary, and a
  // segment record wherever a 64 KB segment begins.
  int32_t flags = (type & 7) | (g_selectedDevice.end >= 0x10000 ? kCodeFileExtended : 0);
  std::string out;
  RecordWriter writer(flags, kImageSize, out);
  for (int32_t a = g_selectedDevice.start & ~0xF; a <= g_selectedDevice.end && a < kImageSize;
       a += 16) {
    if (a >= 0 && Devtable_Range_In_Flash(0, a, 16)) writer.Record(a, data + a, 16);
  }
  writer.Finish();
  return out;
}

int32_t Code_Write_Main_File(int32_t type, const char* path) {
  return WriteText(path, Code_Main_File_Text(type));
}

int32_t Code_Write_Image_File(int32_t type, const char* path, const uint8_t* data,
                              const uint8_t* marks) {
  return WriteText(path, Code_Image_File_Text(type, data, marks));
}

int32_t Code_Write_Memory_File(int32_t type, const char* path, const uint8_t* data) {
  return WriteText(path, Code_Memory_File_Text(type, data));
}

int32_t Code_Export_Text_File(int32_t flags, const char* name, const uint8_t* data,
                              const uint8_t* marks, std::string* written) {
  if (written != nullptr) written->clear();
  if (name == nullptr || name[0] == 0) return 0;
  int32_t type = (flags & 0x10) ? kCodeFileIntelHex : kCodeFileTiTxt;
  std::string text = Code_Image_File_Text(type, data, marks);
  std::string path;
  if (std::filesystem::path(name).is_relative()) {
    path = platform::os::PublicFolder() + "/" + name;
    if (!WriteText(path.c_str(), text)) path.clear();
  }
  if (path.empty()) {
    path = name;
    if (!WriteText(path.c_str(), text)) return 0;
  }
  if (written != nullptr) *written = path;
  if (flags & 1) return platform::os::OpenWithViewer(path, g_textViewer, nullptr) ? 1 : 0;
  return 1;
}
