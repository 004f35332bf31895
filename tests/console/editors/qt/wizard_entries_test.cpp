// The monitor and response wizards off screen, driven by their buttons and
// keys: what the user enters on a page stays on it when the user goes back
// with Previous and on again with Next (and the other way), and Save commits
// what the pages held. The committed records are read back from the commit
// file as the engine (and qvdiag commit-list --decode) reads them.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/model/commit_file_reader.h"
#include "common/model/engine_data.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "console/editors/qt/monitor_editor_window.h"
#include "console/editors/qt/response_editor_window.h"
#include "console/editors/qt/select_form.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/tova_core.h"
#include "platform/file_system.h"
#include "tests/console/editors/qt/editor_window_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/sent_commits.h"

namespace qv {
namespace {

// The payloads of the commit file's records of one kind, in order (without
// the field mark after them).
std::vector<std::vector<std::uint8_t>> WizardCommitted(const std::string& file, std::string_view kind) {
  std::vector<std::vector<std::uint8_t>> payloads;
  for (test::SentCommit& sent : test::SentCommits(file)) {
    if (sent.kind == kind) payloads.push_back(std::move(sent.payload));
  }
  return payloads;
}

class WizardEntriesTest : public test::EditorWindowFixture {
 protected:
  WizardEntriesTest() { Start(); }

  // The buttons and keys as the user presses them.
  static QPushButton& Button(QWidget& window, const char* name) {
    auto* button = window.findChild<QPushButton*>(QString::fromUtf8(name));
    EXPECT_NE(button, nullptr) << name;
    return *button;
  }
  static void Next(QWidget& window) { QTest::mouseClick(&Button(window, "ShowNext"), Qt::LeftButton); }
  static void Previous(QWidget& window) { QTest::mouseClick(&Button(window, "DoPrev"), Qt::LeftButton); }
  // A menu's item as the user chooses it.
  static void ChooseMenuItem(QWidget& window, const char* menu, const char* item) {
    for (QMenu* m : window.findChildren<QMenu*>()) {
      if (m->menuAction()->iconText() != QString::fromUtf8(menu)) continue;
      for (QAction* action : m->actions()) {
        if (action->iconText() == QString::fromUtf8(item) && action->isEnabled()) return action->trigger();
      }
    }
    ADD_FAILURE() << "no enabled item " << item << " in " << menu;
  }
  static QString PageName(EditorWindowFrame& window) { return window.Pages().currentWidget()->objectName(); }
  template <class W>
  static W* Control(EditorWindowFrame& window, const char* name) {
    auto* widget = window.Pages().currentWidget()->findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  static void Type(QWidget* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
  }
  // Space on a check box or radio button toggles or picks it.
  static void Press(QAbstractButton* button) {
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
  }
  static void PickRadio(EditorWindowFrame& window, const char* group, int item) {
    Press(Control<QGroupBox>(window, group)->findChild<QButtonGroup*>()->button(item));
  }
  static QString ComboText(EditorWindowFrame& window, const char* name) {
    return Control<QComboBox>(window, name)->currentText();
  }
  static void ChooseItem(EditorWindowFrame& window, const char* name, const QString& text) {
    QComboBox* box = Control<QComboBox>(window, name);
    box->setFocus();
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    while (box->currentIndex() < index) QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index) QTest::keyClick(box, Qt::Key_Up);
  }

  // The target tree's row of a device, as the check box the user clicks.
  static QModelIndex TargetRow(EditorWindowFrame& window, const char* viewName, const QString& device) {
    auto* view = window.findChild<RowTreeView*>(QString::fromUtf8(viewName));
    EXPECT_NE(view, nullptr);
    QAbstractItemModel* model = view->model();
    std::vector<QModelIndex> open{QModelIndex()};
    while (!open.empty()) {
      const QModelIndex parent = open.back();
      open.pop_back();
      for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(Qt::DisplayRole).toString() == device) return index;
        open.push_back(index);
      }
    }
    return {};
  }
  static void Tick(EditorWindowFrame& window, const char* viewName, const QString& device) {
    const QModelIndex row = TargetRow(window, viewName, device);
    ASSERT_TRUE(row.isValid());
    const_cast<QAbstractItemModel*>(row.model())->setData(row, Qt::Checked, Qt::CheckStateRole);
  }
  static bool Ticked(EditorWindowFrame& window, const char* viewName, const QString& device) {
    const QModelIndex row = TargetRow(window, viewName, device);
    return row.isValid() && row.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }

