/*
 * Shows dialogs as Qt widgets. A view builds one window from the dialog's spec; Qt signals and
 * events go into the dialog's User... calls, and state changes come back through Update, which
 * blocks the widget's signals so that they do not return as user input. StartWindow resets,
 * builds, attaches, starts the timers and initialises in that order, and RunModal or Open then
 * shows the window. Jobs from other threads are queued to an object that lives in the GUI thread.
 * The remaining methods photograph, measure and operate the widgets from code.
 */
#include "platform/ui/qt/qt_backend.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtGlobal>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "platform/os/clock.h"
#include "platform/ui/dialog.h"

namespace platform::ui::qt {
namespace {

// Qt's widgets break lines at LF alone, so the CR of each CR LF pair is dropped here; FromQtLines
// puts it back on the way out. A CR standing alone is dropped too.
QString ToQt(const std::string& text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  s.remove(QChar('\r'));
  return s;
}

std::string FromQt(const QString& text) {
  return text.toUtf8().toStdString();
}

// Multi-line edit fields hand out their text with CR LF line ends.
std::string FromQtLines(const QString& text) {
  // "a\nb" becomes "a\r\nb". Going byte by byte does not break UTF-8 text, because the bytes of a
  // multi-byte character are all 0x80 or above and so none of them equals '\n'.
  std::string out;
  for (char ch : FromQt(text)) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

// Format_ARGB32 keeps each pixel as one 32-bit 0xAARRGGBB value, the layout Picture uses, so
// pixels are copied whole. Rows go through scanLine because the image decides where each of its
// rows starts.
QImage ToImage(const Picture& p) {
  QImage image(p.width, p.height, QImage::Format_ARGB32);
  for (int y = 0; y < p.height; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < p.width; ++x) line[x] = p.At(x, y);
  }
  return image;
}

Picture FromImage(const QImage& source) {
  // The source may be in another pixel format; after the conversion a row can be read as 32-bit
  // values and copied in one piece.
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  Picture p;
  p.width = image.width();
  p.height = image.height();
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    std::copy(line, line + p.width, p.pixels.begin() + static_cast<ptrdiff_t>(y) * p.width);
  }
  return p;
}

// Qt's key codes to the key codes that dialogs see.
int KeyCode(int qtKey) {
  // Both sets of codes number the function keys without gaps, so the distance from F1 carries
  // over: F5 is 4 after F1 and becomes VK_F1 + 4.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
    return qtKey;  // the same values
  }
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
      return VK_TAB;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    default:
      return qtKey & 0xFFFF;
  }
}

class QtView;

// The window of one dialog: a menu bar above a client area in which the
// controls sit where the resource table puts them.
class DialogWindow final : public QDialog {
 public:
  DialogWindow(QtView& view, QWidget* parent) : QDialog(parent), view_(view) {}
  QtView& View() { return view_; }
  // Set by RunModal around exec. End reads it to choose between leaving the modal loop and merely
  // hiding the window.
  bool inModalLoop = false;
  // Where the frame goes when the window shows (its margins are known then).
  std::optional<QPoint> pendingMove;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void reject() override {}  // Escape reaches the dialog through the key filter
  // With accept and reject both empty, Qt's own key handling cannot close the window behind the
  // dialog's back. End calls done directly, which passes through neither of them.
  void accept() override {}

 private:
  QtView& view_;
};

