// The flash download the host runs through AG_Init 0x0313 (erase) and
// 0x0314 (program and verify), with the host's progress bar.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "uvdriver/driver.h"

namespace uvdrv {

namespace {

std::string Format(const char* format, unsigned value) {
  char text[96];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// Answers 0 for success, unlike the library's 1. Flash mode is switched on even when erasing is
// disabled, so that the texts of a following FlashProgram still go out as flash output;
// FlashProgram switches it off at its end.
int Driver::FlashErase() {
  flashMode_ = true;
  if ((settings_.flags & kDownloadErase) == 0) return 0;
  const int erased = Lib([](hilclient::HilBinding& hil) { return hil.EraseMassMemory(); });
  // Done before the result is looked at, since a failed erase may still have changed the chip.
  ForgetCachedBytes();
  if (erased == 1) {
    Output("Flash Erase Done.\n");
    return 0;
  }
  Error("Flash Erase failed.");
  return 1;
}

// Programs and then verifies, each only if its flag is set, with a separate walk over the host's
// segments. A failed write returns at once, so verification is skipped.
int Driver::FlashProgram() {
  auto progress = [this](int operation, int position, const char* title) {
    if (callback_ == nullptr) return;
    UvProgress p{};
    p.operation = operation;
    p.maximum = 100;
    p.position = position;
    p.title = title;
    callback_(UV_CB_PROGRESS, &p);
  };
  // Walks the host's segments; `each` answers false to end the walk.
  auto walk = [this, &progress](const char* title, auto each) {
    progress(UV_PROGRESS_START, 0, title);
    uint32_t done = 0;
    const UvDownloadSegment* segment = nullptr;
    while (callback_ != nullptr) {
      // The host gets the previous segment back and answers with the next; null on the first call
      // starts a walk, which is how verification sees the segments again.
      segment = static_cast<const UvDownloadSegment*>(
          callback_(UV_CB_NEXT_SEGMENT, const_cast<UvDownloadSegment*>(segment)));
      if (segment == nullptr || segment->length == 0) break;
      if (!each(*segment)) return -1;
      done += segment->length;
      // The product is formed in 64 bits because done * 100 can pass 32 bits. 512 of 2048 bytes
      // gives 25; a total of 0 counts as complete, and the cap holds if segments exceed the total.
      const int percent =
          segment->total == 0
              ? 100
              : static_cast<int>(std::min<uint64_t>(uint64_t(done) * 100 / segment->total, 100));
      progress(UV_PROGRESS_SET, percent, title);
    }
    progress(UV_PROGRESS_SET, 100, title);
    return static_cast<int>(done);
  };
  // Returns Init's failure answer after closing the progress bar and leaving flash mode. The error
  // goes out first, while flash mode still routes it to the flash output.
  auto fail = [this, &progress](const char* format, uint32_t address) {
    Error(Format(format, address & 0xFFFFFF));
    progress(UV_PROGRESS_END, 0, nullptr);
    flashMode_ = false;
    return 1;
  };

  uint32_t failedAt = 0;
  if (settings_.flags & kDownloadProgram) {
    const int count = walk("Loading...", [&](const UvDownloadSegment& s) {
      const int address = static_cast<int>(s.address & 0xFFFFFF);
      // Set before either check can fail, so a write error names the start of its segment, not the
      // exact byte.
      failedAt = s.address;
      if (PastFlash(UV_ADDRESS(UV_SPACE_CODE, s.address), s.length)) return false;
      const int r = Lib([&](hilclient::HilBinding& hil) {
        return hil.WriteFlash(address, reinterpret_cast<const char*>(s.data),
                              static_cast<int>(s.length));
      });
      return r == 1;
    });
    ForgetCachedBytes();
    if (count < 0) return fail("Flash Write Failed at %04X", failedAt);
    Output(Format("Flash Write Done: %d bytes programmed.\n", static_cast<unsigned>(count)));
    progress(UV_PROGRESS_END, 0, nullptr);
  }
  if (settings_.flags & kDownloadVerify) {
    std::vector<char> back;
    const int count = walk("Verifying...", [&](const UvDownloadSegment& s) {
      back.assign(s.length, 0);
      const int address = static_cast<int>(s.address & 0xFFFFFF);
      if (PastFlash(UV_ADDRESS(UV_SPACE_CODE, s.address), s.length)) {
        failedAt = s.address;
        return false;
      }
      const int r = Lib([&](hilclient::HilBinding& hil) {
        return hil.ReadFlash(address, back.data(), static_cast<int>(s.length));
      });
      if (r != 1) {
        failedAt = s.address;
        return false;
      }
      for (uint32_t i = 0; i < s.length; ++i) {
        // The cast matters where char is signed: a read 0xFF would otherwise compare as -1 against
        // 255. A mismatch at i = 5 in a segment at 0x0200 is reported as 0205.
        if (static_cast<uint8_t>(back[i]) != s.data[i]) {
          failedAt = s.address + i;
          return false;
        }
      }
      return true;
    });
    if (count < 0) return fail("Flash Verify Failed at %04X", failedAt);
    Output(Format("Flash Verify Done: %d bytes verified.\n", static_cast<unsigned>(count)));
  }
  progress(UV_PROGRESS_END, 0, nullptr);
  flashMode_ = false;
  return 0;
}

}  // namespace uvdrv
