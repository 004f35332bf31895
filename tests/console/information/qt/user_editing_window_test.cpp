// The user window's editable pages and commands off screen, over a written
// database and the real commit writer: Apply from the controls, the
// deadline in the status bar, the note without per-device folders, the
// monitors page's rows, and the merge dialog (TMergeControl) in the user,
// device and domain modes with scripted message boxes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <memory>

#include "common/model/engine_data.h"
#include "common/presentation/monitor_rows.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/send_check.h"
#include "console/framework/tova_core.h"
#include "console/information/qt/merge_control.h"
#include "console/information/qt/user_info_window.h"
#include "console/information/qt/user_settings_pages.h"
#include "console/information/user_pages.h"
#include "console/information/user_settings.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/qt/type_text.h"

namespace qv {
namespace {

constexpr uint32_t kAnna = 50;
constexpr uint32_t kBert = 51;

class UserEditingWindowTest : public test::DeviceDatabaseFixture {
 protected:
  UserEditingWindowTest() {
    builder.AddDomain(DomainWorkGroup("office", 5, nullptr));
    builder.AddDomain(DomainWorkGroup("lab", 6, nullptr));
    DynamicData anna = test::MakeNode(kAnna, "anna", 0, 5);
    anna.basic.watchCode = 1;
    anna.firstSeen = test::Day(2);
    anna.lastSeen = test::Day(10);
    builder.AddNode(anna);
    DynamicData bert = test::MakeNode(kBert, "bert", 0, 5);
    bert.firstSeen = test::Day(12);
    bert.lastSeen = test::Day(14);
    builder.AddNode(bert);
    builder.AddNode(test::MakeNode(1, "pc-01", 1, 5));
    bundle = services.Bundle();
    WriteDatabase();
    Mount();
    LoadServiceSettings();
    core = std::make_unique<TovaCore>(nullptr);
    core->RegisterFactory(2, TUserInformation::Factory(bundle, *settings));
    EXPECT_EQ(core->Dispatch(2, {2, 1, kAnna, 0}), 1);
  }
  ~UserEditingWindowTest() override {
    if (core) core->CloseAllWindows();
    core.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  TUserInformation* Window() {
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->group == 2) return dynamic_cast<TUserInformation*>(entry->window);
    }
    return nullptr;
  }
  UserFormPage& FormPage(int32_t tag) { return *dynamic_cast<UserFormPage*>(Window()->Page(tag)); }
  std::string CommitFile() const { return (home.Path() / "net_commit.bdat").string(); }
  DynamicData& Stored(uint32_t id) { return *settings->Model()->FindNode(nullptr, id, true); }
  bool Posted(int32_t group, int32_t command) {
    bool found = false;
    core->DrainOrders([&](const TovaOrderItem& order) { found |= order.group == group && order.command == command; });
    return found;
  }

