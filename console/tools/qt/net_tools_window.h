// TNetTools: the network tools window, kind 15 ("Network tools"): wake
// devices over the LAN, send a message, shut down or restart Windows
// machines and abort a pending shutdown, with a log page.
//
// Orders of group 15: 1..3 pick the tool (with a device id in data: that
// device), 11..13 the same with names as the payload (";" between). A
// window takes an order only when it is not stuck and shows no tool or the
// order's tool; so (15, 2) to a window on Wake-on-LAN opens a second one.
//
// Shutdown and abort run as method jobs of the batch engine, polled once a
// second; more than one target is asked first ("Shut down <n> devices?").
// The window refuses to close while a job runs.
//
// The Log page keeps the lines of every run, a blank line between runs. A
// typed word that is neither a device nor a MAC address is refused with a
// message (and a log line); the other targets are still added.
//
// Rules live in console/tools/net_tools.h. User-interface thread only.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <functional>

#include "console/tools/net_tools.h"
#include "console/tools/qt/tool_job_window.h"

namespace qv {

class UserMessenger;

class TNetTools : public ToolJobWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 610;
  static constexpr int kHeight = 499;
  static constexpr HelpTopic kHelpPage = HelpTopic::kTools;

  TNetTools(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TNetTools() override;
  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  void SelectTool(int tool);
  int Tool() const { return tool_; }
  void AddDeviceClick();
  void InsertMACClick(const std::string& text);
  void PerformClick();
  void AbortShutdownClick();
  // The messenger of "Send message" (default: the platform's) and the
  // sender of Wake-on-LAN's datagrams (tests use their own).
  void SetMessenger(UserMessenger& messenger) { messenger_ = &messenger; }

  QComboBox& SearchForPC() { return *filter_; }
  QTabWidget& ToolControl() { return *pages_; }
  QLineEdit& WOL_MAC() { return *mac_; }
  QListWidget& TargetBox() { return *targets_; }
  QLineEdit& WOL_Subnet() { return *subnet_; }
  QSpinBox& WOL_Port() { return *port_; }
  QSpinBox& WOL_RepeatCount() { return *repeat_; }
  QLineEdit& ComputerName() { return *computer_; }
  QLineEdit& MessageFrom() { return *from_; }
  QLineEdit& MessageText() { return *message_; }
  QLineEdit& ShutdownDevice() { return *shutdownDevice_; }
  QLineEdit& ShutdownText() { return *shutdownText_; }
  QSpinBox& AbortTime() { return *abortTime_; }
  QCheckBox& ShutdownForce() { return *force_; }
  QCheckBox& ShutdownReboot() { return *reboot_; }
  QPlainTextEdit& LogText() { return *log_; }
  QPlainTextEdit& ReportInformation() { return *report_; }
  QPushButton& Perform() { return *perform_; }

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void PollJob(BatchQuery& job) override;
  void JobFailed(const BatchQuery& job) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  // Appends the log lines (`newRun`: below a blank line) and the report.
  void Show(const NetToolOutput& out, bool newRun, bool clearReport);
  void Inform(const std::string& text, QWidget* focus);
  void StartShutdown(bool abort);
  std::string DeviceName(OrderValue id);

  UserMessenger* messenger_ = nullptr;
  int tool_ = 0;
  bool ready_ = false;
  bool abortJob_ = false;
  QComboBox* filter_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QLineEdit* mac_ = nullptr;
  QListWidget* targets_ = nullptr;
  QLineEdit* subnet_ = nullptr;
  QSpinBox* port_ = nullptr;
  QSpinBox* repeat_ = nullptr;
  QLineEdit* computer_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* message_ = nullptr;
  QLineEdit* shutdownDevice_ = nullptr;
  QLineEdit* shutdownText_ = nullptr;
  QSpinBox* abortTime_ = nullptr;
  QCheckBox* force_ = nullptr;
  QCheckBox* reboot_ = nullptr;
  QPushButton* abort_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QPlainTextEdit* report_ = nullptr;
  QPushButton* perform_ = nullptr;
};

}  // namespace qv
