// The mail page's Test reads the page's numbers whole, as they are shown.
// Before, a port typed past its range ("70000") or with a letter ("25x")
// left the edit's value at the last number it held in range while the
// user typed (7000, 25), and the test mailed through that port.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <string>

#include "console/framework/qt/limited_edits.h"
#include "console/settings/mail_server_page.h"
#include "console/tools/qt/smtp_test_window.h"
#include "tests/console/settings/qt/settings_window_fixture.h"
#include "tests/support/smtp_test_server.h"

namespace qv::test {
namespace {

class MailPageWidgetTest : public SettingsWindowFixture {
 protected:
  // Types into the edit as the user does, over what it shows.
  static void Retype(QWidget& edit, const QString& text) {
    edit.setFocus();
    if (auto* line = edit.findChild<QLineEdit*>()) line->selectAll();
    if (auto* line = qobject_cast<QLineEdit*>(&edit)) line->selectAll();
    QTest::keyClicks(&edit, text);
  }
};

TEST_F(MailPageWidgetTest, TestReadsThePortWholeAndRefusesOneOutOfRange) {
  MountWritable();
  ScriptedSmtpServer server;
  ASSERT_TRUE(server.Start());
  Open(1305);
  auto* port = Find<NumberEdit>("PortSMTP");
  auto* test = Find<QPushButton>("TestSMTP");
  ASSERT_TRUE(port && test);
  Retype(*Find<QLineEdit>("ServerName"), "127.0.0.1");
  Retype(*Find<QLineEdit>("SenderName"), "monitor@corp.local");

  for (const char* typed : {"70000", "25x", "0"}) {
    SCOPED_TRACE(typed);
    Retype(*port, QString::fromLatin1(typed));
    test->click();
    EXPECT_EQ(Dialog<TSMTPTest>("SMTPTest"), nullptr) << "no test with a port the edit does not show";
    EXPECT_EQ(port->Refusal().toStdString(), NumberRangeRefusal({kMailLowestPort, kMailHighestPort}));
    EXPECT_EQ(port->text(), QString::fromLatin1(typed)) << "the refused text stays as typed";
    EXPECT_TRUE(recording.messages.shown.empty()) << "the edit says the range, not the page's checks";
  }

  Retype(*port, QString::number(server.Port()));
  test->click();
  auto* smtp = Dialog<TSMTPTest>("SMTPTest");
  ASSERT_NE(smtp, nullptr);
  EXPECT_TRUE(smtp->TestSetup().toPlainText().contains("Port: " + QString::number(server.Port())))
      << smtp->TestSetup().toPlainText().toStdString();
  smtp->TestReceiver().setText("ops@corp.local");
  smtp->SetTimeouts(2, 2);
  smtp->TestSMTPClick();
  for (int i = 0; i < 2000 && smtp->Testing(); ++i) QTest::qWait(10);
  EXPECT_EQ(server.MailsAccepted(), 1);
  smtp->reject();
}

}  // namespace
}  // namespace qv::test
