// TQuorvantis: the console's main window. It stands on the framework's
// ConsoleMainWindow (registry, settings object with its mount thread,
// desktop services, the 50-ms timer) and runs each tick through the order
// manager, for which it is the host: it mounts and unmounts databases,
// keeps the "Recent" list, starts the external tools (programs with
// argument lists, never a shell), opens web and mail addresses that pass
// their checks, shows the status bar and the pending alert. It registers the
// device information window (kind 1) and the graph window (kind 3) over the
// mounted database's trend file.
//
// The construction follows the console's start order: pages and navigation
// pane, the Recent and External menus, placement ("Main_SetSize", or
// 800x600 in the middle of the screen), the stored page "Main_Index" (the
// hidden diagnostics page 5 still opens), then the timer.
//
// Exit (menu, title-bar close, SIGTERM and SIGINT through the program)
// stores "Main_Index", closes every window, saves the settings and stops
// the mount thread without joining one that does not end.
//
// User-interface thread only.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/framework/console_tools.h"
#include "console/framework/qt/console_main_window.h"
#include "console/main_window/tova_order_manager.h"

namespace qv {

class DashboardPage;
class DiagnosticsPage;
class FilterPane;
class InformationPane;
class ListPages;
class NavigationPages;

class TQuorvantis : public ConsoleMainWindow, private MainWindowHost {
  Q_OBJECT

 public:
  static constexpr const char* kTitle = "Quorvantis Server Monitoring";
  static constexpr int kPageCount = 6;     // the last one is the hidden diagnostics page
  static constexpr int kNavigationPages = 6;

  // `screen` is the available screen size for the default placement (none:
  // the primary screen's).
  explicit TQuorvantis(ClientSetupOptions options = {}, ConsoleServices* services = nullptr,
                       std::optional<QSize> screen = std::nullopt, QWidget* parent = nullptr);
  ~TQuorvantis() override;

  void Tick() override;
  TovaOrderManager& Manager() { return manager_; }
  ClientSetupData& Setup() { return ConsoleMainWindow::Settings(); }
  QTabWidget& MasterPanel() { return *masterPanel_; }
  QTabWidget& Navigation() { return *navigation_; }
  QMenu& RecentMenu() { return *recentMenu_; }
  QMenu& ExternalMenu() { return *externalMenu_; }
  std::string StatusText() const { return statusLabel_->text().toStdString(); }
  int HeldStatusPage() const { return heldPage_; }
  const std::string& PendingMount() const { return pendingMount_; }
  // Whether a program may be started (tests replace the PATH lookup).
  void SetProgramFinder(ProgramFinder finder);
  bool ProgramFound(const std::string& program) const { return programFound_(program); }
  // One line per take-over ("mounted=1 path= devices= users= events=").
  std::function<void(const std::string&)> takeOverLine;

  // Whether an update check's transfer is running.
  bool UpdateCheckRunning() const { return updateFetch_ != nullptr; }
  // Minimising: into the tray with "MinimizeToTray" when the notification
  // area takes the icon, otherwise the normal minimise.
  void ApplicationMinimize();
  // The tray's "Show" and left click: the window back from the tray.
  void Show1Click();

  // ---- operations of the main window ----
  int MountDatabaseFile(const std::string& path) override;
  int AddRecent(const std::string& path);
  void SetStatusText(const std::string& text, bool hold);
  void BuildRecentMenu();
  void BuildExternalMenu();
  // Redraws what the refresh requests ask for (1: also what depends on
  // nothing having changed, 2: everything).
  void Refresh(int mode) { RefreshViews(mode); }
  // One status text per page; the first is the mounted database's path.
  std::array<std::string, kPageCount>& PageStatus() { return pageStatus_; }
  double CurrentTime() { return Now(); }
  bool BusyNow() const { return manager_.BusyCount() != 0; }
  // The mounted database's trend file: "<name>.ys3" in the per-device
  // folder (empty when nothing is mounted); the graph window opens it.
  std::string TrendFile();

