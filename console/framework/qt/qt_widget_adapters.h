// The core's control interfaces over Qt widgets, so that the page writers,
// fills and set-ups of the core draw into real controls:
//  - QtRichTextSink: RichTextSink over a QTextEdit (paragraph by paragraph,
//    with the formatting in force; the Parts' font names stay as family
//    names and fall back to a generic sans-serif family);
//  - QtControlContainer: ControlContainer over a widget's direct child
//    widgets;
//  - QtDatePicker: DatePickerControl over a QDateEdit (week numbers in its
//    calendar, limits, tooltip);
//  - QtChoiceList: ChoiceList over a QComboBox (the value as item data);
//  - MenuCaption: a caption as a menu shows it unchanged.
// Adapters do not own their widgets. User-interface thread only.
#pragma once

#include <QComboBox>
#include <QDateEdit>
#include <QTextEdit>
#include <string>

#include "common/base/choice_list.h"
#include "common/base/rich_text.h"
#include "console/framework/date_picker_setup.h"

namespace qv {

// A menu item's caption shown as it is: "&" stays a character, never a hot
// key.
QString MenuCaption(const std::string& text);

class QtRichTextSink : public RichTextSink {
 public:
  explicit QtRichTextSink(QTextEdit& edit) : edit_(edit) {}
  void SetStyle(RichTextStyle style) override { style_ = style; }
  RichTextStyle Style() const override { return style_; }
  void SetFirstIndent(int points) override { firstIndent_ = points; }
  void SetBulletNumbering(bool on) override { bullet_ = on; }
  void SetColour(RichColour colour) override { colour_ = colour; }
  RichColour Colour() const override { return colour_; }
  void SetPointSize(int points) override { pointSize_ = points; }
  int PointSize() const override { return pointSize_; }
  void SetFontName(std::string_view name) override { fontName_ = QString::fromUtf8(name.data(), name.size()); }
  void AddLine(std::string_view line) override;
  void Clear() override;
  void SetBackground(RichBackground background) override;
  void SetLeftAligned() override { alignment_ = Qt::AlignLeft; }
  void SetLeftIndent(int points) override { leftIndent_ = points; }
  void ScrollToTop() override;

 private:
  QTextEdit& edit_;
  RichTextStyle style_;
  int firstIndent_ = 0;
  int leftIndent_ = 0;
  bool bullet_ = false;
  RichColour colour_;
  int pointSize_ = 8;
  QString fontName_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  bool empty_ = true;
};

class QtControlContainer : public ControlContainer {
 public:
  explicit QtControlContainer(QWidget& widget) : widget_(widget) {}
  std::size_t ChildCount() const override;
  void SetChildEnabled(std::size_t index, bool enabled) override;

 private:
  QList<QWidget*> Children() const;
  QWidget& widget_;
};

class QtDatePicker : public DatePickerControl {
 public:
  explicit QtDatePicker(QDateEdit& edit);
  void SetWeekNumbers(bool show) override;
  void SetMinDate(DateTime limit) override;
  void SetMaxDate(DateTime limit) override;
  DateTime MinDate() const override { return minDate_; }
  DateTime MaxDate() const override { return maxDate_; }
  void SetDate(DateTime date) override;
  void SetDropDownDate(DateTime date) override;
  void SetShowToday(bool) override {}
  void SetShowTodayCircle(bool) override {}
  void SetHint(const std::string& hint) override;

  static QDate ToQDate(DateTime date);
  static DateTime FromQDate(QDate date);

 private:
  QDateEdit& edit_;
  DateTime minDate_;
  DateTime maxDate_;
};

class QtChoiceList : public ChoiceList {
 public:
  explicit QtChoiceList(QComboBox& box) : box_(box) {}
  void Clear() override { box_.clear(); }
  void AddItem(const std::string& text, std::int64_t value) override;
  int Count() const override { return box_.count(); }
  std::int64_t ValueAt(int index) const override;
  void SetSelectedIndex(int index) override { box_.setCurrentIndex(index); }

 private:
  QComboBox& box_;
};

}  // namespace qv
