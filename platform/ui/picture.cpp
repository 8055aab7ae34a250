/*
 * Builds simple pictures and keeps a process-wide table of them by id, with one mutex held around
 * each access.
 */
#include "platform/ui/picture.h"

#include <map>
#include <mutex>

namespace platform::ui {
namespace {

std::mutex g_mutex;
std::map<int, Picture>& Table() {
  static std::map<int, Picture> table;
  return table;
}

}  // namespace

Picture SolidPicture(int width, int height, uint32_t argb) {
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.assign(static_cast<size_t>(width) * height, argb);
  return p;
}

// For size 16 the centre is 7.5 and r is 7: the fill reaches 5.5 from the centre and the rim 7.
// Pixel (7, 1) has d2 = 42.5, between 30.25 and 49, so it is rim.
Picture LampPicture(int size, uint32_t argb, uint32_t background) {
  Picture p = SolidPicture(size, size, background);
  const double c = (size - 1) / 2.0;
  const double r = size / 2.0 - 1.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double d2 = (x - c) * (x - c) + (y - c) * (y - c);
      if (d2 <= (r - 1.5) * (r - 1.5)) {
        p.pixels[static_cast<size_t>(y) * size + x] = argb;
      } else if (d2 <= r * r) {
        p.pixels[static_cast<size_t>(y) * size + x] = 0xFF404040;
      }
    }
  }
  return p;
}

void RegisterPicture(int id, Picture picture) {
  std::lock_guard lock(g_mutex);
  Table()[id] = std::move(picture);
}

void UnregisterPicture(int id) {
  std::lock_guard lock(g_mutex);
  Table().erase(id);
}

std::optional<Picture> FindPicture(int id) {
  std::lock_guard lock(g_mutex);
  auto it = Table().find(id);
  if (it == Table().end()) return std::nullopt;
  // A copy, so it outlasts a later Unregister or replacement.
  return it->second;
}

}  // namespace platform::ui
