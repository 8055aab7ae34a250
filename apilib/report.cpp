/*
 * Keeps the library's report as one string that appends extend and then cut from the front, so the
 * newest 1996 characters stay. Taking the text empties it, either in one copy or through a
 * snapshot read by index. As 1996 is below the fetch limit of 1998, both ways hand out the whole
 * report.
 */
#include "apilib/report.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

// Built before the library's load-time set-up runs (exports.cpp).
std::string g_report __attribute__((init_priority(101)));
// Zero-filled beyond the copied text, so every readable index answers.
std::array<char, kReportSnapshotSize> g_snapshot{};

}  // namespace

void Api_Report_Append(std::string_view text) {
  g_report.append(text);
  if (g_report.size() > static_cast<size_t>(kReportKeep)) {
    g_report.erase(0, g_report.size() - kReportKeep);
  }
}

void Api_Report_Clear() { g_report.clear(); }

std::string_view Api_Report_Text() { return g_report; }

void Api_Report_Box(std::string_view caption, std::string_view text) {
  Api_Report_Append(caption);
  Api_Report_Append("\r\n");
  Api_Report_Append(text);
}

void Api_Report_Fetch(char* out) {
  const size_t n = std::min(g_report.size(), static_cast<size_t>(kReportFetch));
  std::memcpy(out, g_report.data(), n);
  out[n] = '\0';
  g_report.clear();
}

// Index 0 has to come first: it moves the report into the snapshot, and asking for it again
// replaces that text.
uint8_t Api_Report_Char(int32_t index) {
  if (index < 0 || index >= kReportSnapshotSize) {
    return 0;
  }
  if (index == 0) {
    g_snapshot.fill('\0');
    const size_t n = std::min(g_report.size(), static_cast<size_t>(kReportFetch));
    std::memcpy(g_snapshot.data(), g_report.data(), n);
    g_report.clear();
  }
  return static_cast<uint8_t>(g_snapshot[static_cast<size_t>(index)]);
}
