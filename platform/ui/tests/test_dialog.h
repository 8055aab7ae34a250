// A dialog whose resource table holds every control kind, with a little
// logic behind it; the headless and the Qt tests both drive it.
#pragma once

#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/picture.h"

namespace platform::ui::testing {

// Controls, menu commands, pictures and the timer share this enum, but each group goes through its
// own calls: pictures through SetPicture, the timer through SetTimer and OnTimer. Ids that reach
// OnCommand must differ from each other. The three radio ids must stay consecutive and in this
// order, because OnCommand subtracts kSlow from them.
enum : int {
  kName = 1000,
  kNameEdit = 1001,
  kReport = 1002,
  kPasswordEdit = 1003,
  kStart = 1004,
  kEnable = 1006,
  kSlow = 1007,
  kMedium = 1008,
  kFast = 1009,
  kDeviceList = 1010,
  kSpeedCombo = 1011,
  kFileList = 1012,
  kProgressBar = 1013,
  kLogo = 1014,
  kLampA = 1015,
  kLampB = 1016,
  kOptions = 1017,
  kStatus = 1018,
  kTicks = 1019,
  kMenuOpen = 101,
  kMenuSave = 102,
  kMenuExit = 103,
  kMenuDetails = 104,
  kSysAbout = 16,
  kPicOff = 113,
  kPicPass = 111,
  kPicFail = 112,
  kPicLogo = 210,
  kTimer = 5,
};

// OnInit sets pictures by these ids, so the WorkerCall fixture registers them in its constructor,
// before a test opens the dialog. Colours are written as alpha, red, green, blue.
inline void RegisterTestPictures() {
  RegisterPicture(kPicOff, LampPicture(20, 0xFF808080));
  RegisterPicture(kPicPass, LampPicture(20, 0xFF00C000));
  RegisterPicture(kPicFail, LampPicture(20, 0xFFE00000));
  RegisterPicture(kPicLogo, SolidPicture(64, 40, 0xFF2050C0));
}

// Needs no dialog class of its own: a plain Dialog runs it and its OK button ends it with IDOK.
// The worker tests hook the modal run by the id 400.
inline DialogSpec AboutSpec() {
  DialogSpec s;
  s.id = 400;
  s.caption = "About";
  s.width = 200;
  s.height = 80;
  s.controls = {{20001, ControlKind::kStatic, "Every Control 1.0", {10, 10, 180, 20}},
                {IDOK, ControlKind::kDefaultButton, "OK", {60, 44, 80, 26}}};
  return s;
}

// Each place has to stay inside the 520 by 360 client area, since ShootAndCheck compares the right
// and bottom edges with it. Cancel, for one, ends at 410 + 100 = 510 and 320 + 28 = 348. The
// initial "Ready" of kStatus is also expected by a worker test.
inline DialogSpec EveryControlSpec() {
  using K = ControlKind;
  DialogSpec s;
  s.id = 300;
  s.caption = "Every Control";
  s.width = 520;
  s.height = 360;
  s.controls = {
      {kOptions, K::kGroupBox, "Options", {270, 10, 240, 150}},
      {kName, K::kStatic, "Name:", {10, 14, 60, 20}},
      {kNameEdit, K::kEdit, "", {80, 10, 170, 24}},
      {kPasswordEdit, K::kEdit, "secret", {80, 40, 170, 24}, ui::kPassword},
      {kReport, K::kEdit, "", {10, 180, 250, 110}, kMultiLine | kReadOnly | kVScroll},
      {kStart, K::kButton, "START", {10, 72, 110, 28}},
      {kEnable, K::kCheckBox, "Enable", {280, 30, 100, 22}},
      {kSlow, K::kRadio, "Slow", {280, 56, 100, 22}, kGroup},
      {kMedium, K::kRadio, "Medium", {280, 80, 100, 22}},
      {kFast, K::kRadio, "Fast", {280, 104, 100, 22}},
      {kDeviceList, K::kDropList, "", {390, 30, 110, 26}},
      {kSpeedCombo, K::kCombo, "", {390, 66, 110, 26}},
      {kFileList, K::kListBox, "", {270, 170, 240, 80}},
      {kProgressBar, K::kProgress, "", {10, 300, 250, 20}},
      {kLogo, K::kPicture, "", {140, 72, 64, 40}},
      {kLampA, K::kPictureButton, "", {10, 110, 26, 26}},
      {kLampB, K::kPictureButton, "", {40, 110, 26, 26}},
      {kStatus, K::kStatic, "Ready", {10, 146, 250, 20}},
      {kTicks, K::kStatic, "Ticks: 0", {270, 260, 240, 20}, kRightText},
      {IDOK, K::kDefaultButton, "OK", {300, 320, 100, 28}},
      {IDCANCEL, K::kButton, "Cancel", {410, 320, 100, 28}},
  };
  // The popups carry id 0 because only their entries are commands; the empty entry before Exit is
  // a separator.
  s.menu = {
      {0, "File", {{kMenuOpen, "Open..."}, {kMenuSave, "Save as..."}, {}, {kMenuExit, "Exit"}}},
      {0, "View", {{kMenuDetails, "Details"}}}};
  s.systemMenu = {{}, {kSysAbout, "About Every Control..."}};
  return s;
}

class EveryControlDialog : public Dialog {
 public:
  EveryControlDialog() : Dialog(EveryControlSpec()) {}