  std::string CommitFile() const { return settings->Model()->location.commitFile; }
  std::unique_ptr<MonitorObject> CommittedMonitor() const {
    const auto payloads = WizardCommitted(CommitFile(), "Monitor");
    return payloads.empty() ? nullptr : MonitorObject::FromBytes(payloads.back());
  }
  std::unique_ptr<ResponseObject> CommittedResponse() const {
    const auto payloads = WizardCommitted(CommitFile(), "Response");
    return payloads.empty() ? nullptr : ResponseObject::FromBytes(payloads.back());
  }
  // The device record ids of the "DD_Monitor" records, in order.
  std::vector<std::uint32_t> CommittedTargetLists() const {
    std::vector<std::uint32_t> ids;
    for (const auto& payload : WizardCommitted(CommitFile(), "DD_Monitor")) {
      std::uint32_t id = 0;
      std::memcpy(&id, payload.data(), sizeof(id));
      ids.push_back(id);
    }
    return ids;
  }
};

// A new port monitor: every page gets an entry; the user walks back from
// Targets to Name and forward again, then saves.
TEST_F(WizardEntriesTest, APortMonitorKeepsEveryPagesEntriesAcrossPreviousAndNext) {
  auto* window = Open<TMonitorEditor>(12);
  ASSERT_NE(window, nullptr);
  Next(*window);  // "New"
  ASSERT_EQ(PageName(*window), "Name");
  Type(Control<QLineEdit>(*window, "Name_Name"), "Relay");
  PickRadio(*window, "MonitorType", MonitorTypeItem(kMonitorKindPort));
  Press(Control<QCheckBox>(*window, "Name_Pause"));
  Next(*window);
  ASSERT_EQ(PageName(*window), "PortScan");
  ASSERT_NE(window->PortForm(), nullptr);
  Type(&window->PortForm()->PortNumber(), "2526");
  QTest::mouseClick(&Button(*window, "AddPortNumber"), Qt::LeftButton);
  ASSERT_EQ(window->PortForm()->List().Status().checked, 1);
  Next(*window);
  ASSERT_EQ(PageName(*window), "Event");
  Type(Control<QSpinBox>(*window, "SeverityLevel"), "77");
  Type(Control<QSpinBox>(*window, "Name_Failure"), "3");
  Press(Control<QCheckBox>(*window, "EventLog"));
  Press(Control<QCheckBox>(*window, "AllowMail"));
  Next(*window);
  ASSERT_EQ(PageName(*window), "Targets");
  Tick(*window, "MonitorSelect", "pc-01");

  // Back to the start, page by page: each shows what it was left with.
  Previous(*window);
  ASSERT_EQ(PageName(*window), "Event");
  EXPECT_EQ(Control<QSpinBox>(*window, "SeverityLevel")->value(), 77);
  EXPECT_EQ(Control<QSpinBox>(*window, "Name_Failure")->value(), 3);
  EXPECT_FALSE(Control<QCheckBox>(*window, "EventLog")->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(*window, "AllowMail")->isChecked());
  Previous(*window);
  ASSERT_EQ(PageName(*window), "PortScan");
  EXPECT_EQ(window->PortForm()->List().Status().checked, 1) << "the custom port 2526";
  Previous(*window);
  ASSERT_EQ(PageName(*window), "Name");
  EXPECT_EQ(Control<QLineEdit>(*window, "Name_Name")->text(), "Relay");
  EXPECT_TRUE(Control<QCheckBox>(*window, "Name_Pause")->isChecked());

  // And forward again.
  Next(*window);
  ASSERT_EQ(PageName(*window), "PortScan");
  EXPECT_EQ(window->PortForm()->List().Status().checked, 1) << "the custom port 2526";
  Next(*window);
  ASSERT_EQ(PageName(*window), "Event");
  EXPECT_EQ(Control<QSpinBox>(*window, "SeverityLevel")->value(), 77);
  EXPECT_FALSE(Control<QCheckBox>(*window, "EventLog")->isChecked());
  Next(*window);
  ASSERT_EQ(PageName(*window), "Targets");
  EXPECT_TRUE(Ticked(*window, "MonitorSelect", "pc-01"));
  EXPECT_EQ(window->NextButton().text(), "Save");
  Next(*window);
  ASSERT_EQ(PageName(*window), "Overview");

  const auto saved = CommittedMonitor();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetName(), "Relay");
  EXPECT_EQ(saved->Kind(), kMonitorKindPort);
  EXPECT_EQ(saved->Image().ports.ports[0], 2526) << "not a ping-only monitor";
  EXPECT_EQ(saved->Image().ports.portOptions[0], 1);
  EXPECT_EQ(saved->Image().ports.ports[1], 0);
  EXPECT_EQ(saved->Image().severity, 77);
  EXPECT_EQ(saved->Image().allowedFailures, 3);
  EXPECT_TRUE(saved->HasOption(kMonitorPaused));
  EXPECT_FALSE(saved->HasOption(kMonitorWriteEventLog));
  EXPECT_TRUE(saved->HasOption(kMonitorNoMailResponses));
  EXPECT_FALSE(saved->HasOption(kMonitorNoProcessResponses));
  EXPECT_EQ(CommittedTargetLists(), std::vector<std::uint32_t>{1});
}

