// The pictures both programmers' windows draw at start: the status lamps,
// the result banner and the program's icon, under the picture ids the
// windows' lamp and banner controls show.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ui/picture.h"

namespace programmer::ids {

inline constexpr int kIcon = 110;

inline constexpr int kPicPass = 111;
inline constexpr int kPicFail = 112;
inline constexpr int kPicOff = 113;
inline constexpr int kPicBusy = 114;
inline constexpr int kPicNotDone = 115;
inline constexpr int kPicPending = 116;
inline constexpr int kPicBlank = 165;
inline constexpr int kBannerBusy = 157;
inline constexpr int kBannerIdle = 158;
inline constexpr int kBannerFailed = 160;
inline constexpr int kBannerPassed = 162;

}  // namespace programmer::ids

namespace programmer {

// Registers the lamp and banner pictures (idempotent).
void Register_Lamp_Pictures();

// The word a result banner shows ("" for a picture that is no banner).
// The idle banner says IDLE: it stands at start, with no adapter and after
// a terminated run, where READY would promise what may not be so.
std::string_view Banner_Word(int picture);

// A result banner: a rounded panel of `fill` with a dark rim and `word`
// (capitals, digits, ' ' and '/') centred in `ink`, each font dot a square
// of `scale` pixels.
platform::ui::Picture Banner_Picture(uint32_t fill, uint32_t ink, std::string_view word,
                                     int scale = 4);

}  // namespace programmer
