// TQueryBrowser: the frame the SNMP browser (kind 14) and the WMI browser
// (kind 4) share: the query field (an OID or a WQL query) with its history,
// the second field (community or namespace) with its history, the device
// filter (".", then every device name, each with its id), "Run", the
// result tree of BrowseResults and three status panels; the menus "Include
// offline devices", "Use device security", the copies and "Stick".
//
// "Edit" (and the WMI browser's "Edit queries") opens the selection
// dialog over the query history (mode 11 SNMP object ids, 10 WMI queries):
// OK rewrites the history, and a row selected at OK becomes the query;
// either way the query field's items are reloaded from the history.
//
// Orders of the kind: 1 shows the window (it is then the user's: a monitor
// test never takes it); 2 with "<query>|<second>" as the payload fills the
// fields (the query alone leaves the second field as it was) and selects
// the device of the id in data. A window that is stuck or runs a job takes
// none.
//
// A monitor test (order 20) runs the monitor's query with the login the
// engine's check would use (TestConnectionOf): "Use device security" is
// cleared for it, and the WMI browser connects as the monitor's login.
// "Options", "Stick" and the SNMP presets are disabled in a test's window.
//
// The result list's pop-up collapses or expands the whole tree. The SNMP
// browser adds the menu "SNMP objects (OID)" ("Auto query" and ten preset
// OIDs), copies OIDText with a click and takes a value row's OID with a
// double click; its panel 0 reads "Ready" or "Working". The WMI browser's
// panel 0 names the account it connects as, its button reads "Run query"
// ("Wait" while a query runs), a property the query names that no object
// returned is said at the end, and every header sorts the objects by its
// property, numbers by their values (BrowseResults::CompareRows).
//
// A run posts one job (SNMP walk or WQL query), polls it once a second and
// shows "Query done. ..." at the end; the query and the second field join
// their histories when a device answered. Closing while a job runs is
// refused; closing stores the histories.
//
// User-interface thread only.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <array>
#include <memory>
#include <vector>

#include "console/editors/monitor_test_request.h"
#include "console/tools/browse_results.h"
#include "console/tools/connect_as.h"
#include "console/tools/qt/tool_job_window.h"
#include "console/tools/qt/tool_result_list.h"

namespace qv {

class DeviceFilterModel;

class TQueryBrowser : public ToolJobWindow {
  Q_OBJECT

 public:
  // What tells the two browsers apart.
  struct Kind {
    const char* objectName;
    const char* caption;
    HelpTopic helpPage;
    const char* queryLabel;
    const char* queryDefault;
    const char* secondLabel;
    const char* secondDefault;
    int queryHistory;   // FillHistoryCombo's list numbers
    int secondHistory;
    const char* noQuery;   // the message when a field is empty
    const char* noSecond;
    int32_t jobKind;
    std::vector<ListColumn> columns;
    std::uint16_t editMode;  // the selection dialog's mode over the query history
    const char* editName;    // the "Edit" button's object name
    const char* runCaption;  // "Run"; the WMI browser's "Run query"
    const char* waitCaption; // the button while a query runs (null: as it was)
    const char* todoText;    // panel 2 before the first run
    const char* htmlTitle;   // the HTML copy's title and heading
    bool stateInPanel0;      // "Ready"/"Working" in panel 0 (the WMI browser keeps its login there)
  };

  TQueryBrowser(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings, Kind kind);
  ~TQueryBrowser() override;

  void RunClick();
  // 0 clipboard, 1 HTML.
  void Copy(int which);
  // "Edit": the query history in the selection dialog.
  void EditHistoryClick();
  QPushButton& EditButton() { return *edit_; }

  QComboBox& QueryBox() { return *query_; }
  QComboBox& SecondBox() { return *second_; }
  QComboBox& SearchForPC() { return *filter_; }
  QPushButton& RunButton() { return *run_; }
  QAction& IncludeOffline() { return *includeOffline_; }
  QAction& UseDeviceSecurity() { return *deviceSecurity_; }
  ToolResultList& Results() { return *list_; }
  const BrowseResults& Rows() const { return rows_; }
  std::string StatusText(int panel) const;
  bool Interactive() const { return interactive_; }

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void ShowStatusText(const std::string& text) override;
  void PollJob(BatchQuery& job) override;
  void JobFailed(const BatchQuery& job) override;
  void closeEvent(QCloseEvent* event) override;

