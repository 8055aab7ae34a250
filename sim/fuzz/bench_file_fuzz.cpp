// libFuzzer target of the bench file: the input up to its first zero byte
// is the bench file's text, read as Bench::Load reads it, its folder the
// target's own; the bytes after that zero byte are the flash file that its
// target lines may name (flash.hex and flash.bin in that folder). A bench
// names the files it loads and saves: an input with a '/' is passed over,
// so that every name stays in the folder, and files an input saved there
// are removed after it. Whatever the input, a bench is made or an error is
// given, and the adapters of a bench have distinct serial numbers in range.
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/fuzz/fuzz_input.h"
#include "sim/bench.h"

namespace {

constexpr const char* kFlashFiles[] = {"flash.hex", "flash.bin"};

// Removes every file of the folder but the flash files.
void Remove_Saved_Files() {
  DIR* dir = opendir(fuzz::Folder().c_str());
  if (dir == nullptr) std::abort();
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == ".." || name == kFlashFiles[0] || name == kFlashFiles[1]) continue;
    unlink((fuzz::Folder() + "/" + entry->d_name).c_str());
  }
  closedir(dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* chars = reinterpret_cast<const char*>(data);
  if (std::memchr(data, '/', size) != nullptr) return -1;
  const std::string_view input(chars, size);
  const size_t zero = input.find('\0');
  const std::string_view text = input.substr(0, zero);
  const std::string_view flash =
      zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);
  const bool names = text.find("flash=") != std::string_view::npos;
  const bool saves = text.find("save=") != std::string_view::npos;
  if (names) {
    for (const char* file : kFlashFiles) {
      fuzz::InputFile(file, reinterpret_cast<const uint8_t*>(flash.data()), flash.size());
    }
  }
  {
    std::string error;
    const std::shared_ptr<sim::Bench> bench = sim::Bench::Parse(text, &error, fuzz::Folder());
    if ((bench == nullptr) == error.empty()) std::abort();
    if (bench != nullptr) {
      std::set<int> serials;
      for (size_t i = 0; i < bench->AdapterCount(); ++i) {
        const int serial = bench->adapter(i).config().serial;
        if (serial < 20000001 || serial > 20999999 || !serials.insert(serial).second) std::abort();
      }
    }
  }  // the bench ends here, and saves what its lines asked for
  if (saves) Remove_Saved_Files();
  return 0;
}
