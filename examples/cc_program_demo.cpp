// Programs a code file into the first target of the bench (or of the real
// adapters) the way a programming run does: adapter, firmware, supply,
// connect, erase, blank check, write, verify by read-back and by sums.
// It stands in for the programmer application until that exists.
//
//   YQD_SIM=examples/bench.txt cc_program_demo <code file> [device]
//
// examples/bench.txt describes the bench file; examples/demo.sh writes one
// of its own and runs this program on it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/adapter/adapter.h"
#include "engine/code/code_file.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/loops.h"
#include "engine/target/power.h"
#include "engine/util/errors.h"
#include "platform/os/clock.h"

namespace {

int g_failures = 0;

// One report line: "<step>...\t done" or "...\t failed" with the engine's
// text for error numbers from 500 up.
bool Step(const char* what, int32_t result) {
  if (result == 1) {
    std::printf("%s...\t done\n", what);
    return true;
  }
  ++g_failures;
  std::printf("%s...\t failed", what);
  if (result >= 500) std::printf("  (%d) %s", result, Engine_Error_Text(result).c_str());
  std::printf("\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <code file> [device, default CC2530F256]\n", argv[0]);
    return 2;
  }
  const char* device = argc > 2 ? argv[2] : "CC2530F256";
  const uint64_t startUs = platform::os::CurrentClock().NowUs();

  Setup_Reset_Defaults();
  const int32_t index = Devtable_Find_By_Name(device);
  SelectedProcessorIndex = index;
  if (index <= 0 || Devtable_Select() <= 0) {
    std::fprintf(stderr, "unknown device %s\n", device);
    return 2;
  }
  PowerFromPODEnable = 1;  // the adapter supplies the target
  std::printf("Device: %s, supply %d mV from the adapter\n", device, Vcc_in_mV);

  Code_Clear_Main_Image();
  const std::string path = argv[1];
  const size_t dot = path.find_last_of('.');
  const int32_t format =
      Code_File_Type(dot == std::string::npos ? "" : path.c_str() + dot + 1);
  if (!Step("Read code file", Code_Read_File(0, format, path.c_str(), path.c_str()))) return 1;

  Link_Construct();
  if (Adapter_Enumerate() <= 0 || !Step("Open adapter", Adapter_Open_Index(0))) {
    std::printf("No YQD adapter found (set YQD_SIM to a bench file to use the simulated bench).\n");
    return 1;
  }
  // The adapter chosen for this run; the firmware check verifies it by
  // its serial number.
  std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
  std::printf("Adapter: %s, serial %s\n", g_adapterList[0].modelName, g_link.serialText);
  if (!Step("Check adapter firmware", Adapter_Check_Firmware())) return 1;
  if (!Step("Target supply on", Tgt_Power(1))) return 1;
  if (!Step("Connect target", Tgt_Connect())) return 1;

  // Erase mode 1, "All Memory": the erase step erases the whole chip (a
  // chip erase), and the blank check covers the pages that the code uses.
  FlashEraseModeIndex = 1;
  bool ok = Step("Build flash masks", Code_Build_Masks(1, 0)) &&
            Step("Erase flash", Tgt_Erase_Pages()) &&
            Step("Blank check", Tgt_Blank_Check_Used(0)) &&
            Step("Write flash", Tgt_Write_Range(0, g_flashEnd + 1)) &&
            Step("Verify by read-back", Tgt_Verify_Read_Back(0, g_flashEnd + 1)) &&
            Step("Verify by checksum",
                 Code_Word_Sum_Verify_Mask() == 1 ? Tgt_Verify_Checksum() : 0);
  Tgt_Power(0);
  Link_Close();

  const double seconds = (platform::os::CurrentClock().NowUs() - startUs) / 1e6;
  std::printf("%s   run time %.3f s%s\n", ok && g_failures == 0 ? "DONE - PASSED" : "DONE - FAILED",
              seconds, std::getenv("YQD_SIM") ? " (simulated hardware time)" : "");
  return ok && g_failures == 0 ? 0 : 1;
}