// The widgets of one dialog, found by control id. The dialog holds the state and the widgets only
// mirror it: user input is reported to the dialog, and what the widget shows is taken from the
// dialog's ControlState. Connections name window_ as their context, so they end when the window is
// deleted.
class QtView final : public View {
 public:
  QtView(Dialog& dialog, QWidget* parent) : dialog_(dialog) {
    const DialogSpec& spec = dialog.Spec();
    window_ = new DialogWindow(*this, parent);
    if (spec.popup) window_->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!spec.menu.empty()) {
      auto* bar = new QMenuBar(window_);
      for (const MenuSpec& popup : spec.menu) AddMenu(bar->addMenu(ToQt(popup.text)), popup.items);
      // The layout keeps the menu bar above its contents, so control places stay relative to
      // client_ and need no allowance for the bar's height.
      layout->setMenuBar(bar);
    }
    client_ = new QWidget(window_);
    client_->setFixedSize(spec.width, spec.height);
    layout->addWidget(client_);
    if (!spec.systemMenu.empty()) {
      systemMenu_ = new QMenu(window_);
      AddMenu(systemMenu_, spec.systemMenu, true);
      client_->setContextMenuPolicy(Qt::CustomContextMenu);
      // The system menu opens on a right click in the client area. The signal gives client
      // coordinates, while exec wants screen coordinates.
      QObject::connect(client_, &QWidget::customContextMenuRequested, window_,
                       [this](const QPoint& at) { systemMenu_->exec(client_->mapToGlobal(at)); });
    }
    // Qt's default tab order is the order of creation, so walking ControlOrder also sets how Tab
    // moves through the dialog. All widgets must exist before the buddies below are set, as a
    // buddy is the control after the label.
    for (int id : dialog.ControlOrder()) MakeControl(*dialog.Control(id));
    // A label with a key hands the focus to the control after it.
    const std::vector<int>& order = dialog.ControlOrder();
    // Writing i + 1 < size() also copes with an empty order, where size() - 1 would wrap round.
    // With a label "&Name" followed by an edit, Alt+N focuses the edit; without a buddy, QLabel
    // would show the ampersand as it stands.
    for (size_t i = 0; i + 1 < order.size(); ++i) {
      const ControlState& c = *dialog.Control(order[i]);
      if (c.spec.kind != ControlKind::kStatic || (c.spec.style & kMnemonic) == 0) continue;
      if (auto* label = qobject_cast<QLabel*>(widgets_[order[i]])) {
        label->setBuddy(widgets_[order[i + 1]]);
      }
    }
    // Group boxes are frames behind the controls they surround.
    for (auto& [id, widget] : widgets_) {
      if (dialog.Control(id)->spec.kind == ControlKind::kGroupBox) widget->lower();
    }
    if (auto icon = FindPicture(spec.icon); spec.icon != 0 && icon) {
      window_->setWindowIcon(QIcon(QPixmap::fromImage(ToImage(*icon))));
    }
    UpdateCaption();
    window_->adjustSize();
  }

  ~QtView() override {
    // The timers have no parent and must be deleted here, while the widgets and menus go with the
    // window. This body runs before the members are destroyed, so watcher_ still exists while the
    // widgets it filters are being deleted.
    for (auto& [id, timer] : timers_) delete timer;
    delete window_;
  }

  DialogWindow* Window() { return window_; }
  Dialog& Model() { return dialog_; }
  QWidget* Widget(int id) {
    auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second;
  }

  // Copies one aspect of the control's state to its widget; an id without a widget or a state is
  // ignored. Signals such as textChanged and currentRowChanged fire for changes by code as well,
  // so without the blocker each update would come back to the dialog as an edit or a selection.
  void Update(int id, Aspect aspect) override {
    QWidget* w = Widget(id);
    const ControlState* c = dialog_.Control(id);
    if (!w || !c) return;
    const QSignalBlocker block(w);
    switch (aspect) {
      case Aspect::kText:
        ShowText(w, *c);
        break;
      case Aspect::kEnabled:
        w->setEnabled(c->enabled);
        break;
      case Aspect::kVisible:
        w->setVisible(c->visible);
        break;
      case Aspect::kChecked:
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setChecked(c->checked);
        break;
      case Aspect::kItems:
      case Aspect::kSelection:
        ShowList(w, *c, aspect == Aspect::kItems);
        break;
      case Aspect::kProgress:
        if (auto* p = qobject_cast<QProgressBar*>(w)) {
          // The range goes first because QProgressBar ignores a value outside its current range:
          // moving from 0..100 to 0..500 at position 300, the value would be lost if it were set
          // before the range.
          p->setRange(c->rangeLow, c->rangeHigh);
          p->setValue(c->position);
        }
        break;
      case Aspect::kPicture:
        ShowPicture(w, *c);
        break;
      case Aspect::kScroll:
        if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
          // The scroll bar is an object of its own, so the blocker on the edit does not silence
          // it; without this one, valueChanged would report the move as UserScroll.
          const QSignalBlocker blockBar(e->verticalScrollBar());
          // With 50 blocks the last index is 49, so a firstLine of 49 or more goes to the end and
          // 10 sets the scroll bar to 10. The test for more than 0 keeps a text of one block,
          // where 0 >= 0 would hold, on the scroll bar's path.
          if (c->firstLine > 0 && c->firstLine >= e->document()->blockCount() - 1) {
            // The last line: the end of the text in view, also where the
            // new text is not laid out yet.
            QTextCursor end(e->document());
            end.movePosition(QTextCursor::End);
            e->setTextCursor(end);
            e->ensureCursorVisible();
          } else {
            e->verticalScrollBar()->setValue(c->firstLine);
          }
        }
        break;
      case Aspect::kFocus:
        // Blocked signals do not hold back events, so a control that loses the focus through this
        // call still reports it by way of FocusWatcher.
        w->setFocus();
        break;
    }
  }

  void UpdateMenu(int id) override {
    auto it = actions_.find(id);
    const MenuItemState* m = dialog_.MenuItem(id);
    if (it == actions_.end() || !m) return;
    it->second->setText(ToQt(m->text));
    it->second->setEnabled(m->state == MenuState::kEnabled);
    // An item is checkable only while it is checked, so a click cannot tick an unchecked one by
    // itself. This line comes before setChecked, which has no effect on an action that is not
    // checkable. No blocker is needed: only triggered is connected, and these setters do not emit
    // it.
    it->second->setCheckable(m->checked);
    it->second->setChecked(m->checked);
  }

  void UpdateCaption() override { window_->setWindowTitle(ToQt(dialog_.Caption())); }

  void StartTimer(int id, uint32_t periodMs) override {
    // Starting an id that already runs replaces its timer, so one id never ticks twice per period,
    // and the new period counts from now.
    StopTimer(id);
    auto* timer = new QTimer();
    timer->setInterval(static_cast<int>(periodMs));
    QObject::connect(timer, &QTimer::timeout, window_, [this, id] { dialog_.TimerTick(id); });
    timer->start();
    timers_[id] = timer;
  }

  void StopTimer(int id) override {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    delete it->second;
    timers_.erase(it);
  }

  // Timers stop first, so none ticks for a dialog that has ended. An end during InitDialog comes
  // before the modal loop and only hides the window; RunModal and Open then check IsOpen before
  // showing it. The window itself lives on until the view is destroyed.
  void End(int result) override {
    for (auto& [id, timer] : timers_) delete timer;
    timers_.clear();
    if (window_->inModalLoop) {
      window_->done(result);
    } else {
      window_->hide();
    }
  }

  // repaint draws before it returns, whereas update would wait for the event loop; the dialog's
  // state is thus visible even if the GUI thread stays busy afterwards.
  void Repaint() override { window_->repaint(); }

  // Only the position is used; the size follows from the fixed client area. A place given before
  // the window is visible waits in pendingMove until showEvent applies it.
  void MoveWindow(const Rect& place) override {
    if (window_->isVisible()) {
      window_->move(place.x, place.y);
    } else {
      window_->pendingMove = QPoint(place.x, place.y);
    }
  }

 private:
  // Fills a menu recursively: an entry with items becomes a submenu, one without items and with id
  // 0 a separator, anything else an action. `system` is passed down, so entries at every depth of
  // the system menu report through UserSysCommand.
  void AddMenu(QMenu* menu, const std::vector<MenuSpec>& items, bool system = false) {
    for (const MenuSpec& m : items) {
      if (!m.items.empty()) {
        AddMenu(menu->addMenu(ToQt(m.text)), m.items, system);
      } else if (m.id == 0) {
        menu->addSeparator();
      } else {
        QAction* action = menu->addAction(ToQt(m.text));
        const int id = m.id;
        QObject::connect(action, &QAction::triggered, window_, [this, id, system] {
          if (system) {
            dialog_.UserSysCommand(id);
          } else {
            dialog_.UserMenu(id);
          }
        });
        // UpdateMenu finds the action through this map, so the entry has to be made first. If an
        // id occurs twice, both actions report it, but later updates reach only the one added
        // last.
        actions_[id] = action;
        UpdateMenu(id);
      }
    }
  }

  // Makes the widget for the control's kind and connects its signals, then does what all kinds
  // share: fonts, place, focus watching and the first copy of the state. Signals are connected
  // before that copy, which is quiet because Update blocks them.
  void MakeControl(const ControlState& c) {
    const int id = c.spec.id;
    QWidget* w = nullptr;
    switch (c.spec.kind) {
      case ControlKind::kStatic: {
        auto* label = new QLabel(client_);
        label->setWordWrap(true);
        // Without this, QLabel guesses the format, and a text that looks like markup would be
        // rendered instead of shown as written.
        label->setTextFormat(Qt::PlainText);
        Qt::Alignment h = Qt::AlignLeft;
        if (c.spec.style & kCentered) h = Qt::AlignHCenter;
        if (c.spec.style & kRightText) h = Qt::AlignRight;
        label->setAlignment(h | Qt::AlignTop);
        w = label;
        break;
      }
      case ControlKind::kEdit:
        if (c.spec.style & kMultiLine) {
          auto* edit = new QPlainTextEdit(client_);
          edit->setReadOnly(c.spec.style & kReadOnly);
          edit->setVerticalScrollBarPolicy((c.spec.style & kVScroll) ? Qt::ScrollBarAlwaysOn
                                                                     : Qt::ScrollBarAsNeeded);
          // textChanged also fires when code sets the text, unlike the textEdited of the
          // single-line edit below; Update's blocker is what keeps the dialog's own changes from
          // coming back here.
          QObject::connect(edit, &QPlainTextEdit::textChanged, window_, [this, id, edit] {
            dialog_.UserEdit(id, FromQtLines(edit->toPlainText()));
          });
          QObject::connect(edit->verticalScrollBar(), &QScrollBar::valueChanged, window_,
                           [this, id](int line) { dialog_.UserScroll(id, line); });
          w = edit;
        } else {
          auto* edit = new QLineEdit(client_);
          edit->setReadOnly(c.spec.style & kReadOnly);
          if (c.spec.style & kPassword) edit->setEchoMode(QLineEdit::Password);
          QObject::connect(edit, &QLineEdit::textEdited, window_,
                           [this, id](const QString& text) { dialog_.UserEdit(id, FromQt(text)); });
          w = edit;
        }
        break;
      case ControlKind::kButton:
      case ControlKind::kDefaultButton:
      case ControlKind::kPictureButton: {
        auto* button = new QPushButton(client_);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press whichever has the focus. Here only kDefaultButton is the default.
        button->setAutoDefault(false);
        button->setDefault(c.spec.kind == ControlKind::kDefaultButton);
        QObject::connect(button, &QPushButton::clicked, window_,
                         [this, id] { dialog_.UserClick(id); });
        w = button;
        break;
      }
      case ControlKind::kCheckBox:
      case ControlKind::kRadio: {
        QAbstractButton* button = nullptr;
        if (c.spec.kind == ControlKind::kCheckBox) {
          button = new QCheckBox(client_);
        } else {
          button = new QRadioButton(client_);
          button->setAutoExclusive(false);  // the dialog keeps the groups
        }
        QObject::connect(button, &QAbstractButton::clicked, window_, [this, id] {
          dialog_.UserClick(id);
          // Qt has already toggled the button when clicked arrives. The dialog decides what the
          // click means, so its state is copied back: if it leaves the control unchecked, the tick
          // that Qt has just set is taken away again.
          Update(id, Aspect::kChecked);
        });
        w = button;
        break;
      }
      case ControlKind::kDropList:
      case ControlKind::kCombo: {
        auto* combo = new QComboBox(client_);
        combo->setEditable(c.spec.kind == ControlKind::kCombo);
        // activated fires only for a choice by the user, also when the same item is chosen again,
        // so changes by code never arrive here.
        QObject::connect(combo, &QComboBox::activated, window_,
                         [this, id](int index) { dialog_.UserSelect(id, index); });
        if (combo->lineEdit()) {
          QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, window_,
                           [this, id](const QString& text) { dialog_.UserEdit(id, FromQt(text)); });
        }
        w = combo;
        break;
      }
      case ControlKind::kListBox: {
        auto* list = new QListWidget(client_);
        // The row is -1 when the list has no current row. The signal fires for changes by code
        // too, which Update's blocker holds back.
        QObject::connect(list, &QListWidget::currentRowChanged, window_,
                         [this, id](int row) { dialog_.UserSelect(id, row); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, window_,
                         [this, id] { dialog_.UserDoubleClick(id); });
        w = list;
        break;
      }
      case ControlKind::kProgress: {
        auto* bar = new QProgressBar(client_);
        bar->setTextVisible(false);
        w = bar;
        break;
      }
      case ControlKind::kPicture: {
        auto* label = new QLabel(client_);
        label->setAlignment(Qt::AlignCenter);
        w = label;
        break;
      }
      case ControlKind::kGroupBox:
        w = new QGroupBox(client_);
        break;
    }
    if (c.spec.style & kFixedFont) w->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A font is sized either in points or in pixels, and the unused size reads -1. So 9 points
    // become 7.65, while 12 pixels become 12 * 85 / 100 = 10. The fixed font is set before this,
    // so a control with both styles gets a small fixed font.
    if (c.spec.style & kSmallFont) {
      QFont small = w->font();
      if (small.pointSizeF() > 0) {
        small.setPointSizeF(small.pointSizeF() * 0.85);
      } else if (small.pixelSize() > 0) {
        small.setPixelSize(small.pixelSize() * 85 / 100);
      }
      w->setFont(small);
    }
    // Tab stops every eight spaces of the edit's own font, where a dialog's
    // edit control puts them.
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
      // Measured after the font styles above are applied: with a space 7 pixels wide, the stops
      // are 56 pixels apart.
      edit->setTabStopDistance(8 * QFontMetricsF(edit->font()).horizontalAdvance(QLatin1Char(' ')));
    }
    w->setGeometry(c.spec.place.x, c.spec.place.y, c.spec.place.width, c.spec.place.height);
    w->installEventFilter(window_);
    // Update looks the widget up in this map, so it must be entered before the loop below.
    // kSelection is not in that loop because kItems sets the selection as well.
    widgets_[id] = w;
    watcher_.Watch(w, id, dialog_);
    for (Aspect a : {Aspect::kText, Aspect::kEnabled, Aspect::kVisible, Aspect::kChecked,
                     Aspect::kItems, Aspect::kProgress, Aspect::kPicture}) {
      Update(id, a);
    }
  }

  void ShowText(QWidget* w, const ControlState& c) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
      // Picture controls are QLabels too, and setText on a label drops its pixmap; hence the check
      // of the kind.
      if (c.spec.kind == ControlKind::kStatic) label->setText(ToQt(c.text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      edit->setText(ToQt(c.text));
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
      edit->setPlainText(ToQt(c.text));
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      if (combo->isEditable()) combo->setEditText(ToQt(c.text));
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      group->setTitle(ToQt(c.text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (c.spec.kind != ControlKind::kPictureButton) button->setText(ToQt(c.text));
    }
  }

  // Refilling loses the selection and, in an editable combo box, the typed text, so both are set
  // again. The first item added to an empty combo box may become current by itself, so the
  // selection is set even when it is -1.
  void ShowList(QWidget* w, const ControlState& c, bool items) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      if (items) {
        combo->clear();
        for (const std::string& item : c.items) combo->addItem(ToQt(item));
        if (combo->isEditable()) combo->setEditText(ToQt(c.text));
      }
      combo->setCurrentIndex(c.selection);
      // setCurrentIndex overwrites the edit field: index 2 puts item 2's text there, and -1
      // empties it. Without a selection the dialog's own text is therefore restored.
      if (combo->isEditable() && c.selection < 0) combo->setEditText(ToQt(c.text));
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
      if (items) {
        list->clear();
        for (const std::string& item : c.items) list->addItem(ToQt(item));
      }
      list->setCurrentRow(c.selection);
    }
  }

  void ShowPicture(QWidget* w, const ControlState& c) {
    const std::optional<Picture> picture = FindPicture(c.picture);
    // An id that is not registered leaves the widget showing what it showed before.
    if (!picture) return;
    const QPixmap pixmap = QPixmap::fromImage(ToImage(*picture));
    if (auto* label = qobject_cast<QLabel*>(w)) {
      label->setPixmap(pixmap);
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
      button->setIcon(QIcon(pixmap));
      // Otherwise the button would draw the picture at the style's icon size instead of the
      // picture's own.
      button->setIconSize(pixmap.size());
    }
  }

  // Reports a control losing the keyboard focus.
  class FocusWatcher final : public QObject {
   public:
    void Watch(QWidget* w, int id, Dialog& dialog) {
      ids_[w] = id;
      dialog_ = &dialog;
      w->installEventFilter(this);
    }

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::FocusOut) {
        auto it = ids_.find(watched);
        if (it != ids_.end()) dialog_->UserLeave(it->second);
      }
      // False lets the event go on to the widget, which needs it to draw itself without the focus.
      return false;
    }

   private:
    std::map<QObject*, int> ids_;
    Dialog* dialog_ = nullptr;
  };

  Dialog& dialog_;
  DialogWindow* window_ = nullptr;
  QWidget* client_ = nullptr;
  QMenu* systemMenu_ = nullptr;
  // The widgets and actions belong to the window's object tree and are deleted with it; only the
  // timers are owned through their map.
  std::map<int, QWidget*> widgets_;
  std::map<int, QAction*> actions_;
  std::map<int, QTimer*> timers_;
  FocusWatcher watcher_;
};

