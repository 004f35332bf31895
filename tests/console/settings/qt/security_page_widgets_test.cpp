// The pages of the logins, the write-access list, the ignore list, the mail
// server and the maker's service as the settings window draws them: each
// page's own widgets, the dialogs its buttons open (and the page loaded
// again when one closes), the lists' selection handed to the page, and the
// refused console's red line.
#include <gtest/gtest.h>

#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "common/model/commit_record.h"
#include "common/records/engine_data_store.h"
#include "common/records/port_mappings.h"
#include "common/settings/registry_server.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/settings/about_pages.h"
#include "console/settings/mail_server_page.h"
#include "console/settings/name_list_editor.h"
#include "console/settings/qt/login_dialogs.h"
#include "console/tools/qt/smtp_test_window.h"
#include "console/tools/service_settings_access.h"
#include "tests/console/settings/qt/settings_window_fixture.h"
#include "tests/support/qt/layout_check.h"
#include "tests/support/smtp_test_server.h"

namespace qv::test {
namespace {

class SecurityPageWidgetsTest : public SettingsWindowFixture {
 protected:
  void SetUp() override {
    builder.AddLogin(MakeLogin(9, "CORP\\scan", "pw", "Scanner"));
    builder.AddLogin(MakeLogin(10, "spare", "pw", "", kLoginDisabled));
    builder.settings.highestRecordId = 10;
    builder.settings.defaultLoginId = 9;
  }
  static QStringList Rows(const QListWidget& list) {
    QStringList rows;
    for (int i = 0; i < list.count(); ++i) rows << list.item(i)->text();
    return rows;
  }
};

TEST_F(SecurityPageWidgetsTest, TheLoginsPageShowsDetailsAndUsageAndItsEditorAddsALogin) {
  MountWritable();
  Open(1310);
  auto* items = Find<QListWidget>("SecItems");
  auto* usage = Find<RowTreeView>("LoginList");
  auto* details = Find<QPlainTextEdit>("SecurityDetails");
  auto* summary = Find<QLabel>("UsageSummary");
  auto* remove = Find<QPushButton>("SecDelete");
  ASSERT_TRUE(items && usage && details && summary && remove);
  EXPECT_EQ(Rows(*items), (QStringList{"CORP\\scan | Scanner", "spare [Disabled]"}));
  EXPECT_EQ(summary->text(), "Usage");
  EXPECT_FALSE(Find<QPushButton>("SecEdit")->isEnabled());

  auto* deleteNote = Find<QLabel>("SecDeleteNote");
  ASSERT_NE(deleteNote, nullptr);
  EXPECT_FALSE(deleteNote->isVisibleTo(window.get()));
  items->setCurrentRow(0);
  // Three uses, three rows: the engine's default has its row beside the
  // two nodes that take it, and Delete's note says what uses the login.
  EXPECT_EQ(summary->text(), "Usage count: 3") << "the engine default, pc-01 and anna";
  EXPECT_FALSE(remove->isEnabled()) << "a login in use cannot be deleted";
  EXPECT_TRUE(deleteNote->isVisibleTo(window.get()));
  EXPECT_EQ(deleteNote->text(), "Cannot be deleted: used by the engine's default login, 1 device and 1 user");
  EXPECT_TRUE(details->toPlainText().startsWith("Name: 'Scanner'\nUsername: 'CORP\\scan'"));
  const QAbstractItemModel& rows = *usage->model();
  ASSERT_EQ(rows.rowCount(), 3);
  EXPECT_EQ(rows.index(0, 0).data().toString(), "Devices");
  EXPECT_TRUE(rows.index(0, 0).data(Qt::FontRole).value<QFont>().bold());
  const QModelIndex device = rows.index(0, 0, rows.index(0, 0));
  EXPECT_EQ(device.data().toString(), "pc-01");
  EXPECT_EQ(device.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0)) << "no ping result: offline red";
  EXPECT_EQ(rows.index(1, 0).data().toString(), "Settings");
  EXPECT_EQ(rows.index(0, 0, rows.index(1, 0)).data().toString(), "Default login of the engine");
  EXPECT_EQ(rows.index(2, 0).data().toString(), "Users");

  items->setCurrentRow(1);
  EXPECT_TRUE(remove->isEnabled());
  EXPECT_FALSE(deleteNote->isVisibleTo(window.get()));
  EXPECT_EQ(details->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button))
      << "a disabled login's details on the button face";

