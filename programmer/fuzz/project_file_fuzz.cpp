// Feeds arbitrary bytes to the project reader as a project file, with a
// fixed project password and fingerprint and no window. Whatever the
// input, the reader never crashes; a project it accepts carries only the
// stored lock bits and a mode of 1 to 3, and applying it leaves every
// setting inside its range. The content, and its image, stay from one
// input to the next, as the reader allows.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/fuzz/fuzz_input.h"
#include "engine/fuzz/setup_ranges.h"
#include "engine/setup/setup_keys.h"
#include "programmer/files/project_file.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

namespace {

void Read(std::FILE* f, programmer::ProjectContent& content) {
  static const programmer::ProjectReadHooks hooks = [] {
    programmer::ProjectReadHooks h;
    // The password of the seed projects.
    h.askPassword = [](const std::string&, std::string& password) {
      password = "Golden-1";
      return 1;
    };
    h.showError = [](const std::string&) {};
    h.fingerprint = 0x1234ABCD;
    return h;
  }();
  const int32_t result = programmer::Project_File_Parse(f, "QVChipcon", hooks, content);
  Check(result == 0 || result == 1);
  Check(!programmer::g_projectScrambling);
  if (result != 1) return;
  Check((content.lockOptions & ~programmer::kLockStoredBits) == 0);
  Check(content.mode >= 1 && content.mode <= 3);
  Check(content.unlockMarker.size() <= programmer::kProjectMarkerMax);

  Setup_Reset_Defaults();
  programmer::Project_Apply(content, "project.QVCCprj");
  Check(fuzz::KeyedSettingsInRange());
  programmer::Project_Forget_Loaded();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietStandardError();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fuzz::InputStream f(data, size);
  if (f.get() == nullptr) return 0;
  static programmer::ProjectContent content;
  Read(f.get(), content);
  // What the input allocated goes (the leak check compares the two); the
  // image and the setup lines, whose room the next parse reuses, stay.
  content.unlockMarker = std::string();
  return 0;
}
