#include "console/tools/qt/port_editor_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "console/framework/console_services.h"
#include "console/framework/qt/help_key.h"
#include "console/framework/qt/limited_edits.h"
#include "console/tools/port_name_editor.h"

namespace qv {

TTCPPortEditorDialog::TTCPPortEditorDialog(MessageBoxService& messages, QWidget* parent)
    : QDialog(parent), messages_(messages) {
  AddHelpKey(*this);  // F1: the help page of the window it sits on
  setObjectName(QStringLiteral("TCPPortEditorDialog"));
  setWindowTitle(QStringLiteral("Edit TCP port "));
  resize(312, 161);
  auto* outer = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  number_ = new NumberEdit(this);
  number_->setObjectName(QStringLiteral("Port_Number"));
  number_->setRange(static_cast<int>(kLowestPort), static_cast<int>(kHighestPort));
  number_->setToolTip(QStringLiteral("Valid range 1 .. 65534"));
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("Port_Name"));
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { NameEdited(text); });
  form->addRow(QStringLiteral("Port number"), number_);
  form->addRow(QStringLiteral("Port name"), name_);
  outer->addLayout(form);
  locked_ = new QCheckBox(QStringLiteral("Don't allow the name to be overwritten"), this);
  locked_->setObjectName(QStringLiteral("PortLocked"));
  outer->addWidget(locked_);
  online_ = new QLabel(QStringLiteral("The port is defined by Quorvantis Tetherly"), this);
  online_->setObjectName(QStringLiteral("Port_KXO"));
  online_->setVisible(false);
  outer->addWidget(online_);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  save_ = new QPushButton(QStringLiteral("Save"), this);
  save_->setObjectName(QStringLiteral("PortSave"));
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("PortCancel"));
  connect(save_, &QPushButton::clicked, this, [this] { PortSaveClick(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(save_);
  buttons->addWidget(cancel_);
  outer->addLayout(buttons);
}

void TTCPPortEditorDialog::Setup(PortMappingEntry& entry, std::vector<std::uint32_t> ports) {
  entry_ = &entry;
  ports_ = std::move(ports);
  const std::uint32_t port = entry.key & 0xFFFF;
  number_->setEnabled(port == 0);
  // A new entry starts at the lowest port the table takes.
  number_->setValue(port == 0 ? static_cast<int>(kLowestPort) : static_cast<int>(port));
  name_->setText(QString::fromStdString(entry.name));
  locked_->setChecked(entry.locked);
  online_->setVisible(entry.definedOnline);
}

bool TTCPPortEditorDialog::IsPortListed(std::uint32_t port) const {
  return std::find(ports_.begin(), ports_.end(), port) != ports_.end();
}

void TTCPPortEditorDialog::NameEdited(const QString& text) {
  const std::string typed = text.toStdString();
  const std::string cut = CutUtf8(typed, kPortNameBytes);
  if (cut.size() == typed.size()) return;
  const int cursor = name_->cursorPosition();
  name_->setText(QString::fromStdString(cut));
  name_->setCursorPosition(std::min(cursor, static_cast<int>(name_->text().size())));
}

void TTCPPortEditorDialog::PortSaveClick() {
  if (entry_ == nullptr || !TakeNumbers(*this)) return;
  const PortDialogInput input{static_cast<std::uint32_t>(number_->value()), name_->text().toStdString(),
                              locked_->isChecked()};
  const PortDialogVerdict verdict = CheckPortSave(*entry_, input, ports_);
  if (verdict != PortDialogVerdict::kOk) {
    messages_.Show(PortDialogText(verdict), "Error", MessageButtons::kOk, MessageIcon::kError);
    (verdict == PortDialogVerdict::kNoName ? static_cast<QWidget*>(name_) : number_)->setFocus();
    return;
  }
  *entry_ = SavedPortEntry(*entry_, input);
  accept();
}

}  // namespace qv