  // New opens the editor; its Save sends the login and the page shows it.
  Find<QPushButton>("SecNew")->click();
  auto* editor = Dialog<TEditLogin>("EditLogin");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->SecSave().text(), "Save");
  editor->SecUsername().setText("ops");
  editor->SecPassword().setText("pw");
  editor->SecPassword2().setText("pw");
  EXPECT_TRUE(editor->SecSaveClick().saved);
  EXPECT_EQ(Rows(*items), (QStringList{"CORP\\scan | Scanner", "ops", "spare [Disabled]"}));
  EXPECT_EQ(CommitsOf(kCommitLogin).size(), 1u);

  // Edit opens the selected login, "Update" on its button.
  items->setCurrentRow(0);
  Find<QPushButton>("SecEdit")->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  editor = Dialog<TEditLogin>("EditLogin");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->SecSave().text(), "Update");
  EXPECT_EQ(editor->SecUsername().text(), "CORP\\scan");
  editor->reject();
}

// A double click on a device or user of the usage list opens its
// information window; the group rows open nothing.
TEST_F(SecurityPageWidgetsTest, ADoubleClickInTheUsageListOpensThatNodesWindow) {
  MountWritable();
  Open(1310);
  window->show();
  auto* items = Find<QListWidget>("SecItems");
  auto* usage = Find<RowTreeView>("LoginList");
  ASSERT_TRUE(items && usage);
  items->setCurrentRow(0);
  const auto orders = [this] {
    std::vector<std::pair<int32_t, int32_t>> taken;
    for (TovaOrder* from : {&record, &main}) {
      for (const TovaOrderItem& order : from->TakeOrders()) {
        if (order.group == 1 || order.group == 2) taken.emplace_back(order.group, order.command);
      }
    }
    return taken;
  };
  (void)orders();
  // A double click as the desktop delivers it: press, release, then the
  // second press as a double-click event, and its release.
  const auto doubleClick = [usage](const QModelIndex& index) {
    usage->scrollTo(index);
    const QPoint at = usage->visualRect(index).center();
    QTest::mouseClick(usage->viewport(), Qt::LeftButton, {}, at);
    QMouseEvent second(QEvent::MouseButtonDblClick, at, usage->viewport()->mapToGlobal(at), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(usage->viewport(), &second);
    QTest::mouseRelease(usage->viewport(), Qt::LeftButton, {}, at);
  };
  const struct {
    const char* name;
    int32_t group;
  } cases[] = {{"pc-01", 1}, {"anna", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QAbstractItemModel& rows = *usage->model();
    const QModelIndexList found =
        rows.match(rows.index(0, 0), Qt::DisplayRole, c.name, 1, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    doubleClick(found.front());
    EXPECT_EQ(orders(), (std::vector<std::pair<int32_t, int32_t>>{{c.group, 1}}));
  }
  doubleClick(usage->model()->index(0, 0));  // "Devices"
  EXPECT_TRUE(orders().empty());
}

TEST_F(SecurityPageWidgetsTest, TheTestButtonTestsThisComputerAndItsListADevice) {
  MountWritable();
  Open(1310);
  auto* test = Find<QToolButton>("TestSecurity");
  ASSERT_NE(test, nullptr);
  test->click();
  auto* dialog = Dialog<TLoginTest>("LoginTest");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->TestSetup().toPlainText(), "Device: 'Localhost'\nAnonymous login");
  dialog->reject();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Dialog<TLoginTest>("LoginTest"), nullptr) << "the dialog is freed when it closes";

  // The arrow: the target list, the devices only (anna is a user).
  Find<QListWidget>("SecItems")->setCurrentRow(0);
  Find<QToolButton>("TestTargetsArrow")->click();
  auto* targets = Find<QListView>("TestTargets");
  ASSERT_NE(targets, nullptr);
  EXPECT_TRUE(targets->isVisible());
  ASSERT_EQ(targets->model()->rowCount(), 1);
  EXPECT_EQ(targets->model()->index(0, 0).data().toString(), "pc-01");
  emit targets->activated(targets->model()->index(0, 0));
  EXPECT_FALSE(targets->isVisible());
  dialog = Dialog<TLoginTest>("LoginTest");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->TestSetup().toPlainText(), "Device: 'pc-01'\nUsername: 'CORP\\scan'");
  dialog->reject();
}

