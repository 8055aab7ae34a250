// The pictures of the splash (210) and of the About box (20013), drawn
// from rectangles: the adapter with its cable to a target chip.
#include <algorithm>
#include <cstdint>

#include "platform/ui/picture.h"
#include "programmer/dialogs/about_dialog.h"

namespace programmer {

namespace {

using platform::ui::Picture;

void Fill(Picture& p, int x, int y, int w, int h, uint32_t argb) {
  for (int j = std::max(0, y); j < std::min(p.height, y + h); ++j) {
    for (int i = std::max(0, x); i < std::min(p.width, x + w); ++i) {
      p.pixels[static_cast<size_t>(j) * p.width + i] = argb;
    }
  }
}

// A vertical blend from `top` to `bottom`.
Picture Gradient(int w, int h, uint32_t top, uint32_t bottom) {
  Picture p = platform::ui::SolidPicture(w, h, top);
  for (int y = 0; y < h; ++y) {
    uint32_t c = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = static_cast<int>(top >> shift & 0xFF);
      const int b = static_cast<int>(bottom >> shift & 0xFF);
      c |= static_cast<uint32_t>(a + (b - a) * y / std::max(1, h - 1)) << shift;
    }
    Fill(p, 0, y, w, 1, c);
  }
  return p;
}

// A square chip with `pins` pins a side.
void Chip(Picture& p, int x, int y, int size, int pins) {
  const int pin = std::max(2, size / (2 * pins + 1));
  for (int k = 0; k < pins; ++k) {
    const int at = pin + 2 * k * pin + pin / 2;
    Fill(p, x + at, y - pin, pin, pin, 0xFFC8C8C8);
    Fill(p, x + at, y + size, pin, pin, 0xFFC8C8C8);
    Fill(p, x - pin, y + at, pin, pin, 0xFFC8C8C8);
    Fill(p, x + size, y + at, pin, pin, 0xFFC8C8C8);
  }
  Fill(p, x, y, size, size, 0xFF202428);
  Fill(p, x + size / 8, y + size / 8, size / 8, size / 8, 0xFF50565C);
}

// The adapter: a case with a USB plug on the left, two lamps and a ribbon
// cable leaving on the right at `cableY`.
void Adapter(Picture& p, int x, int y, int w, int h) {
  Fill(p, x - w / 6, y + h / 3, w / 6, h / 3, 0xFFB0B4B8);  // plug
  Fill(p, x - w / 6 + 3, y + h / 3 + 4, w / 6 - 6, h / 3 - 8, 0xFF606468);
  Fill(p, x, y, w, h, 0xFF2E3A46);
  Fill(p, x + 3, y + 3, w - 6, h - 6, 0xFF3E5064);
  Fill(p, x + w / 8, y + h / 5, w / 10, w / 10, 0xFF30D030);
  Fill(p, x + w / 8 + w / 6, y + h / 5, w / 10, w / 10, 0xFFE0C020);
  Fill(p, x + w / 8, y + h - h / 3, w - w / 4, h / 8, 0xFF8898A8);
}

Picture SplashPicture() {
  Picture p = Gradient(480, 270, 0xFF0E2A4A, 0xFF2C6496);
  Fill(p, 0, 200, 480, 4, 0xFFE8B020);
  Adapter(p, 70, 80, 150, 90);
  Fill(p, 220, 122, 110, 8, 0xFFB8B8B8);  // cable
  for (int k = 0; k < 5; ++k) Fill(p, 220, 122 + 2 * k, 110, 1, 0xFF909090);
  Chip(p, 340, 90, 72, 6);
  return p;
}

Picture AboutPicture() {
  Picture p = Gradient(150, 190, 0xFFF4F6F8, 0xFFC8D4E0);
  Adapter(p, 30, 20, 96, 60);
  Fill(p, 74, 80, 8, 40, 0xFFB8B8B8);
  Chip(p, 50, 124, 54, 5);
  return p;
}

}  // namespace

void Register_Dialog_Pictures() {
  if (!platform::ui::FindPicture(StartUp2View::kBitmap)) {
    platform::ui::RegisterPicture(StartUp2View::kBitmap, SplashPicture());
  }
  if (!platform::ui::FindPicture(AboutPrg::kPicture)) {
    platform::ui::RegisterPicture(AboutPrg::kPicture, AboutPicture());
  }
}

}  // namespace programmer
