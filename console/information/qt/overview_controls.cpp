#include "console/information/qt/overview_controls.h"

namespace qv {

QLabel* OverviewControls::AddLabel(QWidget& parent, const char* name) {
  auto* label = new QLabel(&parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  labels_[name] = label;
  return label;
}

QToolButton* OverviewControls::AddIcon(QWidget& parent, const char* name, const char* text, const char* hint) {
  auto* icon = new QToolButton(&parent);
  icon->setObjectName(QString::fromLatin1(name));
  icon->setText(QString::fromLatin1(text));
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
  label->setToolTip(QString::fromStdString(value.hint));
}

}  // namespace qv
