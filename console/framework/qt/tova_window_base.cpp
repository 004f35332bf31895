#include "console/framework/qt/tova_window_base.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "common/base/text_tools.h"
#include "common/presentation/html_engine.h"
#include "console/framework/help_page.h"
#include "console/framework/menu_mnemonics.h"
#include "console/framework/window_cascade.h"
#include "console/framework/qt/menu_keys.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/private_copy_page.h"

namespace qv {
namespace {

constexpr const char* kProductName = "Quorvantis Server Monitoring";
// How often a window waiting for modal loops to end looks again.
constexpr int kModalWaitMs = 50;

// The mouse entering a control: its hint goes to the status bar of its
// window when that window shows hints. One watch for the application,
// made on the first window that asks; it looks only at Enter events.
class HintWatch : public QObject {
 public:
  static void Install() {
    static HintWatch* watch = nullptr;
    if (watch != nullptr || QCoreApplication::instance() == nullptr) return;
    watch = new HintWatch(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Enter || !watched->isWidgetType()) return false;
    auto* control = static_cast<QWidget*>(watched);
    auto* window = qobject_cast<TovaWindowBase*>(control->window());
    if (window == nullptr || control == window || !window->HintsInStatusBar()) return false;
    const QString hint = control->toolTip();
    if (!hint.isEmpty()) window->ShowHintInformation(hint.toStdString());
    return false;
  }

 private:
  using QObject::QObject;
};

// A modal dialog or a pop-up menu is open: whoever opened it with exec()
// waits in its loop, and the order timer runs inside that loop.
bool ModalLoopOpen() {
  return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr;
}

// Keeps a window at least as large as its layout needs: a window opens at a
// size chosen for one font and grows where the desktop's font is wider, or
// where a page's texts grew; the user cannot shrink it below that either.
class FitToLayoutWatch : public QObject {
 public:
  explicit FitToLayoutWatch(QWidget& window) : QObject(&window), window_(window) { window.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) &&
        window_.layout() != nullptr) {
      const QSize least = window_.layout()->totalMinimumSize();
      if (window_.minimumWidth() < least.width() || window_.minimumHeight() < least.height()) {
        window_.setMinimumSize(window_.minimumSize().expandedTo(least));
      }
      const bool grows = window_.width() < least.width() || window_.height() < least.height();
      if (grows) window_.resize(window_.size().expandedTo(least));
      // As it opens, and when it grew, the window stays on its desktop:
      // grown past an edge it moves back in (its buttons stay reachable).
      if (grows || event->type() == QEvent::Show) KeepOnDesktop();
    }
    return false;
  }

 private:
  void KeepOnDesktop() {
    const QScreen* screen = window_.screen();
    if (screen == nullptr || window_.isMaximized() || window_.isFullScreen()) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window_.frameGeometry();
    QPoint shift;
    if (frame.right() > area.right()) shift.rx() = area.right() - frame.right();
    if (frame.bottom() > area.bottom()) shift.ry() = area.bottom() - frame.bottom();
    // Never past the top or left edge: the title bar and menus stay.
    shift.rx() = std::max(shift.x(), area.left() - frame.left());
    shift.ry() = std::max(shift.y(), area.top() - frame.top());
    if (!shift.isNull()) window_.move(window_.pos() + shift);
  }

  QWidget& window_;
};

// Gives the window's menus their Alt+letter keys when it first shows (its
// menus are built by then) and keeps them as the menus change.
class MnemonicWatch : public QObject {
 public:
  explicit MnemonicWatch(QWidget& window) : QObject(&window), window_(window) { window.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Show && !given_) {
      given_ = true;
      KeepMnemonics(window_);
    }
    return false;
  }

 private:
  QWidget& window_;
  bool given_ = false;
};

}  // namespace

// Notes, for each Escape the window's desktop window receives, whether a
// pop-up was open when it arrived. A drop-down list closes on the key's
// shortcut check, before the key press is delivered; the press then goes on
// to the window's focused control and up to the window, which must not take
// it as its own. The desktop window exists once the window is shown.
class TovaWindowBase::EscapeWatch : public QObject {
 public:
  explicit EscapeWatch(TovaWindowBase& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
  }
  bool OnTop() const { return onTop_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_) {
      if (event->type() == QEvent::Show) Watch();
      return false;
    }
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->isAutoRepeat()) return false;
    const bool popUp = QApplication::activePopupWidget() != nullptr;
    if (type == QEvent::ShortcutOverride) {
      onTop_ = popUp;  // a new press: its shortcut check comes first
    } else if (type == QEvent::KeyPress) {
      onTop_ = onTop_ || popUp;
    } else {
      onTop_ = false;
    }
    return false;
  }

 private:
  void Watch() {
    QWindow* handle = window_.windowHandle();
    if (handle == nullptr || handle == watched_) return;
    handle->installEventFilter(this);
    watched_ = handle;
  }

  TovaWindowBase& window_;
  QPointer<QWindow> watched_;
  bool onTop_ = false;
};

