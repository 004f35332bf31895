// The notification centre window off screen: (18, 1) fills its pages, the
// filters and the ignore mark rebuild the list, a double click opens the
// source's window, Apply commits or writes by page and says what it could
// not save (on the system notifications page only the thresholds the user
// changed), a stuck window leaves (18, 1) to a new one.
#include "console/tools/qt/notification_center.h"

#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>

#include "common/settings/registry_server.h"
#include "tests/support/file_contents.h"
#include "tests/console/tools/qt/tool_window_fixture.h"
#include "tests/support/qt/escape_drill.h"

namespace qv {
namespace {

class NotificationCenterTest : public test::ToolWindowFixture {
 protected:
  TNotificationCenter* OpenCentre() {
    StartCore();
    core->RegisterFactory(18, TNotificationCenter::Factory(bundle, *settings));
    EXPECT_EQ(Order(18, 1), 1);
    return Open<TNotificationCenter>(18);
  }
};

TEST_F(NotificationCenterTest, OrderOneFillsTheListAndTheSettingPages) {
  MountDatabase();
  LoadServiceSettings();
  AddEveryPattern();
  RegistryServer* server = ServiceSettingsServer(*settings);
  server->Settings().warningEventSize = 3072;
  server->Settings().smtpNoticeRetr = "ops@corp.local";
  Model().store.engineOptions |= kEngineOptionNotifications;
  Model().store.mailTargets = 0x02 | 0x20 | 0x80;
  TNotificationCenter* window = OpenCentre();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->StatusText(0), "5 notifications");
  EXPECT_EQ(window->StatusText(1), "Ignored: 1");
  EXPECT_TRUE(window->EnableNotifications().isChecked());
  EXPECT_TRUE(window->Box(2, 0).isChecked());
  EXPECT_FALSE(window->Box(2, 3).isChecked());
  EXPECT_EQ(window->MailTargets().text(), "ops@corp.local");
  EXPECT_EQ(window->CurrentMailserver().text(), "The mail server is not specified");
  EXPECT_TRUE(window->SysEventLog().isChecked());
  EXPECT_EQ(window->EventSize().value(), 3);
  EXPECT_FALSE(window->SysServiceLog().isChecked());
  EXPECT_FALSE(window->ApplyButton().isVisibleTo(window));

  window->ShowIgnored().trigger();
  EXPECT_EQ(window->StatusText(0), "6 notifications");
  window->OkFilter().trigger();
  EXPECT_EQ(window->StatusText(0), "4 notifications");
  EXPECT_EQ(window->Tree().Size(), 4u);

  // A header click sorts by the column's text.
  window->List().model()->sort(0, Qt::DescendingOrder);
  QAbstractItemModel& rows = *window->List().model();
  for (int i = 1; i < rows.rowCount(); ++i) {
    EXPECT_GE(rows.index(i - 1, 0).data().toString().compare(rows.index(i, 0).data().toString(), Qt::CaseInsensitive),
              0);
  }

