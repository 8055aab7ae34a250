// Nexctl: the sample external-control library. A programmer script loads it
// (OPENDLLFILE) and calls its one export, F_Control (FCONTROL), to switch or
// query outside equipment. The sample drives nothing: it answers four
// control codes with fixed status texts and a result the script can test.
// It keeps no state between calls.
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The longest text written: code 3 with the most negative value, 32
// characters and the terminating zero.
constexpr size_t kLongestText = 33;

// The library's version, carried as an ELF note (readelf -n shows it as
// owner "Nexctl", type 1, text "1.0.0.1").
struct VersionNote {
  uint32_t nameSize;
  uint32_t descSize;
  uint32_t type;
  char name[8];
  char desc[8];
};
[[gnu::used, gnu::section(".note.nexctl.version"),
  gnu::aligned(4)]] const VersionNote kVersionNote = {7, 8, 1, "Nexctl", "1.0.0.1"};

}  // namespace

extern "C" [[gnu::visibility("default")]] int32_t F_Control(int32_t code, int32_t value,
                                                            char* text) {
  switch (static_cast<uint32_t>(code)) {
    case 0:
      std::strcpy(text, "UNIT TURN-OFF");
      return 1;
    case 1:
      std::strcpy(text, "UNIT TURN-ON");
      return 1;
    case 2:
      std::strcpy(text, " any message, warnning etc");
      return 0;
    case 3:
      std::snprintf(text, kLongestText, " configuration setup %3.3i", static_cast<int>(value));
      return 0;
    default:
      return 0;
  }
}
