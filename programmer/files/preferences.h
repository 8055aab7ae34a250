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

#include "programmer/edition/station.h"

namespace programmer {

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
