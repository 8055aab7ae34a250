// The station's preferences as the application holds them: the values the
// result sounds, the production log and a few prompts read. They are read
// from prefer.ini and written back by the files room (files/preferences.h).
#pragma once

#include <cstdint>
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

}  // namespace programmer
