// Test stand-ins of the kit's side of the sample categories: a workspace
// stream in memory, a low-level handler that records what reaches the
// driver.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/hosts/ide/breakpoints.h"

namespace idedriver::testing {

// A workspace stream in memory. `room` limits how many values fit; a put
// past it fails, as a full disk would.
class MemoryStream final : public ide::IfPerOStream, public ide::IfPerIStream {
 public:
  using Value = std::variant<uint32_t, bool, std::string>;
  explicit MemoryStream(size_t room = SIZE_MAX) : room_(room) {}

  bool PutUnsigned(uint32_t v) override { return Put(v); }
  bool PutBool(bool v) override { return Put(v); }
  bool PutText(const std::string& v) override { return Put(v); }
  bool GetUnsigned(uint32_t& v) override { return Get(v); }
  bool GetBool(bool& v) override { return Get(v); }
  bool GetText(std::string& v) override { return Get(v); }

  std::vector<Value> values;
  size_t read = 0;

 private:
  bool Put(Value v) {
    if (values.size() >= room_) return false;
    values.push_back(std::move(v));
    return true;
  }
  template <typename T>
  bool Get(T& out) {
    if (read >= values.size() || !std::holds_alternative<T>(values[read])) return false;
    out = std::get<T>(values[read++]);
    return true;
  }
  size_t room_;
};

// Records the low-level breakpoints the categories set and clear, and
// gives each a serial number as the kit does.
class RecordingHandler final : public ide::DbuLowLevelBreakHandler {
 public:
  int SetLowLevel(ide::BreakRecord& record) override {
    record.words[ide::kRangeSerialWord] = static_cast<int32_t>(++serial);
    set.push_back(record);
    return answer;
  }
  int ClearLowLevel(const ide::BreakRecord& record) override {
    cleared.push_back(record);
    return 0;
  }
  std::vector<ide::BreakRecord> set;
  std::vector<ide::BreakRecord> cleared;
  uint32_t serial = 0;
  int answer = 0;
};

}  // namespace idedriver::testing