void DialogWindow::closeEvent(QCloseEvent* event) {
  // The window never closes by itself: the dialog is told, and it decides whether to end, which
  // comes back through End.
  event->ignore();
  view_.Model().UserClose();
}

void DialogWindow::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  view_.Model().UserPaint(false);
}

// A minimised window is drawn by the window manager from the window's
// icon; the dialog still hears of it.
void DialogWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized()) view_.Model().UserPaint(true);
  if (event->type() == QEvent::ActivationChange) view_.Model().UserActivate(isActiveWindow());
}

void DialogWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The base class has run, and move places the frame rather than the client area. The place is
  // then forgotten, so a window that is hidden and shown again stays where the user put it.
  if (pendingMove) move(*pendingMove);
  pendingMove.reset();
}

void DialogWindow::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // frameGeometry includes the window's frame, and move also sets the frame's corner, so a
  // reported position can be given back to MoveWindow unchanged.
  const QRect frame = frameGeometry();
  view_.Model().UserMoved({frame.x(), frame.y(), frame.width(), frame.height()});
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const QRect frame = frameGeometry();
  view_.Model().UserMoved({frame.x(), frame.y(), frame.width(), frame.height()});
}

// Shows every key press to the key filter of the dialog whose window has
// the focus, before the focused widget sees it.
class KeyRouter final : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    // Qt offers an ignored press to the parents in turn, and this application-wide filter sees
    // each step. For a press in an edit, only the edit equals the focus widget; the client area
    // and the window that follow do not. Without any focus widget, the window itself is the one
    // that counts.
    QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : !widget->isWindow()) return false;  // once per press
    // DialogWindow has no Q_OBJECT macro, so qobject_cast cannot find it. Keys pressed in other
    // windows, such as message boxes, pass through untouched.
    auto* window = dynamic_cast<DialogWindow*>(widget->window());
    if (!window) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    KeyEvent k;
    k.key = KeyCode(key->key());
    const QString text = key->text();
    if (!text.isEmpty()) {
      k.character = text.at(0).unicode();
      if (k.character == '\n') k.character = '\r';
    }
    // True ends the event here, so the focused widget never sees a key that the dialog has taken.
    return window->View().Model().UserKey(k);
  }
};

}  // namespace

