// The status lamps and the result banner, drawn at start: round lamps for
// pass, fail, off, in progress, not done and pending, a blank, and the
// banner's busy, idle, failed and passed faces with their word, and the
// program's icon.
#include "programmer/window/lamp_pictures.h"

#include <cstdint>
#include <string_view>

#include "platform/ui/picture.h"

namespace programmer {

namespace {

using platform::ui::Picture;

constexpr uint32_t kFace = 0xFFEFEFEF;  // the window's face colour
constexpr int kLampSize = 24;
constexpr int kBannerWidth = 170;
constexpr int kBannerHeight = 52;

// A 5 x 7 face for the banner's words, one string of '#' and '.' a letter.
struct Glyph {
  char letter;
  // Top row first, five characters each; the drawing loop indexes these as rows[gy][gx].
  const char* rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'/', {"....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."}},
};

// Null for a character without a glyph, such as a space; the caller must check for it.
const Glyph* FindGlyph(char letter) {
  for (const Glyph& g : kGlyphs) {
    if (g.letter == letter) return &g;
  }
  return nullptr;
}

}  // namespace

// Paints the panel first and the word over it. The outermost pixel on each side and the cut
// corners keep the window's face colour, which makes the panel look rounded.
Picture Banner_Picture(uint32_t fill, uint32_t ink, std::string_view word, int scale) {
  Picture p = platform::ui::SolidPicture(kBannerWidth, kBannerHeight, kFace);
  const uint32_t rim = 0xFF404040;
  for (int y = 1; y < kBannerHeight - 1; ++y) {
    for (int x = 1; x < kBannerWidth - 1; ++x) {
      // Each corner loses its 3 by 3 block except the innermost pixel: at top left (2,3) sums to 5
      // and is cut, while (3,3) sums to 6 and stays. The limits grow to 7 and 8 because the
      // distance from the right or bottom is 1 on the last pixel, where x or y is 0 on the first.
      const bool corner = (x < 4 || x > kBannerWidth - 5) && (y < 4 || y > kBannerHeight - 5) &&
                          (x + y < 6 || (kBannerWidth - x) + y < 7 || x + (kBannerHeight - y) < 7 ||
                           (kBannerWidth - x) + (kBannerHeight - y) < 8);
      if (corner) continue;
      // Columns and rows 1 and 2, and their mirror images, form a rim two pixels thick.
      const bool edge = x < 3 || y < 3 || x > kBannerWidth - 4 || y > kBannerHeight - 4;
      p.pixels[static_cast<size_t>(y) * kBannerWidth + x] = edge ? rim : fill;
    }
  }
  // A letter takes five dots plus one of spacing, and the last spacing is dropped so the word
  // centres exactly. Four letters at scale 4 are 4 * 24 - 4 = 92 pixels wide, so left is 39 and
  // top is 12.
  const int wordWidth = static_cast<int>(word.size()) * 6 * scale - scale;
  const int left = (kBannerWidth - wordWidth) / 2;
  const int top = (kBannerHeight - 7 * scale) / 2;
  for (size_t i = 0; i < word.size(); ++i) {
    const Glyph* g = FindGlyph(word[i]);
    // The position comes from the index i, so a skipped character still leaves its gap.
    if (g == nullptr) continue;
    for (int gy = 0; gy < 7; ++gy) {
      for (int gx = 0; gx < 5; ++gx) {
        if (g->rows[gy][gx] != '#') continue;
        for (int dy = 0; dy < scale; ++dy) {
          for (int dx = 0; dx < scale; ++dx) {
            const int x = left + static_cast<int>(i) * 6 * scale + gx * scale + dx;
            const int y = top + gy * scale + dy;
            // A word too wide or too tall for the panel is clipped here; without this check its
            // pixels would wrap into other rows or land outside the buffer.
            if (x < 0 || x >= kBannerWidth || y < 0 || y >= kBannerHeight) continue;
            p.pixels[static_cast<size_t>(y) * kBannerWidth + x] = ink;
          }
        }
      }
    }
  }
  return p;
}