// The other kind pages: entries made, the page left forward (to Event) and
// backward (to Name), and found again each time it shows; Save commits them.
TEST_F(WizardEntriesTest, EveryKindPageKeepsItsEntriesInBothDirections) {
  struct Case {
    int kind;
    const char* page;
    std::function<void(TMonitorEditor&)> enter;
    std::function<void(TMonitorEditor&)> expectShown;
    std::function<void(const MonitorObject&)> expectSaved;
  };
  const std::vector<Case> cases = {
      {kMonitorKindWmi, "WMI_SNMP",
       [](TMonitorEditor& w) {
         Type(Control<QComboBox>(w, "NameSpace")->lineEdit(), "cimv2");
         Type(Control<QComboBox>(w, "QueryString")->lineEdit(), "SELECT State FROM Win32_Service");
         Press(Control<QCheckBox>(w, "WMI_Capable"));
         ChooseItem(w, "WMI_Data", "String");
         ChooseItem(w, "WMI_Warn", "Not equal to ( <> )");
         Type(Control<QLineEdit>(w, "C_Edit"), "Running");
       },
       [](TMonitorEditor& w) {
         EXPECT_EQ(ComboText(w, "NameSpace"), "cimv2");
         EXPECT_EQ(ComboText(w, "QueryString"), "SELECT State FROM Win32_Service");
         EXPECT_TRUE(Control<QCheckBox>(w, "WMI_Capable")->isChecked());
         EXPECT_EQ(ComboText(w, "WMI_Data"), "String");
         EXPECT_EQ(ComboText(w, "WMI_Warn"), "Not equal to ( <> )");
         EXPECT_EQ(Control<QLineEdit>(w, "C_Edit")->text(), "Running");
       },
       [](const MonitorObject& m) {
         EXPECT_EQ(m.Location(), "cimv2");
         EXPECT_EQ(m.QueryText(), "SELECT State FROM Win32_Service");
         EXPECT_TRUE(m.HasOption(kMonitorWindowsOnly));
         EXPECT_EQ(m.Image().query.valueKind, kValueKindString);
         EXPECT_EQ(m.Image().query.comparison, 2);
         EXPECT_STREQ(m.Image().query.expectedText, "Running");
       }},
      {kMonitorKindDiskMemory, "DiskMemory",
       [](TMonitorEditor& w) {
         Press(Control<QCheckBox>(w, "Warning_Disk"));
         Press(Control<QCheckBox>(w, "Rel_Disk"));
         Type(Control<QSpinBox>(w, "LowRel_Disk"), "15");
         Type(Control<QSpinBox>(w, "HighRel_Disk"), "10");
         Press(Control<QCheckBox>(w, "AuditOnly"));  // a new monitor starts with it ticked
       },
       [](TMonitorEditor& w) {
         EXPECT_TRUE(Control<QCheckBox>(w, "Warning_Disk")->isChecked());
         EXPECT_TRUE(Control<QCheckBox>(w, "Rel_Disk")->isChecked());
         EXPECT_EQ(Control<QSpinBox>(w, "LowRel_Disk")->value(), 15);
         EXPECT_EQ(Control<QSpinBox>(w, "HighRel_Disk")->value(), 10);
         EXPECT_FALSE(Control<QCheckBox>(w, "AuditOnly")->isChecked());
       },
       [](const MonitorObject& m) {
         const MonitorDiskMemorySetup& dm = m.Image().diskMemory;
         EXPECT_EQ(dm.diskSetup, kCheckEnabled | kCheckRelative);
         EXPECT_EQ(dm.diskRelative, 15u + 65536u * 10u);
         EXPECT_EQ(dm.diskOptions & 2u, 0u);
       }},
      {kMonitorKindUserLogin, "User",
       [](TMonitorEditor& w) {
         PickRadio(w, "UserMode", 2);  // "Use defined maximum "
         Type(Control<QSpinBox>(w, "LoginMax"), "5");
         Press(Control<QCheckBox>(w, "WarnUser"));
         Type(Control<QPlainTextEdit>(w, "UserWarning"), "One login only");
         Press(Control<QCheckBox>(w, "NotifyMail"));
       },
       [](TMonitorEditor& w) {
         EXPECT_EQ(Control<QGroupBox>(w, "UserMode")->findChild<QButtonGroup*>()->checkedId(), 2);
         EXPECT_EQ(Control<QSpinBox>(w, "LoginMax")->value(), 5);
         EXPECT_TRUE(Control<QCheckBox>(w, "WarnUser")->isChecked());
         EXPECT_EQ(Control<QPlainTextEdit>(w, "UserWarning")->toPlainText(), "One login only");
         EXPECT_TRUE(Control<QCheckBox>(w, "NotifyMail")->isChecked());
       },
       [](const MonitorObject& m) {
         EXPECT_EQ(m.Image().user.mode, 2);
         EXPECT_EQ(m.Image().user.loginCount, 5);
         EXPECT_TRUE(m.HasOption(kMonitorNotifyUser));
         EXPECT_STREQ(m.Image().user.texts[2], "One login only");
         EXPECT_EQ(m.Image().user.channel, kChannelMail);
       }},
  };
  auto* window = Open<TMonitorEditor>(12);
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    ChooseMenuItem(*window, "Options", "New");
    ASSERT_EQ(PageName(*window), "Name");
    Type(Control<QLineEdit>(*window, "Name_Name"), QString::fromUtf8(c.page));
    PickRadio(*window, "MonitorType", MonitorTypeItem(c.kind));
    Next(*window);
    ASSERT_EQ(PageName(*window), c.page);
    c.enter(*window);
    Next(*window);
    ASSERT_EQ(PageName(*window), "Event");
    Previous(*window);
    ASSERT_EQ(PageName(*window), c.page);
    c.expectShown(*window);
    Previous(*window);
    ASSERT_EQ(PageName(*window), "Name");
    Next(*window);
    ASSERT_EQ(PageName(*window), c.page);
    c.expectShown(*window);
    Next(*window);
    Next(*window);
    ASSERT_EQ(PageName(*window), "Targets");
    Next(*window);
    ASSERT_EQ(PageName(*window), "Overview");
    const auto saved = CommittedMonitor();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetName(), c.page);
    EXPECT_EQ(saved->Kind(), c.kind);
    c.expectSaved(*saved);
  }
}

