// The SNMP and WMI browsers off screen: orders 1 and 2 (a query, "|", the
// second field and a device id), the checks before a run, a run whose job
// is answered as the batch engine answers it (no engine here: the post is
// dropped), the summary, the histories, the copies escaping what the
// devices sent, "Edit" over the query history in the selection dialog, the
// SNMP presets, OID copy and double click, the results' pop-up, and the WMI
// browser's login panel, button and lacking properties.
#include "console/tools/qt/query_browser_window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "common/base/fixed_text.h"
#include "common/connectors/snmp_entry.h"
#include "common/records/security_object.h"
#include "console/editors/monitor_test_request.h"
#include "console/editors/qt/select_form.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/tools/qt/net_tools_window.h"
#include "console/tools/qt/ping_scan_window.h"
#include "tests/console/tools/qt/tool_window_fixture.h"
#include "tests/support/qt/answer_next_dialog.h"

namespace qv {
namespace {

class QueryBrowserTest : public test::ToolWindowFixture {
 protected:
  template <class Window>
  Window* OpenWindow(int32_t group, int32_t command, std::shared_ptr<void> payload = nullptr, OrderValue data = 0) {
    if (!core) {
      StartCore();
      core->RegisterFactory(14, TSNMPBrowser::Factory(bundle, *settings));
      core->RegisterFactory(4, TWMIBrowser::Factory(bundle, *settings));
    }
    EXPECT_EQ(core->Dispatch(group, {group, command, data, 0, std::move(payload)}), 1);
    return Open<Window>(group, Count(group) - 1);
  }
  // Answers every target of the window's job as the engine would.
  static void Answer(BatchQuery& job, const std::function<void(WMIBrowseObject&)>& fill) {
    for (auto it = job.Targets.rbegin(); it != job.Targets.rend(); ++it) {
      auto object = std::make_unique<WMIBrowseObject>();
      object->TargetName = *it;
      fill(*object);
      object->next = std::move(job.BrowseResults);
      job.BrowseResults = std::move(object);
    }
    job.TargetCount = job.TargetsDone = static_cast<int32_t>(job.Targets.size());
    job.JobStatus = kJobFinished;
  }
  // The item of the window's menu bar captioned `title`.
  static QAction* BarItem(QWidget& window, const QString& title) {
    for (QAction* item : window.findChild<QMenuBar*>()->actions()) {
      if (item->iconText() == title) return item;
    }
    return nullptr;
  }
  // A walk's answer: sysDescr.0 and sysName.0 under the system group.
  static std::unique_ptr<SNMP_Entry> SystemGroupWalk() {
    auto root = std::make_unique<SNMP_Entry>(".1.3.6.1.2.1.1");
    const std::pair<const char*, const char*> values[][2] = {
        {{".1.3.6.1.2.1.1.1", "sysDescr"}, {"Linux lab", ""}},
        {{".1.3.6.1.2.1.1.5", "sysName"}, {"lab-01", ""}}};
    for (const auto& value : values) {
      auto* entry = new SNMP_Entry(value[0].first, SNMP_Entry::kWalked);
      entry->index = ".0";
      entry->name = value[0].second;
      entry->value = value[1].first;
      EXPECT_TRUE(SNMP_Entry::Insert(root.get(), entry));
    }
    return root;
  }
  // Runs the browser's query on pc1 and answers it with `fill`.
  void RunAnswered(TQueryBrowser& browser, const std::function<void(WMIBrowseObject&)>& fill) {
    browser.SearchForPC().setEditText(QStringLiteral("pc1"));
    browser.RunButton().click();
    ASSERT_TRUE(browser.Running());
    Drain();
    Answer(*browser.Job(), fill);
    browser.Timer1Timer();
    ASSERT_FALSE(browser.Running());
  }
};

TEST_F(QueryBrowserTest, OrderTwoFillsTheFieldsAndTheDevice) {
  MountDatabase();
  auto* snmp = OpenWindow<TSNMPBrowser>(14, 2, std::make_shared<std::string>(".1.3.6.1.2.1.1|private"), 1);
  ASSERT_NE(snmp, nullptr);
  EXPECT_TRUE(snmp->Interactive());
  EXPECT_EQ(snmp->QueryBox().currentText(), QStringLiteral(".1.3.6.1.2.1.1"));
  EXPECT_EQ(snmp->SecondBox().currentText(), QStringLiteral("private"));
  EXPECT_EQ(snmp->SearchForPC().currentText(), QStringLiteral("pc-01"));
  EXPECT_EQ(snmp->OIDText().text(), QStringLiteral(".1.3.6.1.2.1.1"));
  // An OID alone leaves the community as it was.
  EXPECT_EQ(core->Dispatch(14, {14, 2, 0, 0, std::make_shared<std::string>(".1.3.6.1.4.1")}), 1);
  EXPECT_EQ(snmp->SecondBox().currentText(), QStringLiteral("private"));
  auto* wmi = OpenWindow<TWMIBrowser>(4, 2, std::make_shared<std::string>("SELECT Name FROM Win32_Service|default"));
  ASSERT_NE(wmi, nullptr);
  EXPECT_EQ(wmi->QueryBox().currentText(), QStringLiteral("SELECT Name FROM Win32_Service"));
  EXPECT_EQ(wmi->SecondBox().currentText(), QStringLiteral("default"));
}

// Every tool window's device filter lists the devices (no users): the
// browsers "." first and then the names in byte order, the network tools
// and the ping window ignoring case; a browser's order 2 picks its device by
// id, also among names that differ only in case.
TEST_F(QueryBrowserTest, DeviceFiltersListEveryDeviceInTheirOrder) {
  builder.AddNode(test::MakeNode(4, "beta", 1, 0xFFFF));
  builder.AddNode(test::MakeNode(2, "alpha", 1, 0xFFFF));
  builder.AddNode(test::MakeNode(3, "Zeta", 1, 0xFFFF));
  builder.AddNode(test::MakeNode(5, "Beta", 1, 0xFFFF));
  MountDatabase();
  const auto items = [](const QComboBox& box) {
    std::vector<std::string> texts;
    for (int i = 0; i < box.count(); ++i) texts.push_back(box.itemText(i).toStdString());
    return texts;
  };
  const std::vector<std::string> browsers = {".", "Beta", "Zeta", "alpha", "beta", "pc-01"};
  auto* snmp = OpenWindow<TSNMPBrowser>(14, 2, nullptr, 4);
  ASSERT_NE(snmp, nullptr);
  EXPECT_EQ(items(snmp->SearchForPC()), browsers);
  EXPECT_EQ(snmp->SearchForPC().currentIndex(), 4);
  EXPECT_EQ(core->Dispatch(14, {14, 2, 5, 0}), 1);
  EXPECT_EQ(snmp->SearchForPC().currentIndex(), 1);
  // An id that is no device's (the user's, one never stored) leaves the pick.
  for (const OrderValue id : {OrderValue{50}, OrderValue{99}}) {
    EXPECT_EQ(core->Dispatch(14, {14, 2, id, 0}), 1);
    EXPECT_EQ(snmp->SearchForPC().currentText(), QStringLiteral("Beta"));
  }
  auto* wmi = OpenWindow<TWMIBrowser>(4, 1);
  ASSERT_NE(wmi, nullptr);
  EXPECT_EQ(items(wmi->SearchForPC()), browsers);
  EXPECT_EQ(wmi->SearchForPC().currentText(), QStringLiteral("."));

  core->RegisterFactory(15, TNetTools::Factory(bundle, *settings));
  core->RegisterFactory(10, TPingAndScan::Factory(bundle, *settings));
  ASSERT_EQ(core->Dispatch(15, {15, 1, 0, 0}), 1);
  ASSERT_EQ(core->Dispatch(10, {10, 1, 0, 0}), 1);
  for (QComboBox* box : {&Open<TNetTools>(15)->SearchForPC(), &Open<TPingAndScan>(10)->SearchForPC()}) {
    const std::vector<std::string> texts = items(*box);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "alpha");
    EXPECT_EQ(QString::fromStdString(texts[1]).toLower(), QStringLiteral("beta"));
    EXPECT_EQ(QString::fromStdString(texts[2]).toLower(), QStringLiteral("beta"));
    EXPECT_EQ((std::vector<std::string>(texts.begin() + 3, texts.end())), (std::vector<std::string>{"pc-01", "Zeta"}));
    EXPECT_EQ(box->currentText(), QStringLiteral("."));
  }
}

TEST_F(QueryBrowserTest, EmptyFieldsAreRefusedInOrder) {
  MountDatabase();
  auto* wmi = OpenWindow<TWMIBrowser>(4, 1);
  ASSERT_NE(wmi, nullptr);
  wmi->QueryBox().setEditText(QString());
  wmi->RunClick();
  wmi->QueryBox().setEditText(QStringLiteral("SELECT * FROM Win32_Share"));
  wmi->SecondBox().setEditText(QString());
  wmi->RunClick();
  ASSERT_EQ(services.messages.shown.size(), 2u);
  EXPECT_EQ(services.messages.shown[0].text, "Please enter a query");
  EXPECT_EQ(services.messages.shown[1].text, "Please enter a namespace");
  EXPECT_FALSE(wmi->Running());
}

TEST_F(QueryBrowserTest, WmiRunShowsObjectsErrorsAndTheSummary) {
  MountDatabase();
  auto* wmi = OpenWindow<TWMIBrowser>(4, 1);
  ASSERT_NE(wmi, nullptr);
  wmi->SearchForPC().setEditText(QStringLiteral("pc1;pc2"));
  wmi->RunClick();
  ASSERT_TRUE(wmi->Running());
  EXPECT_EQ(Utf16ToUtf8(wmi->Job()->Namespace), "\\root\\cimv2");
  EXPECT_TRUE(wmi->RefusesClose());
  Drain();
  Answer(*wmi->Job(), [](WMIBrowseObject& o) {
    if (o.TargetName == "pc1") {
      o.State = 1;
      o.ResultLines = {"instance of Win32_Share\n{\n\tName = \"<b>&C$\";\n\tPath = \"C:\\\\\";\n};"};
    } else {
      o.State = static_cast<int32_t>(0x80070005);
    }
  });
  wmi->Timer1Timer();
  EXPECT_FALSE(wmi->Running());
  EXPECT_EQ(wmi->StatusText(2),
            "Query done. 1 computer(s) responded with 1 item(s). 1 computer(s) failed to return data");
  const auto lines = wmi->Results().RowLines();
  ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[1], "row depth=1 icon=0 value=0x0 texts=|<b>&C$|C:\\");
  EXPECT_EQ(lines[3], "row depth=1 icon=24 value=0x0 texts=Error: Access denied");
  EXPECT_EQ(wmi->Results().Headers(), (std::vector<std::string>{"Computer", "Name", "Path"}));
  // The query and namespace join the histories once.
  EXPECT_EQ(settings->wmiNamespaces, (std::vector<std::string>{"cimv2"}));
  EXPECT_EQ(settings->wmiQueries, (std::vector<std::string>{"SELECT * FROM Win32_Share"}));
  // The HTML copy escapes what the device sent.
  wmi->Copy(1);
  ASSERT_FALSE(services.shell.opened.empty());
  std::ifstream page(services.shell.opened.back());
  std::stringstream html;
  html << page.rdbuf();
  EXPECT_NE(html.str().find("&lt;b&gt;"), std::string::npos) << html.str();
  EXPECT_EQ(html.str().find("<b>&C$"), std::string::npos);
}

