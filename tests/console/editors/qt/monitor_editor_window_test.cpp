// The monitor editor off screen, over a database mounted by the console's
// settings object, opened and fed through the window-kind registry as the
// main window's drain would.
#include "console/editors/qt/monitor_editor_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextCursor>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/model/engine_data.h"
#include "common/records/monitor_object.h"
#include "console/editors/qt/select_form.h"
#include "console/framework/busy_count_token.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/send_check.h"
#include "console/framework/tova_core.h"
#include "tests/console/editors/room_texts.h"
#include "tests/console/editors/qt/editor_window_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/qt/escape_drill.h"
#include "tests/support/qt/type_text.h"

namespace qv {
namespace {

class MonitorWindowTest : public test::EditorWindowFixture {
 protected:
  MonitorWindowTest() {
    MonitorObject port;
    port.Image().id = 1;
    port.Image().kind = kMonitorKindPort;
    port.Image().revision = 1;
    port.SetName("Web port");
    port.SetPort(0, 80, true);
    builder.AddMonitor(port);
    builder.settings.highestMonitorId = 1;
    Start();
  }

  TMonitorEditor* Open() { return EditorWindowFixture::Open<TMonitorEditor>(12); }
  // One drain: the group-0 orders in order, the busy count kept.
  std::vector<int32_t> Drain() {
    std::vector<int32_t> commands;
    core->DrainOrders([&](const TovaOrderItem& order) {
      if (order.command == BusyCountToken::kRaise) ++busy;
      if (order.command == BusyCountToken::kLower) --busy;
      commands.push_back(order.command);
    });
    core->Refresh();
    return commands;
  }

  int busy = 0;
};

TEST_F(MonitorWindowTest, CommandOneOpensTheOverviewAndIsRefusedMidEdit) {
  TMonitorEditor* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Monitor Wizard");
  EXPECT_EQ(window->StatusPanel(0).text(), "1 monitors");
  EXPECT_EQ(window->NextButton().text(), "New");
  ASSERT_TRUE(window->SelectMonitor(1));
  EXPECT_EQ(window->DetailsBox().title(), "Details (Not used)");
  EXPECT_EQ(window->NextButton().text(), "Edit");

  window->NewClick();
  EXPECT_EQ(window->Pages().currentWidget()->objectName(), "Name");
  EXPECT_EQ(window->HandleOrder({12, 1, 0, 0}), 0);
  EXPECT_EQ(window->Pages().currentWidget()->objectName(), "Name");
}

TEST_F(MonitorWindowTest, ClosingMidEditGivesTheBusyCountBackBeforeTheClosedOrder) {
  TMonitorEditor* window = Open();
  window->NewClick();
  Drain();
  EXPECT_EQ(busy, 1);
  services.messages.answers = {MessageResult::kNo};
  window->close();
  EXPECT_EQ(Drain(), std::vector<int32_t>{}) << "a close kept by its question keeps the count";
  EXPECT_EQ(busy, 1);
  services.messages.answers = {MessageResult::kYes};
  window->close();
  const std::vector<int32_t> after = Drain();
  EXPECT_EQ(busy, 0);
  const auto lower = std::find(after.begin(), after.end(), BusyCountToken::kLower);
  const auto closed = std::find(after.begin(), after.end(), TovaWindowBase::kCloseRefresh);
  ASSERT_NE(lower, after.end());
  ASSERT_NE(closed, after.end());
  EXPECT_LT(lower, closed);
}

TEST_F(MonitorWindowTest, APortMonitorSavedThroughThePagesReachesTheCommitFile) {
  TMonitorEditor* window = Open();
  window->NewClick();
  QWidget* page = window->Pages().currentWidget();
  page->findChild<QLineEdit*>("Name_Name")->setText("Ssh");
  page->findChild<QButtonGroup*>()->button(MonitorTypeItem(kMonitorKindPort))->click();
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "PortScan");
  ASSERT_NE(window->PortForm(), nullptr);
  window->PortForm()->PortNumber().setValue(2222);
  window->PortForm()->AddPortNumberClick();
  window->NextClick();
  EXPECT_EQ(window->Pages().currentWidget()->objectName(), "Event");
  window->NextClick();
  EXPECT_EQ(window->Pages().currentWidget()->objectName(), "Targets");
  EXPECT_EQ(window->NextButton().text(), "Save");
  window->NextClick();
  EXPECT_EQ(window->Pages().currentWidget()->objectName(), "Overview");
  EXPECT_EQ(window->NextButton().text(), "Edit");
  EXPECT_EQ(window->StatusPanel(0).text(), "2 monitors");
  EXPECT_EQ(window->StatusPanel(3).text(), "");
  const MonitorObject* saved = settings->Model()->FindMonitor(2, false, false, false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetName(), "Ssh");
  EXPECT_EQ(saved->Image().ports.ports[0], 2222);
  EXPECT_TRUE(settings->refreshMonitors);
  Drain();
  EXPECT_EQ(busy, 0);
}

// The monitor's texts take no more than their fields store, in bytes, on a
// whole letter, typed or pasted; a query picked from the history that the
// monitor could not keep whole is refused with its size instead of being
// cut at the save; and the save stores what the edits show.
TEST_F(MonitorWindowTest, TheTextsStopAtTheirFieldsAndALongQueryFromTheHistoryIsRefused) {
  std::string longQuery = "SELECT Name, ProcessId FROM Win32_Process WHERE Name = '";
  longQuery += std::string(299 - longQuery.size(), 'p') + "'";
  ASSERT_EQ(longQuery.size(), 300u);
  settings->wmiQueries = {longQuery};
  TMonitorEditor* window = Open();
  window->NewClick();
  QWidget* page = window->Pages().currentWidget();
  auto* name = page->findChild<QLineEdit*>("Name_Name");
  const QString zoe = QString::fromStdString(test::kZoe);
  test::TypeText(name, zoe.repeated(4));  // 40 bytes: "Z" is the 31st, "o" would end on the 32nd
  EXPECT_EQ(name->text(), zoe.repeated(3) + QStringLiteral("Z"));
  page->findChild<QButtonGroup*>()->button(MonitorTypeItem(kMonitorKindWmi))->click();
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "WMI_SNMP");
  page = window->Pages().currentWidget();
  auto* nameSpace = page->findChild<QComboBox*>("NameSpace");
  nameSpace->setCurrentText(QStringLiteral("root\\cimv2"));
  auto* query = page->findChild<QComboBox*>("QueryString");
  auto* kinds = page->findChild<QComboBox*>("WMI_Data");
  kinds->setCurrentIndex(kinds->findData(kValueKindString));
  auto* compare = page->findChild<QComboBox*>("WMI_Warn");
  compare->setCurrentIndex(compare->findData(1));
  auto* text = page->findChild<QLineEdit*>("C_Edit");
  test::TypeText(text, QString(127, QChar(0x00EB)) + QStringLiteral("ab"));  // 254 bytes, then "a"
  EXPECT_EQ(text->text(), QString(127, QChar(0x00EB)) + QStringLiteral("a"));

