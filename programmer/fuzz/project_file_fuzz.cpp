// Feeds arbitrary bytes to the project reader as a project file, with a
// fixed project password and fingerprint and no window. Whatever the
// input, the reader never crashes; a project it accepts carries only the
// stored lock bits and a mode of 1 to 3, and applying it leaves every
// setting inside its range.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/setup/setup_keys.h"
#include "programmer/project_file.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<char> copy(reinterpret_cast<const char*>(data),
                         reinterpret_cast<const char*>(data) + size);
  std::FILE* f = fmemopen(copy.data(), size, "rb");
  if (f == nullptr) return 0;
  programmer::ProjectReadHooks hooks;
  // The password of the seed projects.
  hooks.askPassword = [](const std::string&, std::string& password) {
    password = "Golden-1";
    return 1;
  };
  hooks.showError = [](const std::string&) {};
  hooks.fingerprint = 0x1234ABCD;
  programmer::ProjectContent content;
  const int32_t result = programmer::Project_File_Parse(f, "QVChipcon", hooks, content);
  std::fclose(f);
  Check(result == 0 || result == 1);
  Check(!programmer::g_projectScrambling);
  if (result != 1) return 0;
  Check((content.lockOptions & ~programmer::kLockStoredBits) == 0);
  Check(content.mode >= 1 && content.mode <= 3);
  Check(content.unlockMarker.size() <= programmer::kProjectMarkerMax);

  Setup_Reset_Defaults();
  programmer::Project_Apply(content);
  for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
    if (row->setting == &Vcc_in_mV) continue;  // also set from VccIndex
    Check(*row->setting >= 0 && *row->setting <= row->maximum);
  }
  for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
    const uint32_t v = static_cast<uint32_t>(*row->setting);
    Check(v >= row->minimum && v <= row->maximum);
  }
  programmer::Project_Forget_Loaded();
  return 0;
}