// A click on a header sorts the objects by that property, numbers by their
// values; a second click turns the order round; every header sorts, and a
// later fill keeps the order chosen.
TEST_F(QueryBrowserTest, WmiHeadersSortNumbersAsNumbers) {
  MountDatabase();
  auto* wmi = OpenWindow<TWMIBrowser>(4, 1);
  ASSERT_NE(wmi, nullptr);
  wmi->QueryBox().setEditText(QStringLiteral("SELECT ProcessId, Name FROM Win32_Process"));
  const std::vector<std::pair<const char*, const char*>> processes = {
      {"9967", "sshd"}, {"9945", "bash"}, {"966", "Cron"}, {"94", "kworker"}, {"1", "systemd"}};
  RunAnswered(*wmi, [&processes](WMIBrowseObject& o) {
    o.State = 1;
    for (const auto& [id, name] : processes) {
      o.ResultLines.push_back("instance of Win32_Process\n{\n\tProcessId = " + std::string(id) +
                              ";\n\tName = \"" + name + "\";\n};");
    }
  });
  ASSERT_EQ(wmi->Results().Headers(), (std::vector<std::string>{"Computer", "ProcessId", "Name"}));
  const auto column = [wmi](size_t at) {
    std::vector<std::string> cells;
    const RowTree& tree = wmi->Results().Tree();
    for (TreeRowTree::RowId id : tree.AllRows()) {
      const TreeRowRecord* row = tree.Row(id);
      if (row->strings && row->strings->size() > at) cells.push_back((*row->strings)[at]);
    }
    return cells;
  };
  QHeaderView* header = wmi->Results().View().header();
  emit header->sectionClicked(1);
  EXPECT_EQ(column(1), (std::vector<std::string>{"1", "94", "966", "9945", "9967"}));
  emit header->sectionClicked(1);
  EXPECT_EQ(column(1), (std::vector<std::string>{"9967", "9945", "966", "94", "1"}));
  emit header->sectionClicked(2);
  EXPECT_EQ(column(2), (std::vector<std::string>{"bash", "Cron", "kworker", "sshd", "systemd"}));
  // A run again: the new rows come in the order chosen.
  RunAnswered(*wmi, [](WMIBrowseObject& o) {
    o.State = 1;
    o.ResultLines = {"instance of Win32_Process\n{\n\tProcessId = 12;\n\tName = \"zsh\";\n};",
                     "instance of Win32_Process\n{\n\tProcessId = 7;\n\tName = \"agetty\";\n};"};
  });
  EXPECT_EQ(column(2), (std::vector<std::string>{"agetty", "zsh"}));
}