TEST_F(SecurityPageWidgetsTest, TheAccessListAddsRefusesDeletesSeveralAndNumbersFromTheHighest) {
  MountWritable();
  Open(1304);
  auto* name = Find<QComboBox>("SearchForPC");
  auto* list = Find<QListWidget>("AccessBox");
  auto* add = Find<QPushButton>("Button7");
  auto* remove = Find<QPushButton>("DeleteAccess");
  auto* mine = Find<QLabel>("MyAccess");
  ASSERT_TRUE(name && list && add && remove && mine);
  ASSERT_EQ(name->count(), 1);
  EXPECT_EQ(name->itemText(0), "pc-01") << "the devices' names drop down";
  EXPECT_EQ(mine->text(), kAccessAllowedText);
  EXPECT_TRUE(mine->styleSheet().contains("green"));
  EXPECT_FALSE(remove->isEnabled());

  for (const char* text : {"ws;1", "ws-1", "WS-1", "ws-2", "ws-3", "ws-4"}) {
    TypeInto(*name, text);
    add->click();
  }
  EXPECT_EQ(Rows(*list), (QStringList{"ws-1", "ws-2", "ws-3", "ws-4"})) << "';' refused, a duplicate in other case too";
  TypeInto(*name, QString(40, 'x'));
  add->click();
  EXPECT_EQ(list->count(), 4);
  EXPECT_FALSE(window->StatusText().isEmpty()) << "a name over 32 bytes is refused with a status text";

  window->ApplyClick();
  ASSERT_NE(Model().PortTable(kPortMapWriteAccess), nullptr);
  EXPECT_EQ(Model().PortTable(kPortMapWriteAccess)->Count(), 4);

  // Two rows selected at once go in one Delete; Apply sends two removals.
  list->item(0)->setSelected(true);
  list->item(1)->setSelected(true);
  EXPECT_TRUE(remove->isEnabled());
  remove->click();
  EXPECT_EQ(Rows(*list), (QStringList{"ws-3", "ws-4"}));
  EXPECT_FALSE(remove->isEnabled());
  const size_t before = CommitsOf("PortMap_2").size();
  window->ApplyClick();
  EXPECT_EQ(CommitsOf("PortMap_2").size(), before + 2);
  // A new name takes one above the highest number kept (4), not count + 1
  // (3, which ws-3 keeps).
  TypeInto(*name, "ws-5");
  add->click();
  window->ApplyClick();
  std::vector<std::pair<std::string, uint32_t>> entries;
  Model().PortTable(kPortMapWriteAccess)->FillStrings(entries);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, uint32_t>>{{"ws-3", 3}, {"ws-4", 4}, {"ws-5", 5}}));
}

TEST_F(SecurityPageWidgetsTest, AConsoleThatShutsItselfOutIsAskedFirstAndThenShownRefusedInRed) {
  MountWritable();
  Open(1304);
  Find<QRadioButton>("Access_Deny")->click();  // deny all but an empty list
  window->ApplyClick();
  ASSERT_FALSE(recording.messages.shown.empty());
  EXPECT_EQ(recording.messages.shown[0].text, kAccessShutOutQuestion);
  EXPECT_FALSE(settings->IsChangeDenied()) << "No (the default) changes nothing";
  EXPECT_EQ(recording.messages.shown.size(), 1u) << "No is a choice, not a failure: no error box follows";
  EXPECT_FALSE(window->StatusText().startsWith("Not saved")) << window->StatusText().toStdString();
  EXPECT_TRUE(Commits().empty());

  recording.messages.answers.push_back(MessageResult::kYes);
  window->ApplyClick();
  EXPECT_TRUE(settings->IsChangeDenied());
  Open(1304);
  auto* mine = Find<QLabel>("MyAccess");
  EXPECT_EQ(mine->text(), kAccessDeniedText);
  EXPECT_TRUE(mine->styleSheet().contains("red"));
  EXPECT_FALSE(window->PageStack().currentWidget()->isEnabled());
}