// A new mail response: the trigger, the recipients and the server, and the
// target ticks, across Previous and Next; then a program response's page.
TEST_F(WizardEntriesTest, AResponseKeepsItsTriggerRecipientsProcessAndTargets) {
  auto* window = Open<TResponseEditor>(13);
  ASSERT_NE(window, nullptr);
  Next(*window);  // "New"
  ASSERT_EQ(PageName(*window), "Name");
  Type(Control<QLineEdit>(*window, "Name_Name"), "Night shift");
  PickRadio(*window, "ResponseType", 0);
  Next(*window);
  ASSERT_EQ(PageName(*window), "Trigger");
  Press(Control<QCheckBox>(*window, "Trigger_Tres"));
  Type(Control<QSpinBox>(*window, "TresholdLevel"), "60");
  Press(Control<QCheckBox>(*window, "Trigger_Occ"));
  Type(Control<QSpinBox>(*window, "Name_Occur"), "4");
  PickRadio(*window, "EventMustMeet", 1);
  Press(Control<QCheckBox>(*window, "EventUser"));
  Next(*window);
  ASSERT_EQ(PageName(*window), "Email");
  Type(Control<QLineEdit>(*window, "MailAddress"), "night@corp.example");
  QTest::mouseClick(&Button(*window, "AddSMTP"), Qt::LeftButton);
  Press(Control<QRadioButton>(*window, "SMTP_Custom"));
  Type(Control<QLineEdit>(*window, "ServerName"), "mx.corp.example");
  Type(Control<QSpinBox>(*window, "Port"), "2526");
  Type(Control<QLineEdit>(*window, "SenderName"), "quorvantis@corp.example");
  Next(*window);
  ASSERT_EQ(PageName(*window), "Targets");
  Tick(*window, "ResponseSelect", "pc-01");

  const auto expectTrigger = [&] {
    EXPECT_TRUE(Control<QCheckBox>(*window, "Trigger_Tres")->isChecked());
    EXPECT_EQ(Control<QSpinBox>(*window, "TresholdLevel")->value(), 60);
    EXPECT_TRUE(Control<QCheckBox>(*window, "Trigger_Occ")->isChecked());
    EXPECT_EQ(Control<QSpinBox>(*window, "Name_Occur")->value(), 4);
    EXPECT_EQ(Control<QGroupBox>(*window, "EventMustMeet")->findChild<QButtonGroup*>()->checkedId(), 1);
    EXPECT_FALSE(Control<QCheckBox>(*window, "EventUser")->isChecked());
  };
  const auto expectEmail = [&] {
    ASSERT_EQ(window->AddressList().count(), 1);
    EXPECT_EQ(window->AddressList().item(0)->text(), "night@corp.example");
    EXPECT_TRUE(Control<QRadioButton>(*window, "SMTP_Custom")->isChecked());
    EXPECT_EQ(Control<QLineEdit>(*window, "ServerName")->text(), "mx.corp.example");
    EXPECT_EQ(Control<QSpinBox>(*window, "Port")->value(), 2526);
    EXPECT_EQ(Control<QLineEdit>(*window, "SenderName")->text(), "quorvantis@corp.example");
  };
  Previous(*window);
  ASSERT_EQ(PageName(*window), "Email");
  expectEmail();
  Previous(*window);
  ASSERT_EQ(PageName(*window), "Trigger");
  expectTrigger();
  Previous(*window);
  ASSERT_EQ(PageName(*window), "Name");
  Next(*window);
  ASSERT_EQ(PageName(*window), "Trigger");
  expectTrigger();
  Next(*window);
  ASSERT_EQ(PageName(*window), "Email");
  expectEmail();
  Next(*window);
  ASSERT_EQ(PageName(*window), "Targets");
  EXPECT_TRUE(Ticked(*window, "ResponseSelect", "pc-01"));
  Next(*window);
  ASSERT_EQ(PageName(*window), "Overview");

  auto saved = CommittedResponse();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetName(), "Night shift");
  EXPECT_EQ(saved->Kind(), kResponseKindMail);
  EXPECT_TRUE(saved->HasOption(kResponseTriggerSeverity));
  EXPECT_TRUE(saved->HasOption(kResponseTriggerOccurrence));
  EXPECT_TRUE(saved->HasOption(kResponseAllConditions));
  EXPECT_TRUE(saved->HasOption(kResponseIgnoreUserEvents));
  EXPECT_EQ(saved->Image().severity, 60);
  EXPECT_EQ(saved->Image().occurrence, 4);
  EXPECT_EQ(saved->Targets(), "night@corp.example");
  EXPECT_TRUE(saved->HasOption(kResponseOwnMailServer));
  EXPECT_EQ(saved->MailServerName(), "mx.corp.example");
  EXPECT_EQ(saved->Image().mailPort, 2526u);
  EXPECT_EQ(CommittedTargetLists(), std::vector<std::uint32_t>{1});

  // A program response: the process page across Previous and Next.
  ChooseMenuItem(*window, "Options", "New");
  Type(Control<QLineEdit>(*window, "Name_Name"), "Run");
  PickRadio(*window, "ResponseType", 1);
  Next(*window);
  Press(Control<QCheckBox>(*window, "Trigger_Time"));
  Next(*window);
  ASSERT_EQ(PageName(*window), "Process");
  Type(Control<QLineEdit>(*window, "ProcessName"), "/usr/bin/logger");
  Type(Control<QLineEdit>(*window, "StartDir"), "/tmp");
  Type(Control<QLineEdit>(*window, "Param"), "-t qv %device");
  Type(Control<QSpinBox>(*window, "ParameterLength"), "80");
  const auto expectProcess = [&] {
    EXPECT_EQ(Control<QLineEdit>(*window, "ProcessName")->text(), "/usr/bin/logger");
    EXPECT_EQ(Control<QLineEdit>(*window, "StartDir")->text(), "/tmp");
    EXPECT_EQ(Control<QLineEdit>(*window, "Param")->text(), "-t qv %device");
    EXPECT_EQ(Control<QSpinBox>(*window, "ParameterLength")->value(), 80);
  };
  Previous(*window);
  ASSERT_EQ(PageName(*window), "Trigger");
  EXPECT_TRUE(Control<QCheckBox>(*window, "Trigger_Time")->isChecked());
  Next(*window);
  ASSERT_EQ(PageName(*window), "Process");
  expectProcess();
  Next(*window);
  ASSERT_EQ(PageName(*window), "Targets");
  Previous(*window);
  ASSERT_EQ(PageName(*window), "Process");
  expectProcess();
  Next(*window);
  Next(*window);
  ASSERT_EQ(PageName(*window), "Overview");
  saved = CommittedResponse();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetName(), "Run");
  EXPECT_EQ(saved->Targets(), "/usr/bin/logger,/tmp,\"-t qv %device\"");
  EXPECT_EQ(saved->Image().maxParameterLength, 80);
  EXPECT_TRUE(saved->HasOption(kResponseTriggerDuration));
}

