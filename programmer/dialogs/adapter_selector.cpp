/*
 * Lets the user pick one adapter from g_adapterList, or picks one by serial number without a
 * window. The dialog works with display positions, not list indexes: OnInit builds order_, which
 * maps a position to a list index, FillRows shows the twelve positions from top_ on, and Choose
 * turns a position back into a list index. Choose writes g_selectedAdapter at once, so the global
 * already changes when the dialog opens and again on a row click, before OK closes it.
 */
#include "programmer/dialogs/adapter_selector.h"

#include <algorithm>
#include <cstdio>

#include "engine/adapter/adapter.h"
#include "platform/ui/modal_door.h"
#include "programmer/dialogs/dialog_common.h"

namespace programmer {

namespace ui = platform::ui;
using ui::ControlKind;

namespace {
constexpr int kTitle = 3401;
constexpr int kDetected = 3402;
constexpr int kPlease = 3403;
constexpr int kLegendGroup = 3404;
constexpr int kLegend = 3405;
constexpr int kPositions = kAdapterListSize;
}  // namespace

bool Adapter_Type_Supported(int32_t type) {
  // The table ends at its first negative value, so a negative `type` is never found and a new type
  // has to stand before that end mark.
  for (const int32_t* t = g_supportedAdapterTypes; *t >= 0; ++t) {
    if (*t == type) return true;
  }
  return false;
}

ui::DialogSpec Adapter_Selector_Spec() {
  ui::DialogSpec spec;
  spec.id = YQDselector::kDialogId;
  spec.width = 560;
  spec.height = 470;
  spec.controls = {
      {kTitle, ControlKind::kStatic, "YQD Adapter Selector", {12, 10, 536, 22}, ui::kCentered},
      {kDetected, ControlKind::kStatic, "More than one YQD has been detected.", {12, 38, 536, 20}},
      {kPlease,
       ControlKind::kStatic,
       "Please select the serial number of the desired YQD to be designated to the current "
       "programming software dialog screen.",
       {12, 60, 536, 40}},
      {YQDselector::kListGroup, ControlKind::kGroupBox, "YQD List (1..16)", {12, 106, 300, 352}},
  };
  for (int r = 0; r < YQDselector::kRows; ++r) {
    spec.controls.push_back({YQDselector::kRowIds[r],
                             ControlKind::kRadio,
                             "",
                             {26, 130 + 26 * r, 272, 24},
                             r == 0 ? ui::kGroup : 0u});
  }
  spec.controls.push_back({YQDselector::kUp, ControlKind::kButton, "^", {326, 118, 48, 30}});
  spec.controls.push_back({YQDselector::kDown, ControlKind::kButton, "v", {326, 420, 48, 30}});
  spec.controls.push_back({kLegendGroup, ControlKind::kGroupBox, "Legend:", {388, 106, 160, 270}});
  spec.controls.push_back(
      {kLegend,
       ControlKind::kStatic,
       "Quelvane-4x\nTervanx-5x\nVomix-6x\n    USB adapters,\n    hardware 1 and 2\n\n"
       "Zephrix-ISO\nZQ-Pro-ISO\n    isolated USB adapters,\n    hardware 17 and 21\n\n"
       "Quelvane-1x, -2x and\nTervanx-3x are listed\ngreyed: not supported.",
       {398, 128, 144, 240}});
  spec.controls.push_back({YQDselector::kOk, ControlKind::kButton, "OK", {448, 420, 100, 30}});
  return spec;
}

YQDselector::YQDselector(ui::Dialog* parent) : Dialog(Adapter_Selector_Spec(), parent) {}

void YQDselector::OnInit() {
  for (int p = 0; p < kPositions; ++p) order_[p] = p;
  // Present entries first, in their list order, then sorted by serial
  // number; the absent ones stay behind them.
  auto absent = std::stable_partition(order_.begin(), order_.end(),
                                      [](int32_t i) { return g_adapterList[i].present != 0; });
  // The sort is stable, so adapters that share a serial number keep their list order.
  std::stable_sort(order_.begin(), absent, [](int32_t a, int32_t b) {
    return g_adapterList[a].serial < g_adapterList[b].serial;
  });
  // Both have to be set before FillRows, which shows rows from top_ on and takes -1 as the sign to
  // look for a first choice.
  top_ = 0;
  chosen_ = -1;
  FillRows();
}

void YQDselector::FillRows() {
  char text[64];
  std::snprintf(text, sizeof text, "YQD list ( %2.1i ... %2.1i )", top_ + 1,
                std::min(top_ + kRows, kPositions));
  SetText(kListGroup, text);
  for (int r = 0; r < kRows; ++r) {
    const int p = top_ + r;
    const int id = kRowIds[r];
    if (p >= kPositions) {
      SetText(id, "");
      continue;
    }
    const AdapterEntry& e = g_adapterList[order_[p]];
    if (e.present == 0) {
      SetText(id, "");
      Enable(id, false);
      continue;
    }
    // A serial of up to eight digits takes 13 characters with its separators, which leaves 50 for
    // the model name in the 64 byte buffer; snprintf cuts a longer one.
    std::snprintf(text, sizeof text, " %8.8li  - %s", static_cast<long>(e.serial), e.modelName);
    SetText(id, text);
    const bool supported = Adapter_Type_Supported(e.type);
    Enable(id, supported);
    // Only the first supported row is taken, and only while nothing is chosen, so paging later
    // keeps the user's choice.
    if (supported && chosen_ < 0) chosen_ = p;
  }
  Choose(chosen_ < 0 ? 0 : chosen_);
}

void YQDselector::Choose(int32_t position) {
  position = Clamp_Int(position, 0, kPositions - 1);
  // A choice outside the page leaves the visible rows unchecked: with top_ 10 the rows stand for
  // positions 10 to 21, so position 3 matches none of them but stays chosen.
  for (int r = 0; r < kRows; ++r) SetCheck(kRowIds[r], top_ + r == position);
  chosen_ = position;
  g_selectedAdapter = order_[position];
}

void YQDselector::OnCommand(int id, ui::Notify code) {
  if (code != ui::Notify::kClicked) return;
  // The row ids are not consecutive (20211 is followed by 20215), so the row number comes from the
  // place in kRowIds and not from a subtraction.
  const auto row = std::find(kRowIds.begin(), kRowIds.end(), id);
  if (row != kRowIds.end()) {
    Choose(top_ + static_cast<int32_t>(row - kRowIds.begin()));
    return;
  }
  switch (id) {
    case kUp:
      top_ = std::max(top_ - 10, 0);
      FillRows();
      return;
    case kDown:
      // Paging moves by 10 while 12 rows show, so two rows stay in view. Starting at 0, top_ runs
      // 10, 20 and so on to 60 and is held there; Up from 60 gives 50.
      top_ = top_ >= 52 ? 60 : top_ + 10;
      FillRows();
      return;
    case kOk:
      EndDialog(ui::IDOK);
      return;
    default:
      return;
  }
}

void Show_Adapter_Selector() {
  YQDselector dialog(Main_Window());
  ui::ModalDoor::Run(dialog);
}

int32_t Adapter_Select_By_Serial(int32_t serial) {
  for (int i = 0; i < kAdapterListSize; ++i) {
    const AdapterEntry& e = g_adapterList[i];
    if (e.present == 0 || e.serial != serial) continue;
    // The first present entry with this serial decides the result; a later one with the same
    // serial is not looked at.
    if (!Adapter_Type_Supported(e.type)) return 2;
    g_selectedAdapter = i;
    return 1;
  }
  return 0;
}

}  // namespace programmer
