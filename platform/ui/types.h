// The dialog layer's vocabulary: resource tables, notifications, keys and
// the answer codes of message boxes. Numeric values follow the Windows
// ones the dialog code was written against (IDOK 1, IDYES 6, VK_F5 116),
// so that ids and codes read the same in every dialog class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ui {

// Answer codes of dialogs and message boxes; also the command ids of the
// standard OK and Cancel buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Message box button sets, icons and default buttons (combined by '|').
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr uint32_t MB_TYPEMASK = 0xF;
inline constexpr uint32_t MB_ICONERROR = 0x10;  // also the "hand" and "stop" icon
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONWARNING = 0x30;  // also the "exclamation" icon
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr uint32_t MB_ICONMASK = 0xF0;
inline constexpr uint32_t MB_DEFBUTTON1 = 0x000;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x200;
inline constexpr uint32_t MB_DEFMASK = 0xF00;

// The answers a box of `flags` offers, in button order.
std::vector<int> MessageBoxButtons(uint32_t flags);
// The answer of the box's default button.
int MessageBoxDefault(uint32_t flags);
// The answer of Escape or the window's close box: Cancel when the box has
// one, OK for a box with only OK, else 0 (the box cannot be dismissed).
int MessageBoxEscape(uint32_t flags);

// Key codes seen by the key filter (the Windows virtual-key values).
inline constexpr int VK_BACK = 8;
inline constexpr int VK_TAB = 9;
inline constexpr int VK_RETURN = 13;
inline constexpr int VK_ESCAPE = 27;
inline constexpr int VK_SPACE = 32;
inline constexpr int VK_PRIOR = 33;
inline constexpr int VK_NEXT = 34;
inline constexpr int VK_END = 35;
inline constexpr int VK_HOME = 36;
inline constexpr int VK_LEFT = 37;
inline constexpr int VK_UP = 38;
inline constexpr int VK_RIGHT = 39;
inline constexpr int VK_DOWN = 40;
inline constexpr int VK_INSERT = 45;
inline constexpr int VK_DELETE = 46;
inline constexpr int VK_F1 = 112;  // VK_F1 + n - 1 is Fn, up to F24
inline constexpr int VK_F5 = 116;

// A key press as the key filter sees it: the key code and, when the key
// types one, the character (0 otherwise).
struct KeyEvent {
  int key = 0;
  char32_t character = 0;
};

enum class ControlKind {
  kStatic,         // static text
  kEdit,           // edit field; styles kMultiLine, kReadOnly, kPassword
  kButton,         // push button
  kDefaultButton,  // push button that Enter presses
  kCheckBox,       // check box that toggles when clicked
  kRadio,          // radio button; kGroup starts a new group
  kDropList,       // drop-down list without an edit field
  kCombo,          // drop-down list with an edit field
  kListBox,        // list box
  kProgress,       // progress bar, range 0 to 100 unless set
  kPicture,        // static picture
  kPictureButton,  // push button that shows a picture (status lamps)
  kGroupBox,       // frame with a title
};

// Control styles (combined by '|').
inline constexpr uint32_t kMultiLine = 0x01;
inline constexpr uint32_t kReadOnly = 0x02;
inline constexpr uint32_t kPassword = 0x04;
inline constexpr uint32_t kGroup = 0x08;       // first radio button of a group
inline constexpr uint32_t kHidden = 0x10;      // starts hidden
inline constexpr uint32_t kDisabled = 0x20;    // starts disabled
inline constexpr uint32_t kVScroll = 0x40;     // vertical scroll bar
inline constexpr uint32_t kCentered = 0x80;    // static text centred
inline constexpr uint32_t kRightText = 0x100;  // static text right-aligned
inline constexpr uint32_t kFixedFont = 0x200;  // text in a fixed-pitch font (listings)
// Static text whose '&' marks a key: the key moves to the next control of
// the dialog (the one it names), as a label's key does.
inline constexpr uint32_t kMnemonic = 0x400;
// Text a size smaller than the dialog's: a report whose lines are long.
inline constexpr uint32_t kSmallFont = 0x800;

// A place in the dialog's client area, in pixels.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// One row of a dialog's resource table.
struct ControlSpec {
  int id = 0;
  ControlKind kind = ControlKind::kStatic;
  std::string caption{};
  Rect place{};
  uint32_t style = 0;
};

// A menu entry: a command (id and text), a separator (id 0, empty text) or
// a popup (text and items).
struct MenuSpec {
  int id = 0;
  std::string text{};
  std::vector<MenuSpec> items{};
};

// A dialog resource: the dialog's id, caption and client size, its
// controls, its menu bar (popups) and the items it adds to the system menu.
struct DialogSpec {
  int id = 0;
  std::string caption;
  int width = 0;
  int height = 0;
  std::vector<ControlSpec> controls{};
  std::vector<MenuSpec> menu{};
  std::vector<MenuSpec> systemMenu{};
  bool popup = false;  // borderless, without caption (a splash picture)
  int icon = 0;        // picture id of the window's icon; 0: none
};

// What a control or menu reports to the dialog.
enum class Notify {
  kClicked,      // button, check box, radio, picture button
  kChanged,      // text of an edit or combo changed (also when set by code)
  kSelChange,    // list selection changed by the user
  kKillFocus,    // the control lost the keyboard focus
  kDoubleClick,  // list entry double-clicked
  kMenu,         // menu command
};

// Menu item states by id.
enum class MenuState { kEnabled, kGrayed, kDisabled };

// An open or save file dialog. `filter` is in the form
// "Config format(*.cfg)|*.cfg|Any (*.*)|*.*||"; `start` is the file the
// dialog starts at (folder and name, either may be empty).
struct FileDialogRequest {
  bool save = false;
  std::string title;
  std::string filter;
  std::string start;
  std::string defaultExtension;
};

// One filter of a file dialog: its description and its patterns.
struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;
  bool operator==(const FileFilter&) const = default;
};

// Splits the filter text of a file dialog into its filters; a missing
// pattern part leaves that filter without patterns.
std::vector<FileFilter> ParseFileFilter(const std::string& filter);

// True when `name` (no folder) matches `pattern` ('*' and '?', ASCII case
// folded as Windows file names are).
bool MatchFilePattern(const std::string& pattern, const std::string& name);

}  // namespace platform::ui