  // A data-changed broadcast does not rebuild the list.
  AddEvent(0, 0, false, kEventKindNotification, {}, "another");
  core->Dispatch(0, {0, TovaWindowBase::kDataChanged, 0, 0});
  EXPECT_EQ(window->Tree().Size(), 4u);
}

TEST_F(NotificationCenterTest, IgnoreMarkFollowsTheSelectedRowsEvent) {
  MountDatabase();
  AddEveryPattern();
  TNotificationCenter* window = OpenCentre();
  ASSERT_NE(window, nullptr);
  window->OverviewPopPopup();
  EXPECT_FALSE(window->IgnoreAction().isEnabled()) << "no row selected";

  ASSERT_TRUE(window->SelectRow(0));
  window->OverviewPopPopup();
  EXPECT_TRUE(window->IgnoreAction().isEnabled());
  EXPECT_FALSE(window->IgnoreAction().isChecked());
  window->IgnoreAction().trigger();
  EXPECT_TRUE(Model().Events()[0]->HasFlag(kEventFlagHandled));
  EXPECT_EQ(window->StatusText(1), "Ignored: 2");
  EXPECT_EQ(window->StatusText(0), "4 notifications");
  EXPECT_EQ(Commits().size(), 1u);

  // A row whose address now holds another event: disabled, nothing changes.
  ASSERT_TRUE(window->SelectRow(0));
  EventObject other(3, 1, false, kEventKindNotification);
  *Model().Events()[1] = other;
  window->OverviewPopPopup();
  EXPECT_FALSE(window->IgnoreAction().isEnabled());
  window->IgnoreAction().setChecked(true);
  window->Ignore1Click();
  EXPECT_FALSE(Model().Events()[1]->HasFlag(kEventFlagHandled));
  EXPECT_EQ(Commits().size(), 1u);
}

TEST_F(NotificationCenterTest, DoubleClickOpensTheSourcesWindowAndNothingForDomainZero) {
  MountDatabase();
  AddEveryPattern();
  TNotificationCenter* window = OpenCentre();
  ASSERT_NE(window, nullptr);
  const struct {
    int row;
    std::vector<std::pair<int32_t, OrderValue>> orders;
  } cases[] = {{0, {{1, 1}, {2, 1}}}, {3, {{17, 4}}}, {4, {}}};
  for (const auto& c : cases) {
    offered.clear();
    ASSERT_TRUE(window->SelectRow(c.row));
    window->NotificationListDblClick();
    Drain();
    std::vector<std::pair<int32_t, OrderValue>> seen;
    for (const TovaOrderItem& order : offered) {
      if (order.command == 4 || order.command == 2) seen.emplace_back(order.group, order.data);
    }
    EXPECT_EQ(seen, c.orders) << "row " << c.row;
  }
}

TEST_F(NotificationCenterTest, ApplyByPage) {
  MountDatabase();
  LoadServiceSettings();
  TNotificationCenter* window = OpenCentre();
  ASSERT_NE(window, nullptr);
  // Overview: nothing, and nothing is said.
  window->ApplyChangesClick();
  EXPECT_EQ(window->StatusText(2), "");
  EXPECT_TRUE(Commits().empty());
  EXPECT_FALSE(Registry().OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Commit", false));

  window->Tabs().setCurrentIndex(TNotificationCenter::kSetup);
  EXPECT_TRUE(window->ApplyButton().isVisibleTo(window));
  window->EnableNotifications().setChecked(true);
  window->ColumnAll(0, false);
  window->ColumnAll(1, true);
  window->ColumnAll(2, false);
  window->Box(2, 3).setChecked(true);
  window->ApplyChangesClick();
  EXPECT_EQ(window->StatusText(2), "Data saved") << "an Apply that saved says so";
  const EngineDataStore& store = Model().store;
  EXPECT_EQ(store.informationLogTargets & 0x82u, 0x80u);
  EXPECT_EQ(store.eventFileTargets & 0x3F2u, 0x372u);
  EXPECT_EQ(store.mailTargets & 0x82u, 0x02u);
  ASSERT_EQ(Commits().size(), 1u);
  EXPECT_EQ(Commits()[0].kind, "_Engine");

  window->Tabs().setCurrentIndex(TNotificationCenter::kSystemNotifications);
  window->SysServiceLog().setChecked(true);
  window->ServiceSize().setValue(2);
  window->ApplyChangesClick();
  Registry key;
  ASSERT_TRUE(key.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Commit", false));
  int32_t kilobytes = 0;
  EXPECT_TRUE(key.ReadInteger("WarningLogSize", kilobytes).Ok());
  EXPECT_EQ(kilobytes, 2048);
}

// The page stored every threshold it showed, so a threshold another console
// changed after the page was filled went back in "\Commit". Only the one
// the user changed is written; the other keeps the value read since.
TEST_F(NotificationCenterTest, SystemNotificationsApplyWritesOnlyTheThresholdTheUserChanged) {
  const std::string service = "\\Software\\KX Software\\Quorvantis Pro\\Service";
  MountDatabase();
  {
    Registry key;
    ASSERT_TRUE(key.OpenKey(service, true));
    ASSERT_TRUE(key.WriteInteger("WarningEventSize", 3072).Ok());
  }
  LoadServiceSettings();
  TNotificationCenter* window = OpenCentre();
  ASSERT_NE(window, nullptr);
  window->Tabs().setCurrentIndex(TNotificationCenter::kSystemNotifications);
  ASSERT_TRUE(window->SysEventLog().isChecked());
  ASSERT_EQ(window->EventSize().value(), 3);

  // Another console's change reaches "\Service" and this console reads it.
  {
    Registry key;
    ASSERT_TRUE(key.OpenKey(service, false));
    ASSERT_TRUE(key.WriteInteger("WarningEventSize", 5120).Ok());
  }
  RegistryServer* server = ServiceSettingsServer(*settings);
  ASSERT_GT(server->Run(false), 0);

  window->SysServiceLog().setChecked(true);
  window->ServiceSize().setValue(2);
  window->ApplyChangesClick();
  EXPECT_EQ(window->StatusText(2), "Data saved");
  Registry key;
  ASSERT_TRUE(key.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Commit", false));
  int32_t kilobytes = 0;
  EXPECT_TRUE(key.ReadInteger("WarningLogSize", kilobytes).Ok());
  EXPECT_EQ(kilobytes, 2048);
  EXPECT_FALSE(key.ValueExists("WarningEventSize")) << "the threshold the user left is not written";
  EXPECT_EQ(server->Settings().warningEventSize, 5120);
}

// The fault: "abc" said "Data saved" though the engine mails notifications
// only to a text of 6 characters or more. A text the engine cannot mail to
// is refused with the reason, nothing stored or written, the page keeping
// what was typed; an empty text still switches forwarding off.
TEST_F(NotificationCenterTest, MailForwardingTheEngineCannotMailToIsRefusedWithTheReason) {
  MountDatabase();
  LoadServiceSettings();
  RegistryServer* server = ServiceSettingsServer(*settings);
  server->Settings().smtpNoticeRetr = "ops@corp.local";
  TNotificationCenter* window = OpenCentre();
  ASSERT_NE(window, nullptr);
  window->Tabs().setCurrentIndex(TNotificationCenter::kMailForward);
  struct Case {
    const char* typed;
    const char* status;
  };
  const Case refused[] = {
      {"abc", "Not saved: the engine forwards notifications only to an address of at least 6 characters"},
      {"a@b.c", "Not saved: the engine forwards notifications only to an address of at least 6 characters"},
      {"ops-team", "Not saved: 'ops-team' is no mail address, it holds no \"@\""},
      {"ops@corp.local, boss@", "Not saved: 'boss@' is no mail address, nothing comes after its \"@\""},
      {";;;;;;", "Not saved: the forwarding text names no mail address"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.typed);
    window->MailTargets().clear();
    QTest::keyClicks(&window->MailTargets(), c.typed);
    QTest::mouseClick(&window->ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(window->StatusText(2), c.status);
    EXPECT_EQ(window->MailTargets().text(), c.typed) << "the page keeps what was typed";
    EXPECT_TRUE(window->HasUnappliedChanges());
    EXPECT_EQ(server->Settings().smtpNoticeRetr, "ops@corp.local");
    EXPECT_FALSE(Registry().OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Commit", false)) << "nothing written";
  }

  for (const char* accepted : {"Jane Doe <jdoe@corp.local>; ops@corp.local", ""}) {
    SCOPED_TRACE(accepted);
    window->MailTargets().clear();
    QTest::keyClicks(&window->MailTargets(), accepted);
    QTest::mouseClick(&window->ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(window->StatusText(2), "Data saved");
    EXPECT_FALSE(window->HasUnappliedChanges());
    Registry key;
    ASSERT_TRUE(key.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Commit", false));
    std::string stored;
    EXPECT_TRUE(key.ReadString("SMTP_NoticeRetr", stored).Ok());
    EXPECT_EQ(stored, accepted);
  }
}

// The list's pop-up menu takes the Escape that closes it; an address typed
// on "Mail forwarding" and not applied is asked about before a close.
TEST_F(NotificationCenterTest, EscapeClosesTheMenuOnlyAndUnappliedPagesAreAskedAbout) {
  MountDatabase();
  LoadServiceSettings();
  AddEveryPattern();
  Model().store.engineOptions |= kEngineOptionNotifications;
  TNotificationCenter* window = OpenCentre();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->HasUnappliedChanges());
  window->Tabs().setCurrentIndex(TNotificationCenter::kMailForward);
  QTest::keyClicks(&window->MailTargets(), "ops@corp.local");
  window->Tabs().setCurrentIndex(TNotificationCenter::kOverview);
  ASSERT_TRUE(window->SelectRow(0));
  const QRect row = window->List().visualRect(window->List().currentIndex());
  test::ExpectEscapeClosesOnlyWhatOpens(*window, [&] {
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                      window->List().viewport()->mapTo(window, row.center()));
  });
  test::ExpectClosesAskAboutUnappliedChanges(
      *window, services.messages, [&] { return window->MailTargets().text() == "ops@corp.local"; },
      [&] { test::FindAction(*window, "Close")->trigger(); });
}

TEST_F(NotificationCenterTest, AnAppliedPageClosesWithoutAsking) {
  MountDatabase();
  LoadServiceSettings();
  TNotificationCenter* window = OpenCentre();
  ASSERT_NE(window, nullptr);
  window->Tabs().setCurrentIndex(TNotificationCenter::kSystemNotifications);
  window->ServiceSize().stepUp();
  EXPECT_TRUE(window->HasUnappliedChanges());
  QTest::mouseClick(&window->ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(window->StatusText(2), "Data saved");
  EXPECT_FALSE(window->HasUnappliedChanges());
  QTest::mouseClick(&window->CloseButton(), Qt::LeftButton);
  EXPECT_EQ(window->Status(), -1);
  EXPECT_TRUE(services.messages.shown.empty());
}

// The fault: refused commits and skipped writes were silent.
TEST_F(NotificationCenterTest, ApplySaysWhatWasNotSaved) {
  builder.settings.engineOptions |= kEngineOptionWriteAccessDeny;
  MountDatabase();
  TNotificationCenter* window = OpenCentre();
  ASSERT_NE(window, nullptr);
  window->Tabs().setCurrentIndex(TNotificationCenter::kSetup);
  window->ColumnAll(0, true);
  window->ApplyChangesClick();
  EXPECT_NE(window->StatusText(2).find("Not committed"), std::string::npos) << window->StatusText(2);
  EXPECT_NE(window->StatusText(2).find("Settings not saved"), std::string::npos) << window->StatusText(2);
  EXPECT_EQ(Model().store.informationLogTargets & 0x20u, 0x20u) << "the model keeps the change";
  window->Tabs().setCurrentIndex(TNotificationCenter::kOverview);
  EXPECT_EQ(window->StatusText(2), "") << "a page change clears panel 2";
}

TEST_F(NotificationCenterTest, RefusedIgnoreMarkIsSaid) {
  builder.settings.engineOptions |= kEngineOptionWriteAccessDeny;
  MountDatabase();
  AddEveryPattern();
  TNotificationCenter* window = OpenCentre();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->SelectRow(0));
  window->OverviewPopPopup();
  window->IgnoreAction().trigger();
  EXPECT_EQ(window->StatusText(2), "Not committed: the write-access list of the database does not let '" +
                                       Model().senderName + "' commit");
  EXPECT_TRUE(Model().Events()[0]->HasFlag(kEventFlagHandled)) << "the model keeps the mark";
  EXPECT_TRUE(settings->TakeCommitErrors().empty()) << "said here, not by the main window as well";
}

// The fault: a change refused because the database was moved away said
// "Not committed: error -5" here, and the reason in a second box of the
// main window's. It is said once, here, in words.
TEST_F(NotificationCenterTest, AChangeForAMovedDatabaseSaysWhyOnce) {
  MountDatabase();
  LoadServiceSettings();
  AddEveryPattern();
  TNotificationCenter* window = OpenCentre();
  ASSERT_NE(window, nullptr);
  std::filesystem::rename(Db(), home.Path() / "moved.ydb");
  ASSERT_TRUE(window->SelectRow(0));
  window->OverviewPopPopup();
  window->IgnoreAction().trigger();
  const std::string moved = "Not committed: The database was moved away: '" + Db() + "'";
  EXPECT_EQ(window->StatusText(2).rfind(moved, 0), 0u) << window->StatusText(2);
  EXPECT_TRUE(settings->TakeCommitErrors().empty());

  window->Tabs().setCurrentIndex(TNotificationCenter::kSetup);
  window->ColumnAll(0, true);
  window->ApplyChangesClick();
  EXPECT_EQ(window->StatusText(2).rfind(moved, 0), 0u) << window->StatusText(2);
  EXPECT_EQ(window->StatusText(2).find("error -5"), std::string::npos);
  EXPECT_TRUE(settings->TakeCommitErrors().empty());
  EXPECT_TRUE(services.messages.shown.empty());
}

TEST_F(NotificationCenterTest, StuckWindowLeavesOrderOneToANewWindow) {
  MountDatabase();
  TNotificationCenter* window = OpenCentre();
  ASSERT_NE(window, nullptr);
  window->StickAction()->trigger();
  EXPECT_TRUE(window->Frozen());
  EXPECT_EQ(Order(18, 1), 1);
  EXPECT_EQ(Count(18), 2u);
  EXPECT_EQ(Open<TNotificationCenter>(18, 0), window);
}

TEST_F(NotificationCenterTest, CopiesEscapeTheTexts) {
  MountDatabase();
  AddEvent(0, 0, false, kEventKindNotification, {}, "a <b>bold</b> & size");
  TNotificationCenter* window = OpenCentre();
  ASSERT_NE(window, nullptr);
  window->Clipboard1Click(0);
  EXPECT_EQ(services.clipboard.text.rfind("Notifications\r\n", 0), 0u) << services.clipboard.text;
  window->Clipboard1Click(1);
  ASSERT_EQ(services.shell.opened.size(), 1u);
  const std::string page = test::ReadFile(services.shell.opened[0]);
  EXPECT_NE(page.find("<table"), std::string::npos);
  EXPECT_EQ(page.find("<b>bold</b>"), std::string::npos) << "event texts are escaped";
}

}  // namespace
}  // namespace qv
