// The settings window's page choice: "Apply" saves the active page only and
// a chosen page loads afresh, so edits of the active page that were not
// applied are asked about before another page (or the same page again)
// replaces them, whichever way the page is chosen: "No" keeps the page with
// the edits, "Yes" shows the chosen page and the edits are gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>

#include "common/records/port_mappings.h"
#include "console/framework/qt/limited_edits.h"
#include "console/settings/discovery_page.h"
#include "console/settings/engine_settings_page.h"
#include "console/settings/security_settings_pages.h"
#include "tests/console/settings/qt/settings_window_fixture.h"

namespace qv::test {
namespace {

class SettingsPageChangeTest : public SettingsWindowFixture {
 protected:
  // A click on the content tree's entry with that caption.
  void ClickContentEntry(const QString& caption) {
    RowTreeView& tree = window->IndexList();
    const QModelIndexList found = tree.model()->match(tree.model()->index(0, 0), Qt::DisplayRole, caption, 1,
                                                      Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << caption.toStdString();
    tree.scrollTo(found[0]);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(found[0]).center());
  }
  // The item of a group menu, by the group's and the page's captions.
  QAction* GroupMenuItem(const QString& group, const QString& caption) {
    for (QMenu* menu : window->findChild<QMenuBar*>()->findChildren<QMenu*>()) {
      if (menu->menuAction()->iconText() != group) continue;
      for (QAction* item : menu->actions()) {
        if (item->iconText() == caption) return item;
      }
    }
    return nullptr;
  }
  // The caption of the content entry the tree has selected.
  std::string SelectedEntry() { return window->IndexList().currentIndex().data().toString().toStdString(); }
  int32_t ActiveTag() { return window->Frame().Active() != nullptr ? window->Frame().Active()->Tag() : 0; }
};

TEST_F(SettingsPageChangeTest, AnotherPageIsChosenOnlyWhenTheUserLetsTheEditsGo) {
  MountWritable();
  TPreferences& preferences = Open(MailServerPage::kTag);
  auto* server = Find<QLineEdit>("ServerName");
  ASSERT_NE(server, nullptr);
  const QString stored = server->text();
  server->selectAll();
  QTest::keyClicks(server, "127.0.0.9");
  ASSERT_TRUE(preferences.HasUnappliedChanges());

  const struct {
    const char* way;
    std::function<void()> choose;
  } ways[] = {
      {"the content tree", [&] { ClickContentEntry(QStringLiteral("Settings")); }},
      {"the group menu", [&] { GroupMenuItem(QStringLiteral("Service"), QStringLiteral("Settings"))->trigger(); }},
      {"an order", [&] { preferences.HandleOrder({TPreferences::kKind, EngineSettingsPage::kTag, 0, 0}); }},
      {"the same page again", [&] { preferences.HandleOrder({TPreferences::kKind, MailServerPage::kTag, 0, 0}); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    const std::size_t asked = recording.messages.shown.size();
    recording.messages.answers = {MessageResult::kNo};
    way.choose();
    ASSERT_EQ(recording.messages.shown.size(), asked + 1) << "the choice asks";
    EXPECT_EQ(recording.messages.shown.back().text, TPreferences::kUnappliedPageQuestion);
    EXPECT_EQ(recording.messages.shown.back().buttons, MessageButtons::kYesNo);
    EXPECT_EQ(ActiveTag(), MailServerPage::kTag) << "\"No\" stays on the page";
    EXPECT_TRUE(server->isVisible()) << "the mail page is the one shown";
    EXPECT_EQ(server->text().toStdString(), "127.0.0.9") << "\"No\" keeps the edit";
    EXPECT_TRUE(preferences.HasUnappliedChanges());
    EXPECT_EQ(SelectedEntry(), "Mail server") << "the tree stays on the page";
  }

  // "Yes": the chosen page shows; the edit is gone, the mail page loads as
  // stored when it is chosen again, and nothing is asked then.
  recording.messages.answers = {MessageResult::kYes};
  ClickContentEntry(QStringLiteral("Settings"));
  EXPECT_EQ(ActiveTag(), EngineSettingsPage::kTag);
  EXPECT_EQ(SelectedEntry(), "Settings");
  EXPECT_FALSE(preferences.HasUnappliedChanges());
  const std::size_t asked = recording.messages.shown.size();
  ClickContentEntry(QStringLiteral("Mail server"));
  EXPECT_EQ(ActiveTag(), MailServerPage::kTag);
  EXPECT_EQ(Find<QLineEdit>("ServerName")->text(), stored);
  EXPECT_EQ(recording.messages.shown.size(), asked) << "nothing unapplied: nothing to ask";
}

// A number typed that is no value of its range is an edit not applied:
// choosing another page asks and "No" keeps it; Apply refuses it beside
// its edit and in the status bar, the focus on it, and saves nothing;
// "Yes" lets it go: Apply of the chosen page is not refused by it, and the
// page shows its stored value when chosen again. Before, the page was left
// unasked, and the text left on the hidden page refused every later Apply
// in silence.
TEST_F(SettingsPageChangeTest, ANumberThatIsNoValueIsAskedAboutAndRefusedWhereItIsSeen) {
  MountWritable();
  TPreferences& preferences = Open(EngineSettingsPage::kTag);
  preferences.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&preferences));
  auto* sleep = Find<NumberEdit>("Scan_Sleep");
  ASSERT_NE(sleep, nullptr);
  const QString stored = sleep->text();
  sleep->setFocus();
  sleep->selectAll();
  QTest::keyClicks(sleep, "-5");  // no part of it a value
  EXPECT_TRUE(preferences.HasUnappliedChanges());

  recording.messages.answers = {MessageResult::kNo};
  ClickContentEntry(QStringLiteral("Mail server"));
  ASSERT_EQ(recording.messages.shown.size(), 1u) << "the choice asks";
  EXPECT_EQ(recording.messages.shown.back().text, TPreferences::kUnappliedPageQuestion);
  EXPECT_EQ(ActiveTag(), EngineSettingsPage::kTag);
  EXPECT_EQ(sleep->text(), QStringLiteral("-5"));
  QCoreApplication::processEvents();
  const QModelIndexList selected = preferences.IndexList().selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0].data().toString(), QStringLiteral("Settings")) << "the tree shows the page that stays";

