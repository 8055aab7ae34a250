/*
 * Builds the kit's two dialogs from fixed layouts: a list of the hardware breakpoints in use and a
 * download progress bar. The control ids in the layouts are the ones the methods later fill, so
 * both must change together.
 */
#include "idedriver/kit/usage_dialog.h"

#include <cstdio>

namespace idekit {

namespace ui = platform::ui;

namespace {

ui::DialogSpec UsageSpec() {
  ui::DialogSpec spec;
  spec.id = ide::kBreakpointUsageDialog;
  spec.caption = "Breakpoint Usage";
  spec.width = 460;
  spec.height = 220;
  spec.controls = {
      {kUsageCount, ui::ControlKind::kStatic, "", {12, 10, 436, 18}},
      {kUsageList, ui::ControlKind::kListBox, "", {12, 34, 436, 134}, ui::kVScroll | ui::kFixedFont},
      {ui::IDOK, ui::ControlKind::kDefaultButton, "OK", {368, 180, 80, 28}},
  };
  return spec;
}

ui::DialogSpec ProgressSpec() {
  ui::DialogSpec spec;
  spec.id = 5123;
  spec.caption = "Downloading Application";
  spec.width = 360;
  spec.height = 90;
  spec.controls = {
      {kDownloadText, ui::ControlKind::kStatic, "Downloading Application", {12, 10, 336, 18}},
      {kDownloadBar, ui::ControlKind::kProgress, "", {12, 38, 336, 22}},
  };
  return spec;
}

}  // namespace

BreakpointUsageDlg::BreakpointUsageDlg(std::vector<ide::DcUsageEntry> entries)
    : Dialog(UsageSpec()), entries_(std::move(entries)) {}

// Pads the address to at least five hex digits so the columns line up in the fixed font: 0x9F
// shows as 0x0009F.
std::string BreakpointUsageDlg::Row(const ide::DcUsageEntry& entry) {
  const uint32_t address = static_cast<uint32_t>(entry.location.address);
  char where[24];
  std::snprintf(where, sizeof where, "0x%05X", address);
  return std::string(where) + "   " + entry.text + "   " + entry.type;
}

void BreakpointUsageDlg::OnInit() {
  std::vector<std::string> rows;
  for (const ide::DcUsageEntry& e : entries_) rows.push_back(Row(e));
  SetItems(kUsageList, rows);
  SetText(kUsageCount, std::to_string(rows.size()) + " breakpoint(s) in use");
}

DownloadProgressDlg::DownloadProgressDlg() : Dialog(ProgressSpec()) {}

void DownloadProgressDlg::Advance(uint32_t done, uint32_t total) {
  // An empty total counts as complete, which avoids a division by zero. The product is 64-bit
  // because done * 100 would overflow 32 bits above about 42.9 million bytes; 64 of 512 gives 12.
  SetProgress(kDownloadBar, total == 0 ? 100 : static_cast<int>(uint64_t{done} * 100 / total));
}

}  // namespace idekit
