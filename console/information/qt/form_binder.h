// FormBinder: binds the controls of an editable information page to the
// fields of the window's form (a DeviceSettingsForm, a UserSettingsForm).
// Each control writes its field at once when the user changes it, then the
// page's refresh runs (enabling rules, derived labels); Show writes every
// field back into its control without that echo.
//
// The shared task-deadline controls (IsDeadline, DeadlineDate, AssignTo,
// TaskMail, TaskDeadlineImage) are built by AddDeadlineControls for both
// windows.
//
// User-interface thread only; the page owns the controls, the window the
// form.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/base/choice_list.h"
#include "console/framework/qt/choice_list_model.h"
#include "console/framework/qt/elided_label.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/information/qt/optional_date_edit.h"
#include "platform/date_time.h"

namespace qv {

template <typename Form>
class FormBinder {
 public:
  FormBinder(QWidget& page, QFormLayout& layout, std::function<Form&()> form, std::function<void()> refresh)
      : page_(page), layout_(layout), form_(std::move(form)), refresh_(std::move(refresh)) {}

  bool Showing() const { return showing_; }
  QFormLayout& Layout() { return layout_; }
  Form& Fields() { return form_(); }
  // Form -> controls, then the refresh.
  void Show() {
    showing_ = true;
    for (const auto& show : show_) show();
    showing_ = false;
    refresh_();
  }
  // A step of Show of the page's own (labels, combo items).
  void OnShow(std::function<void()> show) { show_.push_back(std::move(show)); }

