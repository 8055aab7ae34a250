/*
 * Maps a result kind to a row of a fixed table and plays it through the current sound port, the
 * file first and then the tones. File and tones have separate switches, so either can sound alone.
 */
#include "programmer/show/result_sound.h"

#include <array>
#include <string>

#include "platform/os/sound.h"
#include "programmer/edition/station.h"

namespace programmer {
namespace {

struct Tone {
  uint32_t hz;
  uint32_t ms;
};

struct ResultSound {
  const std::string* file;
  std::array<Tone, 4> beeps;
  int count;
  // These tones also need BeepOkEnable; the file does not.
  bool needsBeepOk;
};

// Kind 1 is row 0, so kind must be 1 to 4; the caller checks that. Rows point at the file names,
// so a changed preference applies to the next sound.
const ResultSound& SoundOf(int32_t kind) {
  static const ResultSound kSounds[] = {
      {&g_preferences.Sound2FileName, {{{600, 70}, {800, 70}, {1100, 70}, {1400, 70}}}, 4, true},
      {&g_preferences.Sound1FileName, {{{600, 60}, {450, 60}}}, 2, false},
      {&g_preferences.Sound1FileName, {{{800, 70}}}, 1, false},
      {&g_preferences.Sound3FileName, {{{600, 70}}}, 1, false},
  };
  return kSounds[kind - 1];
}

}  // namespace

void Play_Result_Sound(int32_t kind) {
  if (kind < kSoundPassed || kind > kSoundWarning) return;
  const ResultSound& sound = SoundOf(kind);
  platform::os::SoundPort& port = platform::os::CurrentSoundPort();
  if (g_preferences.SoundEnable == 1) port.PlayFile(*sound.file);
  if (g_preferences.PCSpeaker == 1 && (!sound.needsBeepOk || g_preferences.BeepOkEnable == 1)) {
    for (int i = 0; i < sound.count; ++i) port.Beep(sound.beeps[i].hz, sound.beeps[i].ms);
  }
}

}  // namespace programmer
