/*
 * Converts timing models to and from their names and books USB packets into frames. Transfer
 * places packets one by one, raising per-frame counts that PacketsInFrame reads back. One mutex
 * guards the counts, so concurrent transfers compete for the same slots.
 */
#include "sim/timing/timing.h"

#include <algorithm>

namespace sim::timing {

namespace {

// Indexed by Model's value, so the order must follow the enum.
constexpr const char* kModelNames[] = {"realistic", "optimistic"};
// Frames kept behind the latest one taken: time lines of threads that lag
// further than this behind find their frames empty again.
constexpr uint64_t kFramesKept = 60000;

}  // namespace

const char* ModelName(Model model) {
  return kModelNames[static_cast<int>(model)];
}

bool ParseModel(std::string_view text, Model* model) {
  for (int i = 0; i < 2; ++i) {
    if (text == kModelNames[i]) {
      *model = static_cast<Model>(i);
      return true;
    }
  }
  return false;
}

uint64_t UsbBus::Transfer(uint64_t queuedUs, uint64_t readyUs, size_t bytes) {
  if (model() == Model::kOptimistic) {
    return std::max(queuedUs, readyUs) + OptimisticTransferUs(bytes);
  }
  constexpr uint64_t kLastStartUs = kBulkPacketsPerFrame * kBulkPacketUs - kBulkPacketUs;
  // Rounds up to a frame start: queued at 1500 gives 2000, queued at 2000 stays there.
  const uint64_t firstFrame = (queuedUs + kFrameUs - 1) / kFrameUs;
  uint64_t at = std::max(firstFrame * kFrameUs, readyUs);
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t p = PacketsOf(bytes); p > 0; --p) {
    for (;;) {
      const uint64_t frame = at / kFrameUs;
      int& taken = frames_[frame];
      // Offset 936 is the last start allowed; a packet ready at 2940 moves to 3000 even if frame 2
      // has room.
      if (at - frame * kFrameUs <= kLastStartUs && taken < kBulkPacketsPerFrame) {
        ++taken;
        at += kBulkPacketUs;
        break;
      }
      at = (frame + 1) * kFrameUs;
    }
  }
  const uint64_t lastFrame = at / kFrameUs;
  // The second test keeps the unsigned subtraction below from wrapping.
  if (frames_.size() > 2 * kFramesKept && lastFrame > kFramesKept) {
    frames_.erase(frames_.begin(), frames_.lower_bound(lastFrame - kFramesKept));
  }
  return at;
}

int UsbBus::PacketsInFrame(uint64_t frame) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = frames_.find(frame);
  return it == frames_.end() ? 0 : it->second;
}

}  // namespace sim::timing
