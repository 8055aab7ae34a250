// The report text of the running procedure, the report history of earlier
// ones, the result suffixes of every step, the progress bar and the engine
// hooks that reach the main dialog's window.
//
// The texts are guarded: the worker thread appends while the GUI thread
// reads, and neither sees half an append. The window is updated outside
// the guard (from the worker that call is carried to the GUI thread).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace programmer {

inline constexpr size_t kReportKeep = 2000;
inline constexpr size_t kHistoryKeep = 6000;

// The setting ReportHistory: 1 keeps the history, 0 empties it.
extern int32_t g_reportHistoryEnabled;

// Appends to the report (its last 2000 characters kept) and shows it.
void AppendReport(std::string_view text);
// With ReportHistory 1: appends to the history (its last 6000 characters
// kept) and shows the history. With 0: empties the history and leaves the
// box as it is.
void AppendReportHistory(std::string_view text);
void AppendHistoryText(std::string_view text);

// The suffix of a step's line: "...\t done\r\n" (or "...\t OK\r\n") for 1;
// any other code "...\t failed\r\n", followed for codes of 500 and more by
// the engine's error text and CR LF when the table has one.
std::string Report_Suffix(int32_t code, bool okWord);
// Append the suffix; result `code`.
int32_t ReportDone(int32_t code);
int32_t ReportOk(int32_t code);

// The same through the main dialog, only while it is up; otherwise 0.
int32_t Report_Text_If_Up(std::string_view text);
int32_t Report_Done_If_Up(int32_t code);

// The report's life cycle around a procedure run. Begin: the report goes
// to the history (not shown) and is emptied. End: the report goes to the
// history and to the last report, is emptied, and the box shows the
// history.
void Report_Begin_Run();
void Report_End_Run();

// Empties the report, the used-entries text and the history.
void Report_Clear_All();
void Report_Clear();

// Whole copies, taken under the guard.
std::string Report_Text();
std::string Report_History();
std::string Report_Last();
std::string Report_Used_Entries();
void Report_Set_Used_Entries(std::string text);

// The progress bar hook: gives the supply display its throttled turn,
// clamps `percent` to 0..100, sets the bar while the dialog is up and
// returns the bar's position (the clamped value when the dialog is down).
int32_t Progress_Show(int32_t percent);
// The last value given to the progress bar.
int32_t Progress_Value();

// The supply-display hook: measures and shows the supply while the
// dialog is up.
void Refresh_Vcc_Display();

// Installs the progress and supply-display hooks in the engine.
void Install_Engine_Hooks();

}  // namespace programmer