  const int picked = query->findText(QString::fromStdString(longQuery));
  ASSERT_GE(picked, 0);
  query->setCurrentIndex(picked);
  EXPECT_EQ(query->currentText().size(), 300);
  const std::size_t before = services.messages.shown.size();
  window->NextClick();
  EXPECT_EQ(window->Pages().currentWidget()->objectName(), "WMI_SNMP");
  ASSERT_EQ(services.messages.shown.size(), before + 1);
  EXPECT_EQ(services.messages.shown.back().text, "The query would take 300 bytes; at most 255 are stored");
  EXPECT_EQ(query->currentText().toStdString(), longQuery) << "never cut in the user's hands";

  // Typed, a query as long stops at the field's end.
  std::string longTyped = "SELECT Caption, Handle FROM Win32_Process WHERE Caption = '";
  longTyped += std::string(299 - longTyped.size(), 'q') + "'";
  query->lineEdit()->clear();
  test::TypeText(query->lineEdit(), QString::fromStdString(longTyped));
  const std::string typed = longTyped.substr(0, 255);
  EXPECT_EQ(query->currentText().toStdString(), typed);
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Event");
  window->NextClick();
  window->NextClick();
  EXPECT_EQ(window->Pages().currentWidget()->objectName(), "Overview");
  const MonitorObject* saved = settings->Model()->FindMonitor(2, false, false, false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetName(), (zoe.repeated(3) + QStringLiteral("Z")).toStdString());
  EXPECT_EQ(saved->QueryText(), typed);
  EXPECT_EQ(saved->ExpectedText(), (QString(127, QChar(0x00EB)) + QStringLiteral("a")).toStdString());
}

