/*
 * Converts flash contents to and from Intel HEX or raw bytes, and writes them out when their owner
 * goes away. Loading goes from the file's bytes, through HexToImage or a raw copy, into a
 * FlashImage of runs, which ApplyTo copies into the flash only once the whole input is accepted.
 * Saving goes through FlashToHex or a plain write into a temporary file that is then renamed.
 * FlashSaver objects share one registry under a mutex, through which the exit handler reaches
 * those still alive.
 */
#include "sim/bench/flash_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace sim {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The sum covers count, both address bytes, type and data; the last byte is its two's complement,
// so a whole record adds up to 0 modulo 256. The end record sums to 1 and so reads ":00000001FF".
// The count has two digits, so n may be 255 at most.
void Record(std::string& out, uint16_t addr, uint8_t type, const uint8_t* data, size_t n) {
  char buf[16];
  uint8_t sum = static_cast<uint8_t>(n + (addr >> 8) + (addr & 0xFF) + type);
  std::snprintf(buf, sizeof buf, ":%02X%04X%02X", unsigned(n), unsigned(addr), unsigned(type));
  out += buf;
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", data[i]);
    out += buf;
    sum = static_cast<uint8_t>(sum + data[i]);
  }
  // Negation promotes to int: without the cast back to a byte, a sum of 1 would print as FFFFFFFF,
  // not FF.
  std::snprintf(buf, sizeof buf, "%02X\r\n", unsigned(uint8_t(-sum)));
  out += buf;
}

// The whole file at `path`; false when it cannot be opened or read (a
// folder opens, but does not read).
bool ReadWhole(const std::string& path, std::string* data) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char buffer[8192];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) data->append(buffer, n);
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
  const bool read = std::ferror(f) == 0;
  std::fclose(f);
  return read;
}

}  // namespace

bool IsHexFileName(const std::string& path) {
  // A shorter name would wrap the unsigned subtraction below, and substr would throw.
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".hex";
}

