#include "console/framework/qt/qt_console_services.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "console/framework/qt/icon_theme.h"
#include "console/framework/qt/plain_text_widgets.h"

namespace qv {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The window a dialog belongs to: the modal dialog on top, else the
// window the user works in, else the console's main window. Qt centres a
// dialog over its owner; without one it would open in the middle of the
// screen, away from the window that asked.
QWidget* DialogOwner(const QPointer<QWidget>& fallback) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (fallback != nullptr && fallback->isVisible()) return fallback.data();
  return nullptr;
}

QSystemTrayIcon::MessageIcon TrayIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation:
      return QSystemTrayIcon::Information;
    case MessageIcon::kWarning:
      return QSystemTrayIcon::Warning;
    case MessageIcon::kError:
      return QSystemTrayIcon::Critical;
    default:
      return QSystemTrayIcon::NoIcon;
  }
}

}  // namespace

bool QtShellService::Open(const std::string& target) {
  const QString text = Q(target);
  // A path that names a file opens as a file; anything else as an address.
  const QUrl url = text.startsWith('/') || QFileInfo::exists(text) ? QUrl::fromLocalFile(text) : QUrl(text);
  return url.isValid() && QDesktopServices::openUrl(url);
}

bool QtShellService::StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList list;
  for (const std::string& argument : arguments) list << Q(argument);
  return QProcess::startDetached(Q(program), list);
}