struct QtBackend::Impl {
  // QApplication refers to argc and argv for its whole life, so they are members, declared before
  // ownApp and destroyed after it.
  int argc = 1;
  char name[8] = "yqd";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> ownApp;
  std::unique_ptr<KeyRouter> keys;
  std::unique_ptr<QObject> jobs;  // posted jobs run in its thread

  // Searches the top-level widgets, hidden ones included, for the window that shows this dialog;
  // null when it has none.
  static QtView* ViewOf(Dialog& dialog) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* window = dynamic_cast<DialogWindow*>(w);
      if (window && &window->View().Model() == &dialog) return &window->View();
    }
    return nullptr;
  }

  static QWidget* ParentOf(Dialog* dialog) {
    // Without an owner the active window becomes the parent, and that may be null; an owner that
    // has no window gives no parent at all.
    if (!dialog) return QApplication::activeWindow();
    QtView* view = ViewOf(*dialog);
    return view ? view->Window() : nullptr;
  }

  // Builds the dialog's window from its resource table, starts its timers
  // and runs its initialisation; the window is shown by the caller.
  static DialogWindow* StartWindow(Dialog& dialog) {
    // The view is attached before InitDialog, so that what the initialisation changes reaches the
    // widgets. The timers are running by then but tick only once events are processed. InitDialog
    // may end the dialog, so callers check IsOpen before they show the window.
    ResetDialog(dialog);
    auto view = std::make_unique<QtView>(dialog, ParentOf(dialog.Parent()));
    DialogWindow* window = view->Window();
    AttachView(dialog, std::move(view));
    for (const auto& [id, period] : dialog.Timers()) window->View().StartTimer(id, period);
    InitDialog(dialog);
    return window;
  }
};

