// Feeds arbitrary bytes to the whole setup-file reader, as a setup file
// (flag 0x01) or as config.ini (0x11), without a window. Whatever the
// input, every setting of the key tables ends inside its range, the device
// index names a record and the erase ranges lie in the image; a file the
// reader refuses (nothing in it is a setup line) changes no setting. (That
// each key line reads back as it is written is the setup-line target's.)

#include <cstdint>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/fuzz/fuzz_input.h"
#include "engine/fuzz/setup_ranges.h"
#include "engine/setup/setup_keys.h"
#include "programmer/edition/app_state.h"
#include "programmer/files/setup_file.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckSettings() {
  Check(fuzz::KeyedSettingsInRange());
  Check(Devtable_Record(g_setup.SelectedProcessorIndex) != nullptr);
  for (int32_t a : {g_setup.EraseFlashStart1, g_setup.EraseFlashStart2, g_setup.EraseFlashStart3,
                    g_setup.EraseFlashStart4, g_setup.EraseFlashStop1, g_setup.EraseFlashStop2,
                    g_setup.EraseFlashStop3, g_setup.EraseFlashStop4}) {
    Check(a >= 0 && a <= kTopAddress);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietStandardError();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    programmer::g_app.noDisplay = 1;
    return true;
  }();
  (void)ready;
  const int32_t flags = (size & 1) ? 0x11 : 0x01;
  Setup_Reset_Defaults();
  static std::vector<int32_t> before;
  static std::vector<int32_t> after;
  fuzz::KeyedSettings(before);
  const std::string path = fuzz::InputFile("setup.cfg", data, size);
  if (programmer::LoadSetupFile(path, flags) != 1) {
    fuzz::KeyedSettings(after);
    Check(after == before);
  }
  CheckSettings();
  return 0;
}