void QtClipboardService::SetText(std::string_view text) {
  QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::string QtClipboardService::Text() const { return QGuiApplication::clipboard()->text().toStdString(); }

MessageResult QtMessageBoxService::Show(const std::string& text, const std::string& caption, MessageButtons buttons,
                                        MessageIcon icon) {
  QMessageBox box(DialogOwner(owner));
  box.setTextFormat(Qt::PlainText);
  box.setText(Q(text));
  box.setWindowTitle(Q(caption));
  switch (icon) {
    case MessageIcon::kInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case MessageIcon::kWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case MessageIcon::kError:
      box.setIcon(QMessageBox::Critical);
      break;
    case MessageIcon::kQuestion:
      box.setIcon(QMessageBox::Question);
      break;
    case MessageIcon::kNone:
      break;
  }
  switch (buttons) {
    case MessageButtons::kOk:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MessageButtons::kOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MessageButtons::kYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case MessageButtons::kYesCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Cancel:
      return MessageResult::kCancel;
    case QMessageBox::Yes:
      return MessageResult::kYes;
    case QMessageBox::No:
      return MessageResult::kNo;
    default:
      return buttons == MessageButtons::kYesNo ? MessageResult::kNo : MessageResult::kOk;
  }
}

QString QtFileDialogService::QtFilter(const std::string& filter) {
  const QStringList parts = Q(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    filters << parts[i] + " (" + patterns.replace(';', ' ') + ")";
  }
  return filters.join(";;");
}

std::optional<std::string> QtFileDialogService::OpenFileName(const std::string& caption, const std::string& filter,
                                                             const std::string& folder) {
  const QString name = QFileDialog::getOpenFileName(DialogOwner(owner), Q(caption), Q(folder), QtFilter(filter));
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

std::optional<std::string> QtFileDialogService::SaveFileName(const std::string& caption, const std::string& filter,
                                                             const std::string& suggested) {
  const QString name = QFileDialog::getSaveFileName(DialogOwner(owner), Q(caption), Q(suggested), QtFilter(filter));
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

std::optional<std::string> QtFileDialogService::FolderName(const std::string& caption, const std::string& folder) {
  const QString name = QFileDialog::getExistingDirectory(DialogOwner(owner), Q(caption), Q(folder));
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

std::optional<RichColour> QtColourDialogService::Colour(const RichColour& initial, const std::string& caption) {
  const QColor chosen = QColorDialog::getColor(QColor(initial.red, initial.green, initial.blue), DialogOwner(owner), Q(caption));
  if (!chosen.isValid()) return std::nullopt;
  return RichColour{static_cast<uint8_t>(chosen.red()), static_cast<uint8_t>(chosen.green()),
                    static_cast<uint8_t>(chosen.blue())};
}

bool QtPrintService::Print(const PrintJob& job) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(Q(job.title));
  QPrintDialog dialog(&printer);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, job.allowPrintToFile);
  if (dialog.exec() != QDialog::Accepted) return false;
  return PaintJob(printer, job) > 0;
}

int QtPrintService::PaintJob(QPagedPaintDevice& device, const PrintJob& job) {
  QPainter painter;
  if (!painter.begin(&device)) return 0;
  const QFont normal = painter.font();
  QFont heading = normal;
  heading.setPointSizeF(painter.fontInfo().pointSizeF() + 2);
  painter.setFont(heading);
  painter.drawText(QPoint(kTitleX, kTitleY + painter.fontMetrics().ascent()), Q(job.title));
  painter.setFont(normal);
  const QFontMetrics metrics = painter.fontMetrics();
  const int lineHeight = metrics.height();
  const int pageHeight = painter.viewport().height();
  int pages = 1;
  int row = 0;
  for (const std::string& line : job.lines) {
    int top = kFirstLineY + row * lineHeight;
    if (row > 0 && top + lineHeight > pageHeight) {
      device.newPage();
      ++pages;
      row = 0;
      top = kFirstLineY;
    }
    painter.drawText(QPoint(kLineX, top + metrics.ascent()), Q(line));
    ++row;
  }
  return painter.end() ? pages : 0;
}

QtTrayService::QtTrayService(const QIcon& icon)
    : icon_(std::make_unique<QSystemTrayIcon>(icon.isNull() ? ApplicationIcon() : icon)) {
  QObject::connect(icon_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
    if (!clicked_) return;
    if (reason == QSystemTrayIcon::Trigger) clicked_(TrayClick::kLeft);
    if (reason == QSystemTrayIcon::Context) clicked_(TrayClick::kRight);
  });
}

QtTrayService::~QtTrayService() {
  icon_->setContextMenu(nullptr);
  icon_.reset();
}

void QtTrayService::SetClickHandler(std::function<void(TrayClick)> handler) { clicked_ = std::move(handler); }

void QtTrayService::SetMenu(std::vector<TrayMenuItem> items) {
  auto menu = std::make_unique<QMenu>();
  for (TrayMenuItem& item : items) {
    QAction* action = menu->addAction(Q(item.caption));
    QObject::connect(action, &QAction::triggered, [run = std::move(item.run)] {
      if (run) run();
    });
  }
  // The icon shows its context menu at the cursor on a right click.
  icon_->setContextMenu(menu.get());
  menu_ = std::move(menu);
}

void QtTrayService::ShowIcon(bool show) { icon_->setVisible(show && QSystemTrayIcon::isSystemTrayAvailable()); }
bool QtTrayService::IconShown() const { return icon_->isVisible(); }
void QtTrayService::SetToolTip(const std::string& text) { icon_->setToolTip(Q(text)); }

void QtTrayService::ShowBalloon(const std::string& title, const std::string& text, MessageIcon icon,
                                int milliseconds) {
  if (icon_->isVisible()) icon_->showMessage(Q(title), Q(text), TrayIcon(icon), milliseconds);
}

void QtDesktopAlertService::ShowAlert(const std::string& title, const std::string& text) {
  if (shown_) shown_->close();
  auto* alert = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  shown_ = alert;
  alert->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(alert);
  auto* heading = PlainLabel(alert, Q(title));
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);
  layout->addWidget(PlainLabel(alert, Q(text).trimmed()));
  alert->adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    alert->move(area.right() - alert->width() - 8, area.bottom() - alert->height() - 8);
  }
  alert->show();
  QTimer::singleShot(milliseconds, alert, &QWidget::close);
}

QtConsoleServices::QtConsoleServices()
    : bundle_{&shell, &clipboard, &messages, &files, &tray, &alerts, &SystemClock(), &colours, &printer} {
  bundle_.post = [](std::function<void()> call) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
  };
}

}  // namespace qv