  QTest::mouseClick(&preferences.ApplyButton(), Qt::LeftButton);
  const QString range = QStringLiteral("Enter a value between 1 and 45");
  EXPECT_EQ(ShownRefusal(preferences), range);
  EXPECT_EQ(preferences.StatusText(), range);
  EXPECT_TRUE(sleep->hasFocus());
  EXPECT_EQ(recording.messages.shown.size(), 1u);

  recording.messages.answers = {MessageResult::kYes};
  ClickContentEntry(QStringLiteral("Mail server"));
  ASSERT_EQ(ActiveTag(), MailServerPage::kTag);
  QTest::mouseClick(&preferences.ApplyButton(), Qt::LeftButton);
  EXPECT_TRUE(ShownRefusal(preferences).isEmpty());
  EXPECT_EQ(ActiveTag(), MailServerPage::kTag);
  ClickContentEntry(QStringLiteral("Settings"));
  ASSERT_EQ(ActiveTag(), EngineSettingsPage::kTag);
  EXPECT_EQ(Find<NumberEdit>("Scan_Sleep")->text(), stored);
  EXPECT_FALSE(preferences.HasUnappliedChanges());
}

// Applied edits are nothing to ask about.
TEST_F(SettingsPageChangeTest, AppliedEditsLeaveThePageWithoutAQuestion) {
  MountWritable();
  TPreferences& preferences = Open(MailServerPage::kTag);
  auto* server = Find<QLineEdit>("ServerName");
  server->selectAll();
  QTest::keyClicks(server, "127.0.0.9");
  QTest::mouseClick(&preferences.ApplyButton(), Qt::LeftButton);
  ASSERT_EQ(preferences.StatusText().toStdString(), "Data saved");
  GroupMenuItem(QStringLiteral("Service"), QStringLiteral("Settings"))->trigger();
  EXPECT_EQ(ActiveTag(), EngineSettingsPage::kTag);
  ClickContentEntry(QStringLiteral("Mail server"));
  EXPECT_EQ(Find<QLineEdit>("ServerName")->text().toStdString(), "127.0.0.9");
  EXPECT_TRUE(recording.messages.shown.empty());
}

