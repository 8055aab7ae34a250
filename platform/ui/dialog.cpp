/*
 * Keeps the state of a dialog's controls, menu, timers and caption in the dialog itself, built
 * from its DialogSpec, so it can be read and set with or without a window. A setter changes the
 * state first and then tells the view, when there is one, what to show again. User actions come in
 * through the User... calls, which work on the state directly rather than through OnGui: they
 * refuse what the control cannot take, update the state and then run a handler such as OnCommand,
 * which therefore reads the new values. EndDialog marks the end of a run, after which ticks and
 * paints are dropped.
 */
#include "platform/ui/dialog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/ui/picture.h"

namespace platform::ui {
namespace {

bool IsList(ControlKind kind) {
  return kind == ControlKind::kDropList || kind == ControlKind::kCombo ||
         kind == ControlKind::kListBox;
}

// A combo box is both a list and a text field: it has entries and a selection, but its text is its
// own and need not match an entry.
bool TakesText(ControlKind kind) {
  return kind == ControlKind::kEdit || kind == ControlKind::kCombo;
}

// The lines of a text: one more than its line feeds. Report boxes hold
// thousands of lines and are counted per line shown: the feeds are counted
// sixteen characters at a time (a compare of sixteen bytes gives -1 in each
// byte that is a feed, taken off sixteen byte-wide counts), the counts
// added up after each run of up to 255 blocks, before a byte could
// overflow. Out of line, so that the fuzz build can leave it without
// coverage hooks (cmake/fuzz_coverage_ignore.txt).
[[gnu::noinline]] int LinesOf(const std::string& text) {
  using Block = unsigned char __attribute__((vector_size(16)));
  constexpr Block kFeeds = {'\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n',
                            '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n'};
  constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
  int lines = 1;
  const char* p = text.data();
  size_t left = text.size();
  while (left >= sizeof(Block)) {
    Block counts = {};
    for (int blocks = 0; blocks < 255 && left >= sizeof(Block);
         ++blocks, p += sizeof(Block), left -= sizeof(Block)) {
      Block sixteen;
      // Copied rather than read through a cast pointer, as the text need not be aligned to sixteen
      // bytes.
      std::memcpy(&sixteen, p, sizeof sixteen);
      counts -= reinterpret_cast<Block>(sixteen == kFeeds);
    }
    // The sixteen byte counts (255 at most each) as two words of eight,
    // added up in 16-bit pairs.
    uint64_t halves[2];
    std::memcpy(halves, &counts, sizeof halves);
    for (const uint64_t half : halves) {
      // Adds neighbouring bytes into four 16-bit lanes of at most 510 each. The multiplication
      // then sums the four lanes into the top 16 bits, which the shift brings down; eight bytes of
      // 255 give 2040, so no lane overflows.
      const uint64_t pairs = (half & kEvenBytes) + ((half >> 8) & kEvenBytes);
      lines += static_cast<int>((pairs * 0x0001000100010001ull) >> 48);
    }
  }
  // The last characters, fewer than sixteen, are counted singly. An empty text skips both loops
  // and counts as one line.
  for (; left > 0; ++p, --left) lines += *p == '\n' ? 1 : 0;
  return lines;
}

bool IsPushButton(ControlKind kind) {
  return kind == ControlKind::kButton || kind == ControlKind::kDefaultButton ||
         kind == ControlKind::kPictureButton;
}

}  // namespace

// The backend is fixed here: one installed later does not change where this dialog opens or posts
// its commands.
Dialog::Dialog(DialogSpec spec, Dialog* parent)
    : spec_(std::move(spec)),
      parent_(parent),
      backend_(&CurrentBackend()),
      alive_(std::make_shared<bool>(true)) {
  ResetFromSpec();
}

// Puts back what the spec describes and drops what the program or the user changed since. Timers,
// the window place and the active flag are not touched.
void Dialog::ResetFromSpec() {
  controls_.clear();
  order_.clear();
  menu_.clear();
  caption_ = spec_.caption;
  focus_ = 0;
  for (const ControlSpec& c : spec_.controls) {
    ControlState state;
    state.spec = c;
    state.enabled = (c.style & kDisabled) == 0;
    state.visible = (c.style & kHidden) == 0;
    // For lists and progress bars the caption is not taken over as their text.
    if (!IsList(c.kind) && c.kind != ControlKind::kProgress) state.text = c.caption;
    if (c.kind == ControlKind::kCombo) state.text.clear();
    // When two controls share an id, the first one stays and the id is listed once, so each id in
    // order_ has its entry in controls_.
    auto [it, fresh] = controls_.emplace(c.id, std::move(state));
    if (fresh) order_.push_back(c.id);
  }
  AddMenu(spec_.menu, false);
  AddMenu(spec_.systemMenu, true);
}

// The flag goes false before the view is dropped, so a command posted earlier and run from then on
// finds it and does nothing.
Dialog::~Dialog() {
  *alive_ = false;
  if (view_) {
    view_.reset();
  }
}

// Flattens the menu tree into one map by id. A submenu's own entry is not stored, only the items
// below it, and items without an id are skipped. A repeated id overwrites the earlier one, and
// since the system menu is added last, its item wins.
void Dialog::AddMenu(const std::vector<MenuSpec>& items, bool system) {
  for (const MenuSpec& m : items) {
    if (!m.items.empty()) {
      AddMenu(m.items, system);
    } else if (m.id != 0) {
      MenuItemState s;
      s.text = m.text;
      s.system = system;
      menu_[m.id] = s;
    }
  }
}

// Clearing the end state lets the same dialog run again; without it EndDialog would return at
// once, as it does for a dialog that has already ended.
int Dialog::DoModal() {
  return OnGui([this] {
    ended_ = false;
    result_ = 0;
    return backend_->RunModal(*this);
  });
}

void Dialog::Create() {
  OnGui([this] {
    ended_ = false;
    result_ = 0;
    backend_->Open(*this);
  });
}

// Ends an open dialog as if it were cancelled. The view object is not deleted here, only told of
// the end.
void Dialog::DestroyWindow() {
  OnGui([this] {
    if (!view_) return;
    if (!ended_) EndDialog(IDCANCEL);
  });
}

bool Dialog::IsOpen() const {
  return OnGui([this] { return view_ != nullptr && !ended_; });
}

void Dialog::EndDialog(int result) {
  OnGui([this, result] {
    // The first result stands: after EndDialog(IDOK), a later EndDialog(IDCANCEL) changes nothing.
    if (ended_) return;
    result_ = result;
    // Set before the view and the handlers are called, so that a call back into EndDialog from
    // there returns at once and a late tick or paint is ignored.
    ended_ = true;
    for (auto& [id, period] : timers_) {
      if (view_) view_->StopTimer(id);
    }
    timers_.clear();
    if (view_) view_->End(result);
    // Reaches OnActivate only when the dialog was active, so each activation is matched by a
    // deactivation even if the window never reports one.
    UserActivate(false);
  });
}

ControlState* Dialog::Find(int id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

const ControlState* Dialog::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

const MenuItemState* Dialog::MenuItem(int id) const {
  auto it = menu_.find(id);
  return it == menu_.end() ? nullptr : &it->second;
}

void Dialog::Push(int id, Aspect aspect) {
  if (view_) view_->Update(id, aspect);
}

void Dialog::SetText(int id, const std::string& text) {
  OnGui([&] { PutText(id, text, nullptr); });
}

void Dialog::SwapText(int id, std::string& text) {
  OnGui([&] { PutText(id, text, &text); });
}

// Shared by SetText and SwapText. With `swapWith` the caller gets the control's former text back
// and no characters are copied; `text` is then the same string, so it must not be read after the
// swap. A drop list, a list box or an unknown id leaves the caller's string as it was.
void Dialog::PutText(int id, const std::string& text, std::string* swapWith) {
  ControlState* c = Find(id);
  if (!c) return;
  if (c->spec.kind == ControlKind::kDropList || c->spec.kind == ControlKind::kListBox) {
    // Selects the entry of that text, as a list's text is its selection.
    auto it = std::find(c->items.begin(), c->items.end(), text);
    // The first of several equal entries is chosen; a text that matches none clears the selection.
    c->selection = it == c->items.end() ? -1 : static_cast<int>(it - c->items.begin());
    Push(id, Aspect::kSelection);
    return;
  }
  if (swapWith != nullptr) {
    c->text.swap(*swapWith);
  } else {
    c->text = text;
  }
  Push(id, Aspect::kText);
  // A text set by the program is announced like one typed by the user, so a handler that sets the
  // text of the same control on every change would call itself without end.
  if (TakesText(c->spec.kind)) OnCommand(id, Notify::kChanged);
}

std::string Dialog::Text(int id) const {
  return OnGui([&]() -> std::string {
    const ControlState* c = Control(id);
    if (!c) return {};
    if (c->spec.kind == ControlKind::kDropList || c->spec.kind == ControlKind::kListBox) {
      // With nothing selected the text of a list is empty, the same answer as for an unknown
      // control.
      if (c->selection < 0 || c->selection >= static_cast<int>(c->items.size())) return {};
      return c->items[c->selection];
    }
    return c->text;
  });
}

void Dialog::AppendText(int id, const std::string& text) {
  OnGui([&] {
    ControlState* c = Find(id);
    // Combo boxes are refused here as well, although SetText takes them.
    if (!c || IsList(c->spec.kind)) return;
    c->text += text;
    Push(id, Aspect::kText);
    if (TakesText(c->spec.kind)) OnCommand(id, Notify::kChanged);
  });
}

void Dialog::SetCaption(const std::string& caption) {
  OnGui([&] {
    caption_ = caption;
    if (view_) view_->UpdateCaption();
  });
}

std::string Dialog::Caption() const {
  return OnGui([&] { return caption_; });
}

void Dialog::Enable(int id, bool enabled) {
  OnGui([&] {
    ControlState* c = Find(id);
    // An unchanged state is not pushed, so repeated calls cost the view nothing.
    if (!c || c->enabled == enabled) return;
    c->enabled = enabled;
    Push(id, Aspect::kEnabled);
  });
}

bool Dialog::IsEnabled(int id) const {
  return OnGui([&] {
    const ControlState* c = Control(id);
    return c != nullptr && c->enabled;
  });
}

void Dialog::Show(int id, bool visible) {
  OnGui([&] {
    ControlState* c = Find(id);
    if (!c || c->visible == visible) return;
    c->visible = visible;
    Push(id, Aspect::kVisible);
  });
}

bool Dialog::IsVisible(int id) const {
  return OnGui([&] {
    const ControlState* c = Control(id);
    return c != nullptr && c->visible;
  });
}

void Dialog::SetCheck(int id, bool checked) {
  OnGui([&] {
    ControlState* c = Find(id);
    if (!c) return;
    // Sets this control alone; the other radio buttons of a group are switched off only by
    // CheckRadio.
    c->checked = checked;
    Push(id, Aspect::kChecked);
  });
}

bool Dialog::IsChecked(int id) const {
  return OnGui([&] {
    const ControlState* c = Control(id);
    return c != nullptr && c->checked;
  });
}

void Dialog::SetItems(int id, const std::vector<std::string>& items) {
  OnGui([&] {
    ControlState* c = Find(id);
    if (!c || !IsList(c->spec.kind)) return;
    c->items = items;
    // The old index would point into the former entries. A combo box keeps its text all the same.
    c->selection = -1;
    Push(id, Aspect::kItems);
  });
}

int Dialog::AddItem(int id, const std::string& item) {
  return OnGui([&] {
    ControlState* c = Find(id);
    if (!c || !IsList(c->spec.kind)) return -1;
    c->items.push_back(item);
    Push(id, Aspect::kItems);
    // The index of the new entry, which is the last; -1 above means that the control takes no
    // entries.
    return static_cast<int>(c->items.size()) - 1;
  });
}

void Dialog::ClearItems(int id) {
  SetItems(id, {});
}

std::vector<std::string> Dialog::Items(int id) const {
  return OnGui([&] {
    const ControlState* c = Control(id);
    return c ? c->items : std::vector<std::string>{};
  });
}

int Dialog::ItemCount(int id) const {
  return static_cast<int>(Items(id).size());
}

void Dialog::SetSelection(int id, int index) {
  OnGui([&] {
    ControlState* c = Find(id);
    if (!c || !IsList(c->spec.kind)) return;
    // An index out of range clears the selection: with three entries, 2 is kept while 3 and -5
    // both become -1. Unlike UserSelect, this does not run OnCommand.
    c->selection = (index >= 0 && index < static_cast<int>(c->items.size())) ? index : -1;
    if (c->spec.kind == ControlKind::kCombo && c->selection >= 0) {
      c->text = c->items[c->selection];
      Push(id, Aspect::kText);
    }
    Push(id, Aspect::kSelection);
  });
}

int Dialog::Selection(int id) const {
  return OnGui([&] {
    const ControlState* c = Control(id);
    return c ? c->selection : -1;
  });
}

void Dialog::SetProgressRange(int id, int low, int high) {
  OnGui([&] {
    ControlState* c = Find(id);
    // An empty or reversed range is ignored, which also keeps the bounds in the order std::clamp
    // requires, here and in SetProgress.
    if (!c || c->spec.kind != ControlKind::kProgress || high <= low) return;
    c->rangeLow = low;
    c->rangeHigh = high;
    // The position moves to the nearest end of the new range: 80 becomes 50 when the range shrinks
    // to 0..50.
    c->position = std::clamp(c->position, low, high);
    Push(id, Aspect::kProgress);
  });
}

void Dialog::SetProgress(int id, int position) {
  OnGui([&] {
    ControlState* c = Find(id);
    if (!c || c->spec.kind != ControlKind::kProgress) return;
    c->position = std::clamp(position, c->rangeLow, c->rangeHigh);
    Push(id, Aspect::kProgress);
  });
}

int Dialog::Progress(int id) const {
  return OnGui([&] {
    const ControlState* c = Control(id);
    return c ? c->position : 0;
  });
}

bool Dialog::SetPicture(int id, int pictureId) {
  return OnGui([&] {
    ControlState* c = Find(id);
    // A picture id that FindPicture does not know leaves the present picture in place.
    if (!c || !FindPicture(pictureId)) return false;
    c->picture = pictureId;
    Push(id, Aspect::kPicture);
    return true;
  });
}

int Dialog::PictureOf(int id) const {
  return OnGui([&] {
    const ControlState* c = Control(id);
    return c ? c->picture : 0;
  });
}

int Dialog::LineCount(int id) const {
  return OnGui([&] {
    const ControlState* c = Control(id);
    // 0 stands for a missing control; an existing one with an empty text has one line.
    if (!c) return 0;
    return LinesOf(c->text);
  });
}

void Dialog::ScrollToLine(int id, int firstLine) {
  OnGui([&] {
    ControlState* c = Find(id);
    if (!c) return;
    const int lines = LinesOf(c->text);
    c->firstLine = std::clamp(firstLine, 0, lines - 1);
    Push(id, Aspect::kScroll);
  });
}

int Dialog::FirstVisibleLine(int id) const {
  return OnGui([&] {
    const ControlState* c = Control(id);
    return c ? c->firstLine : 0;
  });
}

void Dialog::SetFocus(int id) {
  OnGui([&] {
    if (!Find(id)) return;
    focus_ = id;
    Push(id, Aspect::kFocus);
  });
}

int Dialog::Focus() const {
  return OnGui([&] { return focus_; });
}

bool Dialog::HasControl(int id) const {
  return OnGui([&] { return Control(id) != nullptr; });
}

Rect Dialog::Place(int id) const {
  return OnGui([&] {
    const ControlState* c = Control(id);
    return c ? c->spec.place : Rect{};
  });
}

void Dialog::SetMenuState(int id, MenuState state) {
  OnGui([&] {
    auto it = menu_.find(id);
    if (it == menu_.end()) return;
    it->second.state = state;
    if (view_) view_->UpdateMenu(id);
  });
}

MenuState Dialog::GetMenuState(int id) const {
  return OnGui([&] {
    const MenuItemState* m = MenuItem(id);
    // An unknown item reads as grayed, so callers treat it as one that cannot be chosen.
    return m ? m->state : MenuState::kGrayed;
  });
}

void Dialog::CheckMenuItem(int id, bool checked) {
  OnGui([&] {
    auto it = menu_.find(id);
    if (it == menu_.end()) return;
    it->second.checked = checked;
    if (view_) view_->UpdateMenu(id);
  });
}

void Dialog::SetMenuText(int id, const std::string& text) {
  OnGui([&] {
    auto it = menu_.find(id);
    if (it == menu_.end()) return;
    it->second.text = text;
    if (view_) view_->UpdateMenu(id);
  });
}

std::string Dialog::MenuText(int id) const {
  return OnGui([&] {
    const MenuItemState* m = MenuItem(id);
    return m ? m->text : std::string();
  });
}

bool Dialog::IsMenuItemChecked(int id) const {
  return OnGui([&] {
    const MenuItemState* m = MenuItem(id);
    return m != nullptr && m->checked;
  });
}

bool Dialog::HasMenuItem(int id) const {
  return OnGui([&] { return MenuItem(id) != nullptr; });
}

void Dialog::SetTimer(int id, uint32_t periodMs) {
  OnGui([&] {
    // Setting a timer that is already there replaces its period.
    timers_[id] = periodMs;
    if (view_) view_->StartTimer(id, periodMs);
  });
}

void Dialog::KillTimer(int id) {
  OnGui([&] {
    if (timers_.erase(id) != 0 && view_) view_->StopTimer(id);
  });
}

bool Dialog::HasTimer(int id) const {
  return OnGui([&] { return timers_.count(id) != 0; });
}

void Dialog::PostCommand(int id, Notify code) {
  // The job may run after the dialog is gone, so it carries a weak reference to the flag and
  // checks it before it touches `this`.
  std::weak_ptr<bool> alive = alive_;
  backend_->Post([this, alive, id, code] {
    auto token = alive.lock();
    if (token && *token) SendCommand(id, code);
  });
}

void Dialog::UpdateWindow() {
  OnGui([&] {
    if (view_) view_->Repaint();
  });
}

// A click or menu choice of IDOK or IDCANCEL goes to OnOk or OnCancel and does not reach
// OnCommand. Other notifications with these ids, such as a lost focus, still do.
void Dialog::SendCommand(int id, Notify code) {
  if (code == Notify::kClicked || code == Notify::kMenu) {
    if (id == IDOK) return OnOk();
    if (id == IDCANCEL) return OnCancel();
  }
  OnCommand(id, code);
}

void Dialog::CheckRadio(int id) {
  // The group: the run of radio buttons around `id` in table order, a
  // kGroup style starting a new one.
  auto pos = std::find(order_.begin(), order_.end(), id);
  if (pos == order_.end()) return;
  auto first = pos;
  // The style of the present button is tested before stepping back, so the walk stops on the
  // button that starts the group. With radios 10 (kGroup), 11, 12 and 13 (kGroup), a click on 12
  // walks back to 10; the loop below then clears 10 and 11, checks 12 and breaks at 13.
  while (!(controls_[*first].spec.style & kGroup) && first != order_.begin() &&
         controls_[*(first - 1)].spec.kind == ControlKind::kRadio) {
    --first;
  }
  for (auto it = first; it != order_.end(); ++it) {
    ControlState& c = controls_[*it];
    if (c.spec.kind != ControlKind::kRadio || (it != first && (c.spec.style & kGroup))) break;
    const bool on = *it == id;
    if (c.checked != on) {
      c.checked = on;
      Push(*it, Aspect::kChecked);
    }
  }
}

// The first default button in table order, or IDOK when the dialog has none, even if no control
// has that id.
int Dialog::DefaultButton() const {
  for (int id : order_) {
    if (controls_.at(id).spec.kind == ControlKind::kDefaultButton) return id;
  }
  return IDOK;
}

bool Dialog::UserClick(int id) {
  ControlState* c = Find(id);
  if (!c || !c->enabled || !c->visible) return false;
  switch (c->spec.kind) {
    case ControlKind::kCheckBox:
      c->checked = !c->checked;
      Push(id, Aspect::kChecked);
      break;
    case ControlKind::kRadio:
      CheckRadio(id);
      break;
    default:
      // Other kinds, such as an edit box, refuse the click before the focus moves.
      if (!IsPushButton(c->spec.kind)) return false;
      break;
  }
  focus_ = id;
  // Comes last, with the check mark and focus already updated, and `c` is not used again, since
  // the handler may change the controls.
  SendCommand(id, Notify::kClicked);
  return true;
}

bool Dialog::UserEdit(int id, const std::string& text) {
  ControlState* c = Find(id);
  if (!c || !c->enabled || !c->visible || !TakesText(c->spec.kind)) return false;
  // Read-only binds the user only; SetText and AppendText still change such a control.
  if (c->spec.style & kReadOnly) return false;
  focus_ = id;
  c->text = text;
  Push(id, Aspect::kText);
  OnCommand(id, Notify::kChanged);
  return true;
}

bool Dialog::UserSelect(int id, int index) {
  ControlState* c = Find(id);
  if (!c || !c->enabled || !c->visible || !IsList(c->spec.kind)) return false;
  // -1 is a valid choice and clears the selection. Anything else out of range is refused, where
  // SetSelection would turn it into -1.
  if (index < -1 || index >= static_cast<int>(c->items.size())) return false;
  focus_ = id;
  c->selection = index;
  Push(id, Aspect::kSelection);
  if (c->spec.kind == ControlKind::kCombo && index >= 0) {
    c->text = c->items[index];
    Push(id, Aspect::kText);
  }
  OnCommand(id, Notify::kSelChange);
  return true;
}

bool Dialog::UserDoubleClick(int id) {
  ControlState* c = Find(id);
  if (!c || !c->enabled || !c->visible) return false;
  OnCommand(id, Notify::kDoubleClick);
  return true;
}

void Dialog::UserLeave(int id) {
  if (!Find(id)) return;
  // Another control may already have taken the focus, which must then stay with it; the handler
  // hears of the leave in both cases.
  if (focus_ == id) focus_ = 0;
  OnCommand(id, Notify::kKillFocus);
}

void Dialog::UserScroll(int id, int firstLine) {
  ControlState* c = Find(id);
  // Nothing is pushed, because the view is the one reporting the scroll and already shows it.
  if (c) c->firstLine = firstLine;
}

bool Dialog::UserMenu(int id) {
  const MenuItemState* m = MenuItem(id);
  // System items answer only to UserSysCommand and the others only to this call, so neither kind
  // can set off the other's handler.
  if (!m || m->system || m->state != MenuState::kEnabled) return false;
  SendCommand(id, Notify::kMenu);
  return true;
}

bool Dialog::UserSysCommand(int id) {
  const MenuItemState* m = MenuItem(id);
  if (!m || !m->system || m->state != MenuState::kEnabled) return false;
  OnSysCommand(id);
  return true;
}

bool Dialog::UserKey(const KeyEvent& key) {
  // The dialog's own handler sees each key first and can keep Escape and Return from their usual
  // meaning.
  if (OnKey(key)) return true;
  if (key.key == VK_ESCAPE) {
    SendCommand(IDCANCEL);
    return true;
  }
  if (key.key == VK_RETURN) {
    const ControlState* f = Control(focus_);
    // Return belongs to a multi-line edit as a line break, so the key is reported as not handled.
    if (f && f->spec.kind == ControlKind::kEdit && (f->spec.style & kMultiLine)) return false;
    const int id = DefaultButton();
    const ControlState* b = Control(id);
    // A disabled or hidden default button swallows the key without a command. When no control has
    // the id, the command is sent all the same, so Return still reaches OnOk in a dialog without
    // an OK button.
    if (b && (!b->enabled || !b->visible)) return true;
    SendCommand(id);
    return true;
  }
  return false;
}

void Dialog::UserClose() {
  OnClose();
}

void Dialog::TimerTick(int id) {
  // A tick can arrive after its timer was removed or the dialog ended; it is dropped then.
  if (timers_.count(id) != 0 && !ended_) OnTimer(id);
}

void Dialog::UserPaint(bool minimised) {
  if (!ended_) OnPaint(minimised);
}

void Dialog::UserActivate(bool active) {
  // Repeated reports are ignored. An ended dialog cannot become active again but can still be
  // deactivated, which EndDialog relies on, as it sets ended_ before it calls this.
  if (active_ == active || (active && ended_)) return;
  active_ = active;
  OnActivate(active);
}

void Dialog::UserMoved(const Rect& place) {
  // Only recorded, as the window has already moved. AttachView applies the place again when the
  // dialog is next opened.
  windowPlace_ = place;
}

void Dialog::SetWindowPlace(const Rect& place) {
  OnGui([&] {
    windowPlace_ = place;
    if (view_ && place.width > 0) view_->MoveWindow(place);
  });
}

Rect Dialog::WindowPlace() const {
  return OnGui([this] { return windowPlace_; });
}

bool Dialog::IsActive() const {
  return OnGui([this] { return active_; });
}

}  // namespace platform::ui
