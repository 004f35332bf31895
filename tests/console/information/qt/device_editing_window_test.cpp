// The device window's editable pages off screen: controls that mirror the
// record, Apply and the menu commands committing through the real commit
// writer, and a cancelled box that keeps the window open through the
// Escape key that ended it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QContextMenuEvent>

#include <QApplication>
#include <QAbstractButton>
#include <QAction>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>

#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "console/framework/send_check.h"
#include "console/framework/write_access_refusal.h"
#include "console/framework/tova_core.h"
#include "console/information/device_pages.h"
#include "console/information/qt/device_form_page.h"
#include "console/information/qt/device_monitors_page.h"
#include "console/editors/qt/select_form.h"
#include "common/records/monitor_object.h"
#include "console/information/qt/device_graphs_page.h"
#include "console/information/device_graphs.h"
#include "console/information/graph_pane.h"
#include "common/presentation/graph_engine.h"
#include "common/presentation/statistics_file.h"
#include "console/information/qt/device_notes_page.h"
#include "console/information/qt/note_pane.h"
#include "console/information/device_note.h"
#include "common/base/rtf_document.h"
#include "common/records/engine_data_store.h"
#include "console/framework/qt/limited_edits.h"
#include "console/information/qt/device_info_window.h"
#include "tests/console/framework/poll_until_passed.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/handed_file.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"
#include "tests/support/qt/answer_next_dialog.h"
#include "tests/support/qt/escape_drill.h"
#include "tests/support/qt/type_text.h"
#include "tests/support/statistics_bytes.h"
#include "tests/support/sent_commits.h"

namespace qv {
namespace {


class DeviceEditingWindowTest : public test::DeviceDatabaseFixture {
 protected:
  DeviceEditingWindowTest() {
    DynamicData pc = test::MakeNode(1, "pc-01", 1, 0xFFFF);
    pc.basic.watchCode = kWatchOffline;
    builder.AddNode(pc);
    builder.AddNode(test::MakeNode(50, "anna", 0, 0xFFFE));
    bundle = services.Bundle();
    WriteDatabase();
    Mount();
    LoadServiceSettings();
    core = std::make_unique<TovaCore>(nullptr);
    core->RegisterFactory(1, TDeviceInfo::Factory(bundle, *settings));
    EXPECT_EQ(core->Dispatch(1, {1, 1, 1, 0}), 1);
  }
  ~DeviceEditingWindowTest() override {
    if (core) core->CloseAllWindows();
    core.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  TDeviceInfo& Window() {
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->group == 1) return *dynamic_cast<TDeviceInfo*>(entry->window);
    }
    throw std::runtime_error("no device window");
  }
  DeviceFormPage& FormPage(int32_t tag) { return *dynamic_cast<DeviceFormPage*>(Window().Page(tag)); }
  // Alt+A: the button's key clicks it as a click does, a moment later.
  void PressApplyKey() {
    bool clicked = false;
    const QMetaObject::Connection watch =
        QObject::connect(&Window().ApplyButton(), &QPushButton::clicked, [&clicked] { clicked = true; });
    QTest::keyClick(Window().windowHandle(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&clicked] { return clicked; }));
    QObject::disconnect(watch);
  }
  std::string CommitFile() const { return (home.Path() / "net_commit.bdat").string(); }
  const DynamicData& Stored() { return *settings->Model()->FindNode(nullptr, 1, false); }
  // Types `text` over what the number edit shows and applies with the
  // mouse; answers the refusal the edit said, empty when none.
  QString TypeAndApply(NumberEdit& edit, const QString& text) {
    QString said;
    const QMetaObject::Connection heard =
        QObject::connect(&edit, &NumberEdit::Refused, [&said](const QString& refusal) { said = refusal; });
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, text);
    QTest::mouseClick(&Window().ApplyButton(), Qt::LeftButton);
    QObject::disconnect(heard);
    return said;
  }
  // The Settings page's description edit, with "Automatic description" off.
  QLineEdit* UserDefinedDescription() {
    EXPECT_TRUE(Window().SelectPage(kDevicePageSettings));
    DeviceFormPage& page = FormPage(kDevicePageSettings);
    auto* automatic = page.Control<QCheckBox>("Des_Auto");
    if (automatic->isChecked()) automatic->click();
    auto* description = page.Control<QLineEdit>("Des_Text");
    description->selectAll();
    return description;
  }

  test::RecordingServices services;
  ConsoleServices bundle;
  std::unique_ptr<TovaCore> core;
};

