// The library's report text: every export leaves its lines here and the
// caller fetches them after each call.
#pragma once

#include <cstdint>
#include <string_view>

// Characters the report keeps after an append (older text goes first).
inline constexpr int32_t kReportKeep = 1996;
// Characters a fetch hands out before its terminating zero.
inline constexpr int32_t kReportFetch = 1998;
// Positions of the snapshot that F_GetReportMessageChar reads (0..1999).
inline constexpr int32_t kReportSnapshotSize = 2000;

void Api_Report_Append(std::string_view text);
void Api_Report_Clear();
// The text as it stands (tests and the loader's checks).
std::string_view Api_Report_Text();
// A message box of the programmer applications: caption, "\r\n", text.
void Api_Report_Box(std::string_view caption, std::string_view text);

// The first 1998 characters and a zero into `out` (1999 bytes or more),
// then the report is emptied.
void Api_Report_Fetch(char* out);
// Index 0 takes the snapshot (and empties the report); every index
// 0..1999 answers the snapshot's character; others answer 0.
uint8_t Api_Report_Char(int32_t index);
