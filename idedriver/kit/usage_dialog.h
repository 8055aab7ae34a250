// The kit's Breakpoint Usage dialog (5122): the hardware breakpoints the
// driver lists, one row each (location, where, what).
#pragma once

#include <string>
#include <vector>

#include "platform/hosts/ide/dp_driver.h"
#include "platform/ui/dialog.h"

namespace idekit {

inline constexpr int kUsageList = 1001;
inline constexpr int kUsageCount = 1002;

class BreakpointUsageDlg : public platform::ui::Dialog {
 public:
  explicit BreakpointUsageDlg(std::vector<ide::DcUsageEntry> entries);
  // A row as the list shows it.
  static std::string Row(const ide::DcUsageEntry& entry);

 protected:
  void OnInit() override;

 private:
  std::vector<ide::DcUsageEntry> entries_;
};

// The download's progress window ("Downloading Application").
inline constexpr int kDownloadBar = 1011;
inline constexpr int kDownloadText = 1012;

class DownloadProgressDlg : public platform::ui::Dialog {
 public:
  DownloadProgressDlg();
  void Advance(uint32_t done, uint32_t total);
};

}  // namespace idekit