TEST_F(SecurityPageWidgetsTest, TheIgnoreListOnDiscoveryDeletesByKeyAndIsSavedFirst) {
  PortMappings ignored(kPortMapIgnoredDevices);
  ignored.Add({1, "printer-1", false, false}, false);
  ignored.Add({2, "printer-2", false, false}, false);
  builder.AddPortBlock(ignored);
  MountWritable();
  Open(309);
  auto* list = Find<QListWidget>("IgnoreBox");
  auto* count = Find<QLabel>("IgnoreCount");
  ASSERT_TRUE(list && count);
  EXPECT_EQ(Rows(*list), (QStringList{"printer-1", "printer-2"}));
  EXPECT_EQ(count->text(), "2 devices in the ignore list");
  ASSERT_NE(Find<QWidget>("Discover_Win"), nullptr) << "the discovery options stay on the page";

  list->setCurrentRow(0);
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(Rows(*list), (QStringList{"printer-2"}));
  EXPECT_EQ(count->text(), "1 devices in the ignore list");
  window->ApplyClick();
  const auto commits = Commits();
  ASSERT_GE(commits.size(), 2u);
  EXPECT_EQ(commits[0].kind, "PortMap_1") << "the ignore list goes first";
  EXPECT_EQ(commits.back().kind, "_EngineC");
  EXPECT_EQ(Model().PortTable(kPortMapIgnoredDevices)->Count(), 1);
}

// A long sender typed on the mail server page: the sender line below it
// repeats it, and neither the page nor the window grows with it.
TEST_F(SecurityPageWidgetsTest, ALongSenderKeepsTheWindowsWidthAndEveryTextInPlace) {
  MountWritable();
  Open(1305);
  auto* sender = Find<QLineEdit>("SenderName");
  ASSERT_NE(sender, nullptr);
  ASSERT_TRUE(sender->isEnabled());
  QWidget& window = *sender->window();
  const int width = window.width();
  sender->clear();
  QTest::keyClicks(sender, "monitoring-and-alerting-notifications-for-the-whole-network@operations.example.org");
  QTest::qWait(1300);  // the window shows its page again each second
  ASSERT_NE(Find<QLabel>("Label45"), nullptr);
  EXPECT_TRUE(Find<QLabel>("Label45")->text().contains("monitoring-and-alerting"));
  EXPECT_EQ(Find<QLabel>("Label45")->toolTip(),
            "Sender: 'Quorvantis <monitoring-and-alerting-notifications-for-the-whole-network@operations.example.org>'")
      << "the line the page's width cuts shows whole in its tooltip";
  EXPECT_EQ(window.width(), width);
  const std::vector<std::string> faults = LayoutFaults(window);
  std::string all;
  for (const std::string& fault : faults) all += fault + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}

TEST_F(SecurityPageWidgetsTest, MailTestOpensTheSmtpTestWithThePagesValuesUnapplied) {
  MountWritable();
  ScriptedSmtpServer server;
  ASSERT_TRUE(server.Start());
  Open(1305);
  auto* serverName = Find<QLineEdit>("ServerName");
  auto* sender = Find<QLineEdit>("SenderName");
  auto* test = Find<QPushButton>("TestSMTP");
  ASSERT_TRUE(serverName && sender && test);
  ASSERT_NE(Find<QWidget>("SMTP_RequireTLS"), nullptr);
  serverName->clear();
  QTest::keyClicks(serverName, "127.0.0.1");
  sender->clear();
  QTest::keyClicks(sender, "monitor-at-corp");
  test->click();
  ASSERT_EQ(recording.messages.shown.size(), 1u);
  EXPECT_EQ(recording.messages.shown[0].text, kMailSenderIllegalText);
  EXPECT_EQ(Dialog<TSMTPTest>("SMTPTest"), nullptr);

  sender->clear();
  QTest::keyClicks(sender, "monitor@corp.local");
  Find<QSpinBox>("PortSMTP")->setValue(server.Port());
  test->click();
  auto* smtp = Dialog<TSMTPTest>("SMTPTest");
  ASSERT_NE(smtp, nullptr);
  EXPECT_TRUE(smtp->TestSetup().toPlainText().contains("127.0.0.1"));
  EXPECT_TRUE(smtp->TestSetup().toPlainText().contains(QString::number(server.Port())));
  smtp->TestReceiver().setText("ops@corp.local");
  smtp->SetTimeouts(2, 2);
  smtp->TestSMTPClick();
  for (int i = 0; i < 2000 && smtp->Testing(); ++i) QTest::qWait(10);
  EXPECT_EQ(server.MailsAccepted(), 1);
  EXPECT_TRUE(smtp->TestStatus().toPlainText().startsWith("Success!"));
  EXPECT_TRUE(CommitsOf(kCommitEngineB).empty()) << "the test applies nothing";
  smtp->reject();
}

