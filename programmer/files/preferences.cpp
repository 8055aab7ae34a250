/*
 * Reads and writes prefer.ini from two tables that tie each key to the global it sets. Reading
 * runs from Preferences_Load through Preferences_Read to ParseLine, which looks a line up first
 * among the integer keys, then among the text keys. Preferences_Text walks the same tables in the
 * same order, so a new row is both loaded and saved. The path found at load time is kept in
 * g_preferences and used again when saving.
 */
#include "programmer/files/preferences.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>

#include "engine/setup/setup_keys.h"
#include "engine/setup/setup_line.h"
#include "engine/util/files.h"
#include "engine/util/text.h"
#include "platform/os/whole_file.h"
#include "programmer/edition/report.h"

namespace programmer {

// The loops stop at the null setting, so a new row must go before the last one. The rows point
// into the globals themselves, which Preferences_Reset_Defaults assigns in place, so the pointers
// stay good.
const PreferenceKeyRow PreferenceKey[] = {
    {"ReportHistory", &g_setup.ReportHistory, 1},
    {"BeepOkEnable", &g_preferences.BeepOkEnable, 1},
    {"PCSpeaker", &g_preferences.PCSpeaker, 1},
    {"SoundEnable", &g_preferences.SoundEnable, 1},
    {"LogFileEnable", &g_preferences.LogFileEnable, 1},
    {"NewLogFileEveryDay", &g_preferences.NewLogFileEveryDay, 1},
    // The maximum 0 keeps the setting off: a stored 1 reads back as 0.
    {"DisplayErrorOnce", &g_preferences.DisplayErrorOnce, 0},
    {"PromptForPowerCycle", &g_preferences.PromptForPowerCycle, 1},
    {"PromptForFirstPageErase_coreM0only", &g_preferences.PromptForFirstPageErase_coreM0only, 1},
    {"PowerCycleDelay", &g_preferences.PowerCycleDelay, 65535},
    {nullptr, nullptr, 0},
};

namespace {

struct TextPreference {
  const char* name;
  const char* separator;  // between the name and the value in the file
  std::string* value;
  size_t maximum;
};

const TextPreference kTextPreferences[] = {
    {"LogFileName", "\t\t\t", &g_preferences.LogFileName, kLogFileNameMax},
    {"Sound1FileName", "\t\t", &g_preferences.Sound1FileName, kPreferenceTextMax},
    {"Sound2FileName", "\t\t", &g_preferences.Sound2FileName, kPreferenceTextMax},
    {"Sound3FileName", "\t\t", &g_preferences.Sound3FileName, kPreferenceTextMax},
    {"PDF_ReaderFileName", "\t", &g_preferences.PDF_ReaderFileName, kPreferenceTextMax},
    {"TOOL1_filename", "\t\t", &g_preferences.TOOL1_filename, kPreferenceTextMax},
};

// Lines whose key is in neither table are ignored, and a later line with the same key overrides an
// earlier one. Integers are clamped, not rejected: a PowerCycleDelay of 70000 becomes 65535, and
// -5 becomes 0.
void ParseLine(const char* line) {
  for (const PreferenceKeyRow* row = PreferenceKey; row->setting != nullptr; ++row) {
    if (!Setup_Key_Matches(line, row->name)) continue;
    const std::optional<std::string> value = Setup_Line_Rest(line);
    if (!value) continue;
    *row->setting = static_cast<int32_t>(
        std::clamp<int64_t>(Setup_Decimal_Value(value->c_str()), 0, row->maximum));
    return;
  }
  for (const TextPreference& text : kTextPreferences) {
    if (!Setup_Key_Matches(line, text.name)) continue;
    const std::optional<std::string> value = Setup_Line_Rest(line);
    // A key without a value keeps the present text; a longer text is cut, so a sound name of 300
    // characters keeps its first 256.
    if (value) *text.value = value->substr(0, text.maximum);
    return;
  }
}

}  // namespace

std::string Preferences_File_Path() {
  static constexpr char kName[] = "prefer.ini";
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) return kName;
  std::string path = folder;
  // Without a usable folder, or with one over 485 characters, the bare name is returned, which
  // opens relative to the working folder.
  if (path.size() > 485) return kName;
  if (path.back() != '/') path += '/';
  return path + kName;
}

void Preferences_Load() {
  g_preferences.path = Preferences_File_Path();
  std::FILE* file = File_Open_Read(g_preferences.path.c_str());
  if (file == nullptr) return;
  Preferences_Read(file);
  std::fclose(file);
}

void Preferences_Read(std::FILE* file) {
  Line_Reader_Reset();
  while (Line_Read(0, file) != 0) {
    if (Line_Next_Token(-1) > 0) ParseLine(g_lineBuffer);
  }
  // Copied only after the last line, when ReportHistory has its final value.
  g_reportHistoryEnabled = g_setup.ReportHistory;
}

std::string Preferences_Text() {
  std::string text;
  size_t size = 0;
  // An estimate for reserve only; a longer line still fits, as the string grows.
  for (const PreferenceKeyRow* row = PreferenceKey; row->setting != nullptr; ++row) size += 48;
  for (const TextPreference& pref : kTextPreferences) size += 24 + pref.value->size();
  text.reserve(size);
  char line[96];
  for (const PreferenceKeyRow* row = PreferenceKey; row->setting != nullptr; ++row) {
    std::snprintf(line, sizeof line, "%s\t\t%3.1i \r\n", row->name, *row->setting);
    text += line;
  }
  for (const TextPreference& pref : kTextPreferences) {
    text.append(pref.name).append(pref.separator).append(*pref.value).append("\r\n");
  }
  return text;
}

void Preferences_Save() {
  // Empty when no load has set it yet.
  if (g_preferences.path.empty()) g_preferences.path = Preferences_File_Path();
  platform::os::ReplaceFileWhole(g_preferences.path, Preferences_Text());
}

void Preferences_Reset_Defaults() {
  g_preferences = Preferences{};
  // prefer.ini's one setting of the setup starts as the setup's default.
  g_setup.ReportHistory = Setup_Defaults().ReportHistory;
}

}  // namespace programmer
