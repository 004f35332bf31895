#include "console/settings/qt/login_dialogs.h"

#include <algorithm>

#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTextDocument>
#include <QVBoxLayout>

#include "common/records/security_object.h"
#include "console/framework/console_services.h"
#include "console/framework/qt/help_key.h"
#include "console/framework/qt/limited_edits.h"

namespace qv {

TEditLogin::TEditLogin(ClientSetupData& settings, MessageBoxService& messages, std::optional<int32_t> id,
                       QWidget* parent)
    : QDialog(parent), editor_(settings, id), messages_(messages) {
  AddHelpKey(*this);  // F1: the help page of the window it sits on
  setWindowTitle("Security editor");
  auto* layout = new QVBoxLayout(this);
  auto* details = new QGroupBox("Details", this);
  auto* form = new QFormLayout(details);
  user_ = new QLineEdit(details);
  user_->setMaxLength(kLoginUserNameMaxLength);
  LimitToField(*user_, kSecurityUserNameUnits - 1, FieldUnits::kUtf16Units);
  password_ = new QLineEdit(details);
  confirmation_ = new QLineEdit(details);
  for (QLineEdit* edit : {password_, confirmation_}) {
    edit->setMaxLength(kLoginPasswordEditMaxLength);
    // A password pasted too long is refused, never cut to another one.
    LimitToField(*edit, kLoginPasswordEditMaxLength, FieldUnits::kUtf16Units);
    edit->setEchoMode(QLineEdit::Password);
    edit->setPlaceholderText(QString::fromStdString(editor_.PasswordPlaceholder()));
  }
  name_ = new QLineEdit(details);
  LimitToField(*name_, kSecurityDescriptionSize);
  form->addRow("Username", user_);
  form->addRow("Password", password_);
  form->addRow("Confirm password", confirmation_);
  form->addRow("Security name (optional)", name_);
  wmi_ = new QCheckBox("Use for WMI", details);
  snmp_ = new QCheckBox("Use for SNMP", details);
  smtp_ = new QCheckBox("Use for SMTP", details);
  disable_ = new QCheckBox("Disable", details);
  for (QCheckBox* box : {wmi_, snmp_, smtp_, disable_}) form->addRow(box);
  layout->addWidget(details);
  auto* buttons = new QHBoxLayout;
  save_ = new QPushButton(QString::fromStdString(editor_.SaveCaption()), this);
  cancel_ = new QPushButton("Cancel", this);
  // Enter cancels.
  cancel_->setDefault(true);
  save_->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(save_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  const LoginForm& values = editor_.Form();
  user_->setText(QString::fromStdString(values.userName));
  name_->setText(QString::fromStdString(values.description));
  wmi_->setChecked(values.useWmi);
  snmp_->setChecked(values.useSnmp);
  smtp_->setChecked(values.useSmtp);
  disable_->setChecked(values.disabled);
  connect(save_, &QPushButton::clicked, this, [this] { SecSaveClick(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

LoginSave TEditLogin::SecSaveClick() {
  LoginForm& values = editor_.Form();
  values.userName = user_->text().toStdString();
  values.password = password_->text().toStdString();
  values.confirmation = confirmation_->text().toStdString();
  values.description = name_->text().toStdString();
  values.useWmi = wmi_->isChecked();
  values.useSnmp = snmp_->isChecked();
  values.useSmtp = smtp_->isChecked();
  values.disabled = disable_->isChecked();
  const LoginSave save = editor_.Save();
  password_->clear();
  confirmation_->clear();
  if (!save.saved) {
    messages_.Show(save.refusal, "Error", MessageButtons::kOk, MessageIcon::kError);
    return save;
  }
  accept();
  return save;
}

TLoginTest::TLoginTest(ClientSetupData& settings, Clock& clock, BatchWorkerOptions options, QWidget* parent)
    : QDialog(parent), test_(settings, clock, std::move(options)) {
  AddHelpKey(*this);  // F1: the help page of the window it sits on
  setWindowTitle(kLoginTestCaption);
  setMinimumSize(450, 350);
  auto* layout = new QVBoxLayout(this);
  setup_ = new QPlainTextEdit(this);
  setup_->setReadOnly(true);
  // Its lines (device, login) show whole: the box is as high as three
  // lines need at the desktop's font, never below the editor's own minimum.
  const int margins = 2 * (setup_->frameWidth() + static_cast<int>(setup_->document()->documentMargin()));
  setup_->setFixedHeight(
      std::max(setup_->fontMetrics().lineSpacing() * 3 + margins, setup_->minimumSizeHint().height()));
  layout->addWidget(setup_);
  auto* choices = new QHBoxLayout;
  wmi_ = new QCheckBox("Test WMI", this);
  snmp_ = new QCheckBox("Test SNMP", this);
  wmi_->setChecked(true);
  snmp_->setChecked(true);
  button_ = new QPushButton("Test", this);
  choices->addWidget(wmi_);
  choices->addWidget(snmp_);
  choices->addStretch();
  choices->addWidget(button_);
  layout->addLayout(choices);
  auto* progress = new QGroupBox("Progress", this);
  auto* progressLayout = new QVBoxLayout(progress);
  status_ = new QPlainTextEdit(progress);
  status_->setReadOnly(true);
  QFont fixed("Courier New");
  fixed.setPixelSize(13);
  status_->setFont(fixed);
  progressLayout->addWidget(status_);
  layout->addWidget(progress, 1);
  timer_.setInterval(LoginTest::kPollMilliseconds);
  connect(&timer_, &QTimer::timeout, this, &TLoginTest::Tick);
  connect(button_, &QPushButton::clicked, this, &TLoginTest::TestClick);
  if (parent != nullptr) parent->window()->installEventFilter(this);
}

bool TLoginTest::eventFilter(QObject* watched, QEvent* event) {
  // The program's hide, not a minimize (which the desktop sends).
  if (event->type() == QEvent::Hide && !event->spontaneous() && parentWidget() != nullptr &&
      watched == parentWidget()->window() && isVisible()) {
    reject();
  }
  return QDialog::eventFilter(watched, event);
}

TLoginTest::~TLoginTest() { test_.Abandon(); }

void TLoginTest::Prepare(const std::string& deviceText, int32_t loginId) {
  test_.Prepare(deviceText, loginId);
  Show();
}

void TLoginTest::TestClick() {
  test_.Start(wmi_->isChecked(), snmp_->isChecked());
  Show();
  if (test_.Running()) timer_.start();
}

void TLoginTest::Tick() {
  if (!test_.Poll()) timer_.stop();
  Show();
}

void TLoginTest::Show() {
  QStringList setup;
  for (const std::string& line : test_.SetupLines()) setup << QString::fromStdString(line);
  setup_->setPlainText(setup.join('\n'));
  QStringList status;
  for (const std::string& line : test_.StatusLines()) status << QString::fromStdString(line);
  status_->setPlainText(status.join('\n'));
  setWindowTitle(QString::fromStdString(test_.Caption()));
  button_->setEnabled(!test_.Running());
}

void TLoginTest::done(int result) {
  // Closing during a test lets the job go; it ends alone.
  timer_.stop();
  test_.Abandon();
  QDialog::done(result);
}

}  // namespace qv
