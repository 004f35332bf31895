#include "console/tools/qt/select_data_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "console/framework/console_services.h"
#include "console/framework/qt/help_key.h"
#include "console/framework/qt/plain_text_widgets.h"

namespace qv {

TSelectData::TSelectData(FileDialogService* files, int mode, QWidget* owner)
    : QDialog(owner), files_(files), mode_(mode), setup_(SelectDataMode(mode)) {
  AddHelpKey(*this);  // F1: the help page of the window it sits on
  setObjectName(QStringLiteral("SelectData"));
  setWindowTitle(QString::fromStdString(setup_.caption));
  resize(setup_.width, setup_.height);
  auto* grid = new QGridLayout(this);
  auto* sourceLabel = new QLabel(QStringLiteral("Source"), this);
  source_ = new QLineEdit(this);
  source_->setObjectName(QStringLiteral("Source"));
  source_->setReadOnly(true);
  targetLabel_ = PlainLabel(this, QString::fromStdString(setup_.targetLabel));
  target_ = new QLineEdit(this);
  target_->setObjectName(QStringLiteral("Target"));
  browse_ = new QPushButton(QStringLiteral("Browse"), this);
  browse_->setObjectName(QStringLiteral("ButtonBrowse"));
  browse_->setAutoDefault(false);
  selectBox_ = new QComboBox(this);
  selectBox_->setObjectName(QStringLiteral("SelectBox"));
  note_ = PlainLabel(this, QString::fromStdString(setup_.note));
  note_->setObjectName(QStringLiteral("Note"));
  note_->setWordWrap(true);
  ok_ = new QPushButton(QStringLiteral("Ok"), this);
  ok_->setObjectName(QStringLiteral("ButtonOk"));
  ok_->setAutoDefault(false);
  close_ = new QPushButton(QStringLiteral("Cancel"), this);
  close_->setObjectName(QStringLiteral("ButtonClose"));
  close_->setDefault(true);

  grid->addWidget(sourceLabel, 0, 0);
  grid->addWidget(source_, 1, 0);
  grid->addWidget(targetLabel_, 2, 0);
  grid->addWidget(target_, 3, 0);
  grid->addWidget(browse_, 3, 1);
  grid->addWidget(selectBox_, 4, 0, 1, 2);
  grid->addWidget(note_, 5, 0, 1, 2);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(close_);
  grid->addLayout(buttons, 6, 0, 1, 2);

  sourceLabel->setVisible(setup_.showSource);
  source_->setVisible(setup_.showSource);
  targetLabel_->setVisible(setup_.showTarget);
  target_->setVisible(setup_.showTarget);
  browse_->setVisible(setup_.showTarget);
  selectBox_->setVisible(!setup_.choices.empty());
  note_->setVisible(!setup_.note.empty());
  for (const SelectDataChoice& choice : setup_.choices) {
    selectBox_->addItem(QString::fromStdString(choice.text), choice.value);
  }
  if (setup_.selected >= 0) selectBox_->setCurrentIndex(setup_.selected);

  connect(browse_, &QPushButton::clicked, this, [this] { ButtonBrowseClick(); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelectData::ButtonBrowseClick() {
  if (files_ == nullptr) return;
  std::optional<std::string> chosen;
  if (mode_ == 1) {
    chosen = files_->FolderName("Select target directory", std::string());
  } else if (mode_ == 2) {
    chosen = files_->OpenFileName("Select program to execute",
                                  "Applications|*.exe;*.com|Batch files|*.bat|All filetypes|*.*", std::string());
  }
  if (chosen) target_->setText(QString::fromStdString(*chosen));
}

const SelectDataChoice* TSelectData::SelectedChoice() const {
  const int index = selectBox_->currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= setup_.choices.size()) return nullptr;
  return &setup_.choices[static_cast<std::size_t>(index)];
}

}  // namespace qv