  // The job's query and second field as the kind needs them.
  virtual void FillJob(BatchQuery& job) = 0;
  // Reads the job's finished targets into the rows; true when one changed.
  virtual bool ShowResults(const BatchQuery& job) = 0;
  // The setup lines of the copies ("Object ID (OID): ...").
  virtual std::vector<std::string> SetupLines() const = 0;
  // An item of the Options menu, placed before its "Copy" submenu (the
  // kinds add theirs from their own constructors: the frame's constructor
  // cannot reach them).
  QAction* AddOption(const QString& text);
  // A menu of the menu bar, placed before "Stick"; `lockedInTest` menus are
  // disabled while a monitor test runs, as "Options" is.
  QMenu* AddMenu(const QString& title, bool lockedInTest);
  // A monitor test's query, second field and login (TestConnectionOf).
  virtual void FillFromTest(const MonitorTestConnection& connection) = 0;
  // The lines a monitor test collects (null outside a test).
  TestLines* TestLinesOrNull() { return test_ != nullptr ? &testLines_ : nullptr; }
  // The job finished (before it is freed).
  virtual void JobDone(const BatchQuery& job) { (void)job; }
  // Panel 2 at the end of a query.
  virtual std::string DoneText() const { return rows_.SummaryText(); }
  // The second field's text as its history keeps it.
  virtual std::string SecondHistoryText() const { return second_->currentText().toStdString(); }

  BrowseResults rows_;
  QLabel* panel(int index) { return panels_[static_cast<size_t>(index)]; }

 private:
  void Remember(std::vector<std::string>& history, QComboBox& box, const std::string& text);
  int32_t StartMonitorTest(std::shared_ptr<MonitorTestRequest> request);
  // Answers the test's last word and closes the window.
  void EndMonitorTest(OrderValue progress);

  std::shared_ptr<MonitorTestRequest> test_;
  TestLines testLines_;

  Kind kind_;
  std::unique_ptr<ToolResultList> list_;
  QComboBox* query_ = nullptr;
  QComboBox* second_ = nullptr;
  QComboBox* filter_ = nullptr;
  // The record id of each item of filter_ ("." first, as 0).
  DeviceFilterModel* filterItems_ = nullptr;  // owned by filter_
  QPushButton* run_ = nullptr;
  QPushButton* edit_ = nullptr;
  QGroupBox* setup_ = nullptr;
  QAction* includeOffline_ = nullptr;
  QAction* deviceSecurity_ = nullptr;
  QMenu* options_ = nullptr;
  QAction* copyMenu_ = nullptr;
  QMenuBar* bar_ = nullptr;
  std::vector<QAction*> lockedInTest_;
  std::array<QLabel*, 3> panels_{};
  bool interactive_ = false;
};

// The SNMP browser, kind 14.
class TSNMPBrowser : public TQueryBrowser {
  Q_OBJECT

 public:
  TSNMPBrowser(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);
  QLabel& OIDText() { return *oidText_; }
  // The OID field's numeric form, empty when it does not parse.
  void SNMP_OIDChange();
  // A preset of "SNMP objects (OID)": the OID inside the caption's
  // parentheses; with "Auto query" checked it runs as "Run" does.
  void WalkOID(const QString& caption);
  // A double click on a row of the results: a value row gives its OID to
  // the OID field and its name to OIDText.
  void SNMPListDblClick(const QModelIndex& index);
  QAction& AutoQuery() { return *autoQuery_; }
  // The captions of the preset OIDs, in menu order.
  static const std::array<const char*, 10> kPresetOids;

 protected:
  void FillJob(BatchQuery& job) override;
  bool ShowResults(const BatchQuery& job) override;
  std::vector<std::string> SetupLines() const override;
  void FillFromTest(const MonitorTestConnection& connection) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* oidText_ = nullptr;
  QAction* autoQuery_ = nullptr;
};

// The WMI browser, kind 4.
class TWMIBrowser : public TQueryBrowser {
  Q_OBJECT

 public:
  TWMIBrowser(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);
  const std::u16string& ConnectionLog() const { return connectionLog_; }
  // "Connect as": the dialog with the current user; OK takes them over.
  void ConnectAs1Click();
  const ConnectAsCredentials& Credentials() const { return credentials_; }
  void SetCredentials(ConnectAsCredentials credentials) { credentials_ = std::move(credentials); }

 protected:
  void FillJob(BatchQuery& job) override;
  bool ShowResults(const BatchQuery& job) override;
  std::vector<std::string> SetupLines() const override;
  void JobDone(const BatchQuery& job) override;
  std::string DoneText() const override;
  std::string SecondHistoryText() const override;
  void FillFromTest(const MonitorTestConnection& connection) override;

 private:
  std::u16string connectionLog_;
  ConnectAsCredentials credentials_;
  size_t columnsShown_ = 0;
};

}  // namespace qv