// The user monitor's message, a memo, takes the 255 bytes its field
// stores: typed letters stop whole at the end, a paste that would not fit
// is refused whole with its size.
TEST_F(MonitorWindowTest, TheUsersMessageStopsAtItsField) {
  TMonitorEditor* window = Open();
  window->NewClick();
  QWidget* page = window->Pages().currentWidget();
  page->findChild<QLineEdit*>("Name_Name")->setText("Two logins");
  page->findChild<QButtonGroup*>()->button(MonitorTypeItem(kMonitorKindUserLogin))->click();
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "User");
  page = window->Pages().currentWidget();
  page->findChild<QCheckBox*>("WarnUser")->setChecked(true);
  auto* message = page->findChild<QPlainTextEdit*>("UserWarning");
  ASSERT_NE(message, nullptr);
  QTest::keyClicks(message, QStringLiteral("Log off"));
  QTest::keyClick(message, Qt::Key_Return);
  const QString line = QStringLiteral("Log off\n");  // 8 bytes
  ASSERT_EQ(message->toPlainText(), line);
  QGuiApplication::clipboard()->setText(QString(130, QChar(0x4EAC)));  // 390 bytes: 82 letters would fit
  QTest::keyClick(message, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(message->toPlainText(), line);
  EXPECT_EQ(ShownRefusal(*window), QStringLiteral("Not pasted: 398 bytes, this field holds 255"));
  QGuiApplication::clipboard()->setText(QString(82, QChar(0x4EAC)));
  QTest::keyClick(message, Qt::Key_V, Qt::ControlModifier);
  const QString kept = line + QString(82, QChar(0x4EAC));  // 8 + 246 = 254 bytes
  EXPECT_EQ(message->toPlainText(), kept);
  test::TypeText(message, QString(QChar(0x00EB)));  // two bytes: no room
  test::TypeText(message, QStringLiteral("!"));      // the 255th byte
  test::TypeText(message, QStringLiteral("?"));
  EXPECT_EQ(message->toPlainText(), kept + QStringLiteral("!"));
  window->NextClick();
  window->NextClick();
  window->NextClick();
  const MonitorObject* saved = settings->Model()->FindMonitor(2, false, false, false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ReadFixedText(saved->Image().user.texts[2]), (kept + QStringLiteral("!")).toStdString());
}

// The event severity takes the two digits 99 needs: a third refuses the
// entry (the severity stays, never cut to its first two digits), a value
// outside 1 to 99 is refused with the range, and what is typed is saved.
TEST_F(MonitorWindowTest, TheSeverityStoresWhatIsTypedOrSaysTheRange) {
  TMonitorEditor* window = Open();
  window->NewClick();
  QWidget* page = window->Pages().currentWidget();
  page->findChild<QLineEdit*>("Name_Name")->setText("Ssh");
  page->findChild<QButtonGroup*>()->button(MonitorTypeItem(kMonitorKindPort))->click();
  window->NextClick();
  window->PortForm()->PortNumber().setValue(22);
  window->PortForm()->AddPortNumberClick();
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Event");
  auto* severity = window->Pages().currentWidget()->findChild<NumberEdit*>("SeverityLevel");
  ASSERT_NE(severity, nullptr);
  const int start = severity->value();
  const struct {
    QString typed;
    int shown;
    bool refused;
  } cases[] = {{"150", start, true}, {"0", start, true}, {"-5", start, true}, {"75", 75, false}, {"100", 75, true},
               {"075", 75, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    QString said;
    const QMetaObject::Connection heard =
        QObject::connect(severity, &NumberEdit::Refused, [&said](const QString& text) { said = text; });
    severity->selectAll();
    QTest::keyClicks(severity, c.typed);
    QTest::keyClick(severity, Qt::Key_Return);
    QObject::disconnect(heard);
    EXPECT_EQ(severity->text(), c.refused ? c.typed : QString::number(c.shown));
    EXPECT_EQ(said, c.refused ? QStringLiteral("Enter a value between 1 and 99") : QString());
    if (c.refused) {
      // Next reads the entry whole: the wizard stays on the page.
      window->NextClick();
      EXPECT_EQ(window->Pages().currentWidget()->objectName(), "Event");
    }
  }
  window->NextClick();
  window->NextClick();
  const MonitorObject* saved = settings->Model()->FindMonitor(2, false, false, false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Image().severity, 75);
}

// The OID box offers the OIDs used before in a pop-up as the user types;
// none is written into the text: an OID typed that begins a longer one of
// the history is saved as typed.
TEST_F(MonitorWindowTest, TheOidTypedIsSavedAndTheHistoryIsOnlyOffered) {
  settings->snmpOids = {".1.3.6.1.2.1.1.5.0"};
  TMonitorEditor* window = Open();
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  window->NewClick();
  QWidget* page = window->Pages().currentWidget();
  page->findChild<QLineEdit*>("Name_Name")->setText("Uptime");
  page->findChild<QButtonGroup*>()->button(MonitorTypeItem(kMonitorKindSnmp))->click();
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "WMI_SNMP");
  page = window->Pages().currentWidget();
  auto* oid = page->findChild<QComboBox*>("NameSpace");
  ASSERT_NE(oid, nullptr);
  ASSERT_GE(oid->findText(QStringLiteral(".1.3.6.1.2.1.1.5.0")), 0);
  auto* kinds = page->findChild<QComboBox*>("WMI_Data");
  kinds->setCurrentIndex(kinds->findData(kValueKindString));
  auto* compare = page->findChild<QComboBox*>("WMI_Warn");
  compare->setCurrentIndex(compare->findData(1));
  page->findChild<QLineEdit*>("C_Edit")->setText(QStringLiteral("up"));

  const QString typed = QStringLiteral(".1.3.6.1.2.1.1");
  oid->lineEdit()->clear();
  oid->setFocus();
  QTest::keyClicks(oid->lineEdit(), typed);
  EXPECT_EQ(oid->currentText(), typed);
  ASSERT_NE(oid->completer(), nullptr);
  EXPECT_TRUE(oid->completer()->popup()->isVisible()) << "the history is offered";
  QTest::keyClick(oid->completer()->popup(), Qt::Key_Escape);
  EXPECT_EQ(oid->currentText(), typed);
  QTest::mouseClick(&window->NextButton(), Qt::LeftButton);
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Event");
  window->NextClick();
  window->NextClick();
  const MonitorObject* saved = settings->Model()->FindMonitor(2, false, false, false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Location(), typed.toStdString());
}