std::string_view Banner_Word(int picture) {
  switch (picture) {
    case ids::kBannerBusy:
      return "BUSY";
    case ids::kBannerIdle:
      return "IDLE";
    case ids::kBannerFailed:
      return "FAIL";
    case ids::kBannerPassed:
      return "PASS";
    default:
      return "";
  }
}

namespace {

// The picture id selects the word, so an id that is no banner would give a panel without text. The
// scale stays at its default.
Picture Banner(int picture, uint32_t fill, uint32_t ink) {
  return Banner_Picture(fill, ink, Banner_Word(picture));
}

// The program's icon: a chip with pins on four sides and a green lamp.
Picture ChipIcon() {
  constexpr int size = 32;
  // Zero alpha leaves the area around the chip transparent, unlike the lamps and banners, which
  // sit on the face colour.
  Picture p = platform::ui::SolidPicture(size, size, 0x00000000);
  auto put = [&](int x, int y, uint32_t argb) {
    p.pixels[static_cast<size_t>(y) * size + x] = argb;
  };
  // i takes 8, 11, 14, 17, 20 and 23, giving six pins a side. d runs from 2 to 5 and size - 1 - d
  // mirrors it to 29 down to 26, so the pins end right at the body, which covers 6 to 25.
  for (int i = 8; i < 24; i += 3) {  // pins
    for (int d = 2; d < 6; ++d) {
      put(i, d, 0xFFC0C0C0);
      put(i, size - 1 - d, 0xFFC0C0C0);
      put(d, i, 0xFFC0C0C0);
      put(size - 1 - d, i, 0xFFC0C0C0);
    }
  }
  for (int y = 6; y < size - 6; ++y) {
    for (int x = 6; x < size - 6; ++x) put(x, y, 0xFF303038);
  }
  // Drawn after the body, which would otherwise cover it; 13 to 18 is the middle of the 32 pixels.
  for (int y = 13; y < 19; ++y) {
    for (int x = 13; x < 19; ++x) put(x, y, 0xFF20C020);
  }
  return p;
}

}  // namespace

void Register_Lamp_Pictures() {
  using platform::ui::LampPicture;
  using platform::ui::RegisterPicture;
  RegisterPicture(ids::kPicPass, LampPicture(kLampSize, 0xFF20C020, kFace));
  RegisterPicture(ids::kPicFail, LampPicture(kLampSize, 0xFFE02020, kFace));
  RegisterPicture(ids::kPicOff, LampPicture(kLampSize, 0xFF707070, kFace));
  RegisterPicture(ids::kPicBusy, LampPicture(kLampSize, 0xFFFFD000, kFace));
  RegisterPicture(ids::kPicNotDone, LampPicture(kLampSize, 0xFFB0B0B0, kFace));
  RegisterPicture(ids::kPicPending, LampPicture(kLampSize, 0xFF3080FF, kFace));
  RegisterPicture(ids::kPicBlank, platform::ui::SolidPicture(kLampSize, kLampSize, kFace));
  // The id is given twice: once as the key to register under, once to pick the word. The two must
  // agree, or a control would show another result's text.
  RegisterPicture(ids::kBannerBusy, Banner(ids::kBannerBusy, 0xFFFFD000, 0xFF202020));
  RegisterPicture(ids::kBannerIdle, Banner(ids::kBannerIdle, 0xFFB8B8B8, 0xFF404040));
  RegisterPicture(ids::kBannerFailed, Banner(ids::kBannerFailed, 0xFFE02020, 0xFFFFFFFF));
  RegisterPicture(ids::kBannerPassed, Banner(ids::kBannerPassed, 0xFF20C020, 0xFFFFFFFF));
  RegisterPicture(ids::kIcon, ChipIcon());
}

}  // namespace programmer
