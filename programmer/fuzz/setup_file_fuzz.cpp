// Feeds arbitrary bytes to the whole setup-file reader, as a setup file
// (flag 0x01) or as config.ini (0x11), without a window. Whatever the
// input, every setting of the key tables ends inside its range, the device
// index names a record and the erase ranges lie in the image. (That each
// key line reads back as it is written is the setup-line target's.)

#include <cstdint>
#include <string>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/fuzz/fuzz_input.h"
#include "engine/setup/setup_keys.h"
#include "programmer/app_state.h"
#include "programmer/setup_file.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckSettings() {
  for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
    if (row->setting == &Vcc_in_mV) continue;  // also set from VccIndex
    Check(*row->setting >= 0 && *row->setting <= row->maximum);
  }
  for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
    const uint32_t v = static_cast<uint32_t>(*row->setting);
    Check(v >= row->minimum && v <= row->maximum);
  }
  Check(Devtable_Record(SelectedProcessorIndex) != nullptr);
  for (int32_t a : {EraseFlashStart1, EraseFlashStart2, EraseFlashStart3, EraseFlashStart4,
                    EraseFlashStop1, EraseFlashStop2, EraseFlashStop3, EraseFlashStop4}) {
    Check(a >= 0 && a <= kTopAddress);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    programmer::g_noDisplay = 1;
    return true;
  }();
  (void)ready;
  const int32_t flags = (size & 1) ? 0x11 : 0x01;
  Setup_Reset_Defaults();
  const std::string path = fuzz::InputFile("setup.cfg", data, size);
  Check(programmer::LoadSetupFile(path, flags) == 1);
  CheckSettings();
  return 0;
}