namespace {

// Notes of the toolkit about its own set-up (the offscreen platform's
// missing window features, a missing runtime folder) say nothing to the
// user of this system and stay off the standard error; everything else
// goes there as it would.
void ToolkitMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const QString category = context.category != nullptr ? QString(context.category) : QString();
  // Critical and fatal messages get through whatever their category, and Qt still aborts after a
  // fatal one once this handler returns.
  if (type != QtFatalMsg && type != QtCriticalMsg &&
      (category.startsWith("qt.qpa") || text.startsWith("QStandardPaths: ") ||
       text.contains("does not support propagateSizeHints"))) {
    return;
  }
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

}  // namespace

QtBackend::QtBackend() : impl_(std::make_unique<Impl>()) {
  // A static initialiser runs once, so further backends in the same process do not install the
  // handler again.
  static const QtMessageHandler previous = qInstallMessageHandler(ToolkitMessages);
  (void)previous;
  // An application that exists already is used as it is; ownApp then stays empty, and the
  // destructor leaves that application alone.
  if (!QApplication::instance()) {
    impl_->ownApp = std::make_unique<QApplication>(impl_->argc, impl_->argv);
  }
  impl_->keys = std::make_unique<KeyRouter>();
  QApplication::instance()->installEventFilter(impl_->keys.get());
  // The object belongs to the thread that constructs the backend, and OnGuiThread and Post take
  // that thread as the GUI thread. It is also the context of the connection below, which ends when
  // the object is reset.
  impl_->jobs = std::make_unique<QObject>();
  // The GUI thread waits for events outside the clock: before each wait,
  // the threads it started (a procedure's worker) may go, instead of
  // waiting for this thread to take time first.
  QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance(QThread::currentThread());
  if (events != nullptr) {
    QObject::connect(events, &QAbstractEventDispatcher::aboutToBlock, impl_->jobs.get(),
                     [] { os::CurrentClock().LetLinesGo(); });
  }
}