TEST_F(QueryBrowserTest, ConnectAsGoesWithTheJobAndNeverShowsThePassword) {
  MountDatabase();
  auto* wmi = OpenWindow<TWMIBrowser>(4, 1);
  ASSERT_NE(wmi, nullptr);
  wmi->SetCredentials({"CORP\\auditor", "s3cret-pw"});
  wmi->SearchForPC().setEditText(QStringLiteral("pc1"));
  wmi->RunClick();
  ASSERT_TRUE(wmi->Running());
  EXPECT_EQ(Utf16ToUtf8(wmi->Job()->ConnectUser), "CORP\\auditor");
  EXPECT_EQ(Utf16ToUtf8(wmi->Job()->ConnectPassword), "s3cret-pw");
  Drain();
  Answer(*wmi->Job(), [](WMIBrowseObject& o) { o.State = -1; });
  wmi->Timer1Timer();
  wmi->Copy(0);
  EXPECT_NE(services.clipboard.text.find("Connect as: CORP\\auditor"), std::string::npos) << services.clipboard.text;
  EXPECT_EQ(services.clipboard.text.find("s3cret"), std::string::npos);
  for (int panel = 0; panel < 3; ++panel) EXPECT_EQ(wmi->StatusText(panel).find("s3cret"), std::string::npos);
}

