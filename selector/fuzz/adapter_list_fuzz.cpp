// libFuzzer target of the adapter list of F_OpenInstancesAndYQDs: an input
// that begins with "*#" is the inline list (as text, up to its first zero
// byte), any other a list file. Whatever the input, the highest instance
// listed is 0..64, no instance beyond it and not instance 0 is touched, and
// every listed value is a serial number (from 0), or "any adapter".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/fuzz/fuzz_input.h"
#include "engine/util/text.h"
#include "selector/adapter_list.h"
#include "selector/selector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int32_t wanted[kInstances + 1];
  static char text[8192 + 1];
  for (int32_t& w : wanted) w = kAdapterNotListed;
  Line_Reader_Reset();
  int listed = 0;
  if (size >= 2 && data[0] == '*' && data[1] == '#') {
    const size_t n = size < sizeof text - 1 ? size : sizeof text - 1;
    std::memcpy(text, data, n);
    text[n] = 0;
    listed = Adapter_List_Inline(text + 2, wanted);
  } else {
    const fuzz::InputStream file(data, size);
    if (file.get() == nullptr) return 0;
    listed = Adapter_List_File(file.get(), wanted);
  }
  if (listed < 0 || listed > kInstances || wanted[0] != kAdapterNotListed) std::abort();
  for (int i = 1; i <= kInstances; ++i) {
    const int32_t w = wanted[i];
    if (i > listed && w != kAdapterNotListed) std::abort();
    if (w < 0 && w != kAdapterNotListed && w != kAnyAdapter) std::abort();
  }
  if (listed > 0 && wanted[listed] == kAdapterNotListed) std::abort();
  return 0;
}
