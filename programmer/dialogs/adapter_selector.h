// The adapter selection list (20200) shown when several adapters are
// connected, and the choice of an adapter by serial number from the
// command line. Both work on the engine's adapter list and leave their
// choice in g_selectedAdapter.
#pragma once

#include <array>
#include <cstdint>

#include "platform/ui/dialog.h"

namespace programmer {

class YQDselector final : public platform::ui::Dialog {
 public:
  static constexpr int kDialogId = 20200;
  static constexpr int kOk = 20201;
  static constexpr int kUp = 20212;
  static constexpr int kDown = 20213;
  static constexpr int kListGroup = 20214;
  static constexpr int kRows = 12;
  static constexpr std::array<int, kRows> kRowIds = {20202, 20203, 20204, 20205, 20206, 20207,
                                                     20208, 20209, 20210, 20211, 20215, 20216};

  explicit YQDselector(platform::ui::Dialog* parent = nullptr);

  // The list index shown at display position p, the first position shown
  // and the chosen one (-1 until one is chosen).
  int32_t OrderAt(int p) const { return order_[p]; }
  int32_t Top() const { return top_; }
  int32_t Chosen() const { return chosen_; }

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;

 private:
  void FillRows();
  void Choose(int32_t position);

  std::array<int32_t, 64> order_{};
  int32_t top_ = 0;
  int32_t chosen_ = -1;
};

platform::ui::DialogSpec Adapter_Selector_Spec();

// True when adapter type `type` is one this application drives.
bool Adapter_Type_Supported(int32_t type);

// Shows the selection list modally; the choice is left in g_selectedAdapter.
void Show_Adapter_Selector();

// Selects the first present adapter with serial number `serial`: 1
// selected, 2 present but of a type this application does not drive, 0 not
// present (the selection is left as it was).
int32_t Adapter_Select_By_Serial(int32_t serial);

}  // namespace programmer