QtBackend::~QtBackend() {
  // The filter is taken out before the router is deleted. Deleting jobs discards the posted jobs
  // that have not run, and the application goes last, after the objects that work with it.
  if (QApplication::instance()) QApplication::instance()->removeEventFilter(impl_->keys.get());
  impl_->jobs.reset();
  impl_->keys.reset();
  impl_->ownApp.reset();
}

bool QtBackend::OnGuiThread() const {
  return QThread::currentThread() == impl_->jobs->thread();
}

void QtBackend::Post(std::function<void()> job) {
  // Queued even when called on the GUI thread: Post returns at once, and the job runs when that
  // thread next processes its events.
  QMetaObject::invokeMethod(impl_->jobs.get(), std::move(job), Qt::QueuedConnection);
}

void QtBackend::ProcessEvents() {
  QApplication::processEvents();
}

int QtBackend::RunModal(Dialog& dialog) {
  DialogWindow* window = Impl::StartWindow(dialog);
  // If the initialisation has already ended the dialog, the loop is skipped, but the view is still
  // detached. The result is read from the dialog and not from exec, so both paths return it the
  // same way.
  if (dialog.IsOpen()) {
    window->setModal(true);
    window->inModalLoop = true;
    window->exec();
    window->inModalLoop = false;
  }
  DetachView(dialog);
  return dialog.Result();
}

