// A menu part that a plug-in installs in the host's menu bar.
#pragma once

#include <cstdint>

namespace ide {

struct DcMenuItem {
  int32_t command = 0;          // 0: a separator
  const char* text = nullptr;
};

struct DcMenuPart {
  const char* name = nullptr;    // "IP_MAIN"
  int32_t menuId = 0;            // 28164
  const char* caption = nullptr;
  int32_t itemCount = 0;
  const DcMenuItem* items = nullptr;
  // The part's command target: the host calls it with the chosen item's
  // command; answers 1 when the part handled it.
  int32_t (*onCommand)(int32_t command) = nullptr;
};

inline constexpr const char* kMainMenuPartName = "IP_MAIN";
inline constexpr int32_t kDriverMenuId = 28164;
inline constexpr int32_t kBreakpointUsageCommand = 54784;
inline constexpr int32_t kBreakpointUsageDialog = 5122;

}  // namespace ide