// The fault: the test took the stored "Require TLS for the login", so a
// login to a server without STARTTLS was refused ("no TLS") until Apply.
// The test sends with the page's boxes as shown and still stores nothing.
TEST_F(SecurityPageWidgetsTest, MailTestTakesThePagesUnappliedTransportSecurity) {
  MountWritable();
  ScriptedSmtpServer server({.offerAuth = true});
  ASSERT_TRUE(server.Start());
  Open(1305);
  auto* requireTls = Find<QCheckBox>("SMTP_RequireTLS");
  auto* connect = Find<QComboBox>("SMTP_Connect");
  ASSERT_TRUE(requireTls && connect);
  ASSERT_TRUE(requireTls->isChecked()) << "stored: a login only over TLS";
  for (const auto& [name, text] : {std::pair{"ServerName", "127.0.0.1"}, {"SenderName", "monitor@corp.local"}}) {
    auto* edit = Find<QLineEdit>(name);
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  Find<QSpinBox>("PortSMTP")->setValue(server.Port());
  connect->setCurrentIndex(connect->findText("CORP\\scan | Scanner"));
  ASSERT_GE(connect->currentIndex(), 0);
  requireTls->click();  // unchecked on the page, not applied

  const auto send = [&] {
    Find<QPushButton>("TestSMTP")->click();
    auto* smtp = Dialog<TSMTPTest>("SMTPTest");
    EXPECT_NE(smtp, nullptr);
    if (smtp == nullptr) return QString();
    EXPECT_TRUE(smtp->TestSetup().toPlainText().contains("Username: 'CORP\\scan'"));
    smtp->TestReceiver().setText("ops@corp.local");
    smtp->SetTimeouts(2, 2);
    smtp->TestSMTPClick();
    for (int i = 0; i < 2000 && smtp->Testing(); ++i) QTest::qWait(10);
    const QString status = smtp->TestStatus().toPlainText();
    delete smtp;
    return status;
  };
  const QString status = send();
  EXPECT_TRUE(status.startsWith("Success!")) << status.toStdString();
  EXPECT_FALSE(status.contains("no TLS")) << status.toStdString();
  EXPECT_EQ(server.MailsAccepted(), 1);
  bool loggedIn = false;
  for (const std::string& line : server.Lines()) loggedIn = loggedIn || line.rfind("AUTH", 0) == 0;
  EXPECT_TRUE(loggedIn) << "the login went over the plain connection the page allows";

  // Nothing was stored: the service settings still ask for TLS, nothing
  // was committed, and the box checked again refuses the login.
  const RegistryServer* stored = ServiceSettingsServer(*settings);
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(stored->Settings().smtpRequireTls);
  EXPECT_TRUE(CommitsOf(kCommitEngineB).empty());
  requireTls->click();
  const QString refused = send();
  EXPECT_TRUE(refused.startsWith("Error!")) << refused.toStdString();
  EXPECT_TRUE(refused.contains("[Authentication refused: no TLS]")) << refused.toStdString();
  EXPECT_EQ(server.MailsAccepted(), 1);
}

TEST_F(SecurityPageWidgetsTest, AboutAndOnlinePagesDrawTheirOwnLayout) {
  MountWritable();
  Open(101);
  auto* version = Find<QLabel>("Version");
  ASSERT_NE(version, nullptr);
  EXPECT_TRUE(version->text().endsWith("  "));
  EXPECT_EQ(Find<QLabel>("Image1")->text(), kProductTitle) << "no picture ships: the product name shows";
  EXPECT_TRUE(Find<QPlainTextEdit>("TechUsage")->toPlainText().contains("libcurl"));
  EXPECT_FALSE(window->ApplyButton().isVisibleTo(window.get()));

  Open(102);
  auto* tabs = Find<QTabWidget>("PageControl1");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->count(), 3);
  EXPECT_FALSE(window->ApplyButton().isVisibleTo(window.get()));
  tabs->setCurrentIndex(2);
  EXPECT_TRUE(window->ApplyButton().isVisibleTo(window.get())) << "Apply only on the Settings tab";
  auto* enable = Find<QCheckBox>("KXO_Enable");
  ASSERT_NE(enable, nullptr);
  enable->click();
  EXPECT_FALSE(Find<QWidget>("KXO_Interval")->isEnabled());
  EXPECT_FALSE(Find<QWidget>("CheckNow")->isEnabled());
}

}  // namespace
}  // namespace qv::test
