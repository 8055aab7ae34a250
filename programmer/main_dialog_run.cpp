// The main dialog as the procedures see it while they run: lamps by
// control id, the refreshes after a run, the serialization fields' edit
// state and the balance counter.
#include <algorithm>
#include <cstdio>

#include "programmer/main_dialog.h"
#include "programmer/main_dialog_ids.h"

namespace programmer {

namespace {

// Searches ids::kLampIds in order; the index found is also the row in lamps_. An id that is not a
// lamp gives -1, so callers must test the result before indexing.
int LampRow(int controlId) {
  for (int row = 0; row < CVELDRANDlg::kLampCount; ++row) {
    if (ids::kLampIds[row] == controlId) return row;
  }
  return -1;
}

}  // namespace

// Changes only the wanted picture, so a refresh such as RedrawLamps has to follow. Ids without a
// lamp are ignored.
void CVELDRANDlg::SetLampPicture(int controlId, int picture) {
  const int row = LampRow(controlId);
  if (row >= 0) SetLamp(row, picture);
}

// Reports the wanted picture, not the shown one, so a picture just set reads back before any
// redraw. An unknown id gives 0, which is also a lamp's initial value.
int CVELDRANDlg::LampPicture(int controlId) const {
  const int row = LampRow(controlId);
  return row >= 0 ? lamps_[row].wanted : 0;
}

void CVELDRANDlg::RedrawLamps() {
  RefreshStatusLamps();
}

void CVELDRANDlg::ResetLamps() {
  ResetStatusLamps();
}

void CVELDRANDlg::ShowDeviceInfoLine() {
  ShowDeviceInfo();
}

void CVELDRANDlg::ShowSpeedAndMemoryOption() {
  ShowMemoryOption();
  ShowInterfaceSpeed();
}

void CVELDRANDlg::ShowChecksumCaption(int32_t mode) {
  SetChecksumCaption(mode);
}

void CVELDRANDlg::RefreshStatusPanel() {
  UpdateStatusPanel(2, true);
}

void CVELDRANDlg::ShowNextSerialValues() {
  UpdateStatusPanel(1, true);
}

void CVELDRANDlg::WriteProgramField(int id, const std::string& text) {
  WriteField(id, text);
}

void CVELDRANDlg::ClearEditFlags() {
  snEdited_ = 0;
  ieeeEdited_ = 0;
}

void CVELDRANDlg::SetEditStates(int32_t state) {
  snEditState_ = state;
  ieeeEditState_ = state;
}

void CVELDRANDlg::CountDeviceDone() {
  // The balance stops at zero: 3 becomes 2, but 0 stays 0 however many more devices are counted.
  balanceCount_ = std::max(0, balanceCount_ - 1);
  char text[16];
  std::snprintf(text, sizeof text, "%1.1i", balanceCount_);
  SetText(ids::kBalance, text);
}

void CVELDRANDlg::SetRepeat(int32_t code, const std::string& text) {
  SetRepeatAction(code, text);
}

}  // namespace programmer