std::string FlashToHex(const std::vector<uint8_t>& flash, uint32_t base) {
  std::string out;
  uint32_t upper = 0;
  for (size_t at = 0, n = 0; at < flash.size(); at += n) {
    // Records of 16 bytes that never cross a 64 KB boundary of the chip's
    // addresses.
    const uint32_t addr = base + static_cast<uint32_t>(at);
    // With base 0xFFF8 the first record gets 8 bytes, up to 0xFFFF, and the next starts at
    // 0x10000. n is set before the skip below, so the loop still advances past erased bytes.
    n = std::min<size_t>({16, flash.size() - at, 0x10000 - (addr & 0xFFFF)});
    const auto first = flash.begin() + static_cast<long>(at);
    if (std::all_of(first, first + static_cast<long>(n), [](uint8_t b) { return b == 0xFF; }))
      continue;
    // Readers start at upper half 0, so addresses below 0x10000 need no type 4 record. Testing
    // after the skip means a wholly erased 64 KB stretch gets none either.
    if ((addr >> 16) != upper) {
      upper = addr >> 16;
      const uint8_t ext[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
      Record(out, 0, 4, ext, 2);
    }
    Record(out, static_cast<uint16_t>(addr), 0, flash.data() + at, n);
  }
  Record(out, 0, 1, nullptr, 0);
  return out;
}

// Offsets 0, 1, 2 and then 1 again give two runs, {0, 3 bytes} and {1, 1 byte}; ApplyTo copies
// them in that order, so the second one overrides.
void FlashImage::Put(size_t offset, uint8_t byte) {
  if (runs.empty() || runs.back().offset + runs.back().bytes.size() != offset) {
    runs.push_back({offset, {}});
  }
  runs.back().bytes.push_back(byte);
}

size_t FlashImage::End() const {
  size_t end = 0;
  for (const Run& run : runs) end = std::max(end, run.offset + run.bytes.size());
  return end;
}

void FlashImage::ApplyTo(std::vector<uint8_t>& flash) const {
  for (const Run& run : runs) {
    std::copy(run.bytes.begin(), run.bytes.end(), flash.begin() + static_cast<long>(run.offset));
  }
}

// Bytes go into the image as records are read, so after a failure it may hold part of the text.
// Callers should then discard it.
bool HexToImage(const std::string& text, size_t flashSize, FlashImage* image, std::string* error,
                uint32_t base) {
  std::istringstream in(text);
  std::string line;
  uint32_t segment = 0;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    while (!line.empty() && (line.back() == '\r' || std::isspace(uint8_t(line.back()))))
      line.pop_back();
    if (line.empty()) continue;
    auto fail = [&](const std::string& what) {
      *error = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    // The shortest record is a colon and five bytes (count, two of address, type, checksum), 11
    // characters. This and the even digit count keep the indexing below in bounds.
    if (line[0] != ':' || line.size() < 11 || (line.size() - 1) % 2 != 0)
      return fail("not an Intel HEX record");
    std::vector<uint8_t> rec;
    for (size_t i = 1; i < line.size(); i += 2) {
      int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
      if (hi < 0 || lo < 0) return fail("bad hex digit");
      rec.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    uint8_t sum = 0;
    for (uint8_t b : rec) sum = static_cast<uint8_t>(sum + b);
    if (sum != 0) return fail("bad checksum");
    size_t n = rec[0];
    if (rec.size() != n + 5) return fail("length does not match");
    uint32_t addr = uint32_t(rec[1]) << 8 | rec[2];
    switch (rec[3]) {
      case 0:
        for (size_t i = 0; i < n; ++i) {
          const uint32_t a = segment + addr + static_cast<uint32_t>(i);
          // The first test must precede the subtraction, which would wrap for an address below
          // base. With base 0x8000, address 0x8010 lands at offset 0x10.
          if (a < base || a - base >= flashSize) return fail("data outside the flash");
          image->Put(a - base, rec[4 + i]);
        }
        break;
      case 1:
        // Whatever follows the end record is not looked at.
        return true;
      case 2:
        // Without this check a record with no data would have rec[5] read past its end.
        if (n != 2) return fail("bad segment record");
        // The value counts 16-byte paragraphs: 0x1000 gives 0x10000. It replaces the previous
        // segment, as a type 4 record does.
        segment = (uint32_t(rec[4]) << 8 | rec[5]) << 4;
        break;
      case 4:
        if (n != 2) return fail("bad linear address record");
        segment = (uint32_t(rec[4]) << 8 | rec[5]) << 16;
        break;
      default:
        break;  // start addresses
    }
  }
  return true;
}

// Decoding into a separate image first leaves the flash untouched when the text is rejected.
bool HexToFlash(const std::string& text, std::vector<uint8_t>& flash, std::string* error,
                uint32_t base) {
  FlashImage image;
  if (!HexToImage(text, flash.size(), &image, error, base)) return false;
  image.ApplyTo(flash);
  return true;
}

bool ReadFlashFile(const std::string& path, size_t flashSize, FlashImage* image,
                   std::string* error, uint32_t base) {
  std::string data;
  if (!ReadWhole(path, &data)) {
    *error = "cannot read " + path;
    return false;
  }
  if (IsHexFileName(path)) {
    std::string why;
    if (!HexToImage(data, flashSize, image, &why, base)) {
      *error = path + ": " + why;
      return false;
    }
    return true;
  }
  if (data.size() > flashSize) {
    *error = path + ": image larger than the flash";
    return false;
  }
  // A raw file shorter than the flash gives one run at offset 0, and base plays no part.
  if (!data.empty()) image->runs.push_back({0, std::vector<uint8_t>(data.begin(), data.end())});
  return true;
}

bool LoadFlashFile(const std::string& path, std::vector<uint8_t>& flash, std::string* error,
                   uint32_t base) {
  FlashImage image;
  if (!ReadFlashFile(path, flash.size(), &image, error, base)) return false;
  image.ApplyTo(flash);
  return true;
}

bool SaveFlashFile(const std::string& path, const std::vector<uint8_t>& flash, std::string* error,
                   uint32_t base) {
  const std::string tmp = path + ".tmp";
  {
    // The stream lives in an inner block so that it is flushed and closed before the rename.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) {
      *error = "cannot write " + path;
      return false;
    }
    // The format follows the final name, since the temporary one ends in ".tmp".
    if (IsHexFileName(path)) {
      std::string text = FlashToHex(flash, base);
      f.write(text.data(), static_cast<std::streamsize>(text.size()));
    } else {
      f.write(reinterpret_cast<const char*>(flash.data()),
              static_cast<std::streamsize>(flash.size()));
    }
    if (!f) {
      *error = "cannot write " + path;
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    *error = "cannot replace " + path;
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

namespace {

// Savers whose flash is written at the process's normal exit. The set is
// never destroyed, so the exit handler finds it whatever the order of
// static destruction.
struct SaverRegistry {
  std::mutex mutex;
  std::set<const FlashSaver*> savers;
};

SaverRegistry& Registry() {
  // The static's initializer runs once, so the exit handler is registered once, when the first
  // saver is constructed.
  static SaverRegistry* const registry = [] {
    auto* r = new SaverRegistry;
    std::atexit([] {
      SaverRegistry& reg = Registry();
      std::lock_guard<std::mutex> lock(reg.mutex);
      // The mutex is held during these saves, so an image callback must not create or destroy a
      // FlashSaver: that would lock it again.
      for (const FlashSaver* saver : reg.savers) {
        std::string error;
        saver->Save(&error);
      }
      reg.savers.clear();
    });
    return r;
  }();
  return *registry;
}

}  // namespace

FlashSaver::FlashSaver(std::string path, Image image, uint32_t base)
    : path_(std::move(path)), image_(std::move(image)), base_(base) {
  SaverRegistry& reg = Registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  reg.savers.insert(this);
}

// Leaving the registry first keeps the exit handler from using a saver that is being destroyed.
// The save then runs outside the lock and calls image_, so whatever that callback refers to must
// outlive the saver.
FlashSaver::~FlashSaver() {
  {
    SaverRegistry& reg = Registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.savers.erase(this);
  }
  std::string error;
  Save(&error);
}

// An empty callback or a null flash counts as success and leaves any existing file as it is.
bool FlashSaver::Save(std::string* error) const {
  const std::vector<uint8_t>* flash = image_ ? image_() : nullptr;
  return !flash || SaveFlashFile(path_, *flash, error, base_);
}

}  // namespace sim