void QtBackend::Open(Dialog& dialog) {
  DialogWindow* window = Impl::StartWindow(dialog);
  // Returns at once with the view still attached, since the dialog goes on living in the caller's
  // event loop.
  if (dialog.IsOpen()) window->show();
}

int QtBackend::MessageBox(Dialog* owner, const std::string& text, const std::string& caption,
                          uint32_t flags) {
  QMessageBox box(Impl::ParentOf(owner));
  box.setWindowTitle(ToQt(caption));
  box.setText(ToQt(text));
  // The icon is a number within the mask, not single bits: a warning is 0x30, which holds the bits
  // of both error (0x10) and question (0x20), so the masked value is compared whole.
  switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  static const std::map<int, QMessageBox::StandardButton> kButtons = {
      {IDOK, QMessageBox::Ok},       {IDCANCEL, QMessageBox::Cancel}, {IDABORT, QMessageBox::Abort},
      {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}, {IDYES, QMessageBox::Yes},
      {IDNO, QMessageBox::No}};
  std::map<QAbstractButton*, int> answers;
  for (int answer : MessageBoxButtons(flags)) {
    QAbstractButton* b = box.addButton(kButtons.at(answer));
    answers[b] = answer;
    if (answer == MessageBoxDefault(flags)) box.setDefaultButton(static_cast<QPushButton*>(b));
    if (answer == MessageBoxEscape(flags)) box.setEscapeButton(b);
  }
  box.exec();
  auto it = answers.find(box.clickedButton());
  // A box that closed without one of its listed buttons being clicked counts as answered with the
  // escape answer.
  return it == answers.end() ? MessageBoxEscape(flags) : it->second;
}

std::optional<std::string> QtBackend::FileDialog(Dialog* owner, const FileDialogRequest& request) {
  QFileDialog dialog(Impl::ParentOf(owner), ToQt(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QStringList filters;
  for (const FileFilter& f : ParseFileFilter(request.filter)) {
    QStringList patterns;
    for (const std::string& p : f.patterns) patterns << ToQt(p);
    if (patterns.isEmpty()) patterns << "*";
    // Qt reads the patterns from the brackets: a description "Logs" with *.txt and *.log gives
    // "Logs (*.txt *.log)". A filter without patterns shows every file.
    filters << ToQt(f.description) + " (" + patterns.join(' ') + ")";
  }
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(ToQt(request.defaultExtension));
  if (!request.start.empty()) {
    // A start that is a directory is opened as it is. Otherwise it is split: "/data/a.txt" opens
    // /data with a.txt filled in, which also works for a file that does not exist yet.
    const QFileInfo start(ToQt(request.start));
    if (start.isDir()) {
      dialog.setDirectory(start.absoluteFilePath());
    } else {
      dialog.setDirectory(start.absolutePath());
      dialog.selectFile(start.fileName());
    }
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return FromQt(dialog.selectedFiles().first());
}

Picture QtBackend::Grab(Dialog& dialog) {
  QtView* view = Impl::ViewOf(dialog);
  if (!view) return {};
  // Waiting events run first, so that changes still in the queue show in the picture. A dialog
  // without a window gives an empty Picture.
  QApplication::processEvents();
  return FromImage(view->Window()->grab().toImage());
}

bool QtBackend::SavePng(const Picture& picture, const std::string& path) {
  return !picture.Empty() && ToImage(picture).save(ToQt(path), "PNG");
}

Rect QtBackend::PlaceInWindow(Dialog& dialog, int id) {
  QtView* view = Impl::ViewOf(dialog);
  QWidget* w = view ? view->Widget(id) : nullptr;
  // isHidden is about the control itself: one in a window that has not been shown yet still has a
  // place. The result counts from the window's corner, so it includes the height of the menu bar.
  if (!w || w->isHidden()) return {};
  const QPoint at = w->mapTo(view->Window(), QPoint(0, 0));
  return {at.x(), at.y(), w->width(), w->height()};
}

int QtBackend::LineWidth(Dialog& dialog, int id, const std::string& line) {
  QtView* view = Impl::ViewOf(dialog);
  QWidget* w = view ? view->Widget(id) : nullptr;
  if (!w || w->isHidden()) return -1;
  const QFontMetricsF metrics(w->font());
  qreal tabStop = 8 * metrics.horizontalAdvance(QLatin1Char(' '));
  if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) tabStop = edit->tabStopDistance();
  qreal x = 0;
  const QStringList pieces = ToQt(line).split(QLatin1Char('\t'));
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    // A tab goes to the next stop after x, even when x is already on one. With stops every 56,
    // "ab" 14 wide and "c" 7 wide, "ab\tc" goes from 14 to 56 and ends at 63; from 56 exactly, a
    // tab would go to 112.
    if (i > 0 && tabStop > 0) x = (std::floor(x / tabStop) + 1) * tabStop;
    x += metrics.horizontalAdvance(pieces[i]);
  }
  // Rounded up, so that a line a fraction too wide for its room does not seem to fit.
  return static_cast<int>(std::ceil(x));
}

bool QtBackend::TextInView(Dialog& dialog, int id, const std::string& text) {
  QtView* view = Impl::ViewOf(dialog);
  auto* edit = view ? qobject_cast<QPlainTextEdit*>(view->Widget(id)) : nullptr;
  if (!edit || edit->isHidden()) return false;
  QApplication::processEvents();
  QTextDocument* document = edit->document();
  // Searching backwards from the end finds the last occurrence. The rectangle tested is that of
  // the cursor at the end of the match, so the start of a long match may lie outside the view.
  const QTextCursor found =
      document->find(ToQt(text), document->characterCount(), QTextDocument::FindBackward);
  if (found.isNull()) return false;
  return edit->viewport()->rect().contains(edit->cursorRect(found));
}

int QtBackend::TextRoom(Dialog& dialog, int id) {
  QtView* view = Impl::ViewOf(dialog);
  QWidget* w = view ? view->Widget(id) : nullptr;
  if (!w || w->isHidden()) return -1;
  QApplication::processEvents();
  if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
    // The viewport leaves out the frame and the scroll bar, and the document keeps a margin on
    // both sides: 200 pixels with a margin of 4 leave 192.
    return static_cast<int>(edit->viewport()->width() - 2 * edit->document()->documentMargin());
  }
  return w->contentsRect().width();
}