TovaWindowBase::TovaWindowBase(TovaActiveEditor& entry, ConsoleServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window),
      entry_(entry),
      services_(services),
      busy_(entry.mainRecord != nullptr ? entry.mainRecord : entry.record) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  escapeWatch_ = new EscapeWatch(*this);
  new FitToLayoutWatch(*this);
  new MnemonicWatch(*this);
  stickAction_ = new QAction(QStringLiteral("Stick"), this);
  connect(stickAction_, &QAction::triggered, this, [this] { SetFrozen(!frozen_); });
  auto* copy = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), this);
  copy->setContext(Qt::WindowShortcut);
  connect(copy, &QShortcut::activated, this, [this] { CopyFocusedCell(); });
}

TovaWindowBase::~TovaWindowBase() = default;

void TovaWindowBase::SetFrozen(bool frozen) {
  frozen_ = frozen;
  // The item keeps its Alt+letter key.
  stickAction_->setText(QString::fromStdString(
      WithKeyOf(stickAction_->text().toStdString(), frozen ? "Unstick" : "Stick")));
}

int32_t TovaWindowBase::HandleOrder(const TovaOrderItem& order) {
  if (order.group != entry_.group) {
    switch (order.command) {
      case kBringToFront:
        if (order.data != entry_.instance) return 0;
        show();
        raise();
        activateWindow();
        return 1;
      case kHideAll:
        hide();
        return 0;
      case kShowAll:
        if (shownOnce_) show();
        return 0;
      case kCloseWindow:
        status_ = -1;
        return 0;
      case kDataChanged:
        OnDataChanged(order);
        return 0;
      case kStatusText:
        OnStatusTextOrder(order);
        return 0;
      default:
        return 0;
    }
  }
  if (frozen_) return 0;
  const int32_t answer = HandleOwnOrder(order);
  if (answer > 0 && !shownOnce_ && status_ >= 0) {
    shownOnce_ = true;
    CascadeOverKind();
    show();
  }
  return answer;
}

int32_t TovaWindowBase::HandleOwnOrder(const TovaOrderItem&) { return 0; }

void TovaWindowBase::CascadeOverKind() {
  // The other shown windows of this kind, oldest first (by instance).
  std::vector<const TovaWindowBase*> kind;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    const auto* other = qobject_cast<const TovaWindowBase*>(widget);
    if (other == nullptr || other == this || !other->isVisible() || other->entry_.group != entry_.group) continue;
    kind.push_back(other);
  }
  if (kind.empty()) return;  // the first of its kind opens where the desktop puts it
  std::sort(kind.begin(), kind.end(), [](const TovaWindowBase* a, const TovaWindowBase* b) {
    return a->entry_.instance < b->entry_.instance;
  });
  std::vector<WindowSpot> taken;
  for (const TovaWindowBase* other : kind) taken.push_back({other->x(), other->y()});
  const QScreen* screen = kind.back()->screen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1 << 14, 1 << 14);
  const QSize frame = frameGeometry().size().expandedTo(size());
  const WindowSpot spot = CascadeSpot(taken, frame.width(), frame.height(),
                                      {area.x(), area.y(), area.width(), area.height()});
  move(spot.x, spot.y);
}

void TovaWindowBase::Dispose() {
  busy_.Release();
  hide();
  if (ModalLoopOpen()) {
    // Disposed of all the same (CloseAllWindows): a handler may still wait
    // in the dialog's loop, which would delete a deleteLater'd window when
    // it next runs.
    AfterModalLoops([this] { deleteLater(); });
    return;
  }
  // Gone from the registry, the window does nothing more until its deferred
  // delete: no timer of its own (the modal wait's, a page's refresh) may run
  // into the setup data or model that may be gone before the event loop
  // deletes the window.
  for (QTimer* timer : findChildren<QTimer*>()) timer->stop();
  deleteLater();
}

bool TovaWindowBase::DeferDisposal() {
  if (!ModalLoopOpen()) return false;
  // Off the screen at once: what it shows may stand on records of a model
  // the console let go of, which a paint would read.
  hide();
  // The refresh that disposes of the window; the registry keeps its entry
  // and record until then.
  AfterModalLoops([this] { entry_.record->Post(0, kCloseRefresh, 0, 0); });
  return true;
}

void TovaWindowBase::AfterModalLoops(std::function<void()> then) {
  afterModal_ = std::move(then);
  if (modalWait_ == nullptr) {
    modalWait_ = new QTimer(this);
    modalWait_->setInterval(kModalWaitMs);
    connect(modalWait_, &QTimer::timeout, this, [this] {
      if (ModalLoopOpen()) return;
      modalWait_->stop();
      std::exchange(afterModal_, {})();
    });
  }
  modalWait_->start();
}