  // ---- the parts of the window ----
  DashboardPage& Dashboard() { return *dashboard_; }
  FilterPane& Filters() { return *filters_; }
  NavigationPages& NavigationParts() { return *navigationPages_; }
  ListPages& Lists() { return *listPages_; }
  InformationPane& Information() { return *information_; }
  DiagnosticsPage& Diagnostics() { return *diagnostics_; }
  // Whether the last take-over was a new mount (the diagnostics page).
  bool NewlyMounted() const { return newlyMounted_; }

 private:
  // MainWindowHost
  void OpenDatabaseDialog() override;
  void ShowHeaderCheck() override;
  void OpenHelpPage(HelpTopic topic) override;
  int UnmountDatabase() override;
  void RebuildColumns(bool devices, bool users) override;
  void OpenLogFile(int which) override;
  void RunTool(const TovaOrderItem& order) override;
  void CheckForUpdates(bool userAsked) override;
  void OpenWebAddress(const TovaOrderItem& order) override;
  void OpenMail(OrderValue userId) override;
  void ShowPage(int page) override;
  void RunSetupWizard() override;
  void UpdateTrayIcon(int message) override;
  void RefreshViews(int mode) override;
  void ShowMountState() override;
  void ShowServiceState() override;
  void ShowPendingAlert(const std::string& title, const std::string& text) override;
  void RotateInformation(int step) override;
  OrderManagerSettings Settings() override;
  int Poll(bool forced) override;
  bool IsMounted() override;
  bool MountPending() override;
  bool IsInitialScan() override;
  bool EngineRunning() override;
  bool ModalActive() override;
  bool TakeStatusChanged() override;
  std::optional<TakeOverFacts> MountedFacts() override;
  void ClearNewlyMounted() override;
  void ClearNewData() override {}
  void SetExpectedScanMinutes(int32_t minutes) override;
  void PointServicesAtDatabase() override;
  std::optional<double> ServicePollAfter(double since) override;
  void AddRecentFile(const std::string& path) override { AddRecent(path); }
  void RewriteInformation() override;
  void ResetGraphs(std::optional<double> nextScan) override;
  void ShowServicePage() override;
  void RaiseRefresh(bool lists, bool trend) override;
  bool RefreshRequested() override;
  double Now() override;

  struct UpdateFetch {
    QPointer<TQuorvantis> owner;
    bool interactive = false;
  };
  // Answers the check from the news file on disk. `due`: the check counts as
  // a fetch (the polling date moves); `fetched`: the worker's download
  // answer, none when nothing was fetched.
  void FinishUpdateCheck(bool interactive, bool due, std::optional<int> fetched);
  bool ShowTrayIcon();
  void changeEvent(QEvent* event) override;
  void Place(std::optional<QSize> screen);
  void StartProgram(const ToolCommand& command);
  // The message box and the held status text for a program that cannot be
  // started (`program` empty: a tool without a command).
  void ShowProgramNotFound(const std::string& program);
  void StoreMainIndex();
  void closeEvent(QCloseEvent* event) override;
  void MasterPanelChange();

  TovaOrderManager manager_;
  QTabWidget* masterPanel_ = nullptr;
  QTabWidget* navigation_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QMenu* externalMenu_ = nullptr;
  ProgramFinder programFound_ = ProgramOnPath;
  std::string pendingMount_;
  // One status text per page; the first is the mounted database's path.
  std::array<std::string, kPageCount> pageStatus_;
  int heldPage_ = -1;
  double heldTime_ = 0;
  double collectedMountTime_ = -1;
  bool newlyMounted_ = false;
  bool minimisedToTray_ = false;
  std::shared_ptr<UpdateFetch> updateFetch_;
  std::unique_ptr<DashboardPage> dashboard_;
  std::unique_ptr<FilterPane> filters_;
  std::unique_ptr<NavigationPages> navigationPages_;
  std::unique_ptr<ListPages> listPages_;
  std::unique_ptr<InformationPane> information_;
  std::unique_ptr<DiagnosticsPage> diagnostics_;
};

}  // namespace qv
