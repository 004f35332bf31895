#include "console/settings/qt/settings_layout_widget.h"

#include <QLabel>

namespace qv {

QWidget* SettingsLayoutWidget::Build(const SettingsPage& page, QWidget* parent, SettingsPageInput input) {
  input_ = std::move(input);
  root_ = new QWidget(parent);
  Lay(page, *root_);
  return root_;
}

void SettingsLayoutWidget::Show(const SettingsPage& page) {
  for (const auto& [name, widget] : plain_) {
    if (const SettingsControl* control = page.Control(name)) ShowSettingsControl(*widget, *control);
  }
  for (const auto& [field, caption] : captions_) caption->setVisible(field->isVisibleTo(root_));
  ShowMore(page);
}

QWidget* SettingsLayoutWidget::Plain(const SettingsPage& page, const char* name, QWidget* parent) {
  const SettingsControl* control = page.Control(name);
  QWidget* widget = MakeSettingsControlWidget(control != nullptr ? *control : SettingsControl{.name = name}, parent,
                                              input_);
  plain_.emplace_back(name, widget);
  return widget;
}

QWidget* SettingsLayoutWidget::Row(QFormLayout& form, const SettingsPage& page, const char* name) {
  QWidget* parent = form.parentWidget();
  QWidget* widget = Plain(page, name, parent);
  const SettingsControl* control = page.Control(name);
  const bool alone = control == nullptr || control->kind == SettingsControlKind::kCheck ||
                     control->kind == SettingsControlKind::kButton || control->caption.empty();
  if (alone) {
    form.addRow(widget);
  } else {
    auto* caption = new QLabel(QString::fromStdString(control->caption), parent);
    caption->setBuddy(widget);
    form.addRow(caption, widget);
    captions_.emplace_back(widget, caption);
  }
  return widget;
}

}  // namespace qv
