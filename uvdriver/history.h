// The trace history the driver shows the host (AG_HistFunc) and the
// serial forwarding of AG_Serial. The adapter records no trace: the
// history is a fixed list of eleven code addresses, positions 0 to 10,
// of which the host is told 10.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace uvdrv {

// Codes of AG_HistFunc.
inline constexpr int kHistMove = 0;
inline constexpr int kHistEntry = 1;
inline constexpr int kHistFill = 3;

class TraceHistory {
 public:
  static constexpr int kPositions = 11;

  // Code 3: when the target is not running, fills the history (once) and
  // sets the count to 10. Answers the count.
  int32_t Fill(bool running);
  // Code 0: the position after `index` (direction set) while `index` is
  // below the count, else 0; before it (direction clear), not below 0.
  // With the count 0 the answer is 0.
  int32_t Move(int32_t index, int32_t direction) const;
  // Code 1: the entry at `index` as a code address (0xFF000000 | entry);
  // 0 past the last position.
  int32_t Entry(int32_t index) const;
  // The count returns to 0 after every connect, reset, stop, step and go.
  void Clear() { count_ = 0; }
  int32_t Count() const { return count_; }

 private:
  // Entries and count may be asked for from another host thread while a
  // go runs.
  std::atomic<bool> filled_{false};
  std::atomic<int32_t> count_{0};
};

// AG_HistFunc's answer: code 3 fill, 0 move, 1 entry; other codes 0.
int32_t HistFunc(TraceHistory& history, int32_t code, int32_t index, int32_t direction,
                 bool running);

// The process's history.
TraceHistory& DriverHistory();

// AG_Serial's work: for code 1 `send` gets the three values (the driver
// sends them to the host window with the value 3); other codes do
// nothing. The answer is always 0.
int32_t SerialForward(int32_t code, uint32_t a, uint32_t b, uint32_t c,
                      const std::function<void(const uint32_t* values)>& send);

}  // namespace uvdrv