// An address-range monitor's page: the check box that turns the
// exceptions on says what it does, and enables the list of addresses.
TEST_F(MonitorWindowTest, TheRangeExceptionsCheckBoxIsLabelled) {
  TMonitorEditor* window = Open();
  window->NewClick();
  QWidget* page = window->Pages().currentWidget();
  page->findChild<QLineEdit*>("Name_Name")->setText("Lab range");
  page->findChild<QButtonGroup*>()->button(MonitorTypeItem(kMonitorKindIpRange))->click();
  window->NextClick();
  QWidget* range = window->Pages().currentWidget();
  ASSERT_EQ(range->objectName(), "PortScan");
  auto* enable = range->findChild<QCheckBox*>("Port_EnableEx");
  auto* list = range->findChild<QListWidget*>("Port_Ex");
  ASSERT_NE(enable, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(enable->text().trimmed().isEmpty());
  EXPECT_FALSE(list->isEnabled());
  enable->click();
  EXPECT_TRUE(list->isEnabled());
  window->CancelClick();
}

// "Browse" on the query page opens the browser of the monitor's kind with
// what the page holds: the WMI browser reads its text as a query, then "|"
// and a namespace. It was sent the namespace alone, so the browser ran
// "root\cimv2" as its query.
TEST_F(MonitorWindowTest, BrowseSendsTheBrowserTheTextItReads) {
  struct Case {
    int kind;
    int group;
    const char* first;
    const char* query;
    const char* sent;
  };
  for (const Case& c : {Case{kMonitorKindWmi, 4, "root\\cimv2", "SELECT FreeSpace FROM Win32_LogicalDisk",
                             "SELECT FreeSpace FROM Win32_LogicalDisk|root\\cimv2"},
                        Case{kMonitorKindSnmp, 14, "1.3.6.1.2.1.1.3.0", "", "1.3.6.1.2.1.1.3.0"}}) {
    SCOPED_TRACE(c.sent);
    TMonitorEditor* window = Open();
    ASSERT_NE(window, nullptr);
    window->NewClick();
    QWidget* page = window->Pages().currentWidget();
    page->findChild<QLineEdit*>("Name_Name")->setText("Query");
    page->findChild<QButtonGroup*>()->button(MonitorTypeItem(c.kind))->click();
    window->NextClick();
    QWidget* query = window->Pages().currentWidget();
    ASSERT_EQ(query->objectName(), "WMI_SNMP");
    query->findChild<QComboBox*>("NameSpace")->setEditText(QString::fromUtf8(c.first));
    if (*c.query != '\0') query->findChild<QComboBox*>("QueryString")->setEditText(QString::fromUtf8(c.query));
    TovaOrder* record = nullptr;
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->window == window) record = entry->record;
    }
    ASSERT_NE(record, nullptr);
    record->TakeOrders();
    query->findChild<QPushButton*>("LaunchBrowser")->click();
    const std::vector<TovaOrderItem> orders = record->TakeOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].group, c.group);
    EXPECT_EQ(orders[0].command, 2);
    ASSERT_NE(orders[0].Payload<std::string>(), nullptr);
    EXPECT_EQ(*orders[0].Payload<std::string>(), c.sent);
    window->CancelClick();
  }
}

