// The operator's preferences, kept in prefer.ini in the working folder:
// the result sounds and beeps, the production log, the report history and
// a few prompt settings. They belong to the station, not to a job: a setup
// never changes them, and they are read at start-up and again after every
// New Setup (so the preference ReportHistory wins over the setup's).
//
// prefer.ini: one key a line, CR LF line ends (LF-only files read alike),
// the integer keys first ("%s\t\t%3.1i "), then the text keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace programmer {

// One integer preference: its name in prefer.ini, the setting, its
// maximum (the minimum is 0) and its value at start-up.
struct PreferenceKeyRow {
  const char* name;
  int32_t* setting;
  int32_t maximum;
  int32_t defaultValue;
};
// The table in file order; it ends with a row whose setting is null.
// ReportHistory is the setup's own setting (engine/setup).
extern const PreferenceKeyRow PreferenceKey[];

extern int32_t BeepOkEnable;        // the rising beeps also for a passed run
extern int32_t PCSpeaker;           // beeps on
extern int32_t SoundEnable;         // sound files on
extern int32_t LogFileEnable;       // the production log on
extern int32_t NewLogFileEveryDay;  // 1 a log file a day, 0 a month
extern int32_t DisplayErrorOnce;    // kept, shown and saved only
extern int32_t PromptForPowerCycle;
extern int32_t PromptForFirstPageErase_coreM0only;
extern int32_t PowerCycleDelay;  // ms, 0 to 65535

// Text preferences.
extern std::string LogFileName;         // folder and base name of the log
extern std::string Sound1FileName;      // error sound (WAV)
extern std::string Sound2FileName;      // done / OK sound
extern std::string Sound3FileName;      // warning sound
extern std::string PDF_ReaderFileName;  // empty: the desktop's viewer
extern std::string TOOL1_filename;      // an external tool; kept and saved only

// The longest text a text preference keeps when read. The log name has
// one limit for the file and the dialog.
inline constexpr size_t kPreferenceTextMax = 256;
inline constexpr size_t kLogFileNameMax = 780;

// The path of prefer.ini: the working folder's (at most 485 characters)
// or the plain name. Fixed by Preferences_Load and used again by
// Preferences_Save.
extern std::string g_preferencesPath;
std::string Preferences_File_Path();

// Reads prefer.ini when it can be opened; every value it does not name,
// and every value when it cannot, stays as it is.
void Preferences_Load();
// The same from an open prefer.ini.
void Preferences_Read(std::FILE* file);
// Writes prefer.ini; nothing when it cannot be written.
void Preferences_Save();
// The text Preferences_Save writes.
std::string Preferences_Text();
// Every preference to its start-up value (tests and program start).
void Preferences_Reset_Defaults();

}  // namespace programmer
