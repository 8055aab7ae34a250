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

void Append(std::string& out, const char* format, unsigned a, unsigned b = 0) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b);
  out += text;
}

// A byte as two upper-case hexadecimal digits, as "%2.2X" writes it.
void AppendHex2(std::string& out, unsigned byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char text[2] = {kDigits[byte >> 4 & 0xF], kDigits[byte & 0xF]};
  out.append(text, 2);
}

// Builds the records of one file; the type's low three bits select the
// format, kCodeFileExtended the S2 records.
class RecordWriter {
 public:
  // `bytes`: at most how many bytes the records will hold, for the room of
  // the text (some three characters a byte; more grows as it comes).
  RecordWriter(int32_t flags, size_t bytes) : flags_(flags) {
    out_.reserve(std::min<size_t>(bytes, 0x10000) * 3 + 64);
  }

  void Record(int32_t a, const uint8_t* data, int32_t count) {
    unsigned sum = 0;
    switch (flags_ & 7) {
      case kCodeFileIntelHex: {
        unsigned segment = static_cast<unsigned>(a) & 0xFF0000;
        if (segment != segment_) {
          unsigned s = segment >> 16;
          Append(out_, ":0200000400%2.2X%2.2X\r\n", s, (250 - s) & 0xFF);
          segment_ = segment;
        }
        unsigned offset = static_cast<unsigned>(a) & 0xFFFF;
        Append(out_, ":%2.2X%4.4X00", static_cast<unsigned>(count), offset);
        sum = static_cast<unsigned>(count) + (offset >> 8) + (offset & 0xFF);
        for (int32_t i = 0; i < count; ++i) {
          AppendHex2(out_, data[i]);
          sum += data[i];
        }
        AppendHex2(out_, (0x100 - (sum & 0xFF)) & 0xFF);
        break;
      }
      case kCodeFileSrec: {
        unsigned addr = static_cast<unsigned>(a);
        if (flags_ & kCodeFileExtended) {
          Append(out_, "S2%2.2X%6.6X", static_cast<unsigned>(count) + 4, addr);
          sum = static_cast<unsigned>(count) + 4 + (addr >> 16 & 0xFF) + (addr >> 8 & 0xFF) +
                (addr & 0xFF);
        } else {
          addr &= 0xFFFF;
          Append(out_, "S1%2.2X%4.4X", static_cast<unsigned>(count) + 3, addr);
          sum = static_cast<unsigned>(count) + 3 + (addr >> 8) + (addr & 0xFF);
        }
        for (int32_t i = 0; i < count; ++i) {
          AppendHex2(out_, data[i]);
          sum += data[i];
        }
        AppendHex2(out_, ~sum & 0xFF);
        break;
      }
      case kCodeFileTiTxt: {
        if (a < next_) next_ = 0;
        if (a != next_ || a % 256 == 0 || forceAt_) {
          Append(out_, "@%4.4X\r\n", static_cast<unsigned>(a));
          forceAt_ = a % 16 != 0;
        }
        for (int32_t i = 0; i < count; ++i) {
          AppendHex2(out_, data[i]);
          out_ += "  ";
        }
        break;
      }
      default:
        return;
    }
    out_ += "\r\n";
    next_ = a + count;
  }

  std::string Finish() {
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
    return std::move(out_);
  }

 private:
  int32_t flags_;
  std::string out_;
  int32_t next_ = 0;      // TI-TXT: the next contiguous address
  unsigned segment_ = 0;  // Intel HEX: the last 64 KB segment written
  bool forceAt_ = false;  // TI-TXT: the next record starts with an "@" line
};

bool AnyFrom64k(const uint8_t* marks, int32_t last) {
  for (int32_t a = 0x10000; a <= last; ++a) {
    if (marks == nullptr || marks[a]) return true;
  }
  return false;
}

// Gathers the marked bytes into records: a run ends at an unmarked byte and
// at the end of each 16-byte block; with `splitFirst` every run begins with
// a one-byte record.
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

std::string Records(int32_t type, const uint8_t* data, const uint8_t* marks, bool splitFirst,
                    int32_t from = 0, int32_t last = kTopAddress) {
  from = std::max(from, 0);
  last = std::min(last, kTopAddress);
  int32_t flags = (type & 7) | (AnyFrom64k(marks, last) ? kCodeFileExtended : 0);
  RecordWriter writer(flags, last >= from ? static_cast<size_t>(last - from + 1) : 0);
  int32_t runStart = -1;
  bool first = true;
  for (int32_t a = from; a <= last; ++a) {
    bool marked = marks == nullptr || marks[a] != 0;
    if (!marked) {
      if (runStart >= 0) writer.Record(runStart, data + runStart, a - runStart);
      runStart = -1;
      first = true;
      a = NextMarked(marks, a, last) - 1;
      continue;
    }
    if (runStart < 0) runStart = a;
    bool blockEnd = (a & 0xF) == 0xF;
    if (blockEnd || (splitFirst && first)) {
      writer.Record(runStart, data + runStart, a - runStart + 1);
      runStart = -1;
    }
    first = false;
  }
  if (runStart >= 0) writer.Record(runStart, data + runStart, last + 1 - runStart);
  return writer.Finish();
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
  return Records(type, g_codeImage.data, g_codeImage.defined, true);
}

std::string Code_Main_File_Text(int32_t type, int32_t first, int32_t last) {
  return Records(type, g_codeImage.data, g_codeImage.defined, true, first, last);
}

std::string Code_Image_File_Text(int32_t type, const uint8_t* data, const uint8_t* marks) {
  return Records(type, data, marks, false);
}

std::string Code_Memory_File_Text(int32_t type, const uint8_t* data) {
  // Full 16-byte lines over the selected device's flash: the record rules
  // give an "@" line at the start and at each 256-byte boundary, and a
  // segment record wherever a 64 KB segment begins.
  int32_t flags = (type & 7) | (g_selectedDevice.end >= 0x10000 ? kCodeFileExtended : 0);
  RecordWriter writer(flags, kImageSize);
  for (int32_t a = g_selectedDevice.start & ~0xF; a <= g_selectedDevice.end && a < kImageSize;
       a += 16) {
    if (a >= 0 && Devtable_Range_In_Flash(0, a, 16)) writer.Record(a, data + a, 16);
  }
  return writer.Finish();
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
