// Feeds arbitrary bytes to the driver's option parser as the host's
// "Debugger Extra Options", one argument a line. Whatever the input, every
// row holds a zero-ended value of at most 31 characters, a row that is not
// set holds none, and the number readers take every value.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "idedriver/options.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace idedriver;
  std::vector<std::string> arguments;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    arguments.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  static DriverOptions options;
  options.Parse(arguments);
  for (int r = 0; r < kOptionRows; ++r) {
    const DriverOption& row = options.Row(static_cast<OptionRow>(r));
    Check(std::memchr(row.value, 0, sizeof row.value) != nullptr);
    Check(std::memchr(row.name, 0, sizeof row.name) != nullptr);
    Check(row.set == 0 || row.set == 1);
    if (!row.set) Check(row.value[0] == 0);
    ParseHexOption(row.value);
    VoltsToMillivolts(row.value);
  }
  return 0;
}
