#include "console/framework/qt/tova_window_base.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <filesystem>
#include <utility>

#include "common/base/text_tools.h"
#include "common/presentation/html_engine.h"
#include "console/framework/qt/row_tree_view.h"
#include "platform/data_folder.h"

namespace qv {
namespace {

constexpr const char* kProductName = "Quorvantis Server Monitoring";

}  // namespace

TovaWindowBase::TovaWindowBase(TovaActiveEditor& entry, ConsoleServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window),
      entry_(entry),
      services_(services),
      busy_(entry.mainRecord != nullptr ? entry.mainRecord : entry.record) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  stickAction_ = new QAction(QStringLiteral("Stick"), this);
  connect(stickAction_, &QAction::triggered, this, [this] { SetFrozen(!frozen_); });
  auto* copy = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), this);
  copy->setContext(Qt::WindowShortcut);
  connect(copy, &QShortcut::activated, this, [this] { CopyFocusedCell(); });
}

TovaWindowBase::~TovaWindowBase() = default;

void TovaWindowBase::SetFrozen(bool frozen) {
  frozen_ = frozen;
  stickAction_->setText(frozen ? QStringLiteral("Unstick") : QStringLiteral("Stick"));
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
    show();
  }
  return answer;
}

int32_t TovaWindowBase::HandleOwnOrder(const TovaOrderItem&) { return 0; }

void TovaWindowBase::Dispose() {
  busy_.Release();
  hide();
  deleteLater();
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

void TovaWindowBase::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (refuseClose_ || stayOnce_) {
    stayOnce_ = false;
    return;
  }
  hide();
  if (status_ < 0) return;  // closed already; the registry's refresh is on its way
  status_ = -1;
  busy_.Release();
  // Behind what the window posted before its close: those orders still run.
  entry_.record->Post(0, kCloseRefresh, 0, 0);
}

void TovaWindowBase::keyReleaseEvent(QKeyEvent* event) {
  if (escapeCloses_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyReleaseEvent(event);
}

void TovaWindowBase::CopyFocusedCell() {
  auto* view = qobject_cast<RowTreeView*>(QApplication::focusWidget());
  if (view == nullptr || !isAncestorOf(view) || services_.clipboard == nullptr) return;
  services_.clipboard->SetText(view->FocusedCellText().toStdString());
}

void TovaWindowBase::OpenHelp(HelpTopic topic) {
  ShowStatusText("Launching the help file");
  if (services_.shell) services_.shell->Open(HelpPagePath(ProgramFolder(), topic).string());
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
  // The page stays in the data folder: a name with a folder part is refused.
  const std::filesystem::path name(fileName);
  if (fileName.empty() || name.filename() != name || fileName == "." || fileName == "..") return false;
  const Clock& clock = services_.clock ? *services_.clock : SystemClock();
  HTMLEngine html(clock, services_.shell);
  EnsureDataFolder();
  const std::string path = (DataFolder() / name).string();
  if (html.Open(path, HtmlText(title), true, "") <= 0) return false;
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
