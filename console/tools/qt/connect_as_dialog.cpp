#include "console/tools/qt/connect_as_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "console/framework/qt/help_key.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/qt/tova_window_base.h"

namespace qv {

TConnectAsDialog::TConnectAsDialog(const EngineData* model, QWidget* owner) : QDialog(owner), model_(model) {
  AddHelpKey(*this);  // F1: the help page of the window it sits on
  setObjectName(QStringLiteral("ConnectAsDialog"));
  setWindowTitle(QStringLiteral("Connect as"));
  resize(312, 191);
  auto* grid = new QGridLayout(this);
  userName_ = new QLineEdit(this);
  userName_->setObjectName(QStringLiteral("UserName"));
  userName_->setMinimumWidth(209);
  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("Password"));
  password_->setEchoMode(QLineEdit::Password);
  password_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  secLogin_ = new QComboBox(this);
  secLogin_->setObjectName(QStringLiteral("SecLogin"));
  blank_ = new QPushButton(QStringLiteral("Blank"), this);
  blank_->setObjectName(QStringLiteral("Blank"));
  blank_->setAutoDefault(false);
  ok_ = new QPushButton(QStringLiteral("Ok"), this);
  ok_->setObjectName(QStringLiteral("Button1"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("Button2"));
  cancel_->setAutoDefault(false);

  grid->addWidget(new QLabel(QStringLiteral("Username"), this), 0, 0);
  grid->addWidget(userName_, 1, 0);
  grid->addWidget(blank_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Password"), this), 2, 0);
  grid->addWidget(password_, 3, 0);
  grid->addWidget(new QLabel(QStringLiteral("Connect as"), this), 4, 0);
  grid->addWidget(secLogin_, 5, 0);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  grid->addLayout(buttons, 6, 0, 1, 2);

  QtChoiceList logins(*secLogin_);
  FillConnectAsLogins(model_, logins);
  connect(secLogin_, &QComboBox::currentIndexChanged, this, [this] { Button3Click(); });
  connect(blank_, &QPushButton::clicked, this, [this] { BlankClick(); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  userName_->setFocus();
}

void TConnectAsDialog::SetCredentials(const ConnectAsCredentials& credentials) {
  userName_->setText(QString::fromStdString(credentials.userName));
  password_->setText(QString::fromStdString(credentials.password));
}

ConnectAsCredentials TConnectAsDialog::Credentials() const {
  return {userName_->text().toStdString(), password_->text().toStdString()};
}

void TConnectAsDialog::Button3Click() {
  const QVariant id = secLogin_->currentData();
  if (!id.isValid()) return;
  if (auto found = ConnectAsLoginCredentials(model_, id.toLongLong())) SetCredentials(*found);
}

void TConnectAsDialog::BlankClick() {
  userName_->clear();
  password_->clear();
}

bool RunConnectAs(TovaWindowBase& caller, const EngineData* model, ConnectAsCredentials& credentials) {
  TConnectAsDialog dialog(model, &caller);
  dialog.SetCredentials(credentials);
  if (dialog.exec() != QDialog::Accepted) return false;
  credentials = dialog.Credentials();
  return true;
}

}  // namespace qv
