// Feeds arbitrary bytes to one code-file reader (YQD_FUZZ_FORMAT; 0 is the
// raw binary reader). Whatever the input, the read ends with 1 or 627,
// keeps every byte inside the image, and a file that was read whole is
// written and read back to the same image.
//
// The images stay from one input to the next: the reader reports the span
// it stored, and only that span is checked and cleared afterwards. Every
// 1024th input the whole of both images is compared with an erased one, so
// a store outside the reported span would still be caught.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/code/code_file.h"
#include "engine/device/device_table.h"
#include "engine/fuzz/fuzz_input.h"
#include "engine/setup/setup_keys.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The images read into without being cleared first.
constexpr int32_t kMainKept = kImageMainAdd | kImageMain;
constexpr int32_t kSlaveKept = kImageMainAdd | kImageSlave;

int32_t Read(int32_t image, int32_t format, const uint8_t* data, size_t size) {
  const fuzz::InputStream f(data, size);
  if (f.get() == nullptr) return 0;
  return format == 0 ? (Code_Read_Raw_Stream(image, 0, f.get()) >= 0 ? 1 : 0)
                     : Code_Read_Stream(image, format, f.get());
}

// Flags are 0 or 1 and bytes without a flag erased, eight at a time.
void CheckErasedOrDefined(const CodeImage& image, const CodeSpan& span) {
  const int32_t first = span.first & ~7;
  for (int32_t a = first; a <= span.last; a += 8) {
    uint64_t flags, bytes;
    std::memcpy(&flags, image.defined + a, 8);
    std::memcpy(&bytes, image.data + a, 8);
    Check((flags & 0xFEFEFEFEFEFEFEFEull) == 0);
    Check((bytes | flags * 0xFF) == ~0ull);
  }
}

void Clear(CodeImage& image, const CodeSpan& span) {
  if (span.first > span.last) return;
  const size_t n = static_cast<size_t>(span.last - span.first + 1);
  std::memset(image.data + span.first, 0xFF, n);
  std::memset(image.defined + span.first, 0, n);
}

void CheckWhollyErased(const CodeImage& image) {
  static const std::vector<uint8_t> erased(kImageSize, 0xFF), none(kImageSize, 0);
  Check(std::memcmp(image.data, erased.data(), kImageSize) == 0);
  Check(std::memcmp(image.defined, none.data(), kImageSize) == 0);
}

bool SameSpan(const CodeSpan& a, const CodeSpan& b) {
  return a.first == b.first && a.last == b.last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    Setup_Reset_Defaults();
    g_setup.SelectedProcessorIndex = 26;
    Devtable_Select();
    Code_Clear_Main_Image();
    Code_Clear_Slave_Image();
    return true;
  }();
  (void)ready;
  static uint32_t runs = 0;
  if (++runs % 1024 == 0) {
    CheckWhollyErased(g_code.image);
    CheckWhollyErased(g_code.slaveImage);
  }
  // Half of the inputs are read with banked placement.
  g_setup.BankedPlacementCode = static_cast<int32_t>(size & 1);
  const int32_t result = Read(kMainKept, YQD_FUZZ_FORMAT, data, size);
  const CodeSpan span = g_codeStoredSpan;
  Check(result == 1 || result == kCodeFileError);
  Check(g_codeWarnings.size() <= 9002);
  Check(span.first > span.last || (span.first >= 0 && span.last <= kTopAddress));
  CheckErasedOrDefined(g_code.image, span);
  if (YQD_FUZZ_FORMAT == 0 && g_setup.BankedPlacementCode == 0 && size > 0) {
    // Raw bytes land from address 0 on, as they are.
    const size_t kept = std::min<size_t>(size, kImageSize);
    Check(span.first == 0 && span.last == static_cast<int32_t>(kept) - 1);
    Check(std::memcmp(g_code.image.data, data, kept) == 0);
  }

  if (result == 1 && !g_setup.BankedPlacementCode) {
    // What was read survives writing and reading back.
    const int32_t type = YQD_FUZZ_FORMAT == kCodeFileDetect || YQD_FUZZ_FORMAT == 0
                             ? kCodeFileIntelHex
                             : YQD_FUZZ_FORMAT;
    static std::string text;  // its room kept from one input to the next
    Code_Main_File_Text(type, span.first, span.last, text);
    Check(Read(kSlaveKept, type, reinterpret_cast<const uint8_t*>(text.data()), text.size()) == 1);
    Check(SameSpan(g_codeStoredSpan, span));
    if (span.first <= span.last) {
      const size_t n = static_cast<size_t>(span.last - span.first + 1);
      Check(std::memcmp(g_code.image.defined + span.first, g_code.slaveImage.defined + span.first,
                        n) == 0);
      Check(std::memcmp(g_code.image.data + span.first, g_code.slaveImage.data + span.first, n) ==
            0);
    }
    Clear(g_code.slaveImage, span);
  }
  Clear(g_code.image, span);
  return 0;
}