void TovaWindowBase::SetBusy(bool on) {
  if (on) {
    busy_.Take();
  } else {
    busy_.Release();
  }
}

void TovaWindowBase::Post(int32_t group, int32_t command, OrderValue data, OrderValue extra,
                          std::shared_ptr<void> payload) {
  entry_.record->Post(group, command, data, extra, std::move(payload));
}

void TovaWindowBase::Replace(int32_t group, int32_t command, OrderValue data, OrderValue extra,
                             std::shared_ptr<void> payload) {
  entry_.record->Replace(group, command, data, extra, std::move(payload));
}

void TovaWindowBase::CloseDone() {
  const QPointer<TovaWindowBase> alive(this);
  closeDecided_ = true;
  close();
  if (!alive.isNull()) closeDecided_ = false;
}

void TovaWindowBase::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (refuseClose_) return;
  if (status_ >= 0 && !closeDecided_ && HasUnappliedChanges()) {
    const QPointer<TovaWindowBase> alive(this);
    const bool discard = AskDiscard(kUnappliedChangesQuestion);
    // The console may have ended the window while the box was open.
    if (alive.isNull() || !discard) return;
  }
  hide();
  if (status_ < 0) return;  // closed already; the registry's refresh is on its way
  status_ = -1;
  busy_.Release();
  // Behind what the window posted before its close: those orders still run.
  entry_.record->Post(0, kCloseRefresh, 0, 0);
}

bool TovaWindowBase::AskDiscard(const char* question) {
  MessageBoxService* boxes = services_.messages;
  if (boxes == nullptr) return true;  // nobody to ask: no user chose it
  return boxes->Show(question, windowTitle().toStdString(), MessageButtons::kYesNo, MessageIcon::kQuestion) ==
         MessageResult::kYes;
}

bool TovaWindowBase::MayDiscardUnapplied(const char* question) {
  if (!HasUnappliedChanges()) return true;
  const bool discard = AskDiscard(question);
  // The registry keeps a window while the question is open; one the console
  // ended meanwhile (Status -1) does nothing more.
  return discard && status_ >= 0;
}

void TovaWindowBase::keyPressEvent(QKeyEvent* event) {
  // A press reaches the window only when no pop-up, menu, dialog or control
  // on top took it (or a drop-down list closed on it just before); a held
  // key's repeats close nothing.
  if (escapeCloses_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    if (!event->isAutoRepeat() && !escapeWatch_->OnTop()) close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TovaWindowBase::ShowHintsInStatusBar(bool on) {
  hintsInStatusBar_ = on;
  if (on) HintWatch::Install();
}

void TovaWindowBase::CopyFocusedCell() {
  auto* view = qobject_cast<RowTreeView*>(QApplication::focusWidget());
  if (view == nullptr || !isAncestorOf(view) || services_.clipboard == nullptr) return;
  services_.clipboard->SetText(view->FocusedCellText().toStdString());
}

void TovaWindowBase::OpenHelp(HelpTopic topic) {
  ShowStatusText("Launching the help file");
  OpenHelpPage(services_.shell, services_.messages, topic);
}

std::string TovaWindowBase::CopyFooter(DateTime now) {
  std::string footer = "\r---------\r";
  footer.append(kProductName);
  footer.append(" copytime: ");
  footer.append(now.SecondsText().value_or(std::string()));
  return footer;
}

void TovaWindowBase::CopyAsText(const std::string& content) {
  if (services_.clipboard == nullptr) return;
  const DateTime now = services_.clock ? services_.clock->Now() : DateTime::Now();
  services_.clipboard->SetText(content + CopyFooter(now));
}

std::string TovaWindowBase::HtmlText(const std::string& text) { return TextTools::EscapeHtml(text); }

bool TovaWindowBase::CopyAsHtml(const std::string& fileName, const std::string& title,
                                const std::function<void(HTMLEngine&)>& write) {
  // The page goes to this console's own folder: a name with a folder part
  // is refused.
  const std::filesystem::path name(fileName);
  if (fileName.empty() || name.filename() != name || fileName == "." || fileName == "..") return false;
  const Clock& clock = services_.clock ? *services_.clock : SystemClock();
  HTMLEngine html(clock, services_.shell);
  const std::optional<std::string> path = FreshCopyPageOrSay(services_.messages, fileName);
  if (!path || html.Open(*path, HtmlText(title), true, "") <= 0) return false;
  write(html);
  html.WriteLine(html.FooterText(), false);
  return html.Close(true) == HTMLEngine::kDone;
}

bool TovaWindowBase::CopyLinesAsHtml(const std::string& fileName, const std::string& title,
                                     const std::vector<std::string>& lines) {
  return CopyAsHtml(fileName, title, [&](HTMLEngine& html) {
    for (const std::string& line : lines) html.WriteLine(HtmlText(line), true);
  });
}

}  // namespace qv