TEST_F(QueryBrowserTest, AMonitorTestRunsInAFreshWindowAndAnswersWithItsLines) {
  MountDatabase();
  auto* user = OpenWindow<TWMIBrowser>(4, 1);
  ASSERT_NE(user, nullptr);
  auto request = std::make_shared<MonitorTestRequest>();
  std::snprintf(request->monitor.query.query, kMonitorTextSize, "%s", "SELECT Name FROM Win32_Share");
  std::snprintf(request->monitor.query.location, kMonitorTextSize, "%s", "cimv2");
  request->target = "pc1";
  const auto data = reinterpret_cast<OrderValue>(request.get());
  EXPECT_EQ(core->Dispatch(4, {4, 20, data, 0, request}), 1);
  ASSERT_EQ(Count(4), 2u) << "the user's window never takes a test";
  auto* runner = Open<TWMIBrowser>(4, 1);
  ASSERT_NE(runner, nullptr);
  ASSERT_TRUE(runner->Running());
  EXPECT_EQ(Utf16ToUtf8(runner->Job()->QueryText), "SELECT Name FROM Win32_Share");
  EXPECT_EQ(runner->Job()->Targets, (std::vector<std::string>{"pc1"}));
  Drain();
  Answer(*runner->Job(), [](WMIBrowseObject& o) {
    o.State = 1;
    o.ResultLines = {"instance of Win32_Share\n{\n\tName = \"C$\";\n};"};
  });
  runner->Timer1Timer();
  EXPECT_TRUE(request->answered);
  EXPECT_EQ(request->lines, (std::vector<std::string>{"C$"}));
  EXPECT_EQ(runner->Status(), -1);
}

