#include "console/editors/qt/page_state_binding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstdio>

#include "console/editors/monitor_pages.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/qt_widget_adapters.h"

namespace qv {

namespace {

// A line edit a combo box or a spin box owns is part of that widget, not a
// value of its own: bound, it would carry the text of one spin box into
// every spin box of the next page loaded.
bool IsOwnLineEdit(const QLineEdit& edit) {
  const QWidget* parent = edit.parentWidget();
  return qobject_cast<const QComboBox*>(parent) == nullptr && qobject_cast<const QAbstractSpinBox*>(parent) == nullptr;
}

}  // namespace

void LimitPageTexts(QWidget& root, const std::vector<PageText>& texts) {
  for (const PageText& text : texts) {
    QWidget* w = root.findChild<QWidget*>(QString::fromUtf8(text.control));
    // A combo box's pick (a query from the history) is of use only whole.
    if (auto* combo = qobject_cast<QComboBox*>(w); combo != nullptr && combo->lineEdit() != nullptr) {
      KeepWholeInField(*combo->lineEdit(), text.room);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      LimitToField(*edit, text.room);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
      LimitToField(*memo, text.room);
    }
  }
}

void LoadPageState(QWidget& page, const PageState& state) {
  for (QWidget* w : page.findChildren<QWidget*>()) {
    const std::string name = w->objectName().toStdString();
    if (name.empty() || !state.Has(name)) continue;
    const QString text = QString::fromStdString(state.Text(name));
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      if (IsOwnLineEdit(*edit)) edit->setText(text);
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
      check->setChecked(state.Bool(name));
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
      spin->setValue(static_cast<int>(state.Int(name)));
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
      memo->setPlainText(text);
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      radio->setChecked(state.Bool(name));
    } else if (auto* date = qobject_cast<QDateEdit*>(w)) {
      date->setDate(QtDatePicker::ToQDate(DateTime(state.Real(name))));
    } else if (auto* group = qobject_cast<QGroupBox*>(w); group != nullptr && group->findChild<QButtonGroup*>()) {
      // An item the group does not hold leaves it as it is.
      if (QAbstractButton* b = group->findChild<QButtonGroup*>()->button(static_cast<int>(state.Int(name)))) {
        b->setChecked(true);
      }
    } else if (auto* combo = qobject_cast<QComboBox*>(w); combo != nullptr && !combo->isEditable()) {
      const int found = combo->findData(QVariant::fromValue(state.Int(name)));
      if (found >= 0) combo->setCurrentIndex(found);
    }
  }
}

void StorePageState(QWidget& page, PageState& state, const std::set<std::string>& skip) {
  for (QWidget* w : page.findChildren<QWidget*>()) {
    const std::string name = w->objectName().toStdString();
    if (name.empty() || skip.contains(name)) continue;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      if (IsOwnLineEdit(*edit)) state.Set(name, edit->text().toStdString());
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
      state.SetBool(name, check->isChecked());
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
      state.SetInt(name, spin->value());
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
      state.Set(name, memo->toPlainText().toStdString());
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      state.SetBool(name, radio->isChecked());
    } else if (auto* date = qobject_cast<QDateEdit*>(w)) {
      char buffer[32];
      std::snprintf(buffer, sizeof(buffer), "%.6f", QtDatePicker::FromQDate(date->date()).Value());
      state.Set(name, buffer);
    } else if (auto* group = qobject_cast<QGroupBox*>(w); group != nullptr && group->findChild<QButtonGroup*>()) {
      const int id = group->findChild<QButtonGroup*>()->checkedId();
      if (id >= 0) state.SetInt(name, id);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      if (combo->isEditable()) {
        state.Set(name, combo->currentText().toStdString());
      } else if (combo->currentIndex() >= 0) {
        state.SetInt(name, combo->currentData().toLongLong());
      }
    }
  }
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text) {
  auto* box = new QCheckBox(QString::fromUtf8(text), parent);
  box->setObjectName(QString::fromUtf8(name));
  return box;
}

QCheckBox* FlagCheck(QWidget* parent, const char* name, const char* text, FlagLook look) {
  QCheckBox* box = Check(parent, name, text);
  const auto show = [box, look](bool checked) {
    QFont font = box->font();
    font.setBold(checked);
    box->setFont(font);
    QPalette palette = box->palette();
    const QPalette plain = box->parentWidget() != nullptr ? box->parentWidget()->palette() : QPalette();
    palette.setColor(QPalette::WindowText,
                     checked && look == FlagLook::kPause ? QColor(Qt::red) : plain.color(QPalette::WindowText));
    box->setPalette(palette);
  };
  QObject::connect(box, &QCheckBox::toggled, box, show);
  show(box->isChecked());
  return box;
}

QSpinBox* Spin(QWidget* parent, const char* name, int low, int high) {
  auto* spin = new NumberEdit(parent);
  spin->setObjectName(QString::fromUtf8(name));
  spin->setRange(low, high);
  return spin;
}

QLineEdit* Edit(QWidget* parent, const char* name, int length) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromUtf8(name));
  edit->setMaxLength(length);
  // Held by the fields' rule: a paste that would not fit is refused and said.
  LimitToField(*edit, static_cast<std::size_t>(length), FieldUnits::kUtf16Units);
  return edit;
}

QGroupBox* RadioGroup(QWidget* parent, const char* name, const char* caption, const std::vector<std::string>& texts) {
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  box->setObjectName(QString::fromUtf8(name));
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  group->setObjectName(QString::fromUtf8(name) + "Group");
  for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
    auto* radio = new QRadioButton(QString::fromStdString(texts[static_cast<std::size_t>(i)]), box);
    group->addButton(radio, i);
    layout->addWidget(radio);
  }
  return box;
}

}  // namespace qv
