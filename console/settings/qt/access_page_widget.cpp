#include "console/settings/qt/access_page_widget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "console/framework/qt/plain_text_widgets.h"
#include "console/settings/name_list_editor.h"
#include "console/settings/security_settings_pages.h"

namespace qv {
namespace {

// The kiosk boxes by the feature they withhold.
struct KioskColumn {
  const char* caption;
  const char* boxes[2];
};
constexpr KioskColumn kKioskColumns[] = {
    {"Settings", {"Hide_Advanced", "Hide_Security"}},
    {"Main", {"Disable_DomReport", "Disable_DataAn"}},
    {"Options", {"DisableNotes", "DisableServicePanel"}},
};

}  // namespace

void AccessPageWidget::Lay(const SettingsPage& page, QWidget& root) {
  auto* outer = new QVBoxLayout(&root);
  auto* access = new QGroupBox(QStringLiteral("Quorvantis Client - Update access"), &root);
  auto* accessLayout = new QVBoxLayout(access);
  auto* note = new QLabel(QStringLiteral("Note: The server will always be granted update permissions. Clients with "
                                         "read-only access will run in kiosk mode"),
                          access);
  note->setWordWrap(true);
  accessLayout->addWidget(note);
  auto* mode = new QHBoxLayout;
  allow_ = new QRadioButton(QStringLiteral("Allow"), access);
  allow_->setObjectName(QStringLiteral("Access_Allow"));
  deny_ = new QRadioButton(QStringLiteral("Deny"), access);
  deny_->setObjectName(QStringLiteral("Access_Deny"));
  mode->addWidget(allow_);
  mode->addWidget(deny_);
  mode->addWidget(new QLabel(QStringLiteral("all clients, except:"), access));
  mode->addStretch(1);
  accessLayout->addLayout(mode);
  list_ = new NameListPanel(
      {"Computer name", "SearchForPC", "AccessBox", "AccessSelection", "Button7", "DeleteAccess", nullptr, true},
      Input(), access);
  accessLayout->addWidget(list_, 1);
  myAccess_ = PlainLabel(access);
  myAccess_->setObjectName(QStringLiteral("MyAccess"));
  accessLayout->addWidget(myAccess_);
  outer->addWidget(access, 1);

  auto* kiosk = new QGroupBox(QStringLiteral("Kiosk options"), &root);
  auto* grid = new QGridLayout(kiosk);
  int column = 0;
  for (const KioskColumn& group : kKioskColumns) {
    grid->addWidget(new QLabel(QString::fromLatin1(group.caption), kiosk), 0, column);
    grid->addWidget(Plain(page, group.boxes[0], kiosk), 1, column);
    grid->addWidget(Plain(page, group.boxes[1], kiosk), 2, column);
    ++column;
  }
  outer->addWidget(kiosk);

  const SettingsPageInput& input = Input();
  QObject::connect(allow_, &QRadioButton::toggled, allow_, [input](bool on) {
    if (on) input.set("Access", "0");
  });
  QObject::connect(deny_, &QRadioButton::toggled, deny_, [input](bool on) {
    if (on) input.set("Access", "1");
  });
}

void AccessPageWidget::ShowMore(const SettingsPage& page) {
  const auto* access = dynamic_cast<const AccessControlPage*>(&page);
  list_->Show(page, access != nullptr ? &access->DeviceNames() : nullptr);
  {
    const QSignalBlocker quietAllow(allow_);
    const QSignalBlocker quietDeny(deny_);
    (page.Value("Access") == "1" ? deny_ : allow_)->setChecked(true);
  }
  const std::string line = page.Value("MyAccess");
  myAccess_->setText(QString::fromStdString(line));
  myAccess_->setStyleSheet(line == kAccessDeniedText ? QStringLiteral("color: red;") : QStringLiteral("color: green;"));
}

std::unique_ptr<SettingsPageWidget> MakeAccessPageWidget() { return std::make_unique<AccessPageWidget>(); }

}  // namespace qv