TEST_F(MonitorWindowTest, AnEmptyNameIsRefusedWithItsMessage) {
  TMonitorEditor* window = Open();
  window->NewClick();
  window->NextClick();
  EXPECT_EQ(window->Pages().currentWidget()->objectName(), "Name");
  ASSERT_FALSE(services.messages.shown.empty());
  EXPECT_EQ(services.messages.shown.back().text, "Please enter a name for this monitor");
}

// The wizard's "Connect as" list and the overview's pop-up menu take the
// Escape that closes them; an edit started and not saved is asked about
// however the window closes. Before, the list's Escape closed the window
// and the edit was gone.
TEST_F(MonitorWindowTest, EscapeClosesWhatIsOnTopAndAnUnsavedEditIsAskedAbout) {
  TMonitorEditor* window = Open();
  ASSERT_TRUE(window->SelectMonitor(1));
  auto* tree = window->findChild<QAbstractItemView*>("DeviceList");
  ASSERT_NE(tree, nullptr);
  const QRect row = tree->visualRect(tree->currentIndex());
  test::ExpectEscapeClosesOnlyWhatOpens(*window, [&] {
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, tree->viewport()->mapTo(window, row.center()));
  });
  EXPECT_FALSE(window->HasUnappliedChanges()) << "the Overview holds no edit";

  test::FindAction(*window, "New")->trigger();
  QWidget* page = window->Pages().currentWidget();
  ASSERT_EQ(page->objectName(), "Name");
  QTest::keyClicks(page->findChild<QLineEdit*>("Name_Name"), "Disk C");
  page->findChild<QButtonGroup*>()->button(MonitorTypeItem(kMonitorKindWmi))->click();
  test::ExpectEscapeClosesOnlyTheList(*window, *page->findChild<QComboBox*>("SecLogin"));
  test::ExpectClosesAskAboutUnappliedChanges(
      *window, services.messages,
      [&] {
        return window->Pages().currentWidget() == page && page->findChild<QLineEdit*>("Name_Name")->text() == "Disk C";
      },
      [&] { test::FindAction(*window, "Close")->trigger(); });
}

TEST_F(MonitorWindowTest, CancelledEditsAndTheUnmountCloseWithoutAsking) {
  TMonitorEditor* window = Open();
  window->NewClick();
  window->CancelClick();
  EXPECT_FALSE(window->HasUnappliedChanges());
  test::PressEscape(*window);
  EXPECT_EQ(window->Status(), -1);
  core->Refresh();

  // Mid-edit, the database goes: the next order closes the editor.
  window = Open();
  window->NewClick();
  ASSERT_TRUE(window->HasUnappliedChanges());
  settings->UnmountDatabase();
  for (int i = 0; i < 500 && settings->IsMounted(); ++i) {
    settings->Poll(false);
    QTest::qWait(2);
  }
  ASSERT_FALSE(settings->IsMounted());
  EXPECT_EQ(window->HandleOrder({12, 1, 0, 0}), 0);
  EXPECT_EQ(window->Status(), -1);
  EXPECT_TRUE(services.messages.shown.empty());
}

// The delete question is a modal box; while it is up the console may mount
// the database again: the selected row's monitor belongs to the model as it
// was and is gone. The Yes that follows sends nothing, and the window says
// why, whether the new mount takes changes or not.
TEST_F(MonitorWindowTest, ADeleteConfirmedAfterTheDatabaseWasMountedAgainSendsNothing) {
  struct Case {
    bool readOnly;
    const char* status;
  };
  for (const Case& c : {Case{false, kSendRefusedRemounted}, Case{true, kSendRefusedDenied}}) {
    SCOPED_TRACE(c.readOnly ? "mounted again read-only" : "mounted again");
    TMonitorEditor* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->SelectMonitor(1));
    services.messages.answers = {MessageResult::kYes};
    services.messages.whileShown = [this, c] { RewriteAndMountAgain(c.readOnly); };
    window->DeleteClick();
    EXPECT_FALSE(std::filesystem::exists(home.Path() / "net_commit.bdat")) << "nothing was sent";
    EXPECT_EQ(window->StatusPanel(3).text().toStdString(), c.status);
  }
}

}  // namespace
}  // namespace qv