// A monitor test runs with the login the scan's check of the monitor uses
// (the monitor's own, else "public" or the console's account), never the
// device's login ("Use device security") nor a community or account of the
// window; a namespace given from the root is taken as it is.
TEST_F(QueryBrowserTest, AMonitorTestConnectsAsTheScansCheckOfTheMonitorDoes) {
  const auto login = [](std::int32_t id, const char* user, const char* password, std::uint32_t flags) {
    SecurityObject made(id);
    made.SetUserNameUtf8(user);
    made.SetPasswordUtf8(password);
    made.flags = flags;
    return made;
  };
  builder.AddLogin(login(5, "CORP\\monitor", "pw-monitor", 0));
  builder.AddLogin(login(6, "snmp-ro", "unused", kLoginNotForWmi));
  MountDatabase();
  const struct {
    std::int32_t group;
    std::uint8_t kind;
    std::uint32_t loginId;
    const char* location;
    const char* query;
    const char* second;  // the job's namespace or community
    const char* user;
    const char* password;
  } cases[] = {
      {4, kMonitorKindWmi, 5, "root\\cimv2", "SELECT Name FROM Win32_Share", "\\root\\cimv2", "CORP\\monitor",
       "pw-monitor"},
      {4, kMonitorKindWmi, 0, "cimv2", "SELECT Name FROM Win32_Share", "\\root\\cimv2", "", ""},
      {4, kMonitorKindWmi, 6, "cimv2", "SELECT Name FROM Win32_Share", "\\root\\cimv2", "", ""},  // not for WMI
      {14, kMonitorKindSnmp, 6, ".1.3.6.1.2.1.1", "", "snmp-ro", "", ""},
      {14, kMonitorKindSnmp, 0, ".1.3.6.1.2.1.1", "", "public", "", ""},
  };
  StartCore();
  core->RegisterFactory(14, TSNMPBrowser::Factory(bundle, *settings));
  core->RegisterFactory(4, TWMIBrowser::Factory(bundle, *settings));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.loginId));
    auto request = std::make_shared<MonitorTestRequest>();
    request->monitor.kind = c.kind;
    request->monitor.loginId = c.loginId;
    std::snprintf(request->monitor.query.location, kMonitorTextSize, "%s", c.location);
    std::snprintf(request->monitor.query.query, kMonitorTextSize, "%s", c.query);
    request->target = "pc-01";
    const auto data = reinterpret_cast<OrderValue>(request.get());
    ASSERT_EQ(core->Dispatch(c.group, {c.group, 20, data, 0, request}), 1);
    auto* runner = Open<TQueryBrowser>(c.group, Count(c.group) - 1);
    ASSERT_NE(runner, nullptr);
    ASSERT_TRUE(runner->Running());
    const BatchQuery& job = *runner->Job();
    EXPECT_EQ(job.UseDeviceSecurity, 0);
    EXPECT_FALSE(runner->UseDeviceSecurity().isChecked());
    // A test's window offers no options, nor (SNMP) the presets.
    for (const char* menu : {"Options", "Stick", "SNMP objects (OID)"}) {
      if (QAction* item = BarItem(*runner, QString::fromLatin1(menu))) EXPECT_FALSE(item->isEnabled()) << menu;
    }
    EXPECT_EQ(BarItem(*runner, QStringLiteral("SNMP objects (OID)")) != nullptr, c.group == 14);
    EXPECT_EQ(Utf16ToUtf8(job.Namespace), c.second);
    EXPECT_EQ(Utf16ToUtf8(job.QueryText), c.group == 14 ? c.location : c.query);
    EXPECT_EQ(Utf16ToUtf8(job.ConnectUser), c.user);
    EXPECT_EQ(Utf16ToUtf8(job.ConnectPassword), c.password);
    for (int panel = 0; panel < 3; ++panel) EXPECT_EQ(runner->StatusText(panel).find("pw-"), std::string::npos);
    Drain();
    Answer(*runner->Job(), [](WMIBrowseObject& o) { o.State = -1; });
    runner->Timer1Timer();
    EXPECT_TRUE(request->answered);
    Drain();  // the runner closed itself: the registry lets it go
  }
}

TEST_F(QueryBrowserTest, SnmpRunWithoutAnswersFailsEveryDevice) {
  MountDatabase();
  auto* snmp = OpenWindow<TSNMPBrowser>(14, 1);
  ASSERT_NE(snmp, nullptr);
  snmp->QueryBox().setEditText(QStringLiteral(".1.3.6.1.2.1.1"));
  snmp->SearchForPC().setEditText(QStringLiteral("pc1"));
  snmp->RunClick();
  ASSERT_TRUE(snmp->Running());
  EXPECT_EQ(snmp->Job()->Operation, kSnmpWalk);
  EXPECT_EQ(Utf16ToUtf8(snmp->Job()->Namespace), "public");
  // A second order 1 goes to a new window while this one runs.
  OpenWindow<TSNMPBrowser>(14, 1);
  EXPECT_EQ(Count(14), 2u);
  Drain();
  Answer(*snmp->Job(), [](WMIBrowseObject& o) { o.State = -1; });
  snmp->Timer1Timer();
  EXPECT_EQ(snmp->StatusText(2), "Query done. 1 computer(s) failed to return data");
  EXPECT_TRUE(settings->snmpOids.empty()) << "no device answered: no history";
  EXPECT_EQ(snmp->Results().RowLines()[1], "row depth=1 icon=24 value=0x0 texts=Nothing found");
}

