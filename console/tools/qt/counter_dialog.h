// TCounterDialog: a small modal dialog ("Counter") that asks for one whole
// number within a range. The caller sets it up with SetNumberMode, shows it
// modally and, when it returns OK, reads Value(). "Cancel" is both the
// default and the cancel button: Enter in the number field and Esc cancel;
// only "Ok" accepts. The optional default button puts the value given to
// SetNumberMode back. Typing is limited by the range: the field takes as
// many digits as its maximum has, so every value of the range can be typed
// and the arrows reach every one.
//
// Not a window kind; its caller owns it. User-interface thread only.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cstdint>
#include <string>

namespace qv {

class TCounterDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TCounterDialog(QWidget* owner = nullptr);

  void SetNumberMode(int32_t value, int32_t minimum, int32_t maximum, const std::string& caption,
                     const std::string& description, bool showDefault);
  void DefaultButtonClick();
  int32_t Value() const { return number_->value(); }

  QSpinBox& SelectValue() { return *number_; }
  QLabel& Description() { return *description_; }
  QPushButton& OkButton() { return *ok_; }
  QPushButton& CancelButton() { return *cancel_; }
  QPushButton& DefaultButton() { return *default_; }

 private:
  QSpinBox* number_ = nullptr;
  QLabel* description_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* default_ = nullptr;
  QLineEdit* text_ = nullptr;
  int32_t defaultValue_ = 0;
};

}  // namespace qv
