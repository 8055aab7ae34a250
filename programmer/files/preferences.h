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

// The station's preferences, one value: the GUI's preferences dialog and
// the start-up write them while no run is under way; a run reads them (the
// log writer, the result sounds).
struct Preferences {
  int32_t BeepOkEnable = 1;        // the rising beeps also for a passed run
  int32_t PCSpeaker = 1;           // beeps on
  int32_t SoundEnable = 0;         // sound files on
  int32_t LogFileEnable = 0;       // the production log on
  int32_t NewLogFileEveryDay = 0;  // 1 a log file a day, 0 a month
  int32_t DisplayErrorOnce = 0;    // kept, shown and saved only
  int32_t PromptForPowerCycle = 1;
  int32_t PromptForFirstPageErase_coreM0only = 1;
  int32_t PowerCycleDelay = 100;  // ms, 0 to 65535

  std::string LogFileName;     // folder and base name of the log
  std::string Sound1FileName;  // error sound (WAV)
  std::string Sound2FileName;  // done / OK sound
  std::string Sound3FileName;  // warning sound
  // Empty by default, not a reader program's name: the desktop's own
  // viewer opens the documents unless the user names a program.
  std::string PDF_ReaderFileName;
  std::string TOOL1_filename;  // an external tool; kept and saved only

  // The path of prefer.ini: the working folder's (at most 485
  // characters) or the plain name. Fixed by Preferences_Load and used
  // again by Preferences_Save.
  std::string path;
};

// The application's preferences.
extern Preferences g_preferences;

// One integer preference: its name in prefer.ini, the setting and its
// maximum (the minimum is 0); its start-up value is Preferences'.
struct PreferenceKeyRow {
  const char* name;
  int32_t* setting;
  int32_t maximum;
};
// The table in file order; it ends with a row whose setting is null.
// ReportHistory is the setup's own setting (engine/setup).
extern const PreferenceKeyRow PreferenceKey[];

// The longest text a text preference keeps when read. The log name has
// one limit for the file and the dialog.
inline constexpr size_t kPreferenceTextMax = 256;
inline constexpr size_t kLogFileNameMax = 780;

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
