// The sound at the end of a procedure: the sound file of its kind (when
// SoundEnable) and then the PC-speaker beeps of its kind (when PCSpeaker),
// both through the process's sound port. It returns when they have ended.
#pragma once

#include <cstdint>

namespace programmer {

inline constexpr int32_t kSoundPassed = 1;
inline constexpr int32_t kSoundFailed = 2;
inline constexpr int32_t kSoundNotice = 3;
inline constexpr int32_t kSoundWarning = 4;

// kind 1 passed: Sound2FileName, then (with BeepOkEnable) 600, 800, 1100
// and 1400 Hz for 70 ms each; 2 failed: Sound1FileName, then 600 and 450 Hz
// for 60 ms each; 3 notice: Sound1FileName, 800 Hz for 70 ms; 4 warning:
// Sound3FileName, 600 Hz for 70 ms. Other kinds sound nothing.
void Play_Result_Sound(int32_t kind);

}  // namespace programmer