// A name deleted from the ignore list or the access list is a change as an
// added one is: leaving the page asks, "No" keeps the list as the user left
// it, "Yes" drops the deletion for good (the page shows the name again, and
// a later Apply of the page keeps it). Before, the page was left unasked
// and the list came back with the name.
TEST_F(SettingsPageChangeTest, ANameDeletedFromANameListIsAskedAboutOnLeavingThePage) {
  PortMappings ignored(kPortMapIgnoredDevices);
  ignored.Add({1, "printer-1", false, false}, false);
  ignored.Add({2, "printer-2", false, false}, false);
  builder.AddPortBlock(ignored);
  PortMappings access(kPortMapWriteAccess);
  access.Add({1, "kiosk-1", false, false}, false);
  access.Add({2, "kiosk-2", false, false}, false);
  builder.AddPortBlock(access);
  MountWritable();
  const struct {
    const char* list;
    int32_t page;
    const char* entry;
    const char* box;
    const char* remove;
    QStringList kept;
  } lists[] = {
      {"ignore list", DiscoveryPage::kTag, "Discovery", "IgnoreBox", "DeleteFromIgnore", {"printer-2"}},
      {"access list", AccessControlPage::kTag, "Access control", "AccessBox", "DeleteAccess", {"kiosk-2"}},
  };
  const auto rows = [this](const char* box) {
    QStringList shown;
    const auto* list = Find<QListWidget>(box);
    for (int i = 0; list != nullptr && i < list->count(); ++i) shown << list->item(i)->text();
    return shown;
  };
  for (const auto& c : lists) {
    SCOPED_TRACE(c.list);
    TPreferences& preferences = Open(c.page);
    const QStringList stored = rows(c.box);
    ASSERT_EQ(stored.size(), 2);
    Find<QListWidget>(c.box)->setCurrentRow(0);
    Find<QPushButton>(c.remove)->click();
    ASSERT_EQ(rows(c.box), c.kept);
    EXPECT_TRUE(preferences.HasUnappliedChanges());

    const std::size_t asked = recording.messages.shown.size();
    recording.messages.answers = {MessageResult::kNo};
    ClickContentEntry(QStringLiteral("Settings"));
    ASSERT_EQ(recording.messages.shown.size(), asked + 1) << "leaving the page asks";
    EXPECT_EQ(recording.messages.shown.back().text, TPreferences::kUnappliedPageQuestion);
    EXPECT_EQ(ActiveTag(), c.page) << "\"No\" stays on the page";
    EXPECT_EQ(rows(c.box), c.kept) << "\"No\" keeps the deletion";

    recording.messages.answers = {MessageResult::kYes};
    ClickContentEntry(QStringLiteral("Settings"));
    EXPECT_EQ(ActiveTag(), EngineSettingsPage::kTag);
    ClickContentEntry(QString::fromLatin1(c.entry));
    EXPECT_EQ(rows(c.box), stored) << "\"Yes\" dropped the deletion";
    EXPECT_FALSE(preferences.HasUnappliedChanges());
    preferences.ApplyClick();
    EXPECT_EQ(rows(c.box), stored) << "and a later Apply keeps the name";
  }
  EXPECT_TRUE(CommitsOf("PortMap_1").empty());
  EXPECT_TRUE(CommitsOf("PortMap_2").empty());
}

}  // namespace
}  // namespace qv::test
