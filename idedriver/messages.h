// The driver's message table and its message box: every library result
// becomes a host result here.
#pragma once

#include <string>

namespace idedriver {

struct DriverMessage {
  int flags;   // low nibble: 0 no box, 1 notice, 2 question; 0x10: add the detail text
  int action;  // what the box answers: 0 → -1, 1 → 0, 2 → -2, 3 → -4
  const char* text;
};

inline constexpr int kMessageCount = 13;
extern const DriverMessage kDriverMessages[kMessageCount];

inline constexpr const char* kBoxCaption = "YQD Debugger";

// Shows message `code` (with `detail` where the row asks for it) and
// answers the host result: a library success (1) gives 0, a failure (0)
// -1, both silently; 4 and 5 their box and -4; 12 its box and -1; 11 asks
// (OK 0, Cancel -1); 13 and above -1.
int MessageBoxResult(int code, const std::string& detail = {});

// The full text a box of `code` shows.
std::string MessageText(int code, const std::string& detail);

}  // namespace idedriver