  QCheckBox* Check(const char* name, const char* caption, bool Form::*field) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), &page_);
    box->setObjectName(QString::fromLatin1(name));
    layout_.addRow(box);
    QObject::connect(box, &QCheckBox::toggled, &page_, [this, field](bool on) { Changed([&] { form_().*field = on; }); });
    show_.push_back([this, box, field] { box->setChecked(form_().*field); });
    return box;
  }
  QSpinBox* Spin(const char* name, const char* caption, int Form::*field, int minimum, int maximum) {
    auto* spin = new NumberEdit(&page_);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(minimum, maximum);
    layout_.addRow(QString::fromLatin1(caption), spin);
    QObject::connect(spin, &QSpinBox::valueChanged, &page_,
                     [this, field](int value) { Changed([&] { form_().*field = value; }); });
    // A number typed that is no value stands through a page's showing.
    show_.push_back([this, spin, field] { spin->ShowValue(form_().*field); });
    return spin;
  }
  QSpinBox* Amount(const char* name, const char* caption, long long Form::*field) {
    auto* spin = new NumberEdit(&page_);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(0, 0x7FFFFFFF);
    layout_.addRow(QString::fromLatin1(caption), spin);
    QObject::connect(spin, &QSpinBox::valueChanged, &page_,
                     [this, field](int value) { Changed([&] { form_().*field = value; }); });
    show_.push_back([this, spin, field] { spin->ShowValue(static_cast<int>(std::min<long long>(form_().*field, 0x7FFFFFFF))); });
    return spin;
  }
  QComboBox* Choice(const char* name, const char* caption, VectorChoiceList Form::*field) {
    auto* combo = new QComboBox(&page_);
    combo->setObjectName(QString::fromLatin1(name));
    // The items are read from the form's list: one reset, not a row each.
    auto* items = new ChoiceListModel(combo);
    combo->setModel(items);
    layout_.addRow(QString::fromLatin1(caption), combo);
    QObject::connect(combo, &QComboBox::currentIndexChanged, &page_,
                     [this, field](int index) { Changed([&] { (form_().*field).SetSelectedIndex(index); }); });
    show_.push_back([this, combo, items, field] {
      const VectorChoiceList& box = form_().*field;
      items->Reset(&box);
      combo->setCurrentIndex(box.SelectedIndex());
    });
    return combo;
  }
  QDateEdit* Date(const char* name, const char* caption, DateTime Form::*field) {
    auto* edit = new QDateEdit(&page_);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    layout_.addRow(QString::fromLatin1(caption), edit);
    QObject::connect(edit, &QDateEdit::dateChanged, &page_,
                     [this, field](const QDate& date) { Changed([&] { form_().*field = QtDatePicker::FromQDate(date); }); });
    show_.push_back([this, edit, field] { edit->setDate(QtDatePicker::ToQDate(form_().*field)); });
    return edit;
  }
  // A date that may be none: an empty control until the user picks one
  // (optional_date_edit.h).
  QDateEdit* OptionalDate(const char* name, const char* caption, std::optional<DateTime> Form::*field) {
    auto* edit = new QDateEdit(&page_);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    MakeOptionalDate(*edit);
    layout_.addRow(QString::fromLatin1(caption), edit);
    QObject::connect(edit, &QDateEdit::dateChanged, &page_, [this, edit, field](const QDate& date) {
      Changed([&] { form_().*field = OptionalDateOf(*edit, date); });
    });
    show_.push_back([this, edit, field] { ShowOptionalDate(*edit, form_().*field); });
    return edit;
  }
  // maxLength 0: no limit.
  QLineEdit* Text(const char* name, const char* caption, std::string Form::*field, int maxLength) {
    auto* edit = new QLineEdit(&page_);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) edit->setMaxLength(maxLength);
    layout_.addRow(QString::fromLatin1(caption), edit);
    QObject::connect(edit, &QLineEdit::textEdited, &page_,
                     [this, field](const QString& text) { form_().*field = text.toStdString(); });
    show_.push_back([this, edit, field] { edit->setText(QString::fromStdString(form_().*field)); });
    return edit;
  }
  QLabel* Label(const char* name, const char* text) {
    auto* label = PlainLabel(&page_, QString::fromLatin1(text));
    label->setObjectName(QString::fromLatin1(name));
    layout_.addRow(label);
    return label;
  }
  // A label of a text the record gives (a summary that names the device):
  // cut to the page's width, whole in its tooltip.
  QLabel* RecordText(const char* name) {
    auto* label = new ElidedLabel(&page_);
    label->setObjectName(QString::fromLatin1(name));
    layout_.addRow(label);
    return label;
  }

 private:
  template <typename Write>
  void Changed(Write write) {
    if (showing_) return;
    write();
    refresh_();
  }

  QWidget& page_;
  QFormLayout& layout_;
  std::function<Form&()> form_;
  std::function<void()> refresh_;
  bool showing_ = false;
  std::vector<std::function<void()>> show_;
};

// The _Task deadline controls of a form with NodeForm's fields.
struct DeadlineControls {
  QCheckBox* enable = nullptr;
  QDateEdit* date = nullptr;
  QComboBox* assign = nullptr;
  QCheckBox* mail = nullptr;
  QLabel* image = nullptr;
  // Enabling by the page's rule and the deadline's image.
  void Apply(bool pages, bool deadlineDate, int imageIndex) const {
    enable->setEnabled(pages);
    assign->setEnabled(pages);
    mail->setEnabled(pages);
    date->setEnabled(deadlineDate);
    ShowConsoleImage(*image, imageIndex);
  }
};

template <typename Form>
DeadlineControls AddDeadlineControls(FormBinder<Form>& binder) {
  DeadlineControls controls;
  controls.enable = binder.Check("IsDeadline", "Enable", &Form::isDeadline);
  controls.date = binder.Date("DeadlineDate", "Deadline", &Form::deadline);
  controls.assign = binder.Choice("AssignTo", "Assigned to", &Form::assignTo);
  controls.mail = binder.Check("TaskMail", "Send a message to the assigned user when the task deadline is due", &Form::taskMail);
  controls.image = binder.Label("TaskDeadlineImage", "");
  return controls;
}

}  // namespace qv
