/*
 * Serves a fixed trace list: HistFunc picks by code a method of TraceHistory, where Fill sets the
 * count that Move steps against and Entry turns a position into a code address. Until Fill is
 * called with the target stopped, the count is 0 and Move answers 0. SerialForward stands apart
 * and keeps no state.
 */
#include "uvdriver/history.h"

#include <array>

namespace uvdrv {

namespace {
constexpr std::array<uint8_t, TraceHistory::kPositions> kFixedHistory = {0,  71, 73, 75, 76, 80,
                                                                         80, 80, 80, 80, 80};
constexpr int32_t kFilledCount = 10;
constexpr uint32_t kCodeSpace = 0xFF000000u;
}  // namespace

int32_t TraceHistory::Fill(bool running) {
  if (!running) {
    filled_ = true;
    count_ = kFilledCount;
  }
  return count_;
}

int32_t TraceHistory::Move(int32_t index, int32_t direction) const {
  const int32_t count = count_;
  if (count == 0) return 0;
  // With the count 10, index 9 steps to 10, the last position, and index 10 steps round to 0.
  if (direction != 0) return index >= 0 && index < count ? index + 1 : 0;
  return index > 0 ? index - 1 : 0;
}

int32_t TraceHistory::Entry(int32_t index) const {
  if (index < 0 || index >= kPositions) return 0;
  // Once filled, position 1 gives 0xFF000047; before that a valid position gives 0xFF000000.
  const uint32_t entry = filled_ ? kFixedHistory[static_cast<size_t>(index)] : 0;
  return static_cast<int32_t>(kCodeSpace | entry);
}

int32_t HistFunc(TraceHistory& history, int32_t code, int32_t index, int32_t direction,
                 bool running) {
  switch (code) {
    case kHistFill:
      return history.Fill(running);
    case kHistMove:
      return history.Move(index, direction);
    case kHistEntry:
      return history.Entry(index);
    default:
      return 0;
  }
}

TraceHistory& DriverHistory() {
  static TraceHistory history;
  return history;
}

int32_t SerialForward(int32_t code, uint32_t a, uint32_t b, uint32_t c,
                      const std::function<void(const uint32_t* values)>& send) {
  if (code == 1 && send) {
    const uint32_t values[3] = {a, b, c};
    send(values);
  }
  return 0;
}

}  // namespace uvdrv
