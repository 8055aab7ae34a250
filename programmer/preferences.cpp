/*
 * Moves the operator's settings between global variables and a small text file. Two tables, one
 * for numbers and one for texts, tie each key to its variable, and reading, writing and resetting
 * walk both, so a new setting needs its variable and a row. Loading fixes the path first and then
 * parses line by line; saving builds the whole text in memory and replaces the file at that same
 * path.
 */
#include "programmer/preferences.h"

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
#include "programmer/report.h"

namespace programmer {

int32_t BeepOkEnable = 1;
int32_t PCSpeaker = 1;
int32_t SoundEnable = 0;
int32_t LogFileEnable = 0;
int32_t NewLogFileEveryDay = 0;
int32_t DisplayErrorOnce = 0;
int32_t PromptForPowerCycle = 1;
int32_t PromptForFirstPageErase_coreM0only = 1;
int32_t PowerCycleDelay = 100;

std::string LogFileName;
std::string Sound1FileName;
std::string Sound2FileName;
std::string Sound3FileName;
// Empty by default, not a reader program's name: the desktop's own
// viewer opens the documents unless the user names a program.
std::string PDF_ReaderFileName;
std::string TOOL1_filename;
std::string g_preferencesPath;

// The last column repeats the initialisers above, so change both together; otherwise a reset gives
// a different value from a fresh start.
const PreferenceKeyRow PreferenceKey[] = {
    {"ReportHistory", &g_setup.ReportHistory, 1, 1},
    {"BeepOkEnable", &BeepOkEnable, 1, 1},
    {"PCSpeaker", &PCSpeaker, 1, 1},
    {"SoundEnable", &SoundEnable, 1, 0},
    {"LogFileEnable", &LogFileEnable, 1, 0},
    {"NewLogFileEveryDay", &NewLogFileEveryDay, 1, 0},
    // The maximum 0 keeps the setting off: a stored 1 reads back as 0.
    {"DisplayErrorOnce", &DisplayErrorOnce, 0, 0},
    {"PromptForPowerCycle", &PromptForPowerCycle, 1, 1},
    {"PromptForFirstPageErase_coreM0only", &PromptForFirstPageErase_coreM0only, 1, 1},
    {"PowerCycleDelay", &PowerCycleDelay, 65535, 100},
    {nullptr, nullptr, 0, 0},
};

namespace {

struct TextPreference {
  const char* name;
  const char* separator;  // between the name and the value in the file
  std::string* value;
  size_t maximum;
};

const TextPreference kTextPreferences[] = {
    {"LogFileName", "\t\t\t", &LogFileName, kLogFileNameMax},
    {"Sound1FileName", "\t\t", &Sound1FileName, kPreferenceTextMax},
    {"Sound2FileName", "\t\t", &Sound2FileName, kPreferenceTextMax},
    {"Sound3FileName", "\t\t", &Sound3FileName, kPreferenceTextMax},
    {"PDF_ReaderFileName", "\t", &PDF_ReaderFileName, kPreferenceTextMax},
    {"TOOL1_filename", "\t\t", &TOOL1_filename, kPreferenceTextMax},
};

// Integer keys are tried before text keys. A number is clamped, not rejected: 70000 for
// PowerCycleDelay is stored as 65535 and a value below 0 as 0. A key without a value leaves its
// setting unchanged.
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
    // The limit counts bytes, not characters.
    if (value) *text.value = value->substr(0, text.maximum);
    return;
  }
}

}  // namespace

// Falls back to the plain name when the folder cannot be read or is longer than 485 characters.
// The root folder already ends in a slash, so it gives /prefer.ini with one slash.
std::string Preferences_File_Path() {
  static constexpr char kName[] = "prefer.ini";
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) return kName;
  std::string path = folder;
  if (path.size() > 485) return kName;
  if (path.back() != '/') path += '/';
  return path + kName;
}

void Preferences_Load() {
  // Set before the file is opened, so a later save has its path even when there was nothing to
  // read.
  g_preferencesPath = Preferences_File_Path();
  std::FILE* file = File_Open_Read(g_preferencesPath.c_str());
  if (file == nullptr) return;
  Preferences_Read(file);
  std::fclose(file);
}

void Preferences_Read(std::FILE* file) {
  Line_Reader_Reset();
  while (Line_Read(0, file) != 0) {
    if (Line_Next_Token(-1) > 0) ParseLine(g_lineBuffer);
  }
  // Copied after the last line, so a file without the ReportHistory key passes on the value
  // g_setup already held.
  g_reportHistoryEnabled = g_setup.ReportHistory;
}

std::string Preferences_Text() {
  std::string text;
  size_t size = 0;
  // Only an estimate to avoid regrowth; the longest integer key takes 42 bytes with a value of up
  // to three digits.
  for (const PreferenceKeyRow* row = PreferenceKey; row->setting != nullptr; ++row) size += 48;
  for (const TextPreference& pref : kTextPreferences) size += 24 + pref.value->size();
  text.reserve(size);
  char line[96];
  for (const PreferenceKeyRow* row = PreferenceKey; row->setting != nullptr; ++row) {
    // Pads to three places: 1 is written as two spaces and 1, while 65535 takes its five digits.
    std::snprintf(line, sizeof line, "%s\t\t%3.1i \r\n", row->name, *row->setting);
    text += line;
  }
  for (const TextPreference& pref : kTextPreferences) {
    text.append(pref.name).append(pref.separator).append(*pref.value).append("\r\n");
  }
  return text;
}

void Preferences_Save() {
  if (g_preferencesPath.empty()) g_preferencesPath = Preferences_File_Path();
  platform::os::ReplaceFileWhole(g_preferencesPath, Preferences_Text());
}

void Preferences_Reset_Defaults() {
  for (const PreferenceKeyRow* row = PreferenceKey; row->setting != nullptr; ++row) {
    *row->setting = row->defaultValue;
  }
  for (const TextPreference& pref : kTextPreferences) pref.value->clear();
  // The next load or save then works out the path again from the current working folder.
  g_preferencesPath.clear();
}

}  // namespace programmer
