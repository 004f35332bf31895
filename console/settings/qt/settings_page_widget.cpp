#include "console/settings/qt/settings_page_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/settings/qt/settings_tree_list.h"

namespace qv {

#define SETTINGS_PAGE_WIDGET(tag, maker) std::unique_ptr<SettingsPageWidget> maker();
#include "console/settings/qt/settings_page_widget_list.inc"
#undef SETTINGS_PAGE_WIDGET

namespace {

struct SettingsPageWidgetEntry {
  int32_t tag;
  SettingsPageWidgetMaker make;
};

#define SETTINGS_PAGE_WIDGET(tag, maker) {tag, &maker},
const std::vector<SettingsPageWidgetEntry>& PageWidgets() {
  static const std::vector<SettingsPageWidgetEntry> widgets = {
#include "console/settings/qt/settings_page_widget_list.inc"
  };
  return widgets;
}
#undef SETTINGS_PAGE_WIDGET

QString Text(const std::string& text) { return QString::fromStdString(text); }

int SpinBound(int64_t value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

void PaintColour(QPushButton& panel, const std::string& value) {
  const uint32_t colour = ParseColour(value).value_or(0);
  const QColor shown(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                     static_cast<int>((colour >> 16) & 0xFF));
  panel.setStyleSheet(QStringLiteral("background-color: %1;").arg(shown.name()));
}

QWidget* MakeControl(const SettingsControl& control, QWidget* parent, const SettingsPageInput& input) {
  const std::string name = control.name;
  QWidget* made = nullptr;
  switch (control.kind) {
    case SettingsControlKind::kText: {
      auto* edit = new QLineEdit(parent);
      QObject::connect(edit, &QLineEdit::textEdited,
                       [input, name](const QString& text) { input.set(name, text.toStdString()); });
      made = edit;
      break;
    }
    case SettingsControlKind::kNumber: {
      auto* spin = new NumberEdit(parent);
      spin->setRange(SpinBound(control.minimum), SpinBound(control.maximum));
      QObject::connect(spin, &QSpinBox::valueChanged,
                       [input, name](int value) { input.set(name, std::to_string(value)); });
      made = spin;
      break;
    }
    case SettingsControlKind::kCheck: {
      auto* box = new QCheckBox(Text(control.caption), parent);
      QObject::connect(box, &QCheckBox::toggled, [input, name](bool on) { input.set(name, on ? "1" : "0"); });
      made = box;
      break;
    }
    case SettingsControlKind::kChoice: {
      // Its items come with the first Show, and again whenever the page's
      // items change.
      auto* combo = new QComboBox(parent);
      QObject::connect(combo, &QComboBox::currentIndexChanged,
                       [input, name](int index) { input.set(name, std::to_string(index)); });
      made = combo;
      break;
    }
    case SettingsControlKind::kLabel: {
      auto* label = new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      made = label;
      break;
    }
    case SettingsControlKind::kList: {
      if (control.tree != nullptr) {
        made = new SettingsTreeList(control, input, parent);
        break;
      }
      auto* list = new QListWidget(parent);
      QObject::connect(list, &QListWidget::currentRowChanged, [input, name](int row) {
        input.set(name, row < 0 ? std::string() : std::to_string(row));
      });
      QObject::connect(list, &QListWidget::itemDoubleClicked, [input, name] { input.press(name); });
      made = list;
      break;
    }
    case SettingsControlKind::kButton:
    case SettingsControlKind::kColour: {
      auto* button =
          new QPushButton(control.kind == SettingsControlKind::kButton ? Text(control.caption) : QString(), parent);
      QObject::connect(button, &QPushButton::clicked, [input, name] { input.press(name); });
      made = button;
      break;
    }
  }
  made->setObjectName(Text(control.name));
  return made;
}

// The page's value that a widget last showed. A control's widget is written
// only when the page's value is no longer that one: a page shown again
// without a change of its own (the window's 1-second timer, a data change)
// leaves every widget as the user has it, so a spin box holding digits that
// are no number yet, or a text being typed, keeps them.
constexpr const char* kShownValue = "settingsShownValue";

bool ShowsAlready(const QWidget& widget, const SettingsControl& control) {
  const QVariant shown = widget.property(kShownValue);
  return shown.isValid() && shown.toString() == Text(control.value);
}

int IndexOf(const std::string& value) { return value.empty() ? -1 : std::stoi(value); }

// Whether the drop-down holds the control's items: their texts and the ids
// they carry.
bool HoldsItems(const QComboBox& combo, const SettingsControl& control) {
  if (combo.count() != static_cast<int>(control.choices.size())) return false;
  for (int i = 0; i < combo.count(); ++i) {
    const auto at = static_cast<size_t>(i);
    if (combo.itemText(i) != Text(control.choices[at])) return false;
    const QVariant id = combo.itemData(i);
    if (at < control.choiceIds.size() ? id != QVariant(static_cast<qlonglong>(control.choiceIds[at])) : id.isValid()) {
      return false;
    }
  }
  return true;
}

// Brings the list's rows to the control's: a row's text (and hint) is
// written where it changed, rows are added or taken at the end only. The
// rows above stay the same items, so a list rebuilt every second (the
// service status) keeps its scroll position and its current row.
void ShowRows(QListWidget& list, const SettingsControl& control) {
  const int rows = static_cast<int>(control.choices.size());
  while (list.count() > rows) delete list.takeItem(list.count() - 1);
  for (int i = 0; i < rows; ++i) {
    const auto at = static_cast<size_t>(i);
    const QString text = Text(control.choices[at]);
    if (i == list.count()) list.addItem(text);
    QListWidgetItem* item = list.item(i);
    if (item->text() != text) item->setText(text);
    const QString hint = at < control.hints.size() ? Text(control.hints[at]) : QString();
    if (item->toolTip() != hint) item->setToolTip(hint);
  }
}

void ShowValue(QWidget& widget, const SettingsControl& control) {
  const QSignalBlocker quiet(&widget);
  widget.setEnabled(control.enabled);
  widget.setVisible(control.visible);
  const bool unchanged = ShowsAlready(widget, control);
  widget.setProperty(kShownValue, Text(control.value));
  if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
    if (!unchanged && edit->text() != Text(control.value)) edit->setText(Text(control.value));
  } else if (auto* spin = qobject_cast<QSpinBox*>(&widget)) {
    if (!unchanged) spin->setValue(control.value.empty() ? 0 : std::stoi(control.value));
  } else if (auto* box = qobject_cast<QCheckBox*>(&widget)) {
    box->setChecked(control.value == "1");
  } else if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
    // The items are the page's as they stand now (a page fills its lists
    // again when it loads and when the model changes), each with its id.
    const bool rebuilt = !HoldsItems(*combo, control);
    if (rebuilt) {
      combo->clear();
      for (size_t i = 0; i < control.choices.size(); ++i) {
        combo->addItem(Text(control.choices[i]),
                       i < control.choiceIds.size() ? QVariant(static_cast<qlonglong>(control.choiceIds[i])) : QVariant());
      }
    }
    if (rebuilt || !unchanged || combo->currentIndex() != IndexOf(control.value)) {
      combo->setCurrentIndex(IndexOf(control.value));
    }
  } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
    label->setText(Text(control.value));
    // A label laid out never to widen its page (its width ignored) may cut
    // its text: its tooltip shows the whole.
    if (label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) {
      label->setToolTip(PlainToolTip(control.value));
    }
  } else if (auto* tree = qobject_cast<SettingsTreeList*>(&widget)) {
    tree->ShowControl(control);
  } else if (auto* list = qobject_cast<QListWidget*>(&widget)) {
    ShowRows(*list, control);
    if (list->currentRow() != IndexOf(control.value)) list->setCurrentRow(IndexOf(control.value));
  } else if (auto* button = qobject_cast<QPushButton*>(&widget)) {
    if (control.kind == SettingsControlKind::kColour) {
      PaintColour(*button, control.value);
    } else if (control.kind == SettingsControlKind::kButton && button->text() != Text(control.caption)) {
      // A caption that follows the page's state (the field chooser's mark
      // on the set being edited).
      button->setText(Text(control.caption));
    }
  }
}

}  // namespace