TEST_F(QueryBrowserTest, EditShowsTheHistoryAPickFillsTheQueryAndCancelChangesNothing) {
  MountDatabase();
  settings->snmpOids = {".1.3.6.1.2.1.1", ".1.3.6.1.2.1.25"};
  // Sorted as the dialog shows them (OK writes the rows back in its order).
  settings->wmiQueries = {"SELECT * FROM Win32_Service", "SELECT Name FROM Win32_Share"};
  TQueryBrowser* snmp = OpenWindow<TSNMPBrowser>(14, 1);
  TQueryBrowser* wmi = OpenWindow<TWMIBrowser>(4, 1);
  ASSERT_NE(snmp, nullptr);
  ASSERT_NE(wmi, nullptr);
  EXPECT_EQ(snmp->EditButton().objectName(), QStringLiteral("Label4"));
  EXPECT_EQ(wmi->EditButton().objectName(), QStringLiteral("WMIEdit"));
  // The WMI browser's own Options items sit before "Copy" and "Close".
  QStringList options;
  QAction* editQueries = nullptr;
  for (QMenu* menu : wmi->findChildren<QMenu*>()) {
    if (menu->menuAction()->iconText() != QStringLiteral("Options")) continue;
    for (QAction* action : menu->actions()) {
      options << action->iconText();
      if (action->iconText() == QStringLiteral("Edit queries")) editQueries = action;
    }
  }
  EXPECT_EQ(options, (QStringList{"Include offline devices", "Use device security", "Edit queries", "Connect as",
                                  "Connection log", "Copy", "Close"}));
  ASSERT_NE(editQueries, nullptr);
  struct Case {
    TQueryBrowser* window;
    std::vector<std::string>* history;
    std::function<void()> open;
    QString title;
  };
  for (const Case& c : {Case{snmp, &settings->snmpOids, [snmp] { snmp->EditButton().click(); }, "SNMP Query editor"},
                        Case{wmi, &settings->wmiQueries, [editQueries] { editQueries->trigger(); }, "WMI Query editor"}}) {
    SCOPED_TRACE(c.title.toStdString());
    c.window->show();
    const std::vector<std::string> before = *c.history;
    c.window->QueryBox().setEditText(QStringLiteral("typed"));
    const auto selectRow = [](TSelectForm& form, int row) {
      form.Tree().selectionModel()->select(form.Tree().model()->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    // Cancel after deleting a row and selecting the other: nothing changes.
    QString title;
    test::AnswerNextDialog<TSelectForm>([&](TSelectForm& form) {
      title = form.windowTitle();
      selectRow(form, 0);
      form.Button1Click();
      selectRow(form, 0);
      form.findChild<QPushButton*>("Button2")->click();
    });
    c.open();
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(*c.history, before);
    EXPECT_EQ(c.window->QueryBox().currentText(), QStringLiteral("typed"));
    EXPECT_TRUE(c.window->isVisible()) << "the dialog's Escape does not close the browser";
    // OK with the second row picked: the query takes it.
    test::AnswerNextDialog<TSelectForm>([&](TSelectForm& form) {
      selectRow(form, 1);
      form.findChild<QPushButton*>("OkButton")->click();
    });
    c.open();
    EXPECT_EQ(*c.history, before);
    EXPECT_EQ(c.window->QueryBox().currentText().toStdString(), before[1]);
    ASSERT_EQ(c.window->QueryBox().count(), static_cast<int>(before.size()));
    EXPECT_EQ(c.window->QueryBox().itemText(0).toStdString(), before[0]);
  }
}

// "SNMP objects (OID)" sits between "Options" and "Stick": its ten presets
// put their OID into the field, and with "Auto query" checked the walk runs
// at once.
TEST_F(QueryBrowserTest, SnmpObjectPresetsFillTheOidAndAutoQueryRunsThem) {
  MountDatabase();
  auto* snmp = OpenWindow<TSNMPBrowser>(14, 1);
  ASSERT_NE(snmp, nullptr);
  QStringList bar;
  for (QAction* item : snmp->findChild<QMenuBar*>()->actions()) bar << item->iconText();
  EXPECT_EQ(bar, (QStringList{"Options", "SNMP objects (OID)", "Stick", "Help"}));
  QAction* oidsItem = BarItem(*snmp, QStringLiteral("SNMP objects (OID)"));
  ASSERT_NE(oidsItem, nullptr);
  QMenu* oids = oidsItem->menu();
  ASSERT_NE(oids, nullptr);
  EXPECT_EQ(oids->objectName(), QStringLiteral("OID"));
  ASSERT_EQ(oids->actions().size(), 2);
  QAction* autoQuery = oids->actions()[0];
  QMenu* presets = oids->actions()[1]->menu();
  ASSERT_NE(presets, nullptr);
  EXPECT_EQ(oids->actions()[1]->iconText(), QStringLiteral("OID"));
  EXPECT_EQ(autoQuery->iconText(), QStringLiteral("Auto query"));
  EXPECT_TRUE(autoQuery->isChecked());
  QStringList captions;
  for (QAction* item : presets->actions()) captions << (item->isSeparator() ? QStringLiteral("-") : item->iconText());
  ASSERT_EQ(captions.size(), 11);
  EXPECT_EQ(captions[0], QStringLiteral("System information (.1.3.6.1.2.1.1)"));
  EXPECT_EQ(captions[1], QStringLiteral("-"));
  EXPECT_EQ(captions[10], QStringLiteral("Users (.1.3.6.1.4.1.77.1.2.25.1)"));
  const auto preset = [presets](const char* caption) {
    for (QAction* item : presets->actions()) {
      if (item->iconText() == QString::fromLatin1(caption)) return item;
    }
    return static_cast<QAction*>(nullptr);
  };
  snmp->SearchForPC().setEditText(QStringLiteral("pc1"));
  autoQuery->trigger();  // off
  preset("Running processes (.1.3.6.1.2.1.25.4.2.1.2)")->trigger();
  EXPECT_EQ(snmp->QueryBox().currentText(), QStringLiteral(".1.3.6.1.2.1.25.4.2.1.2"));
  EXPECT_FALSE(snmp->Running());
  autoQuery->trigger();  // on again
  preset("Interfaces (.1.3.6.1.2.1.2)")->trigger();
  ASSERT_TRUE(snmp->Running());
  EXPECT_EQ(Utf16ToUtf8(snmp->Job()->QueryText), ".1.3.6.1.2.1.2");
  Drain();
  Answer(*snmp->Job(), [](WMIBrowseObject& o) { o.State = -1; });
  snmp->Timer1Timer();
  EXPECT_FALSE(snmp->Running());
}

// A double click on a value row takes its OID into the field and its name
// into OIDText; a click on OIDText copies that text.
TEST_F(QueryBrowserTest, ADoubleClickedValueRowGivesItsOidAndOidTextCopies) {
  MountDatabase();
  auto* snmp = OpenWindow<TSNMPBrowser>(14, 1);
  ASSERT_NE(snmp, nullptr);
  snmp->show();
  snmp->QueryBox().setEditText(QStringLiteral(".1.3.6.1.2.1.1"));
  RunAnswered(*snmp, [](WMIBrowseObject& o) {
    o.State = 1;
    o.SnmpResult = SystemGroupWalk();
  });
  RowTreeView& view = snmp->Results().View();
  const QModelIndex device = view.model()->index(0, 0);
  ASSERT_EQ(view.model()->rowCount(device), 2) << ::testing::PrintToString(snmp->Results().RowLines());
  const QModelIndex sysName = view.model()->index(1, 0, device);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(snmp));
  view.scrollTo(sysName);
  ASSERT_TRUE(view.viewport()->rect().contains(view.visualRect(sysName).center()))
      << view.viewport()->rect().width() << "x" << view.viewport()->rect().height() << " "
      << view.visualRect(sysName).y();
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(sysName).center());
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(sysName).center());
  EXPECT_EQ(snmp->QueryBox().currentText(), QStringLiteral(".1.3.6.1.2.1.1.5.0"));
  EXPECT_EQ(snmp->OIDText().text(), QStringLiteral("sysName.0"));
  // The device row has no OID: the fields stay.
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(device).center());
  EXPECT_EQ(snmp->QueryBox().currentText(), QStringLiteral(".1.3.6.1.2.1.1.5.0"));

  QTest::mouseClick(&snmp->OIDText(), Qt::LeftButton);
  EXPECT_EQ(services.clipboard.text, "sysName.0");
}

