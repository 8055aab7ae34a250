// libFuzzer target of the bench file's reader: the input up to its first
// zero byte is the bench file's text, read as Bench::Load reads it, its
// folder the target's own; the bytes after that zero byte are the flash file
// that its target lines may name (flash.hex and flash.bin in that folder),
// read with the text. Whatever the input, a description is given or an
// error; the adapters of a description have distinct serial numbers in
// range, its targets sit on ports their adapter has, and what a flash file
// gave lies inside the chip's flash.
//
// Building the chips of a description is not reading: one input in 256
// (chosen by the input's hash, so that a finding repeats) is built into a
// bench too, which must hold the description's adapters. A bench names the
// files it saves: an input with a '/' is passed over, so that every name
// stays in the folder, and files a bench saved there are removed after it.
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/fuzz/fuzz_input.h"
#include "sim/bench/bench.h"
#include "sim/bench/bench_file.h"
#include "sim/ports/gang_port.h"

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

void Check_Description(const sim::BenchDescription& bench) {
  std::set<int> serials;
  for (const sim::AdapterDescription& adapter : bench.adapters) {
    const int serial = adapter.config.serial;
    if (serial < 20000001 || serial > 20999999 || !serials.insert(serial).second) std::abort();
    for (const sim::TargetDescription& target : adapter.targets) {
      const int ports = sim::IsGangType(adapter.config.type) ? sim::GangPort::kPorts : 1;
      if (target.port < 1 || target.port > ports) std::abort();
      if (target.flash.End() > sim::FlashSize(target)) std::abort();
    }
  }
}

// Builds the description and checks that the bench holds its adapters.
void Build(const sim::BenchDescription& description, bool saves) {
  {
    const std::shared_ptr<sim::Bench> bench = sim::Bench::Build(description);
    if (bench->AdapterCount() != description.adapters.size()) std::abort();
    for (size_t i = 0; i < bench->AdapterCount(); ++i) {
      if (bench->adapter(i).config().serial != description.adapters[i].config.serial) std::abort();
    }
  }  // the bench ends here, and saves what its lines asked for
  if (saves) Remove_Saved_Files();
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
  if (text.find("flash=") != std::string_view::npos) {
    for (const char* file : kFlashFiles) {
      fuzz::InputFile(file, reinterpret_cast<const uint8_t*>(flash.data()), flash.size());
    }
  }
  sim::BenchDescription description;
  std::string error;
  const bool read = sim::ReadBenchText(text, fuzz::Folder(), &description, &error);
  if (read == !error.empty()) std::abort();
  if (!read) return 0;
  Check_Description(description);
  if (std::hash<std::string_view>()(input) % 256 == 0) {
    Build(description, text.find("save=") != std::string_view::npos);
  }
  return 0;
}