  test::RecordingServices services;
  ConsoleServices bundle;
  std::unique_ptr<TovaCore> core;
};

TEST_F(UserEditingWindowTest, ApplyCommitsTheSettingsPageAndPostsTheColumnRefresh) {
  ASSERT_NE(Window(), nullptr);
  ASSERT_TRUE(Window()->SelectPage(kUserPageSettings));
  EXPECT_TRUE(Window()->ApplyButton().isVisible());
  UserFormPage& page = FormPage(kUserPageSettings);
  auto* logins = page.Control<QSpinBox>("Login_Count");
  ASSERT_NE(logins, nullptr);
  EXPECT_EQ(logins->value(), 1);
  EXPECT_EQ(logins->maximum(), 65535);
  EXPECT_EQ(page.Control<QSpinBox>("ObsoleteDays")->minimum(), 1);
  EXPECT_EQ(page.Control<QSpinBox>("ObsoleteDays")->maximum(), 30000);
  EXPECT_FALSE(page.Control<QSpinBox>("ObsoleteDays")->isEnabled()) << "only with Auto obsolete";
  EXPECT_EQ(page.Control<QLineEdit>("MailAddress")->text().toStdString(), "anna@office");
  logins->setValue(4);
  (void)Posted(0, 0);  // what the opening posted
  QTest::mouseClick(&Window()->ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(Window()->StatusText(2), kUserSettingsUpdated);
  EXPECT_EQ(Stored(kAnna).basic.watchCode, 4);
  EXPECT_TRUE(Posted(0, 19));
  EXPECT_EQ(logins->value(), 4);
}

// The description takes no more than the record's 160 UTF-16 units hold
// beside the stored head; typing stops on a whole character, a paste that
// would not fit is refused whole, and what the edit shows is what is
// stored.
TEST_F(UserEditingWindowTest, TheDescriptionTakesWhatTheRecordHoldsOnAWholeCharacter) {
  ASSERT_TRUE(Stored(kAnna).DescriptionHead().empty());
  ASSERT_TRUE(Window()->SelectPage(kUserPageSettings));
  UserFormPage& page = FormPage(kUserPageSettings);
  page.Control<QRadioButton>("Des_Assign")->click();
  auto* description = page.Control<QLineEdit>("Des_Text");
  ASSERT_TRUE(description->isEnabled());
  description->selectAll();
  QTest::keyClicks(description, QString(300, QLatin1Char('d')));
  EXPECT_EQ(description->text(), QString(kDynamicDataDescriptionUnits, QLatin1Char('d')));

  // A bee takes two units: a paste that would end on the 161st is refused
  // whole, with its size; one that fits is taken whole.
  const QString bee = QString::fromUtf8("\xF0\x9F\x90\x9D");
  const auto paste = [description](const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(description, Qt::Key_V, Qt::ControlModifier);
  };
  const QString typed = description->text();
  description->selectAll();
  paste(QString(kDynamicDataDescriptionUnits - 1, QLatin1Char('d')) + bee);
  EXPECT_EQ(description->text(), typed);
  EXPECT_EQ(ShownRefusal(*Window()), QStringLiteral("Not pasted: 161 characters, this field holds 160"));
  description->selectAll();
  paste(QString(kDynamicDataDescriptionUnits - 2, QLatin1Char('d')) + bee);
  const QString shown = QString(kDynamicDataDescriptionUnits - 2, QLatin1Char('d')) + bee;
  EXPECT_EQ(description->text(), shown);
  QTest::keyClick(description, Qt::Key_A);
  EXPECT_EQ(description->text(), shown);
  QTest::mouseClick(&Window()->ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(Stored(kAnna).Description(), shown.toStdString());
}

// The mail address takes the 319 bytes its entry keeps, typed letters
// stopping whole at the end (not 319 letters); Apply stores what is shown,
// through the commit and a mount that applies it.
TEST_F(UserEditingWindowTest, TheMailAddressTakesTheBytesItsEntryKeeps) {
  ASSERT_TRUE(Window()->SelectPage(kUserPageSettings));
  UserFormPage& page = FormPage(kUserPageSettings);
  auto* address = page.Control<QLineEdit>("MailAddress");
  address->selectAll();
  const QString local(150, QChar(0x00EB));  // 300 bytes
  // 316 bytes, then "xy" to 318: "ë" would end on the 320th, "z" is the 319th.
  test::TypeText(address, local + QStringLiteral("@lab.example.org") + QStringLiteral("xy") + QChar(0x00EB) +
                              QStringLiteral("z!"));
  const QString shown = local + QStringLiteral("@lab.example.orgxyz");
  EXPECT_EQ(address->text(), shown);
  QTest::mouseClick(&Window()->ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(Window()->StatusText(2), kUserSettingsUpdated);
  const auto stored = [&](const char* where) {
    EXPECT_EQ(settings->Model()->NodeMailAddress(&Stored(kAnna), false), shown.toStdString()) << where;
  };
  stored("in the model");
  MountAgain();
  stored("after a mount that applied the commit file");
}

// A mail address pasted whole that the entry cannot keep is refused with
// its size, the address typed before kept: never stored cut to another
// address (320 letters kept as 319 before).
TEST_F(UserEditingWindowTest, AMailAddressTooLongToPasteIsRefusedWithItsSize) {
  ASSERT_TRUE(Window()->SelectPage(kUserPageSettings));
  auto* address = FormPage(kUserPageSettings).Control<QLineEdit>("MailAddress");
  ASSERT_EQ(address->text(), QStringLiteral("anna@office"));
  address->selectAll();
  QGuiApplication::clipboard()->setText(QString(308, QLatin1Char('a')) + QStringLiteral("@example.org"));
  QTest::keyClick(address, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(address->text(), QStringLiteral("anna@office"));
  EXPECT_EQ(ShownRefusal(*Window()), QStringLiteral("Not pasted: 320 bytes, this field holds 319"));
  EXPECT_FALSE(Window()->HasUnappliedChanges());
  const QString fits = QString(307, QLatin1Char('a')) + QStringLiteral("@example.org");
  address->selectAll();
  QGuiApplication::clipboard()->setText(fits);
  QTest::keyClick(address, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(address->text(), fits);
  QTest::mouseClick(&Window()->ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(settings->Model()->NodeMailAddress(&Stored(kAnna), false), fits.toStdString());
}

// A number typed that is no value is a change not applied: before another
// user takes the window, it asks; "No" keeps the text, "Yes" shows the
// other user's own value.
TEST_F(UserEditingWindowTest, ARefusedNumberIsAskedAboutBeforeAnotherUserTakesTheWindow) {
  ASSERT_TRUE(Window()->SelectPage(kUserPageSettings));
  auto* logins = FormPage(kUserPageSettings).Control<NumberEdit>("Login_Count");
  ASSERT_NE(logins, nullptr);
  logins->setFocus();
  logins->selectAll();
  QTest::keyClicks(logins, QStringLiteral("-5"));  // no part of it a value
  ASSERT_TRUE(Window()->SelectPage(kUserPageTaskDeadline));
  EXPECT_TRUE(Window()->HasUnappliedChanges());

  services.messages.answers = {MessageResult::kNo};
  EXPECT_EQ(core->Dispatch(2, {2, 1, kBert, 0}), 1);
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown.back().text, InformationWindow::ReuseQuestion("bert"));
  EXPECT_EQ(Window()->windowTitle(), QStringLiteral("anna"));
  ASSERT_TRUE(Window()->SelectPage(kUserPageSettings));
  EXPECT_EQ(logins->text(), QStringLiteral("-5")) << "shown again, the page keeps what was typed";

  services.messages.answers = {MessageResult::kYes};
  EXPECT_EQ(core->Dispatch(2, {2, 1, kBert, 0}), 1);
  EXPECT_EQ(Window()->windowTitle(), QStringLiteral("bert"));
  ASSERT_TRUE(Window()->SelectPage(kUserPageSettings));
  EXPECT_EQ(logins->text(), QString::number(logins->value()));
  EXPECT_FALSE(Window()->HasUnappliedChanges());
}

// Another console's change arrives with a mount: the Settings page shows
// its allowed logins and address, while a box the user changed and has not
// applied keeps his value. Apply sends his change alone, so the other
// console's logins are not undone, in the model nor for the engine.
TEST_F(UserEditingWindowTest, ADataChangeShowsTheOtherConsolesValuesAndKeepsWhatTheUserChanged) {
  ASSERT_TRUE(Window()->SelectPage(kUserPageSettings));
  UserFormPage& page = FormPage(kUserPageSettings);
  page.Control<QCheckBox>("IgnoreDevice")->click();
  {
    UserInformation other(*settings);
    ASSERT_TRUE(other.Load(kAnna));
    NodeCommits commits(other, nullptr);
    UserSettings pages(other, commits);
    UserSettingsForm form;
    pages.Load(form);
    ASSERT_TRUE(SetUserFormControl(form, "Login_Count", "6"));
    ASSERT_TRUE(SetUserFormControl(form, "MailAddress", "anna@corp.example"));
    ASSERT_TRUE(pages.Apply(form).written);
  }
  MountAgain();
  LoadServiceSettings();
  core->Dispatch(0, {0, TovaWindowBase::kDataChanged, 0, 0});
  EXPECT_EQ(page.Control<QSpinBox>("Login_Count")->value(), 6);
  EXPECT_EQ(page.Control<QLineEdit>("MailAddress")->text().toStdString(), "anna@corp.example");
  EXPECT_TRUE(page.Control<QCheckBox>("IgnoreDevice")->isChecked()) << "the user's, not applied";
  EXPECT_TRUE(Window()->HasUnappliedChanges());

  QTest::mouseClick(&Window()->ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(Window()->StatusText(2), kUserSettingsUpdated);
  const auto bothChanges = [&](const char* where) {
    EXPECT_NE(Stored(kAnna).flags & kDdIgnore, 0u) << where;
    EXPECT_EQ(Stored(kAnna).basic.watchCode, 6) << where;
    EXPECT_EQ(settings->Model()->NodeMailAddress(&Stored(kAnna), false), "anna@corp.example") << where;
  };
  bothChanges("in the model");
  MountAgain();
  bothChanges("after a mount that applied the commit file");
}

TEST_F(UserEditingWindowTest, APassedDeadlineShowsRedAndUncheckingShowsNoDeadline) {
  ASSERT_TRUE(Window()->SelectPage(kUserPageTaskDeadline));
  UserFormPage& page = FormPage(kUserPageTaskDeadline);
  auto* status = Window()->findChild<QToolButton*>(QStringLiteral("Taskdeadline"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text().toStdString(), "No deadline");
  page.Control<QCheckBox>("IsDeadline")->click();
  EXPECT_TRUE(page.Control<QDateEdit>("DeadlineDate")->isEnabled());
  page.Control<QDateEdit>("DeadlineDate")->setDate(QtDatePicker::ToQDate(DateTime(Window()->Now().Value() - 1.0)));
  EXPECT_EQ(page.Control<QLabel>("TaskDeadlineImage")->property("imageIndex").toInt(), 17);
  EXPECT_EQ(status->palette().color(QPalette::ButtonText), QColor(Qt::red));
  EXPECT_NE(status->text().toStdString(), "No deadline");
  QTest::mouseClick(&Window()->ApplyButton(), Qt::LeftButton);
  EXPECT_TRUE(Stored(kAnna).taskDeadline.IsSet());
  page.Control<QCheckBox>("IsDeadline")->click();
  EXPECT_EQ(status->text().toStdString(), "No deadline");
  EXPECT_EQ(page.Control<QLabel>("TaskDeadlineImage")->property("imageIndex").toInt(), 0);
  EXPECT_TRUE(Stored(kAnna).taskDeadline.IsSet()) << "stored only by the next Apply";
}

TEST_F(UserEditingWindowTest, NotesWithoutPerDeviceFoldersMakeNoFile) {
  settings->ModelRef().store.engineOptions &= ~kEngineOptionPerNodeFolders;
  ASSERT_EQ(core->Dispatch(2, {2, 1, kAnna, 0}), 1);
  ASSERT_TRUE(Window()->SelectPage(kUserPageNotes));
  auto& notes = *dynamic_cast<UserNotesPage*>(Window()->Page(kUserPageNotes));
  EXPECT_FALSE(notes.Pane().Notes().isEnabled());
  notes.Pane().OpenNote();
  EXPECT_TRUE(services.shell.opened.empty());
  const std::string folder = settings->NodeFolder(&Stored(kAnna));
  EXPECT_TRUE(folder.empty() || !std::filesystem::exists(std::filesystem::path(folder) / "Notes.rtf"));
  // Printing carries the user's title.
  notes.Pane().PrintNote();
  ASSERT_EQ(services.printer.jobs.size(), 1u);
  EXPECT_EQ(services.printer.jobs[0].title, "Quorvantis. User Information 'anna'");
}

TEST_F(UserEditingWindowTest, ShowPausedAsksForThePausedMonitorsToo) {
  EXPECT_EQ(UserMonitorRows(true), 0x33u);
  EXPECT_EQ(UserMonitorRows(false), 0x13u);
  ASSERT_TRUE(Window()->SelectPage(kUserPageMonitors));
  auto& monitors = *dynamic_cast<UserMonitorsPage*>(Window()->Page(kUserPageMonitors));
  EXPECT_TRUE(monitors.MonitorButton().isEnabled()) << "the selection dialog is there";
  int asked = 0;
  monitors.SetChooser([&asked](const SelectionRequest&) {
    ++asked;
    return std::optional<SelectionAnswer>();
  });
  monitors.EditMonitorClick(false);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(std::filesystem::exists(CommitFile())) << "a cancelled choice commits nothing";
}

TEST_F(UserEditingWindowTest, MergeFromTheWindowCommitsOnlyAConfirmedPick) {
  TUserInformation* window = Window();
  EXPECT_TRUE(window->MergeAction().isEnabled());
  window->SetMergeChooser([](uint32_t) { return std::optional<uint32_t>(); });
  window->MergeAction().trigger();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(std::filesystem::exists(CommitFile()));
  window->SetMergeChooser([](uint32_t master) {
    EXPECT_EQ(master, kAnna);
    return std::optional<uint32_t>(kBert);
  });
  window->MergeAction().trigger();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(std::filesystem::exists(CommitFile()));
}

TEST_F(UserEditingWindowTest, TheMergeDialogEnablesMergeOnlyForACheckedRow) {
  EngineData& model = settings->ModelRef();
  TMergeControl dialog(kAnna, nullptr, model, &services.messages, false);
  EXPECT_GE(dialog.minimumWidth(), 550);
  EXPECT_GE(dialog.minimumHeight(), 450);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Merge Users");
  EXPECT_EQ(dialog.MergeGroupBox().title().toStdString(), "Merge with (1 possible items)");
  EXPECT_FALSE(dialog.MergeButton().isEnabled());
  ASSERT_TRUE(dialog.CheckCandidate(kBert));
  EXPECT_TRUE(dialog.MergeButton().isEnabled());
  // Declined: target back to 0, the dialog stays.
  services.messages.answers = {MessageResult::kNo};
  dialog.DoMergeClick();
  EXPECT_EQ(dialog.MergeTarget(), 0);
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_EQ(services.messages.shown.back().text, "Please confirm that you want to merge:\n\n'bert' into 'anna'");
  // Confirmed: the information box, then OK with the target.
  services.messages.answers = {MessageResult::kYes, MessageResult::kOk};
  dialog.DoMergeClick();
  EXPECT_EQ(dialog.MergeTarget(), static_cast<int32_t>(kBert));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(services.messages.shown.back().text, kMergeInitiated);

  // A device master with no mergeable device: "Merge with", disabled.
  TMergeControl lone(1, nullptr, model, &services.messages, false);
  EXPECT_EQ(lone.windowTitle().toStdString(), "Merge Devices");
  EXPECT_EQ(lone.MergeGroupBox().title().toStdString(), "Merge with");
  EXPECT_FALSE(lone.MergeButton().isEnabled());
  // Domain mode: the other workgroup only.
  TMergeControl domains(5, nullptr, model, &services.messages, true);
  EXPECT_EQ(domains.windowTitle().toStdString(), "Merge domains");
  for (const MergeCandidate& candidate : domains.Choices().candidates) {
    EXPECT_TRUE(candidate.id != 5 && candidate.id != -1 && candidate.id != -2) << candidate.id;
  }
}

TEST_F(UserEditingWindowTest, ChangesDeniedDisableThePagesAndTheCommands) {
  settings->ModelRef().store.engineOptions |= kEngineOptionWriteAccessDeny;
  ASSERT_EQ(core->Dispatch(2, {2, 1, kAnna, 0}), 1);
  TUserInformation* window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->MergeAction().isEnabled());
  EXPECT_FALSE(window->DeleteAction().isEnabled());
  ASSERT_TRUE(window->SelectPage(kUserPageSettings));
  UserFormPage& page = FormPage(kUserPageSettings);
  for (const char* name : {"Login_Count", "ObsoleteDays"}) EXPECT_FALSE(page.Control<QSpinBox>(name)->isEnabled()) << name;
  EXPECT_FALSE(page.Control<QLineEdit>("MailAddress")->isEnabled());
  EXPECT_FALSE(window->ApplyButton().isVisible());
}

// While the delete question is up the console mounts the database again, of
// another generation: read-only. The Yes that follows sends nothing, and
// the window says why.
TEST_F(UserEditingWindowTest, AYesAfterTheMountTurnedReadOnlyDuringTheQuestionSendsNothing) {
  services.messages.answers = {MessageResult::kYes};
  services.messages.whileShown = [this] {
    RewriteAndMountAgain(true);
    ASSERT_TRUE(settings->IsChangeDenied());
  };
  Window()->DeleteAction().trigger();
  EXPECT_FALSE(std::filesystem::exists(CommitFile())) << "nothing was sent";
  ASSERT_NE(Window(), nullptr);
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_EQ(Window()->StatusText(2), kSendRefusedDenied);
  EXPECT_EQ(services.messages.shown.size(), 1u) << "the question only, no failure box";
}

}  // namespace
}  // namespace qv
