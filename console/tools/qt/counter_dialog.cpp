#include "console/tools/qt/counter_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <limits>

#include "console/framework/qt/help_key.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/plain_text_widgets.h"

namespace qv {

TCounterDialog::TCounterDialog(QWidget* owner) : QDialog(owner) {
  AddHelpKey(*this);  // F1: the help page of the window it sits on
  setObjectName(QStringLiteral("CounterDialog"));
  setWindowTitle(QStringLiteral("Counter"));
  resize(280, 125);
  auto* outer = new QVBoxLayout(this);
  number_ = new NumberEdit(this);
  number_->setObjectName(QStringLiteral("SelectValue"));
  text_ = new QLineEdit(this);
  text_->setObjectName(QStringLiteral("SelectText"));
  text_->setVisible(false);
  description_ = PlainLabel(this);
  description_->setObjectName(QStringLiteral("Description"));
  description_->setWordWrap(true);
  outer->addWidget(number_);
  outer->addWidget(text_);
  outer->addWidget(description_, 1);
  auto* buttons = new QHBoxLayout();
  default_ = new QPushButton(QStringLiteral("DefaultButton"), this);
  default_->setObjectName(QStringLiteral("DefaultButton"));
  default_->setAutoDefault(false);
  default_->setVisible(false);
  ok_ = new QPushButton(QStringLiteral("Ok"), this);
  ok_->setObjectName(QStringLiteral("Ok"));
  ok_->setAutoDefault(false);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("Button2"));
  cancel_->setDefault(true);
  connect(default_, &QPushButton::clicked, this, [this] { DefaultButtonClick(); });
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (TakeNumbers(*this)) accept();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(default_);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  outer->addLayout(buttons);
  number_->setFocus();
}

void TCounterDialog::SetNumberMode(int32_t value, int32_t minimum, int32_t maximum, const std::string& caption,
                                   const std::string& description, bool showDefault) {
  number_->setVisible(true);
  text_->setVisible(false);
  default_->setVisible(showDefault);
  setWindowTitle(QString::fromStdString(caption));
  description_->setText(QString::fromStdString(description));
  number_->setRange(0, std::numeric_limits<int32_t>::max());
  number_->setValue(value);
  defaultValue_ = value;
  number_->setRange(minimum, maximum);
}

void TCounterDialog::DefaultButtonClick() { number_->setValue(defaultValue_); }

}  // namespace qv
