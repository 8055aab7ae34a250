// The base of every dialog class. A dialog is built from its resource
// table and keeps the state of its controls (text, enabled, visible,
// checked, list contents and selection, progress, picture) by control id;
// a backend's view shows that state and reports what the user does.
// Dialog classes override the On... handlers and talk only to this class.
//
// Every control call may come from any thread: off the GUI thread it is
// carried to the GUI thread and waited for; when a stop ends the wait the
// call does nothing and a query answers its empty value.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/backend.h"
#include "platform/ui/types.h"

namespace platform::ui {

// The state of one control.
struct ControlState {
  ControlSpec spec;
  std::string text;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  std::vector<std::string> items;
  int selection = -1;
  int rangeLow = 0;
  int rangeHigh = 100;
  int position = 0;
  int picture = 0;
  int firstLine = 0;
};

struct MenuItemState {
  std::string text;
  MenuState state = MenuState::kEnabled;
  bool checked = false;
  bool system = false;
};

class Dialog {
 public:
  explicit Dialog(DialogSpec spec, Dialog* parent = nullptr);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  const DialogSpec& Spec() const { return spec_; }
  int Id() const { return spec_.id; }
  Dialog* Parent() const { return parent_; }
  Backend& GetBackend() const { return *backend_; }

  // Opens the dialog without waiting (a main window).
  void Create();
  // Closes the window without a result (IDCANCEL when asked).
  void DestroyWindow();
  bool IsOpen() const;
  // Ends the dialog: a modal run returns `result`.
  void EndDialog(int result);
  int Result() const { return result_; }

  // Controls by id. Unknown ids are ignored; their queries answer empty.
  void SetText(int id, const std::string& text);
  // SetText without a copy: the control takes `text`, and `text` is left
  // with what the control held (its room kept for the caller's next text).
  // A list's entry is selected as by SetText, and `text` stays as it is.
  void SwapText(int id, std::string& text);
  std::string Text(int id) const;
  void AppendText(int id, const std::string& text);
  void SetCaption(const std::string& caption);
  std::string Caption() const;
  void Enable(int id, bool enabled = true);
  bool IsEnabled(int id) const;
  void Show(int id, bool visible = true);
  bool IsVisible(int id) const;
  void SetCheck(int id, bool checked);
  bool IsChecked(int id) const;
  void SetItems(int id, const std::vector<std::string>& items);
  int AddItem(int id, const std::string& item);  // its index, -1 for no list
  void ClearItems(int id);
  std::vector<std::string> Items(int id) const;
  int ItemCount(int id) const;
  void SetSelection(int id, int index);  // -1 selects nothing
  int Selection(int id) const;
  void SetProgressRange(int id, int low, int high);
  void SetProgress(int id, int position);
  int Progress(int id) const;
  // False when no picture of that id is registered: the control keeps
  // what it shows.
  bool SetPicture(int id, int pictureId);
  int PictureOf(int id) const;
  int LineCount(int id) const;
  void ScrollToLine(int id, int firstLine);
  int FirstVisibleLine(int id) const;
  void SetFocus(int id);
  int Focus() const;
  bool HasControl(int id) const;
  Rect Place(int id) const;

  // Menu and system-menu items by id.
  void SetMenuState(int id, MenuState state);
  MenuState GetMenuState(int id) const;
  void CheckMenuItem(int id, bool checked);
  void SetMenuText(int id, const std::string& text);
  std::string MenuText(int id) const;
  bool IsMenuItemChecked(int id) const;
  bool HasMenuItem(int id) const;

  // Timers by id; a timer set again restarts with the new period.
  void SetTimer(int id, uint32_t periodMs);
  void KillTimer(int id);
  bool HasTimer(int id) const;

