// The widgets of "Mail server" (1305): the group "SMTP server" (server,
// port, sender address and name, "Connect as", the sender line and Test),
// the group "Transport security" (TLS for the login, the server's
// certificate, the CA file) and the group "Delivery" (bundling, heartbeat,
// resending, nagging mails, the queue folder with Browse).
//
// Test reads the page's numbers whole first (a port that is no number of
// 1 to 65535 is refused in its edit, with the range, and no test opens),
// runs the page's checks and then opens the SMTP test window with the
// values as they stand in the page (not applied), its transport security
// included, window-modal and not waited for; the test stores nothing.
//
// User-interface thread only.
#pragma once

#include <memory>

#include "console/settings/qt/settings_layout_widget.h"

namespace qv {

class TSMTPTest;

class MailPageWidget : public SettingsLayoutWidget {
 public:
  // "Test": the checks, then the SMTP test window (null when refused).
  TSMTPTest* TestSMTPClick();

 protected:
  void Lay(const SettingsPage& page, QWidget& root) override;

 private:
  const SettingsPage* page_ = nullptr;
};

std::unique_ptr<SettingsPageWidget> MakeMailPageWidget();

}  // namespace qv