// The customer and SLA numbers take no more than the 16 bytes each field
// holds, on a whole letter: typed two-byte letters stop at eight, and
// what the edit shows is what is stored.
TEST_F(DeviceEditingWindowTest, TheManagementTextsAndTheDescriptionTakeWhatTheirFieldsHold) {
  ASSERT_TRUE(Window().SelectPage(kDevicePageManagement));
  DeviceFormPage& management = FormPage(kDevicePageManagement);
  const struct {
    const char* control;
    QString typed;
  } cases[] = {
      {"CustomerNumber", QString(15, QChar(0x00E9))},
      {"SLANumber", QStringLiteral("SLA-") + QString(6, QChar(0x20AC))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    auto* edit = management.Control<QLineEdit>(c.control);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    test::TypeText(edit, c.typed);
    EXPECT_LE(edit->text().toUtf8().size(), 16);
  }
  EXPECT_EQ(management.Control<QLineEdit>("CustomerNumber")->text(), QString(8, QChar(0x00E9)));
  // "SLA-" and four three-byte euro signs: 16 bytes; the fifth is left out.
  EXPECT_EQ(management.Control<QLineEdit>("SLANumber")->text(), QStringLiteral("SLA-") + QString(4, QChar(0x20AC)));
  QTest::mouseClick(&Window().ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(Stored().CustomerNumber(), QString(8, QChar(0x00E9)).toStdString());
  EXPECT_EQ(Stored().SlaNumber(), (QStringLiteral("SLA-") + QString(4, QChar(0x20AC))).toStdString());

  // The user-defined description: the record's 160 UTF-16 units.
  QLineEdit* description = UserDefinedDescription();
  QTest::keyClicks(description, QString(kDynamicDataDescriptionUnits + 10, QLatin1Char('r')));
  EXPECT_EQ(description->text(), QString(kDynamicDataDescriptionUnits, QLatin1Char('r')));
  QTest::mouseClick(&Window().ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(Stored().Description(), std::string(kDynamicDataDescriptionUnits, 'r'));
}

// A "|" typed in the description stays in it, through the commit and a
// mount that applies it: the shown name takes no suffix from it. Without a
// head, the record keeps such a text behind an empty head's "|", which the
// edit counts: a text that would not fit with it is not taken.
TEST_F(DeviceEditingWindowTest, ATypedBarStaysInTheDescriptionAndNeverBecomesTheNamesSuffix) {
  QLineEdit* description = UserDefinedDescription();
  const QString typed = QStringLiteral("<b>&\"';)|Rack 7");
  test::TypeText(description, typed);
  EXPECT_EQ(description->text(), typed);
  QTest::mouseClick(&Window().ApplyButton(), Qt::LeftButton);
  const auto stored = [&](const char* where) {
    EXPECT_EQ(Stored().Description(), typed.toStdString()) << where;
    EXPECT_EQ(Stored().DescriptionHead(), "") << where;
    EXPECT_EQ(Stored().DisplayName(2), u"pc-01") << where;
  };
  stored("in the model");
  MountAgain();
  LoadServiceSettings();
  stored("after a mount that applied the commit file");
  core->Dispatch(0, {0, TovaWindowBase::kDataChanged, 0, 0});
  EXPECT_EQ(description->text(), typed) << "shown again as typed";
}

// Without a head, 158 letters and a "|" take the record's 160 units with
// the empty head's "|"; the next letter is not taken, so nothing is cut.
TEST_F(DeviceEditingWindowTest, ATypedBarTakesTheRoomOfTheHeadsBarToo) {
  QLineEdit* description = UserDefinedDescription();
  const QString kept = QString(kDynamicDataDescriptionUnits - 2, QLatin1Char('r')) + QLatin1Char('|');
  QTest::keyClicks(description, kept + QStringLiteral("xy"));
  EXPECT_EQ(description->text(), kept);
  QTest::mouseClick(&Window().ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(Stored().Description(), kept.toStdString());
}

TEST_F(DeviceEditingWindowTest, ApplyCommitsThePagesAndShowsTheChange) {
  ASSERT_TRUE(Window().SelectPage(kDevicePageSettings));
  EXPECT_TRUE(Window().ApplyButton().isVisible());
  DeviceFormPage& page = FormPage(kDevicePageSettings);
  auto* group = page.Control<QComboBox>("NotificationGroup");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->currentText().toStdString(), "Create a notification if the device is offline");
  EXPECT_EQ(page.Control<QComboBox>("SecLogin")->currentText().toStdString(), kInheritDomainLogin);
  EXPECT_FALSE(page.Control<QComboBox>("SecLoginSNMP")->isEnabled());
  page.Control<QCheckBox>("SNMPUseDiffLogin")->click();
  EXPECT_TRUE(page.Control<QComboBox>("SecLoginSNMP")->isEnabled());
  page.Control<QCheckBox>("IgnoreDevice")->click();
  QTest::mouseClick(&Window().ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(Window().StatusText(2), kDeviceSettingsUpdated);
  EXPECT_NE(Stored().flags & kDdIgnore, 0u);
  EXPECT_NE(Stored().flags & kDdSnmpWithoutLogin, 0u) << "\"Public\"";
  EXPECT_EQ(Stored().basic.watchCode, kWatchOffline) << "the choice did not change";
  EXPECT_TRUE(page.Control<QCheckBox>("SNMPUseDiffLogin")->isChecked());
  EXPECT_TRUE(page.Control<QLabel>("RealLogin")->text().endsWith(" (SNMP: 'public')"));
  EXPECT_GT(std::filesystem::file_size(CommitFile()), 3u * 48);

  // The _Monitoring page: the base box follows a section; without audit
  // the sections are disabled.
  ASSERT_TRUE(Window().SelectPage(kDevicePageMonitoring));
  DeviceFormPage& monitoring = FormPage(kDevicePageMonitoring);
  if (monitoring.Control<QCheckBox>("InheritDomainAudit")->isChecked()) {
    monitoring.Control<QCheckBox>("InheritDomainAudit")->click();
  }
  if (!monitoring.Control<QCheckBox>("EnableAudit")->isChecked()) monitoring.Control<QCheckBox>("EnableAudit")->click();
  monitoring.Control<QCheckBox>("Audit_Base")->setChecked(false);
  monitoring.Control<QCheckBox>("Audit_Service")->setChecked(true);
  EXPECT_TRUE(monitoring.Control<QCheckBox>("Audit_Base")->isChecked());
  monitoring.Control<QCheckBox>("EnableAudit")->click();
  EXPECT_FALSE(monitoring.Control<QCheckBox>("Audit_Service")->isEnabled());
}

// The fault: the database was moved away and the engine made another at its
// path, which the console's change check mounted; the open window took that
// database's device of the same id as its own (title and all), kept the
// edit typed for the old device and applied nothing without a word. Now it
// keeps the old device and the edit, says why, and refuses every change in
// one box; nothing reaches the commit file until the user mounts.
TEST_F(DeviceEditingWindowTest, ADeviceOfAReplacedDatabaseKeepsItsEditAndIsNeverApplied) {
  QLineEdit* description = UserDefinedDescription();
  QTest::keyClicks(description, "typed for pc-01");
  ASSERT_TRUE(Window().ApplyButton().isVisible());

  test::DatabaseBuilder other;
  other.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
  other.AddNode(test::MakeNode(1, "other-01", 1, 0xFFFF));
  ASSERT_EQ(other.Write(home.Path() / "other.ydb"), 1);
  std::filesystem::rename(home.Path() / "other.ydb", Db());
  const uint64_t before = settings->Model()->databaseIdentity;
  settings->Poll(true);
  ASSERT_TRUE(test::PollUntilPassed(*settings, [&] { return settings->Model()->databaseIdentity != before; }));
  ASSERT_TRUE(settings->IsDatabaseReplaced());
  ASSERT_NE(settings->Model()->FindNodeByName(nullptr, "other-01", kAnyDomainId, false), nullptr);
  core->Dispatch(0, {0, TovaWindowBase::kDataChanged, 0, 0});  // the main window's after a new model

  EXPECT_EQ(Window().windowTitle().toStdString(), "pc-01");
  EXPECT_EQ(Window().StatusText(2), TDeviceInfo::kReplacedRecordText);
  EXPECT_EQ(description->text().toStdString(), "typed for pc-01");
  EXPECT_TRUE(Window().HasUnappliedChanges()) << "a close asks before it drops the edit";
  services.messages.shown.clear();
  QTest::mouseClick(&Window().ApplyButton(), Qt::LeftButton);
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text, TDeviceInfo::kReplacedRecordText);
  EXPECT_FALSE(std::filesystem::exists(CommitFile()));
  EXPECT_TRUE(settings->TakeCommitErrors().empty());
  EXPECT_EQ(settings->Model()->FindNode(nullptr, 1, false)->Name(), "other-01") << "the model stays as read";

  // The menus' changes are refused by being disabled, not by silence.
  for (QAction* action : Window().findChildren<QAction*>()) {
    const QString name = action->objectName();
    if (name == "Locktodomain1" || name == "Merge1" || name == "DeleteDevice") {
      EXPECT_FALSE(action->isEnabled()) << name.toStdString();
    }
  }
  // The device of the same id in the shown database, asked for now, is
  // another record: the edit is asked about before it goes. Then that one
  // shows, read only until the user mounts the database.
  services.messages.shown.clear();
  services.messages.answers = {MessageResult::kYes};
  EXPECT_EQ(core->Dispatch(1, {1, 1, 1, 0}), 1);
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text, InformationWindow::ReuseQuestion("other-01"));
  EXPECT_EQ(Window().windowTitle().toStdString(), "other-01");
  EXPECT_NE(Window().StatusText(2), TDeviceInfo::kReplacedRecordText);
  EXPECT_TRUE(settings->IsChangeDenied());
  EXPECT_EQ(settings->ChangeDeniedReason(), kReplacedDatabaseRefusal);
}

// The fault: 9999 hours typed into the audit interval were stored, where
// the domains window stops at 744. The box takes the one range, so the
// typed value never leaves it, and Apply stores what the box shows.
TEST_F(DeviceEditingWindowTest, TheAuditIntervalTakesTheOneRangeOfDevicesAndDomains) {
  ASSERT_TRUE(Window().SelectPage(kDevicePageMonitoring));
  DeviceFormPage& monitoring = FormPage(kDevicePageMonitoring);
  if (monitoring.Control<QCheckBox>("InheritDomainAudit")->isChecked()) {
    monitoring.Control<QCheckBox>("InheritDomainAudit")->click();
  }
  if (!monitoring.Control<QCheckBox>("EnableAudit")->isChecked()) monitoring.Control<QCheckBox>("EnableAudit")->click();
  auto* interval = monitoring.Control<QSpinBox>("D_AuditInterval");
  ASSERT_NE(interval, nullptr);
  ASSERT_TRUE(interval->isEnabled());
  EXPECT_EQ(interval->minimum(), 1);
  EXPECT_EQ(interval->maximum(), 744);
  interval->setFocus();
  interval->selectAll();
  QTest::keyClicks(interval, "9999");
  interval->interpretText();
  EXPECT_LE(interval->value(), 744);
  QTest::mouseClick(&Window().ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(Window().StatusText(2), kDeviceSettingsUpdated);
  EXPECT_EQ(Stored().auditInterval, interval->value());
  EXPECT_LE(Stored().auditInterval, 744);
}

// The purchase value is kept in whole currency units: typed and applied
// with the mouse, "0007" stores 7; "12.5" (stored as 125 before: the point
// was dropped as it was typed), "-5" and "7x" store nothing and say the
// range, with what was typed still standing.
TEST_F(DeviceEditingWindowTest, ThePurchaseValueStoresWhatIsTypedOrSaysTheRange) {
  Window().show();
  Window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  ASSERT_TRUE(Window().SelectPage(kDevicePageManagement));
  auto* value = FormPage(kDevicePageManagement).Control<NumberEdit>("PurchaseValue");
  ASSERT_NE(value, nullptr);
  ASSERT_TRUE(value->isEnabled());
  EXPECT_EQ(TypeAndApply(*value, QStringLiteral("0007")), QString());
  EXPECT_EQ(Stored().purchaseValue, 7u);
  for (const QString& typed : {QStringLiteral("12.5"), QStringLiteral("-5"), QStringLiteral("7x")}) {
    SCOPED_TRACE(typed.toStdString());
    EXPECT_EQ(TypeAndApply(*value, typed), QStringLiteral("Enter a value between 0 and 2147483647"));
    EXPECT_EQ(value->text(), typed);
    EXPECT_EQ(Stored().purchaseValue, 7u);
  }
  EXPECT_EQ(TypeAndApply(*value, QStringLiteral("99999999")), QString());
  EXPECT_EQ(Stored().purchaseValue, 99999999u);
}

// "Yearly devaluation (%)" is a percentage: 100 is stored, 101 is refused
// with its range and stores nothing. Before, the box took up to
// 2,147,483,647 and Apply stored it.
TEST_F(DeviceEditingWindowTest, TheDevaluationPercentageTakesZeroToAHundred) {
  Window().show();
  Window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  ASSERT_TRUE(Window().SelectPage(kDevicePageManagement));
  DeviceFormPage& management = FormPage(kDevicePageManagement);
  auto* percent = management.Control<QCheckBox>("IsPercentage");
  auto* value = management.Control<NumberEdit>("YearlyWriteOffPercentage");
  ASSERT_TRUE(percent && value);
  percent->click();
  ASSERT_TRUE(value->isEnabled());
  EXPECT_EQ(TypeAndApply(*value, QStringLiteral("100")), QString());
  EXPECT_EQ(Stored().devaluation, kDevaluationPercentBit | 100u);
  for (const QString& typed : {QStringLiteral("101"), QStringLiteral("2147483647")}) {
    SCOPED_TRACE(typed.toStdString());
    EXPECT_EQ(TypeAndApply(*value, typed), QStringLiteral("Enter a value between 0 and 100"));
    EXPECT_EQ(value->text(), typed);
    EXPECT_EQ(Stored().devaluation, kDevaluationPercentBit | 100u);
  }
  EXPECT_EQ(TypeAndApply(*value, QStringLiteral("20")), QString());
  EXPECT_EQ(Stored().devaluation, kDevaluationPercentBit | 20u);
}

// A number refused on a page that is not shown: Apply, by its key or a
// click, brings the page forward with its index row, the edit with what
// was typed and the focus, and says the range beside the edit and in the
// status bar; nothing is stored. Until it is read, the text is a change not
// applied: a close asks. Before, Apply did nothing and said nothing, and
// the window closed without asking.
TEST_F(DeviceEditingWindowTest, ARefusedNumberOnAPageNotShownComesForwardAndIsAskedAbout) {
  Window().show();
  Window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  ASSERT_TRUE(Window().SelectPage(kDevicePageManagement));
  auto* guarantee = FormPage(kDevicePageManagement).Control<NumberEdit>("GuaranteePeriod");
  ASSERT_NE(guarantee, nullptr);
  ASSERT_TRUE(guarantee->isEnabled());
  const int stored = Stored().warrantyMonths;
  guarantee->setFocus();
  guarantee->selectAll();
  QTest::keyClicks(guarantee, QStringLiteral("-5"));  // no part of it a value
  ASSERT_TRUE(Window().SelectPage(kDevicePageSettings));
  ASSERT_FALSE(guarantee->isVisible());
  EXPECT_TRUE(Window().HasUnappliedChanges());

  services.messages.answers = {MessageResult::kNo};
  QTest::mouseClick(Window().findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
  ASSERT_EQ(services.messages.shown.size(), 1u) << "the close asks";
  EXPECT_EQ(services.messages.shown.back().text, TovaWindowBase::kUnappliedChangesQuestion);
  ASSERT_TRUE(Window().isVisible());

  const QString range = QStringLiteral("Enter a value between 0 and 255");
  for (const bool keys : {true, false}) {
    SCOPED_TRACE(keys ? "Alt+A" : "a click on Apply");
    ASSERT_TRUE(Window().SelectPage(kDevicePageSettings));
    Window().SetStatusPanel("");
    if (keys) {
      PressApplyKey();
    } else {
      QTest::mouseClick(&Window().ApplyButton(), Qt::LeftButton);
    }
    EXPECT_EQ(Window().ActivePageTag(), kDevicePageManagement);
    EXPECT_EQ(Window().IndexList().currentIndex().data().toString(), QStringLiteral("Management"))
        << "the index shows the page";
    EXPECT_TRUE(guarantee->isVisible());
    EXPECT_TRUE(guarantee->hasFocus());
    EXPECT_EQ(guarantee->text(), QStringLiteral("-5"));
    EXPECT_EQ(ShownRefusal(Window()), range);
    EXPECT_EQ(Window().StatusText(2), range.toStdString());
    EXPECT_FALSE(std::filesystem::exists(CommitFile()));
  }
  EXPECT_EQ(Stored().warrantyMonths, stored);

  guarantee->selectAll();
  QTest::keyClicks(guarantee, QStringLiteral("24"));
  EXPECT_TRUE(ShownRefusal(Window()).isEmpty()) << "typing ends the refusal";
  ASSERT_TRUE(Window().SelectPage(kDevicePageSettings));
  PressApplyKey();
  EXPECT_EQ(Stored().warrantyMonths, 24);
  EXPECT_FALSE(Window().HasUnappliedChanges());
}

TEST_F(DeviceEditingWindowTest, ADeniedConsoleDisablesEveryControlOfTheEditingPages) {
  EngineData& model = settings->ModelRef();
  model.store.engineOptions |= kEngineOptionWriteAccessDeny;
  model.store.restrictionWord = 1;
  for (const int32_t tag : {kDevicePageSettings, kDevicePageMonitoring, kDevicePageAdvanced, kDevicePageTaskDeadline,
                            kDevicePageManagement}) {
    SCOPED_TRACE(tag);
    ASSERT_TRUE(Window().SelectPage(tag));
    for (QWidget* control : FormPage(tag).findChildren<QWidget*>()) {
      const bool editable = qobject_cast<QAbstractButton*>(control) != nullptr ||
                            qobject_cast<QComboBox*>(control) != nullptr ||
                            qobject_cast<QLineEdit*>(control) != nullptr ||
                            qobject_cast<QAbstractSpinBox*>(control) != nullptr;
      if (editable) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
      }
    }
  }
}

TEST_F(DeviceEditingWindowTest, ACancelledDeleteKeepsTheWindowOpenThroughTheEscape) {
  services.messages.answers = {MessageResult::kNo};
  Window().DeleteAction().trigger();
  QTest::keyRelease(&Window(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Window().isVisible());
  EXPECT_FALSE(std::filesystem::exists(CommitFile()));
  EXPECT_TRUE(Window().MergeAction().isEnabled()) << "the merge dialog serves the device window";

  // A delete that is not written keeps the window and the device.
  std::filesystem::create_directory(CommitFile());
  services.messages.answers = {MessageResult::kYes};
  Window().DeleteAction().trigger();
  EXPECT_TRUE(Window().isVisible());
  EXPECT_EQ(Window().StatusText(2), "Write failure!: -2");
  EXPECT_EQ(Stored().flags & kDdDeleted, 0u);
  std::filesystem::remove(CommitFile());
  services.messages.answers = {MessageResult::kYes};
  Window().DeleteAction().trigger();
  EXPECT_FALSE(Window().isVisible());
}

// The delete question is a modal box; while it is up the console goes on:
// it may mount the database again, read-only, or end the window. The Yes
// that follows then sends nothing, and the window says why.
TEST_F(DeviceEditingWindowTest, AYesAfterTheConsoleChangedDuringTheQuestionSendsNothing) {
  struct Case {
    const char* meanwhile;
    std::function<void()> change;
    const char* status;
  };
  const Case cases[] = {
      {"the console ended the window",
       [this] { Window().HandleOrder({0, TovaWindowBase::kCloseWindow, 0, 0}); }, kSendRefusedClosed},
      {"a database of another generation mounted read-only",
       [this] {
         RewriteAndMountAgain(true);
         ASSERT_TRUE(settings->IsChangeDenied());
       },
       kSendRefusedDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meanwhile);
    if (Window().Status() < 0) {  // the window the last case ended: open another
      core->Refresh();
      ASSERT_EQ(core->Dispatch(1, {1, 1, 1, 0}), 1);
    }
    services.messages.shown.clear();
    services.messages.answers = {MessageResult::kYes};
    services.messages.whileShown = c.change;
    TDeviceInfo& window = Window();
    window.DeleteAction().trigger();
    EXPECT_FALSE(std::filesystem::exists(CommitFile())) << "nothing was sent";
    EXPECT_EQ(window.StatusText(2), c.status);
    EXPECT_EQ(services.messages.shown.size(), 1u) << "the question only, no failure box";
    EXPECT_EQ(Stored().flags & kDdDeleted, 0u);
    EXPECT_EQ(window.Commits().Copy().flags & kDdDeleted, 0u);
  }
}

// A page's drop-down list and the merge dialog take the Escape that closes
// them and the window keeps the unapplied edit; a close then asks, however
// it is asked for. Before, the list's Escape closed the window and the edit
// was gone.
TEST_F(DeviceEditingWindowTest, EscapeClosesWhatIsOnTopAndUnappliedChangesAreAskedAbout) {
  ASSERT_TRUE(Window().SelectPage(kDevicePageSettings));
  DeviceFormPage& page = FormPage(kDevicePageSettings);
  EXPECT_FALSE(Window().HasUnappliedChanges()) << "the device as it is stored";
  auto* ignore = page.Control<QCheckBox>("IgnoreDevice");
  QTest::mouseClick(ignore, Qt::LeftButton, {}, QPoint(6, ignore->height() / 2));  // on the box
  ASSERT_TRUE(ignore->isChecked());
  test::ExpectEscapeClosesOnlyTheList(Window(), *page.Control<QComboBox>("NotificationGroup"));
  test::ExpectEscapeClosesOnlyWhatOpens(Window(), [&] { Window().MergeAction().trigger(); });
  EXPECT_FALSE(std::filesystem::exists(CommitFile()));
  test::ExpectClosesAskAboutUnappliedChanges(
      Window(), services.messages, [&] { return ignore->isChecked() && (Stored().flags & kDdIgnore) == 0; },
      [&] { QTest::mouseClick(Window().findChild<QPushButton*>("CloseButton"), Qt::LeftButton); });
  EXPECT_FALSE(std::filesystem::exists(CommitFile())) << "discarded, never sent";
}

TEST_F(DeviceEditingWindowTest, AppliedOrUndoneEditsCloseWithoutAsking) {
  ASSERT_TRUE(Window().SelectPage(kDevicePageSettings));
  auto* ignore = FormPage(kDevicePageSettings).Control<QCheckBox>("IgnoreDevice");
  ignore->click();
  ignore->click();
  EXPECT_FALSE(Window().HasUnappliedChanges()) << "the box is back as stored";
  ignore->click();
  QTest::mouseClick(&Window().ApplyButton(), Qt::LeftButton);
  EXPECT_NE(Stored().flags & kDdIgnore, 0u);
  EXPECT_FALSE(Window().HasUnappliedChanges()) << "applied";
  test::PressEscape(Window());
  EXPECT_EQ(Window().Status(), -1);
  EXPECT_TRUE(services.messages.shown.empty());
}

// Another console's change arrives with a mount: the pages show its values
// (the Settings page the new description, as the Overview does), while a
// box the user changed and has not applied keeps his value, through a menu
// command too. Apply then sends his change alone: the other console's
// values stay, also for the engine.
TEST_F(DeviceEditingWindowTest, ADataChangeShowsTheOtherConsolesValuesAndKeepsWhatTheUserChanged) {
  ASSERT_TRUE(Window().SelectPage(kDevicePageSettings));
  DeviceFormPage& page = FormPage(kDevicePageSettings);
  page.Control<QCheckBox>("IgnoreDevice")->click();
  {
    DeviceInformation other(*settings);
    ASSERT_TRUE(other.Load(1));
    NodeCommits commits(other, nullptr);
    DeviceSettings pages(other, commits);
    DeviceSettingsForm form;
    pages.Load(form);
    const std::pair<const char*, const char*> changes[] = {{"Des_Auto", "0"},     {"Des_Text", "Rack 7"},
                                                           {"Enable_WMI", "0"},   {"NotificationGroup", "1"},
                                                           {"CustomerNumber", "CUST-2"}};
    for (const auto& [control, value] : changes) ASSERT_TRUE(SetDeviceFormControl(form, control, value)) << control;
    ASSERT_TRUE(pages.Apply(form).written);
  }
  MountAgain();
  LoadServiceSettings();
  core->Dispatch(0, {0, TovaWindowBase::kDataChanged, 0, 0});
  EXPECT_EQ(page.Control<QLineEdit>("Des_Text")->text().toStdString(), "Rack 7");
  EXPECT_FALSE(page.Control<QCheckBox>("Des_Auto")->isChecked());
  EXPECT_FALSE(page.Control<QCheckBox>("Enable_WMI")->isChecked());
  EXPECT_EQ(page.Control<QComboBox>("NotificationGroup")->currentIndex(), 1);
  EXPECT_TRUE(page.Control<QCheckBox>("IgnoreDevice")->isChecked()) << "the user's, not applied";
  EXPECT_TRUE(Window().HasUnappliedChanges());
  ASSERT_TRUE(Window().SelectPage(kDevicePageManagement));
  EXPECT_EQ(FormPage(kDevicePageManagement).Control<QLineEdit>("CustomerNumber")->text().toStdString(), "CUST-2");

  Window().ChangeDeviceType(3, "Server");
  EXPECT_EQ(Stored().basic.deviceType, 3);
  ASSERT_TRUE(Window().SelectPage(kDevicePageSettings));
  EXPECT_TRUE(page.Control<QCheckBox>("IgnoreDevice")->isChecked()) << "a menu command keeps it too";
  QTest::mouseClick(&Window().ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(Window().StatusText(2), kDeviceSettingsUpdated);
  EXPECT_FALSE(Window().HasUnappliedChanges());
  const auto bothChanges = [&](const char* where) {
    EXPECT_NE(Stored().flags & kDdIgnore, 0u) << where;
    EXPECT_EQ(Stored().Description(), "Rack 7") << where;
    EXPECT_EQ(Stored().optionsA & kDdOptionWmi, 0u) << where;
    EXPECT_EQ(Stored().basic.watchCode, kWatchOnline) << where;
    EXPECT_EQ(Stored().CustomerNumber(), "CUST-2") << where;
  };
  bothChanges("in the model");
  MountAgain();
  bothChanges("after a mount that applied the commit file");
}

TEST_F(DeviceEditingWindowTest, TheDeadlineAndTheManagementLabelsFollowThePage) {
  ASSERT_TRUE(Window().SelectPage(kDevicePageTaskDeadline));
  DeviceFormPage& deadline = FormPage(kDevicePageTaskDeadline);
  EXPECT_FALSE(deadline.Control<QDateEdit>("DeadlineDate")->isEnabled());
  deadline.Control<QCheckBox>("IsDeadline")->click();  // today
  EXPECT_TRUE(deadline.Control<QDateEdit>("DeadlineDate")->isEnabled());
  EXPECT_EQ(deadline.Control<QLabel>("TaskDeadlineImage")->property("imageIndex").toInt(), 15);
  EXPECT_TRUE(Window().Information().Device().taskDeadline.IsSet()) << "the copy follows at once";
  auto* panel = Window().findChild<QToolButton*>(QStringLiteral("Taskdeadline"));
  EXPECT_NE(panel->palette().color(QPalette::ButtonText), QColor(Qt::red)) << "today has not passed";
  EXPECT_NE(Window().StatusText(1), TDeviceInfo::kNoDeadline);

  ASSERT_TRUE(Window().SelectPage(kDevicePageManagement));
  DeviceFormPage& management = FormPage(kDevicePageManagement);
  management.Control<QDateEdit>("PurchaseDate")->setDate(QDate::currentDate());
  management.Control<QSpinBox>("GuaranteePeriod")->setValue(0);
  EXPECT_EQ(management.Control<QLabel>("Warranty")->text().toStdString(), "n/a");
  management.Control<QSpinBox>("GuaranteePeriod")->setValue(12);
  const QString until = QStringLiteral("Yes, until ") + QDate::currentDate().addYears(1).toString(QStringLiteral("yyyy-MM-dd"));
  EXPECT_EQ(management.Control<QLabel>("Warranty")->text(), until);
  EXPECT_TRUE(management.Control<QLabel>("Warranty")->font().bold());
  auto* sla = management.Control<QLineEdit>("SLANumber");
  sla->selectAll();
  QTest::keyClicks(sla, QStringLiteral("1234567890123456"));
  EXPECT_EQ(sla->text(), QStringLiteral("123456789012345")) << "the edit takes 15 characters";
}

TEST_F(DeviceEditingWindowTest, TheNoteIsEditedSavedOnApplyAndPrinted) {
  settings->ModelRef().store.engineOptions |= kEngineOptionPerNodeFolders;
  ASSERT_EQ(core->Dispatch(1, {1, 1, 1, 0}), 1);  // shown again: the note page reads the setting
  ASSERT_TRUE(Window().SelectPage(kDevicePageNotes));
  auto& notes = *dynamic_cast<DeviceNotesPage*>(Window().Page(kDevicePageNotes));
  EXPECT_TRUE(notes.Notes().isEnabled());
  QTextCursor cursor(notes.Notes().document());
  cursor.insertText(QStringLiteral("Rack 4 "));
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  cursor.insertText(QStringLiteral("key"), bold);
  EXPECT_TRUE(Window().Form().noteChanged);
  QTest::mouseClick(&Window().ApplyButton(), Qt::LeftButton);
  const std::filesystem::path file = std::filesystem::path(settings->NodeFolder(&Stored())) / "Notes.rtf";
  ASSERT_TRUE(std::filesystem::exists(file)) << Window().StatusText(2);
  std::ifstream in(file);
  const RtfDocument saved = ReadRtf(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  EXPECT_EQ(saved.Lines(), std::vector<std::string>{"Rack 4 key"});
  ASSERT_EQ(saved.paragraphs[0].runs.size(), 2u);
  EXPECT_TRUE(saved.paragraphs[0].runs[1].bold);

  notes.PrintNote();
  ASSERT_EQ(services.printer.jobs.size(), 1u);
  EXPECT_EQ(services.printer.jobs[0].title, "Quorvantis. Device Information 'pc-01'");
  EXPECT_EQ(services.printer.jobs[0].lines, std::vector<std::string>{"Rack 4 key"});
  notes.OpenNote();
  ASSERT_FALSE(services.shell.opened.empty());
  EXPECT_TRUE(test::SameFileAs(services.shell.opened.back(), file)) << services.shell.opened.back();
}

// "Browse the per-device folder" hands the file manager the device's folder
// as it was reached from the per-device root: a link put in its place is
// said in a box (with why and the name), never handed; the folder handed
// stays the one checked when its name is taken over afterwards.
TEST_F(DeviceEditingWindowTest, BrowseHandsTheCheckedFolderAndRefusesALinkInItsPlace) {
  settings->ModelRef().store.engineOptions |= kEngineOptionPerNodeFolders;
  // The folder without its closing "/".
  const std::filesystem::path folder = std::filesystem::path(settings->NodeFolder(&Stored())).parent_path();
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Ping.ys3") << "the device's";
  test::TempFolder outside;
  std::ofstream(outside.Path() / "Ping.ys3") << "elsewhere";
  ASSERT_EQ(core->Dispatch(1, {1, 1, 1, 0}), 1);
  ASSERT_TRUE(Window().SelectPage(kDevicePageNotes));
  auto& notes = *dynamic_cast<DeviceNotesPage*>(Window().Page(kDevicePageNotes));
  auto* browse = notes.Pane().findChild<QToolButton*>(QStringLiteral("ToolButton3"));
  ASSERT_NE(browse, nullptr);
  QTest::mouseClick(browse, Qt::LeftButton);
  ASSERT_EQ(services.shell.opened.size(), 1u);
  const std::string handed = services.shell.opened[0];
  EXPECT_TRUE(test::SameFileAs(handed, folder)) << handed;
  std::filesystem::rename(folder, folder.string() + "-moved");
  std::filesystem::create_directory_symlink(outside.Path(), folder);
  EXPECT_EQ(test::ReadFile(handed + "/Ping.ys3"), "the device's");

  QTest::mouseClick(browse, Qt::LeftButton);
  EXPECT_EQ(services.shell.opened.size(), 1u) << "the link is not handed over";
  ASSERT_EQ(services.messages.shown.size(), 1u);
  const std::string& box = services.messages.shown[0].text;
  EXPECT_EQ(box.rfind(kFolderNotOpenedText, 0), 0u) << box;
  EXPECT_NE(box.find("symbolic link"), std::string::npos) << box;
  EXPECT_NE(box.find(folder.filename().string()), std::string::npos) << box;

  // Shown again, the page says why the note was not read; the long reason
  // wraps and the window stays within the screen.
  ASSERT_EQ(core->Dispatch(1, {1, 1, 1, 0}), 1);
  ASSERT_TRUE(Window().SelectPage(kDevicePageNotes));
  auto& shown = *dynamic_cast<DeviceNotesPage*>(Window().Page(kDevicePageNotes));
  const std::string hint = shown.Pane().Hint().text().toStdString();
  EXPECT_NE(hint.find("symbolic link"), std::string::npos) << hint;
  EXPECT_LE(Window().minimumSizeHint().width(), 1366);
}

// "View event log" and "Open the note in the default RTF editor" hand the
// desktop the device's files only as they lie in its folder: a link at
// either name (to a file of another account) is said in a box, and the
// editor never gets the link's target to write to.
TEST_F(DeviceEditingWindowTest, LinkedEventAndNoteFilesAreNotHandedToTheDesktop) {
  settings->ModelRef().store.engineOptions |= kEngineOptionPerNodeFolders;
  test::TempFolder outside;
  const std::filesystem::path secret = outside.Path() / "secret";
  std::ofstream(secret) << "root's";
  const std::filesystem::path folder = settings->NodeFolder(&Stored());
  std::filesystem::create_directories(folder);
  std::filesystem::create_symlink(secret, folder / "Events.csv");
  std::filesystem::create_symlink(secret, folder / "Notes.rtf");
  ASSERT_EQ(core->Dispatch(1, {1, 1, 1, 0}), 1);  // shown again: the menus and the note page read the folder
  auto* eventLog = Window().findChild<QAction*>(QStringLiteral("Eventlog2"));
  ASSERT_NE(eventLog, nullptr);
  eventLog->trigger();
  EXPECT_TRUE(services.shell.opened.empty());
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_NE(services.messages.shown[0].text.find("symbolic link"), std::string::npos)
      << services.messages.shown[0].text;

  ASSERT_TRUE(Window().SelectPage(kDevicePageNotes));
  auto& notes = *dynamic_cast<DeviceNotesPage*>(Window().Page(kDevicePageNotes));
  notes.OpenNote();
  EXPECT_TRUE(services.shell.opened.empty());
  ASSERT_EQ(services.messages.shown.size(), 2u);
  EXPECT_NE(services.messages.shown[1].text.find((folder / "Notes.rtf").string()), std::string::npos)
      << services.messages.shown[1].text;
  EXPECT_EQ(test::ReadFile(secret.string()), "root's");
}

TEST_F(DeviceEditingWindowTest, NotesAreOffWithoutPerDeviceSettings) {
  settings->ModelRef().store.engineOptions &= ~kEngineOptionPerNodeFolders;
  ASSERT_EQ(core->Dispatch(1, {1, 1, 1, 0}), 1);
  ASSERT_TRUE(Window().SelectPage(kDevicePageNotes));
  auto& notes = *dynamic_cast<DeviceNotesPage*>(Window().Page(kDevicePageNotes));
  EXPECT_FALSE(notes.Notes().isEnabled());
  EXPECT_EQ(notes.Notes().toPlainText().toStdString(), kNotesDisabledText);
}

TEST_F(DeviceEditingWindowTest, TheMonitorsPageChoosesThroughTheSelectionDialog) {
  ASSERT_TRUE(Window().SelectPage(kDevicePageMonitors));
  auto& monitors = *dynamic_cast<DeviceMonitorsPage*>(Window().Page(kDevicePageMonitors));
  int asked = 0;
  monitors.SetChooser([&asked](const SelectionRequest&) {
    ++asked;
    return std::optional<SelectionAnswer>();
  });
  monitors.ShowPage();
  EXPECT_EQ(monitors.MonitorButton()->isEnabled(), (Stored().optionsA & kDdOptionMonitors) != 0);
  monitors.EditMonitorClick(false);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(std::filesystem::exists(CommitFile())) << "a cancelled choice commits nothing";
  QTest::keyRelease(&Window(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Window().isVisible()) << "the Escape that cancelled the dialog";

  ASSERT_TRUE(Window().SelectPage(kDevicePageNotifications));
  EXPECT_EQ(Window().StatusText(2), "No notifications");
}

TEST_F(DeviceEditingWindowTest, TheMonitorsButtonOpensTheSelectionDialogAndCommitsItsChoice) {
  auto monitor = std::make_unique<MonitorObject>();
  monitor->Image().id = 9;
  monitor->Image().kind = kMonitorKindPort;
  monitor->Image().revision = 1;
  monitor->SetName("Web port");
  settings->ModelRef().InsertMonitorAtHead(std::move(monitor));
  settings->ModelRef().FindNode(nullptr, 1, false)->optionsA |= kDdOptionMonitors;
  ASSERT_EQ(core->Dispatch(1, {1, 1, 1, 0}), 1);
  ASSERT_TRUE(Window().SelectPage(kDevicePageMonitors));
  auto& monitors = *dynamic_cast<DeviceMonitorsPage*>(Window().Page(kDevicePageMonitors));
  ASSERT_TRUE(monitors.MonitorButton()->isEnabled());

  // Cancelled: nothing is committed.
  test::AnswerNextDialog<TSelectForm>([](TSelectForm& form) { form.findChild<QPushButton*>("Button2")->click(); });
  monitors.MonitorButton()->click();
  EXPECT_FALSE(std::filesystem::exists(CommitFile()));

  std::string title;
  test::AnswerNextDialog<TSelectForm>([&title](TSelectForm& form) {
    title = form.windowTitle().toStdString();
    QAbstractItemModel& rows = *form.Tree().model();
    const QModelIndexList found =
        rows.match(rows.index(0, 0), Qt::DisplayRole, "Web port", 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) rows.setData(found.front(), Qt::Checked, Qt::CheckStateRole);
    form.findChild<QPushButton*>("OkButton")->click();
  });
  monitors.MonitorButton()->click();
  EXPECT_EQ(title, "Select monitors");
  std::vector<uint8_t> image;
  ASSERT_TRUE(ReadCommitFile(CommitFile(), image));
  const std::vector<CommitRecordView> sent = test::SentRecords(image);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].head.Kind(), "DD_Monitor");
  EXPECT_EQ(Stored().monitorIds[0], 9);
  EXPECT_EQ(Window().Information().Device().monitorIds[0], 9);
}

TEST_F(DeviceEditingWindowTest, CopyTableWritesThePageOrTheClipboard) {
  ASSERT_TRUE(Window().SelectPage(kDevicePageDetails));
  EXPECT_TRUE(Window().CopyToHtmlTxt(103));
  EXPECT_EQ(services.clipboard.text.rfind("pc-01\r", 0), 0u) << services.clipboard.text;
  EXPECT_NE(services.clipboard.text.find("Information"), std::string::npos);
  // On the Details page an HTML item of another list copies the details.
  EXPECT_TRUE(Window().CopyToHtmlTxt(0));
  ASSERT_FALSE(services.shell.opened.empty());
  EXPECT_EQ(std::filesystem::path(services.shell.opened.back()).filename(), "copy_device.html");
  std::ifstream in(services.shell.opened.back());
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(page.find("Device Information - pc-01"), std::string::npos);

  // Elsewhere each list copies itself with the dates its page filters by.
  ASSERT_TRUE(Window().SelectPage(kDevicePageOverview));
  const std::regex dates(R"(\d{4}-\d{2}-\d{2} to \d{4}-\d{2}-\d{2}\r)");
  EXPECT_TRUE(Window().CopyToHtmlTxt(100));
  EXPECT_NE(services.clipboard.text.find("Track\r"), std::string::npos) << services.clipboard.text;
  EXPECT_NE(services.clipboard.text.find("Show (from -> to): "), std::string::npos);
  EXPECT_TRUE(std::regex_search(services.clipboard.text, dates)) << services.clipboard.text;
  EXPECT_TRUE(Window().CopyToHtmlTxt(101));
  EXPECT_NE(services.clipboard.text.find("Show since: "), std::string::npos) << services.clipboard.text;
  EXPECT_TRUE(std::regex_search(services.clipboard.text, dates)) << services.clipboard.text;
  EXPECT_TRUE(Window().CopyToHtmlTxt(1));
  std::ifstream audit(services.shell.opened.back());
  const std::string auditPage((std::istreambuf_iterator<char>(audit)), std::istreambuf_iterator<char>());
  EXPECT_NE(auditPage.find("Show since: "), std::string::npos);
  EXPECT_TRUE(Window().CopyToHtmlTxt(104));
  EXPECT_NE(services.clipboard.text.find("Notifications"), std::string::npos);

  // The _Monitors and Notifications lists have their pop-up menus.
  for (const int32_t tag : {kDevicePageMonitors, kDevicePageNotifications}) {
    auto& list = *dynamic_cast<DeviceMonitorsPage*>(Window().Page(tag));
    const auto* table = list.Pop().findChild<QMenu*>("CopyTable");
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isEnabled());
    EXPECT_EQ(table->actions().size(), 2);
  }
}

TEST_F(DeviceEditingWindowTest, GraphsReadTheDevicesFilesOnce) {
  EngineData& model = settings->ModelRef();
  model.store.engineOptions &= ~kEngineOptionPerNodeFolders;
  ASSERT_TRUE(Window().SelectPage(kDevicePageGraphs));
  auto& graphs = *dynamic_cast<DeviceGraphsPage*>(Window().Page(kDevicePageGraphs));
  EXPECT_EQ(graphs.Information().text().toStdString(), kGraphsDatabaseOff);
  EXPECT_FALSE(graphs.Box(0).isVisible());

  model.store.engineOptions |= kEngineOptionPerNodeFolders;
  const std::filesystem::path folder(settings->NodeFolder(&Stored()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "CPU.ys3", std::ios::binary) << test::StatisticsBytes(3, test::Day(10).Decode());
  std::ofstream(folder / "Ping.ys3", std::ios::binary) << test::StatisticsBytes(1, test::Day(10).Decode());
  std::ofstream(folder / "RAM.ys3", std::ios::binary) << "damaged";
  for (DevicePage* page : {Window().Page(kDevicePageGraphs)}) page->Changed();
  ASSERT_TRUE(Window().SelectPage(kDevicePageOverview));
  ASSERT_TRUE(Window().SelectPage(kDevicePageGraphs));
  EXPECT_TRUE(graphs.Information().text().isEmpty());
  EXPECT_EQ(graphs.Box(0).title().toStdString(), "Ping");
  EXPECT_EQ(graphs.Box(1).title().toStdString(), "Processor. 3 graphs (Right click to choose graphs)");
  EXPECT_EQ(graphs.Box(2).title().toStdString(), "Memory (Data source not available)");
  ASSERT_NE(graphs.Pane(1), nullptr);
  EXPECT_EQ(graphs.Pane(1)->Graphs().Size(), 3u);
  const int reads = graphs.Reads();
  ASSERT_TRUE(Window().SelectPage(kDevicePageOverview));
  ASSERT_TRUE(Window().SelectPage(kDevicePageGraphs));
  EXPECT_EQ(graphs.Reads(), reads) << "shown twice, read once";
}

// "Edit" beside the login list opens the security logins page of the
// preferences window.
TEST_F(DeviceEditingWindowTest, TheEditLinkBesideTheLoginsOpensTheLoginsPage) {
  ASSERT_TRUE(Window().SelectPage(kDevicePageSettings));
  auto* edit = Window().Page(kDevicePageSettings)->findChild<QPushButton*>("Label1");
  ASSERT_NE(edit, nullptr);
  (void)Window().Entry().record->TakeOrders();
  edit->click();
  std::vector<std::pair<int32_t, int32_t>> orders;
  for (const TovaOrderItem& order : Window().Entry().record->TakeOrders()) orders.emplace_back(order.group, order.command);
  EXPECT_EQ(orders, (std::vector<std::pair<int32_t, int32_t>>{{11, 1310}}));
}

// A pane of several graphs: its pop-up lists them above "View big graph";
// choosing one makes it the pane's graph, and "View big graph" hands a copy
// of it to the graph window.
TEST_F(DeviceEditingWindowTest, TheGraphsPopUpChoosesTheGraphAndViewsItBig) {
  EngineData& model = settings->ModelRef();
  model.store.engineOptions |= kEngineOptionPerNodeFolders;
  const std::filesystem::path folder(settings->NodeFolder(&Stored()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "CPU.ys3", std::ios::binary) << test::StatisticsBytes(3, test::Day(10).Decode());
  ASSERT_TRUE(Window().SelectPage(kDevicePageGraphs));
  auto& graphs = *dynamic_cast<DeviceGraphsPage*>(Window().Page(kDevicePageGraphs));
  GraphPane* pane = graphs.Pane(1);
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(pane->popUp, nullptr);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), pane->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(pane, &event);
  EXPECT_TRUE(pane->popUp->isVisible());
  pane->popUp->hide();
  std::vector<QAction*> entries;
  QAction* big = nullptr;
  for (QAction* action : pane->popUp->actions()) {
    if (action->text() == "View big graph") big = action;
    if (action->isCheckable()) entries.push_back(action);
  }
  ASSERT_EQ(entries.size(), 3u);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(entries[0]->text().toStdString(), pane->Graphs().At(0)->Name());
  EXPECT_TRUE(entries[0]->isChecked());
  entries[2]->trigger();
  EXPECT_EQ(pane->Current(), pane->Graphs().At(2));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The entries are made again and follow the choice.
  std::vector<QAction*> again;
  for (QAction* action : pane->popUp->actions()) {
    if (action->isCheckable()) again.push_back(action);
  }
  ASSERT_EQ(again.size(), 3u);
  EXPECT_TRUE(again[2]->isChecked());
  (void)Window().Entry().record->TakeOrders();
  big->trigger();
  std::vector<TovaOrderItem> orders = Window().Entry().record->TakeOrders();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].group, 3);
  EXPECT_EQ(orders[0].command, 2);
  EXPECT_EQ(orders[0].extra, 1);
  EXPECT_EQ(reinterpret_cast<const GraphEngine*>(orders[0].data)->Name(), pane->Current()->Name());
  EXPECT_EQ(orders[1].command, 3);
}

// The pane's pop-up also shows the graph information and copies the graph
// data through the window's services, as the graph window's does.
TEST_F(DeviceEditingWindowTest, TheGraphsPopUpShowsInformationAndCopiesTheData) {
  EngineData& model = settings->ModelRef();
  model.store.engineOptions |= kEngineOptionPerNodeFolders;
  const std::filesystem::path folder(settings->NodeFolder(&Stored()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "CPU.ys3", std::ios::binary) << test::StatisticsBytes(3, test::Day(10).Decode());
  ASSERT_TRUE(Window().SelectPage(kDevicePageGraphs));
  auto& graphs = *dynamic_cast<DeviceGraphsPage*>(Window().Page(kDevicePageGraphs));
  GraphPane* pane = graphs.Pane(1);
  ASSERT_TRUE(pane != nullptr && pane->popUp != nullptr);
  QAction* information = nullptr;
  QMenu* copy = nullptr;
  for (QAction* action : pane->popUp->actions()) {
    if (action->text() == "Graph information") information = action;
    if (action->menu() != nullptr && action->text() == "Copy") copy = action->menu();
  }
  ASSERT_NE(information, nullptr);
  ASSERT_NE(copy, nullptr);
  std::vector<std::string> copies;
  for (QAction* action : copy->actions()) copies.push_back(action->iconText().toStdString());
  EXPECT_EQ(copies, (std::vector<std::string>{"Graph data", "Clipboard", "HTML", "Graph image", "Clipboard"}));

  services.messages.shown.clear();
  information->trigger();
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].caption, "Graph information");
  EXPECT_NE(services.messages.shown[0].text.find(pane->Current()->Name()), std::string::npos)
      << services.messages.shown[0].text;

  services.clipboard.text.clear();
  copy->actions()[1]->trigger();
  EXPECT_NE(services.clipboard.text.find("Visualization: " + Window().windowTitle().toStdString()),
            std::string::npos)
      << services.clipboard.text;
  const size_t opened = services.shell.opened.size();
  copy->actions()[2]->trigger();
  ASSERT_EQ(services.shell.opened.size(), opened + 1);
  EXPECT_EQ(std::filesystem::path(services.shell.opened.back()).filename(), "copy.html");
}

}  // namespace
}  // namespace qv
