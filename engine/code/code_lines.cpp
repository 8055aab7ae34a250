#include "engine/code/code_lines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Behind the block: its terminating 0 and the rest of an eight-byte read.
constexpr size_t kSlack = 16;

bool IsLineEnd(unsigned char c) {
  return c == '\r' || c == '\n' || c == 0x1A;
}

// The separators that may stand before a line's first token.
constexpr std::array<bool, 256> kSeparator = [] {
  std::array<bool, 256> is{};
  for (unsigned char c : {'\t', '\n', '\v', '\f', '\r', ' ', ',', '='}) is[c] = true;
  return is;
}();

// Whether any of eight bytes is below 0x20, a control character.
bool AnyControl(uint64_t eight) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  return ((eight - 0x20 * kOnes) & ~eight & 0x80 * kOnes) != 0;
}

// Where the first line end or tab lies in [from, to), the zero bytes
// before it made 0x7F; `to` when there is none. Eight bytes at a time
// while they hold no control character.
size_t ScanLine(char* block, size_t from, size_t to) {
  size_t i = from;
  while (i < to) {
    if (i + 8 <= to) {
      uint64_t eight;
      std::memcpy(&eight, block + i, sizeof eight);
      if (!AnyControl(eight)) {
        i += 8;
        continue;
      }
    }
    for (const size_t stop = std::min(i + 8, to); i < stop; ++i) {
      const unsigned char c = static_cast<unsigned char>(block[i]);
      if (c >= 0x20) continue;
      if (IsLineEnd(c) || c == '\t') return i;
      if (c == 0) block[i] = 0x7F;
    }
  }
  return to;
}

}  // namespace

CodeLineReader::CodeLineReader(std::FILE* file)
    : file_(file), ended_(file == nullptr), block_(new char[kBlock + kSlack]) {
  Fill();
  static const char kMark[3] = {'\xEF', '\xBB', '\xBF'};
  if (end_ >= 3 && std::memcmp(block_.get(), kMark, 3) == 0) pos_ = 3;
}

void CodeLineReader::Fill() {
  char* block = block_.get();
  if (pos_ > 0) {
    std::memmove(block, block + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  while (!ended_ && end_ <= static_cast<size_t>(kLineMax)) {
    const size_t n = std::fread(block + end_, 1, kBlock - end_, file_);
    if (n == 0) ended_ = true;
    end_ += n;
  }
  block[end_] = 0;
}

bool CodeLineReader::Refill() {
  if (pos_ < end_) return true;
  Fill();
  return pos_ < end_;
}

void CodeLineReader::SkipToLineEnd() {
  while (Refill()) {
    if (IsLineEnd(static_cast<unsigned char>(block_[pos_++]))) return;
  }
}

void CodeLineReader::Build(CodeLine& line) {
  size_t len = 0;
  while (Refill()) {
    const unsigned char c = static_cast<unsigned char>(block_[pos_++]);
    if (IsLineEnd(c)) break;
    if (len >= static_cast<size_t>(kLineMax)) {
      SkipToLineEnd();
      break;
    }
    if (c == '\t') {
      const size_t blanks = std::min(8 - len % 8, kLineMax - len);
      std::memset(built_ + len, ' ', blanks);
      len += blanks;
    } else {
      built_[len++] = c == 0 ? 0x7F : static_cast<char>(c);
    }
  }
  built_[len] = 0;
  line = CodeLine{built_, len, len >= static_cast<size_t>(kLineMax)};
}

bool CodeLineReader::NextRaw(CodeLine& line) {
  for (;;) {
    if (!ended_ && end_ - pos_ <= static_cast<size_t>(kLineMax)) Fill();
    if (pos_ >= end_) return false;
    char* block = block_.get();
    if (IsLineEnd(static_cast<unsigned char>(block[pos_]))) {
      ++pos_;  // an empty line
      continue;
    }
    // A line within the limit that ends in the block, or where the file
    // does, is taken where it lies; any other is built.
    const size_t limit = std::min(end_, pos_ + kLineMax + 1);
    const size_t stop = ScanLine(block, pos_, limit);
    const bool ends = stop < limit && IsLineEnd(static_cast<unsigned char>(block[stop]));
    const bool last = stop == end_ && ended_ && end_ - pos_ <= static_cast<size_t>(kLineMax);
    if (!ends && !last) {
      Build(line);
      return true;
    }
    const size_t len = stop - pos_;
    block[stop] = 0;  // over its line end, or the block's own end
    line = CodeLine{block + pos_, len, len >= static_cast<size_t>(kLineMax)};
    pos_ = ends ? stop + 1 : stop;
    return true;
  }
}

bool CodeLineReader::Next(CodeLine& line) {
  while (NextRaw(line)) {
    const char* p = line.text;
    while (kSeparator[static_cast<unsigned char>(*p)]) ++p;
    if (*p == 0 || *p == ';') continue;
    line.length -= static_cast<size_t>(p - line.text);
    line.text = p;
    return true;
  }
  return false;
}
