// The settings window keeping what it shows true to the model and to the
// user: the "Connect as" lists of "_Settings" and "Mail server" follow the
// logins added and deleted on "_Security" (and a data change), each item
// carrying its login id, the stored login selected by id and a stored login
// that is gone selected nowhere; the 1-second refresh leaves a spin box the
// user is typing into alone; "_Location and backup" refuses a folder that
// does not exist with its reason.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>

#include "common/model/engine_data.h"
#include "common/settings/registry_server.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/settings/qt/login_dialogs.h"
#include "console/settings/security_settings_pages.h"
#include "console/tools/service_settings_access.h"
#include "tests/console/settings/qt/settings_window_fixture.h"

namespace qv::test {
namespace {

class SettingsWindowListsTest : public SettingsWindowFixture {
 protected:
  void SetUp() override {
    builder.AddLogin(MakeLogin(9, "CORP\\scan", "pw", "Scanner"));
    builder.AddLogin(MakeLogin(10, "ops", "pw"));
    builder.AddLogin(MakeLogin(11, "mailer", "pw"));
    builder.settings.highestRecordId = 11;
  }
  ServiceSettings& Service() { return ServiceSettingsServer(*settings)->Settings(); }

  // The drop-down's items, "|" between them.
  static std::string ItemsOf(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items.join('|').toStdString();
  }
  static std::string CurrentText(const QComboBox& box) { return box.currentText().toStdString(); }
  // The login id the drop-down's current item carries (-1 for none).
  static qlonglong CurrentId(const QComboBox& box) {
    return box.currentIndex() < 0 ? -1 : box.currentData().toLongLong();
  }
  // Deletes the login of that caption on "_Security", answering Yes.
  void DeleteOnSecurityPage(const QString& caption) {
    Open(1310);
    auto* items = Find<QListWidget>("SecItems");
    ASSERT_NE(items, nullptr);
    const QList<QListWidgetItem*> found = items->findItems(caption, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << caption.toStdString();
    items->setCurrentItem(found[0]);
    recording.messages.answers.push_back(MessageResult::kYes);
    Find<QPushButton>("SecDelete")->click();
  }
  // Adds a login on "_Security" through its editor.
  void AddOnSecurityPage(const QString& user) {
    Open(1310);
    Find<QPushButton>("SecNew")->click();
    auto* editor = Dialog<TEditLogin>("EditLogin");
    ASSERT_NE(editor, nullptr);
    editor->SecUsername().setText(user);
    editor->SecPassword().setText("pw");
    editor->SecPassword2().setText("pw");
    ASSERT_TRUE(editor->SecSaveClick().saved);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The window's 1-second refresh, once.
  void Tick() {
    auto* timer = window->findChild<QTimer*>(QStringLiteral("AutoUpdater"));
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
  }
};

TEST_F(SettingsWindowListsTest, ConnectAsListsFollowTheLoginsAddedAndDeletedOnSecurity) {
  builder.settings.defaultLoginId = 11;
  MountWritable();
  Service().smtpLogin = 11;

  Open(301);
  auto* engine = Find<QComboBox>("EngineConnect");
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(ItemsOf(*engine), "[Service settings]|None (Run as)|CORP\\scan | Scanner|ops|mailer");
  EXPECT_EQ(CurrentText(*engine), "mailer");
  EXPECT_EQ(CurrentId(*engine), 11);

  // "ops" goes: the list loses it and still shows the stored login, by id.
  DeleteOnSecurityPage("ops");
  const SecurityObject* gone = Model().FindSecurityObject(10);
  ASSERT_TRUE(gone == nullptr || gone->IsDeleted());
  Open(301);
  EXPECT_EQ(ItemsOf(*engine), "[Service settings]|None (Run as)|CORP\\scan | Scanner|mailer");
  EXPECT_EQ(CurrentText(*engine), "mailer");
  EXPECT_EQ(CurrentId(*engine), 11);
  for (int i = 0; i < engine->count(); ++i) {
    if (engine->itemText(i) == "mailer") EXPECT_EQ(engine->itemData(i).toLongLong(), 11);
  }
  window->ApplyClick();
  EXPECT_EQ(Model().store.defaultLoginId, 11) << "the login shown is the login stored";

  // A login added on "_Security" is offered at once on both pages.
  AddOnSecurityPage("backup-op");
  Open(301);
  EXPECT_NE(ItemsOf(*engine).find("|backup-op"), std::string::npos);
  EXPECT_EQ(CurrentText(*engine), "mailer");
  Open(1305);
  auto* mail = Find<QComboBox>("SMTP_Connect");
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(ItemsOf(*mail), "Default|None (Run as)|CORP\\scan | Scanner|mailer|backup-op");
  EXPECT_EQ(CurrentText(*mail), "mailer");
  EXPECT_EQ(CurrentId(*mail), 11);
  auto& mailPage = static_cast<MailServerPage&>(*window->Frame().PageByTag(MailServerPage::kTag));
  EXPECT_EQ(mailPage.Form().login, 11) << "what the SMTP test is given";

  // The user's choice survives a data change that drops another login.
  mail->setCurrentIndex(mail->findText("CORP\\scan | Scanner"));
  Model().TakeLogin(11);
  window->HandleOrder({0, TovaWindowBase::kDataChanged, 0, 0});
  EXPECT_EQ(ItemsOf(*mail), "Default|None (Run as)|CORP\\scan | Scanner|backup-op");
  EXPECT_EQ(CurrentId(*mail), 9);
  window->ApplyClick();
  EXPECT_EQ(Service().smtpLogin, 9);
}

TEST_F(SettingsWindowListsTest, AStoredLoginThatIsGoneIsSaidAndNoOtherIsChosenOrStored) {
  builder.settings.defaultLoginId = 12;  // deleted long ago
  MountWritable();
  Service().smtpLogin = 12;

  Open(301);
  auto* engine = Find<QComboBox>("EngineConnect");
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->currentIndex(), -1);
  EXPECT_TRUE(window->StatusText().contains("(id 12) no longer exists")) << window->StatusText().toStdString();
  window->ApplyClick();
  EXPECT_EQ(Model().store.defaultLoginId, 12);

  Open(1305);
  auto* mail = Find<QComboBox>("SMTP_Connect");
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->currentIndex(), -1) << "not \"Default\" in its place";
  EXPECT_TRUE(window->StatusText().contains("(id 12) no longer exists")) << window->StatusText().toStdString();
  window->ApplyClick();
  EXPECT_EQ(Service().smtpLogin, 12);
}

TEST_F(SettingsWindowListsTest, TheRefreshTickLeavesASpinBoxTheUserIsTypingInto) {
  MountWritable();
  Open(301);
  QApplication::setActiveWindow(window.get());
  auto* timeout = Find<QSpinBox>("EngineTimeOut");  // 2 to 1440
  ASSERT_NE(timeout, nullptr);
  timeout->setFocus();
  timeout->selectAll();
  QTest::keyClicks(timeout, "1");  // on the way to "15": no value yet
  Tick();
  EXPECT_EQ(timeout->text().toStdString(), "1");
  QTest::keyClicks(timeout, "5");
  Tick();
  EXPECT_EQ(timeout->text().toStdString(), "15");
  window->ApplyClick();
  EXPECT_EQ(ServiceSettingsServer(*settings)->Settings().engineTimeOut, 15);
}

TEST_F(SettingsWindowListsTest, LocationRefusesAFolderThatDoesNotExistWithItsReason) {
  MountWritable();
  Open(203);
  auto* folder = Find<QLineEdit>("DB_MainDir");
  ASSERT_NE(folder, nullptr);
  const std::string missing = (home.Path() / "not-there").string() + "/";
  folder->selectAll();
  QTest::keyClicks(folder, QString::fromStdString(missing));
  window->ApplyClick();
  ASSERT_EQ(recording.messages.shown.size(), 1u);
  EXPECT_EQ(recording.messages.shown[0].text, "The database folder '" + missing + "' does not exist");
  EXPECT_FALSE(window->StatusText().contains("Data saved"));
  EXPECT_NE(Service().databaseDir, missing) << "nothing stored";
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace qv::test
