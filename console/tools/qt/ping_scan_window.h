// TPingAndScan: the ping and TCP port-scan window, kind 10 ("Port Test").
// A device filter, the Ping page (passes, time-out, buffer size, time to
// live) or the Scan page (a port range or checked named ports), "Execute"
// (which reads "Stop" or "Abort" while a run goes) and the result tree of
// PingScanResults, polled once a second.
//
// Orders of group 10: 1 the Scan page; 10, 11 (names as the payload) and
// 12 (an IPv4 address in data) the Ping page; each shows the window, which
// is then the user's. A window that is stuck or runs a job takes none, so
// the registry opens another one.
//
// Command 20 runs a port or range monitor test (monitor_test_request.h) in
// a fresh window, never the user's: the request's target, else the range's
// addresses, scanned over the monitor's ports (pinged when it has none),
// with the window's "Repeat" and "Retries". It answers 0 at the start and
// at the end 100, or an event whose data holds each failed row's value
// (0x10000 | port, 0x20000 | port not scanned, 0x10000 a ping time-out);
// -1 when nothing could be probed or the job failed. Then it closes.
//
// The result tree's pop-up: "Collapse", "Expand", "Copy cell value" and
// "Copy results" (clipboard or HTML). "Specific ports" with no port
// checked says so in the status bar and posts nothing. A port saved in the
// port editor (Options > "Port editor") joins the list of the open window.
//
// Ping passes start at least two whole seconds apart; "Repeat" runs until
// "Stop". "Prefer IPv6" starts from the model's setting and goes with the
// window's own pings (the job's prefer-IPv6 byte).
//
// Rules live in console/tools/ping_scan_results.h. User-interface thread
// only.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <array>
#include <memory>

#include "console/editors/monitor_test_request.h"
#include "console/tools/ping_scan_results.h"
#include "console/tools/port_items.h"
#include "console/tools/qt/tool_job_window.h"
#include "console/tools/qt/tool_result_list.h"

namespace qv {

class TPingAndScan : public ToolJobWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
  static constexpr HelpTopic kHelpPage = HelpTopic::kPingPort;
  enum Page { kPingPage = 0, kScanPage = 1 };

  TPingAndScan(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TPingAndScan() override;
  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  void ExecuteItClick();
  void VisualizeMeClick();
  // 0 clipboard, 1 HTML.
  void CopyResults(int which);

  // ---- controls (tests and the snapshot driver look at them) ----
  QComboBox& SearchForPC() { return *filter_; }
  QPushButton& ExecuteIt() { return *execute_; }
  QCheckBox& AutoRepeat() { return *repeat_; }
  QPushButton& VisualizeMe() { return *visualize_; }
  QTabWidget& PageMode() { return *pages_; }
  QSpinBox& PingRetry() { return *retries_; }
  QSpinBox& PingTimeout() { return *timeout_; }
  QSpinBox& PingBuffer() { return *buffer_; }
  QSpinBox& PingTTL() { return *ttl_; }
  QRadioButton& ScanRange() { return *range_; }
  QRadioButton& ScanSelected() { return *selected_; }
  QSpinBox& RangeFrom() { return *from_; }
  QSpinBox& RangeTo() { return *to_; }
  QListWidget& PortListBox() { return *portList_; }
  QAction& PreferIPv6() { return *preferIPv6_; }
  QAction& IncludeOffline() { return *includeOffline_; }
  ToolResultList& Results() { return *list_; }
  const PingScanResults& Rows() const { return rows_; }
  std::string StatusText(int panel) const;
  int PassNumber() const { return pass_; }
  bool Testing() const { return test_ != nullptr; }
  // Checks the port's item of the port list (adding it when absent).
  void CheckPort(uint32_t port);

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void ShowStatusText(const std::string& text) override;
  void PollJob(BatchQuery& job) override;
  void JobFailed(const BatchQuery& job) override;
  // The model changed (the port editor saved): the port list takes the
  // model's port names again.
  void OnDataChanged(const TovaOrderItem& order) override;

 private:
  void BuildMenus(QWidget& bar);
  void FillPortList();
  void SetPageMode();
  void HighLightSelected();
  void PreferIPv6Click();
  void SetRunning(bool running);
  void Complete();
  int32_t StartMonitorTest(std::shared_ptr<MonitorTestRequest> request);
  // Answers the test's last word (with the failures' event after a
  // completed run) and closes the window.
  void EndMonitorTest(OrderValue progress);

  std::shared_ptr<MonitorTestRequest> test_;
  bool user_ = false;  // an order of the user showed the window
  PortItems ports_;
  PingScanResults rows_;
  std::unique_ptr<ToolResultList> list_;
  int passesLeft_ = 0;
  int pass_ = 1;
  DateTime passStart_;
  QComboBox* filter_ = nullptr;
  QPushButton* execute_ = nullptr;
  QCheckBox* repeat_ = nullptr;
  QPushButton* visualize_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QSpinBox* retries_ = nullptr;
  QSpinBox* timeout_ = nullptr;
  QSpinBox* buffer_ = nullptr;
  QSpinBox* ttl_ = nullptr;
  QRadioButton* range_ = nullptr;
  QRadioButton* selected_ = nullptr;
  QSpinBox* from_ = nullptr;
  QSpinBox* to_ = nullptr;
  QListWidget* portList_ = nullptr;
  QWidget* settingsBox_ = nullptr;
  QAction* hideSettings_ = nullptr;
  QAction* includeOffline_ = nullptr;
  QAction* preferIPv6_ = nullptr;
  QAction* portEditor_ = nullptr;
  std::array<QLabel*, 3> panels_{};
};

}  // namespace qv
