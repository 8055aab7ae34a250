// Pictures shown by picture controls, picture buttons and dialog icons.
// A program registers its pictures by resource id at start; controls name
// them by id, as the bitmap resources of the dialogs are named.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::ui {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool Empty() const { return width <= 0 || height <= 0; }
};

// A picture filled with one colour.
Picture SolidPicture(int width, int height, uint32_t argb);
// A round lamp of `argb` with a dark rim on `background`.
Picture LampPicture(int size, uint32_t argb, uint32_t background = 0xFFD4D0C8);

// The process's picture table; safe to use from any thread.
void RegisterPicture(int id, Picture picture);
void UnregisterPicture(int id);
std::optional<Picture> FindPicture(int id);

}  // namespace platform::ui