QWidget* MakeSettingsControlWidget(const SettingsControl& control, QWidget* parent, const SettingsPageInput& input) {
  return MakeControl(control, parent, input);
}

void ShowSettingsControl(QWidget& widget, const SettingsControl& control) { ShowValue(widget, control); }

QWidget* SettingsFormWidget::Build(const SettingsPage& page, QWidget* parent, SettingsPageInput input) {
  form_ = new QWidget(parent);
  auto* layout = new QFormLayout(form_);
  // Controls that name a box sit in a framed box of that caption, one box
  // for a run of controls naming the same one.
  QFormLayout* rows = layout;
  std::string box;
  for (const SettingsControl& control : page.Controls()) {
    if (control.box != box) {
      box = control.box;
      rows = layout;
      if (!box.empty()) {
        auto* frame = new QGroupBox(Text(box), form_);
        rows = new QFormLayout(frame);
        layout->addRow(frame);
      }
    }
    QWidget* holder = rows->parentWidget();
    QWidget* widget = MakeControl(control, holder, input);
    const bool captioned = control.kind != SettingsControlKind::kCheck && control.kind != SettingsControlKind::kButton &&
                           !control.caption.empty();
    if (captioned) {
      auto* label = new QLabel(Text(control.caption), holder);
      label->setBuddy(widget);
      rows->addRow(label, widget);
      captions_.emplace_back(widget, label);
    } else {
      if (auto* note = qobject_cast<QLabel*>(widget)) note->setWordWrap(true);
      rows->addRow(widget);
    }
  }
  return form_;
}

void SettingsFormWidget::Show(const SettingsPage& page) {
  if (form_ == nullptr) return;
  for (const SettingsControl& control : page.Controls()) {
    QWidget* widget = form_->findChild<QWidget*>(Text(control.name));
    if (widget == nullptr) continue;
    ShowValue(*widget, control);
    for (const auto& [field, caption] : captions_) {
      if (field == widget) caption->setVisible(control.visible);
    }
  }
}

std::unique_ptr<SettingsPageWidget> MakeSettingsPageWidget(int32_t tag) {
  for (const SettingsPageWidgetEntry& entry : PageWidgets()) {
    if (entry.tag == tag) return entry.make();
  }
  return std::make_unique<SettingsFormWidget>();
}

}  // namespace qv