// The pages' rules hold from the moment they show: a new user monitor
// offers the maximum only in its own mode and the message only with the
// warning; the flag boxes look as they stand, as loaded and as clicked.
TEST_F(WizardEntriesTest, TheUserPagesRulesAndTheFlagsLooksHoldFromTheLoad) {
  auto* window = Open<TMonitorEditor>(12);
  ASSERT_NE(window, nullptr);
  Next(*window);  // "New"
  ASSERT_EQ(PageName(*window), "Name");
  Type(Control<QLineEdit>(*window, "Name_Name"), "Logins");
  PickRadio(*window, "MonitorType", MonitorTypeItem(kMonitorKindUserLogin));
  QCheckBox* pause = Control<QCheckBox>(*window, "Name_Pause");
  QCheckBox* templateBox = Control<QCheckBox>(*window, "Name_Template");
  EXPECT_FALSE(pause->font().bold());
  Press(pause);
  EXPECT_TRUE(pause->font().bold());
  EXPECT_EQ(pause->palette().color(QPalette::WindowText), QColor(Qt::red));
  Press(templateBox);
  EXPECT_TRUE(templateBox->font().bold());
  EXPECT_NE(templateBox->palette().color(QPalette::WindowText), QColor(Qt::red)) << "only Pause is red";
  Next(*window);
  ASSERT_EQ(PageName(*window), "User");
  EXPECT_EQ(Control<QGroupBox>(*window, "UserMode")->findChild<QButtonGroup*>()->checkedId(), 0);
  EXPECT_FALSE(Control<QSpinBox>(*window, "LoginMax")->isEnabled()) << "mode 0 has no maximum";
  EXPECT_FALSE(Control<QPlainTextEdit>(*window, "UserWarning")->isEnabled()) << "no warning, no message";
  PickRadio(*window, "UserMode", kUserModeDefinedItem);
  EXPECT_TRUE(Control<QSpinBox>(*window, "LoginMax")->isEnabled());
  Press(Control<QCheckBox>(*window, "WarnUser"));
  EXPECT_TRUE(Control<QPlainTextEdit>(*window, "UserWarning")->isEnabled());
  // Back on the Name page the boxes still look as they stand.
  Previous(*window);
  ASSERT_EQ(PageName(*window), "Name");
  EXPECT_TRUE(Control<QCheckBox>(*window, "Name_Pause")->font().bold());
  Press(Control<QCheckBox>(*window, "Name_Pause"));
  EXPECT_FALSE(Control<QCheckBox>(*window, "Name_Pause")->font().bold());
  EXPECT_NE(Control<QCheckBox>(*window, "Name_Pause")->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// The response wizard's flag boxes look as they stand.
TEST_F(WizardEntriesTest, TheResponsesFlagBoxesLookAsTheyStand) {
  auto* window = Open<TResponseEditor>(13);
  ASSERT_NE(window, nullptr);
  Next(*window);  // "New"
  QCheckBox* pause = Control<QCheckBox>(*window, "Name_Pause");
  ASSERT_NE(pause, nullptr);
  Press(pause);
  EXPECT_TRUE(pause->font().bold());
  EXPECT_EQ(pause->palette().color(QPalette::WindowText), QColor(Qt::red));
}

}  // namespace
}  // namespace qv
