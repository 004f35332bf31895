#include "console/information/qt/overview_controls.h"

#include <QEvent>

#include "console/framework/qt/console_images.h"
#include "console/framework/qt/elided_label.h"
#include "console/framework/qt/plain_text_widgets.h"

namespace qv {

QLabel* OverviewControls::AddLabel(QWidget& parent, const char* name) {
  // Names, descriptions and addresses come from the records: cut, never
  // widening the window.
  auto* label = new ElidedLabel(&parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  labels_[name] = label;
  return label;
}

QToolButton* OverviewControls::AddIcon(QWidget& parent, const char* name, int image, const char* hint) {
  auto* icon = new QToolButton(&parent);
  icon->setObjectName(QString::fromLatin1(name));
  ShowConsoleImage(*icon, image);
  icon->setToolTip(QString::fromLatin1(hint));
  icon->setAutoRaise(true);
  icon->setMinimumWidth(28);
  icons_[name] = icon;
  return icon;
}

QLabel* OverviewControls::Label(const std::string& name) const {
  const auto found = labels_.find(name);
  return found != labels_.end() ? found->second : nullptr;
}

QToolButton* OverviewControls::Icon(const std::string& name) const {
  const auto found = icons_.find(name);
  return found != icons_.end() ? found->second : nullptr;
}

void OverviewControls::Show(const OverviewLabel& value) const {
  QLabel* label = Label(value.name);
  if (label == nullptr) return;
  label->setText(QString::fromStdString(value.text));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgb(OverviewColourRgb(value.colour)));
  label->setPalette(palette);
  QFont font = label->font();
  font.setStrikeOut(value.strikeOut);
  label->setFont(font);
  label->setToolTip(PlainToolTip(value.hint));
}

QHBoxLayout* OverviewControls::AddTitle(QWidget& parent, const char* name) {
  auto* title = new QHBoxLayout();
  QToolButton* typeIcon = AddIcon(parent, "DeviceTypeIcon", 0, "");
  typeIcon->setEnabled(false);
  QLabel* label = AddLabel(parent, name);
  QFont big = label->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 4);
  label->setFont(big);
  title->addWidget(typeIcon);
  title->addWidget(label, 1);
  return title;
}

void OverviewControls::AddLine(QGridLayout& grid, QWidget& parent, int& row, const char* caption, QToolButton* icon,
                               QLabel* value) {
  auto* key = new QLabel(QString::fromLatin1(caption), &parent);
  QFont bold = key->font();
  bold.setBold(true);
  key->setFont(bold);
  grid.addWidget(icon != nullptr ? static_cast<QWidget*>(icon) : new QWidget(&parent), row, 0);
  grid.addWidget(key, row, 1);
  grid.addWidget(value, row, 2);
  ++row;
}

bool OverviewControls::LabelClick(QObject* watched, const QEvent& event,
                                  const std::function<void(bool notifications)>& openPage,
                                  const std::function<void(const std::string& text)>& copy) const {
  if (event.type() != QEvent::MouseButtonRelease) return false;
  if (watched == Label("EventInfo") || watched == Label("NotificationInfo")) {
    openPage(watched == Label("NotificationInfo"));
    return true;
  }
  auto* label = qobject_cast<QLabel*>(watched);
  if (label == nullptr) return false;
  copy(label->text().toStdString());
  return true;
}

}  // namespace qv
