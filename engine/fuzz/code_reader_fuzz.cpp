// Feeds arbitrary bytes to one code-file reader. Whatever the input, the
// read ends with 1 or 627, keeps every byte inside the image, and a file
// that was read whole is written and read back to the same image.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/code/code_file.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

int32_t Read(int32_t format, const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  std::FILE* f = size > 0 ? fmemopen(copy.data(), size, "rb") : nullptr;
  int32_t result = Code_Read_Stream(kImageMain, format, f);
  if (f != nullptr) std::fclose(f);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    Setup_Reset_Defaults();
    SelectedProcessorIndex = 26;
    Devtable_Select();
    return true;
  }();
  (void)ready;
  // Half of the inputs are read with banked placement.
  BankedPlacementCode = static_cast<int32_t>(size & 1);
  int32_t result = Read(YQD_FUZZ_FORMAT, data, size);
  Check(result == 1 || result == kCodeFileError);
  Check(g_codeWarnings.size() <= 9002);
  // Flags are 0 or 1 and undefined bytes erased; eight bytes at a time.
  for (int32_t a = 0; a < kImageSize; a += 8) {
    uint64_t flags, bytes;
    std::memcpy(&flags, g_codeImage.defined + a, 8);
    std::memcpy(&bytes, g_codeImage.data + a, 8);
    Check((flags & 0xFEFEFEFEFEFEFEFEull) == 0);
    Check((bytes | flags * 0xFF) == ~0ull);
  }
  if (result != 1 || BankedPlacementCode) return 0;

  // What was read survives writing and reading back.
  static std::vector<uint8_t> bytes(kImageSize), defined(kImageSize);
  std::memcpy(bytes.data(), g_codeImage.data, kImageSize);
  std::memcpy(defined.data(), g_codeImage.defined, kImageSize);
  int32_t type = YQD_FUZZ_FORMAT == kCodeFileDetect ? kCodeFileIntelHex : YQD_FUZZ_FORMAT;
  std::string text = Code_Main_File_Text(type);
  Check(Read(type, reinterpret_cast<const uint8_t*>(text.data()), text.size()) == 1);
  Check(std::memcmp(defined.data(), g_codeImage.defined, kImageSize) == 0);
  Check(std::memcmp(bytes.data(), g_codeImage.data, kImageSize) == 0);
  return 0;
}