  // Queues a command that the dialog handles after the current one.
  void PostCommand(int id, Notify code = Notify::kClicked);
  // Paints the window at once.
  void UpdateWindow();
  // The window's place on the screen, frame included. Set before the window
  // opens it is where the window appears (else the backend places it);
  // afterwards it follows the window as the user moves it. Empty (width 0)
  // until set or shown.
  void SetWindowPlace(const Rect& place);
  Rect WindowPlace() const;
  bool IsActive() const;

  // What the user does; views call these on the GUI thread. A disabled
  // or hidden control or menu item takes nothing (the call returns false).
  bool UserClick(int id);
  bool UserEdit(int id, const std::string& text);
  bool UserSelect(int id, int index);
  bool UserDoubleClick(int id);
  void UserLeave(int id);
  void UserScroll(int id, int firstLine);
  bool UserMenu(int id);
  bool UserSysCommand(int id);
  // Runs the key filter and then the dialog's own keys (Enter, Escape);
  // true when either took the key.
  bool UserKey(const KeyEvent& key);
  void UserClose();
  void TimerTick(int id);
  // The window was painted (`minimised`: it is shown as its icon).
  void UserPaint(bool minimised);
  // The window became the active one, or stopped being it.
  void UserActivate(bool active);
  // The window stands at `place` now (moved by the user or the system).
  void UserMoved(const Rect& place);

  // The state behind the view; views read it.
  const ControlState* Control(int id) const;
  const MenuItemState* MenuItem(int id) const;
  const std::vector<int>& ControlOrder() const { return order_; }
  const std::map<int, uint32_t>& Timers() const { return timers_; }

 protected:
  virtual void OnInit() {}
  virtual void OnCommand(int /*id*/, Notify /*code*/) {}
  virtual void OnSysCommand(int /*id*/) {}
  virtual void OnTimer(int /*id*/) {}
  // Sees every key before the dialog does; true keeps it from the dialog.
  virtual bool OnKey(const KeyEvent& /*key*/) { return false; }
  virtual void OnOk() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  virtual void OnClose() { OnCancel(); }
  // After the window's own painting.
  virtual void OnPaint(bool /*minimised*/) {}
  // The window became the active one (true) or stopped being it (false).
  virtual void OnActivate(bool /*active*/) {}

  // Sends a command as a button of that id would: IDOK and IDCANCEL go
  // to OnOk and OnCancel, every other id to OnCommand.
  void SendCommand(int id, Notify code = Notify::kClicked);

 private:
  friend class Backend;
  friend class ModalDoor;

  // Runs the dialog modally and returns the value given to EndDialog;
  // reached through ModalDoor::Run.
  int DoModal();

  // Runs `fn` on the GUI thread and returns its result.
  template <typename F>
  auto OnGui(F&& fn) const -> decltype(fn()) {
    using R = decltype(fn());
    if (backend_->OnGuiThread()) return fn();
    if constexpr (std::is_void_v<R>) {
      backend_->Caller().Call(fn);
    } else {
      R result{};
      backend_->Caller().Call([&] { result = fn(); });
      return result;
    }
  }

  // Every control and menu item as the resource table has them; each new
  // window starts so, as a dialog made from its resource does.
  void ResetFromSpec();
  ControlState* Find(int id);
  // SetText and SwapText on the GUI thread: the control takes a copy of
  // `text`, or, with `swapWith`, exchanges its text with that one.
  void PutText(int id, const std::string& text, std::string* swapWith);
  void Push(int id, Aspect aspect);
  void AddMenu(const std::vector<MenuSpec>& items, bool system);
  void CheckRadio(int id);
  int DefaultButton() const;

  DialogSpec spec_;
  Dialog* parent_;
  Backend* backend_;
  std::map<int, ControlState> controls_;
  std::vector<int> order_;
  std::map<int, MenuItemState> menu_;
  std::map<int, uint32_t> timers_;
  std::string caption_;
  Rect windowPlace_;
  bool active_ = false;
  int focus_ = 0;
  int result_ = 0;
  bool ended_ = false;
  std::unique_ptr<View> view_;
  std::shared_ptr<bool> alive_;
};

}  // namespace platform::ui
