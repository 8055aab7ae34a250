// The property pages of the two sample breakpoint categories, as the
// host's breakpoint dialog shows them. A page starts from a description
// and, at OK, stores its values there; a description that is not valid
// keeps the page open after a beep and the box "Invalid breakpoint".
#pragma once

#include <string>

#include "idedriver/categories.h"
#include "platform/ui/dialog.h"

namespace idedriver {

inline constexpr int kProbePageId = 5301;  // "SAMPLEDRIVER_PROBE_BREAKPOINT"
inline constexpr int kRangePageId = 5302;  // "SAMPLEDRIVER_RANGE_BREAKPOINT"
// The pages' icons, registered when a page is first made.
inline constexpr int kProbeIconId = 5311;  // "IDI_PROBE_ICON"
inline constexpr int kRangeIconId = 5312;  // "IDI_RANGE_ICON"

namespace probe_page {
enum : int {
  kNumberGroup = 1100,
  kProbe0,
  kProbe1,
  kProbe2,
  kEdgeGroup,
  kRising,
  kFalling,
  kActionGroup,
  kActionLabel,
  kAction,
  kConditionGroup,
  kConditionLabel,
  kCondition,
  kConditionTrue,
  kConditionChanged,
  kSkipLabel,
  kSkip,
};
}  // namespace probe_page

namespace range_page {
enum : int {
  kStartLabel = 1200,
  kStart,
  kEndLabel,
  kEnd,
  kData,
  kCode,
  kReadWrite,
  kRead,
  kWrite,
};
}  // namespace range_page

// The box a page shows for a description that is not valid.
inline constexpr const char* kInvalidBreakpointCaption = "Invalid breakpoint";
inline constexpr const char* kCannotSetPrefix = "Cannot set breakpoint: ";

class TdBpProbePage final : public platform::ui::Dialog {
 public:
  explicit TdBpProbePage(TdProbeBreakpointDescr& descr, platform::ui::Dialog* parent = nullptr);

 protected:
  void OnInit() override;
  void OnOk() override;

 private:
  TdProbeBreakpointDescr& descr_;
};

class TdBpRangePage final : public platform::ui::Dialog {
 public:
  explicit TdBpRangePage(TdRangeBreakpointDescr& descr, platform::ui::Dialog* parent = nullptr);

 protected:
  void OnInit() override;
  void OnOk() override;

 private:
  TdRangeBreakpointDescr& descr_;
};

// Beeps and shows "Cannot set breakpoint: <reason>" in "Invalid breakpoint".
void RefuseBreakpoint(const std::string& reason, platform::ui::Dialog* owner);

}  // namespace idedriver