// Both browsers' result lists have the pop-up "Collapse" / "Expand" over
// the whole tree.
TEST_F(QueryBrowserTest, TheResultPopUpCollapsesAndExpandsTheTree) {
  MountDatabase();
  std::vector<std::pair<TQueryBrowser*, std::function<void(WMIBrowseObject&)>>> windows;
  windows.emplace_back(OpenWindow<TSNMPBrowser>(14, 1), [](WMIBrowseObject& o) {
    o.State = 1;
    o.SnmpResult = SystemGroupWalk();
  });
  windows.emplace_back(OpenWindow<TWMIBrowser>(4, 1), [](WMIBrowseObject& o) {
    o.State = 1;
    o.ResultLines = {"instance of Win32_Share\n{\n\tName = \"C$\";\n};"};
  });
  for (auto& [window, fill] : windows) {
    ASSERT_NE(window, nullptr);
    SCOPED_TRACE(window->windowTitle().toStdString());
    window->QueryBox().setEditText(window == windows[0].first ? QStringLiteral(".1.3.6.1.2.1.1")
                                                               : QStringLiteral("SELECT Name FROM Win32_Share"));
    RunAnswered(*window, fill);
    RowTreeView& view = window->Results().View();
    EXPECT_EQ(view.contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList popup;
    for (QAction* item : view.actions()) popup << item->iconText();
    ASSERT_EQ(popup, (QStringList{"Collapse", "Expand"}));
    const QModelIndex device = view.model()->index(0, 0);
    EXPECT_TRUE(view.isExpanded(device));
    view.actions()[0]->trigger();
    EXPECT_FALSE(view.isExpanded(device));
    view.actions()[1]->trigger();
    EXPECT_TRUE(view.isExpanded(device));
  }
}

// The WMI browser: panel 0 names the account it connects as, through a run
// too (the run's state is in panel 2); the button reads "Run query" and
// "Wait" while the query runs; a property the query names that no object
// returned is said; the HTML copy is titled "Browser Query".
TEST_F(QueryBrowserTest, WmiKeepsItsLoginInPanelZeroAndSaysWhatTheProviderLacks) {
  MountDatabase();
  auto* wmi = OpenWindow<TWMIBrowser>(4, 1);
  ASSERT_NE(wmi, nullptr);
  EXPECT_EQ(wmi->StatusText(0), "<Default user>");
  EXPECT_EQ(wmi->StatusText(2), "Enter query string in 'Query' and press 'Run query'");
  EXPECT_EQ(wmi->RunButton().text(), QStringLiteral("Run query"));
  wmi->QueryBox().setEditText(QStringLiteral("SELECT Name, Bogus FROM Win32_Share"));
  wmi->SearchForPC().setEditText(QStringLiteral("pc1"));
  wmi->RunButton().click();
  ASSERT_TRUE(wmi->Running());
  EXPECT_EQ(wmi->RunButton().text(), QStringLiteral("Wait"));
  EXPECT_FALSE(wmi->RunButton().isEnabled());
  EXPECT_EQ(wmi->StatusText(0), "<Default user>") << "the login shown stays until Connect as changes it";
  Drain();
  Answer(*wmi->Job(), [](WMIBrowseObject& o) {
    o.State = 1;
    o.ResultLines = {"instance of Win32_Share\n{\n\tName = \"C$\";\n};"};
  });
  wmi->Timer1Timer();
  ASSERT_FALSE(wmi->Running());
  EXPECT_EQ(wmi->RunButton().text(), QStringLiteral("Run query"));
  EXPECT_TRUE(wmi->RunButton().isEnabled());
  EXPECT_EQ(wmi->StatusText(0), "<Default user>");
  EXPECT_EQ(wmi->StatusText(2),
            "Query done. 1 computer(s) responded with 1 item(s). Not returned by any object: Bogus");
  EXPECT_EQ(wmi->Results().Headers(), (std::vector<std::string>{"Computer", "Name"}));

  wmi->Copy(1);
  ASSERT_FALSE(services.shell.opened.empty());
  std::ifstream page(services.shell.opened.back());
  std::stringstream html;
  html << page.rdbuf();
  EXPECT_NE(html.str().find("<p class=\"sectionHead\">Browser Query</p>"), std::string::npos) << html.str();
  EXPECT_NE(html.str().find("| Browser Query</title>"), std::string::npos) << html.str();
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A query's summary naming many properties the provider lacks, and a long
// account to connect as: the status bar cuts them (whole in their
// tooltips); the window keeps its width, and its buttons stay under the
// pointer.
TEST_F(QueryBrowserTest, WmiKeepsItsWidthWhenTheStatusTextsAreLong) {
  MountDatabase();
  auto* wmi = OpenWindow<TWMIBrowser>(4, 1);
  ASSERT_NE(wmi, nullptr);
  wmi->show();
  QApplication::processEvents();
  const QSize opened = wmi->size();
  const QPoint run = wmi->RunButton().mapTo(wmi, QPoint(0, 0));
  QString query = QStringLiteral("SELECT Name");
  for (int i = 0; i < 40; ++i) query += QStringLiteral(", PropertyTheProviderLacks%1").arg(i);
  wmi->QueryBox().setEditText(query + QStringLiteral(" FROM Win32_Share"));
  wmi->SearchForPC().setEditText(QStringLiteral("pc1"));
  wmi->RunButton().click();
  ASSERT_TRUE(wmi->Running());
  Drain();
  Answer(*wmi->Job(), [](WMIBrowseObject& o) {
    o.State = 1;
    o.ResultLines = {"instance of Win32_Share\n{\n\tName = \"C$\";\n};"};
  });
  wmi->Timer1Timer();
  ASSERT_FALSE(wmi->Running());
  QApplication::processEvents();
  const std::string status = wmi->StatusText(2);
  EXPECT_NE(status.find("PropertyTheProviderLacks39"), std::string::npos) << "the text itself is whole";
  EXPECT_EQ(wmi->size(), opened);
  EXPECT_LE(wmi->minimumSizeHint().width(), opened.width());
  EXPECT_EQ(wmi->RunButton().mapTo(wmi, QPoint(0, 0)), run);
}

}  // namespace
}  // namespace qv