bool QtBackend::CaptionFits(Dialog& dialog, int id) {
  QtView* view = Impl::ViewOf(dialog);
  QWidget* w = view ? view->Widget(id) : nullptr;
  if (!w || w->isHidden()) return false;
  QApplication::processEvents();
  if (auto* label = qobject_cast<QLabel*>(w)) {
    // Labels wrap their words, so their size hint does not tell whether the text fits on one line;
    // the text is measured instead. Other widgets' hints include their own borders and marks.
    const QFontMetrics metrics(label->font());
    return metrics.horizontalAdvance(label->text()) <= label->contentsRect().width();
  }
  return w->sizeHint().width() <= w->width();
}

bool QtBackend::ClickWidget(Dialog& dialog, int id) {
  QtView* view = Impl::ViewOf(dialog);
  auto* button = view ? qobject_cast<QAbstractButton*>(view->Widget(id)) : nullptr;
  if (!button || !button->isEnabled()) return false;
  // Takes the user's path: clicked is emitted and UserClick runs before this returns. If that
  // opens a modal dialog, the call comes back only after the dialog has ended.
  button->click();
  return true;
}

bool QtBackend::TypeIntoWidget(Dialog& dialog, int id, const std::string& text) {
  QtView* view = Impl::ViewOf(dialog);
  QWidget* w = view ? view->Widget(id) : nullptr;
  if (!w || !w->isEnabled()) return false;
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->selectAll();
    edit->insert(ToQt(text));  // emits textEdited, as typing does
    return true;
  }
  if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
    // setPlainText would change a read-only edit as well, so the check is made here. Signals are
    // not blocked, and textChanged therefore carries the text to the dialog as an edit.
    if (edit->isReadOnly()) return false;
    edit->setPlainText(ToQt(text));
    return true;
  }
  return false;
}

void QtBackend::PressKey(Dialog& dialog, int qtKey, const std::string& text) {
  QtView* view = Impl::ViewOf(dialog);
  if (!view) return;
  QWidget* target = QApplication::focusWidget();
  // Without a focus widget the window gets the key, which is the case KeyRouter accepts. sendEvent
  // passes through the application's filters and returns when the press is handled, so the event
  // can live on the stack.
  if (!target || target->window() != view->Window()) target = view->Window();
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, ToQt(text));
  QApplication::sendEvent(target, &press);
}

}  // namespace platform::ui::qt

// The system's message-bus library, which the toolkit loads on a real
// display, keeps a buffer until the process ends; in a build with the leak
// checker that would turn every run's exit status into the checker's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
// The leak checker's runtime calls this by name at start; the option keeps the list of matched
// suppressions out of the output.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