  int ticks = 0;
  int f5 = 0;
  // Stays -1 until a radio button reports, then holds 0 to 2.
  int speed = -1;
  std::string keysSeen;
  int aboutResult = 0;

 protected:
  // Gives the controls their starting state. The worker tests rely on some of it, such as the
  // progress of 40 that must survive dropped calls.
  void OnInit() override {
    SetItems(kDeviceList, {"CC1110", "CC2430", "CC2510"});
    SetSelection(kDeviceList, 1);
    SetItems(kSpeedCombo, {"1 Mb/s", "3 Mb/s", "8 Mb/s"});
    SetItems(kFileList, {"first.hex", "second.hex"});
    SetSelection(kFileList, 0);
    SetPicture(kLogo, kPicLogo);
    SetPicture(kLampA, kPicOff);
    SetPicture(kLampB, kPicFail);
    SetProgress(kProgressBar, 40);
    SetCheck(kEnable, true);
    SetCheck(kMedium, true);
    SetText(kReport, "Report line 1\r\nReport line 2\r\n");
    SetTimer(kTimer, 500);
    // Save starts grayed although the Enable box is checked; from the box's first report on,
    // OnCommand makes it follow the box.
    SetMenuState(kMenuSave, MenuState::kGrayed);
    CheckMenuItem(kMenuDetails, true);
  }

  // Controls and menu entries both arrive here by id. The code is looked at only for the edit and
  // the drop list, where other reports, such as a lost focus, must not overwrite the status text.
  void OnCommand(int id, Notify code) override {
    switch (id) {
      case kStart:
        // Builds on the current value, so two presses take the initial 40 to 65 and then 90.
        SetProgress(kProgressBar, Progress(kProgressBar) + 25);
        AppendText(kReport, "Started\r\n");
        SetPicture(kLampA, kPicPass);
        break;
      case kEnable:
        Enable(kNameEdit, IsChecked(kEnable));
        SetMenuState(kMenuSave, IsChecked(kEnable) ? MenuState::kEnabled : MenuState::kGrayed);
        break;
      case kSlow:
      case kMedium:
      case kFast:
        // Medium gives 1008 - 1007 = 1.
        speed = id - kSlow;
        break;
      case kNameEdit:
        // Text set by code is reported as a change too, so a path taken from the file dialog below
        // also shows up as typed.
        if (code == Notify::kChanged) SetText(kStatus, "Typed: " + Text(kNameEdit));
        break;
      case kDeviceList:
        if (code == Notify::kSelChange) SetText(kStatus, "Device: " + Text(kDeviceList));
        break;
      case kMenuOpen:
      case kMenuSave: {
        FileDialogRequest r;
        r.save = id == kMenuSave;
        r.title = r.save ? "Save setup" : "Open setup";
        r.filter = "Config format(*.cfg)|*.cfg||";
        r.start = Text(kNameEdit);
        // Without a chosen path the name stays as it was.
        if (auto path = platform::ui::ModalDoor::FileDialog(r, this)) SetText(kNameEdit, *path);
        break;
      }
      case kMenuExit:
        // A yes/no box has no Cancel, so Escape cannot dismiss it, and only an explicit Yes closes
        // the dialog.
        if (platform::ui::ModalDoor::MessageBox("Would you like to exit ?", "Exit",
                                                MB_YESNO | MB_ICONQUESTION, this) == IDYES) {
          EndDialog(IDCANCEL);
        }
        break;
      default:
        break;
    }
  }

  void OnSysCommand(int id) override {
    if (id != kSysAbout) return;
    Dialog about(AboutSpec(), this);
    // Run returns once the box has been closed, so the local dialog outlives its own modal run.
    aboutResult = platform::ui::ModalDoor::Run(about);
  }

  void OnTimer(int id) override {
    if (id != kTimer) return;
    ++ticks;
    SetText(kTicks, "Ticks: " + std::to_string(ticks));
  }

  // Only records keys and returns false for each of them. The range 33 to 126 leaves out the
  // space, control characters and the 0 of keys that type nothing, and makes the cast to char
  // lossless.
  bool OnKey(const KeyEvent& key) override {
    if (key.key == VK_F5) ++f5;
    if (key.character >= 33 && key.character <= 126) keysSeen += static_cast<char>(key.character);
    return false;
  }

  // Returning without EndDialog keeps the dialog open. The name starts empty, so OK succeeds only
  // after a name has been entered or set.
  void OnOk() override {
    if (Text(kNameEdit).empty()) {
      platform::ui::ModalDoor::MessageBox("Please enter a name.", "Warning", MB_OK | MB_ICONWARNING,
                                          this);
      return;
    }
    EndDialog(IDOK);
  }
};

}  // namespace platform::ui::testing
