#include "console/main_window/qt/quorvantis_main_window.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QWidget>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <thread>

#include "common/connectors/news_cache.h"
#include "common/connectors/service_information.h"
#include "common/connectors/xml_reader.h"
#include "common/model/engine_data.h"
#include "common/mount/database_file_check.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "console/device_lists/qt/device_list_window.h"
#include "console/domains/qt/domain_window.h"
#include "console/editors/qt/monitor_editor_window.h"
#include "console/editors/qt/response_editor_window.h"
#include "console/framework/help_page.h"
#include "console/framework/kept_file_opener.h"
#include "console/framework/menu_mnemonics.h"
#include "console/framework/qt/icon_theme.h"
#include "console/framework/qt/menu_keys.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/write_access_refusal.h"
#include "console/information/qt/details_window.h"
#include "console/information/qt/device_info_window.h"
#include "console/information/qt/user_info_window.h"
#include "console/main_window/main_window_controls.h"
#include "console/main_window/mount_state_texts.h"
#include "console/main_window/popup_commands.h"
#include "console/main_window/qt/dashboard_page.h"
#include "console/main_window/qt/diagnostics_page.h"
#include "console/main_window/qt/filter_pane.h"
#include "console/main_window/qt/information_pane.h"
#include "console/main_window/qt/list_pages.h"
#include "console/main_window/qt/navigation_pages.h"
#include "console/main_window/recent_files.h"
#include "console/reports/qt/analysis_window.h"
#include "console/reports/qt/domain_report_window.h"
#include "console/reports/qt/graph_window.h"
#include "console/settings/qt/settings_window.h"
#include "console/setup/qt/setup_wizard.h"
#include "console/tools/qt/data_finder.h"
#include "console/tools/qt/net_tools_window.h"
#include "console/tools/qt/notification_center.h"
#include "console/tools/qt/ping_scan_window.h"
#include "console/tools/qt/port_editor.h"
#include "console/tools/qt/query_browser_window.h"
#include "console/tracker/qt/tracker_window.h"
#include "platform/date_time.h"
#include "platform/file_system.h"

namespace qv {
namespace {

constexpr const char* kPageNames[TQuorvantis::kPageCount] = {"Dashboard", "Devices", "Users",
                                                             "Monitors",  "Information", "Diagnostics"};
constexpr const char* kNavigationNames[TQuorvantis::kNavigationPages] = {"Information", "Trend",   "Monitors",
                                                                         "Domain",      "Service", "Filters"};
constexpr double kSecond = 1.0 / 86400;
constexpr int32_t kMailEnabled = 0x20;

}  // namespace

TQuorvantis::TQuorvantis(ClientSetupOptions options, ConsoleServices* services, std::optional<QSize> screen,
                         QWidget* parent)
    : ConsoleMainWindow(std::move(options), services, parent),
      manager_(Core(), *this, ConsoleMainWindow::Settings().autoRotateTicks) {
  OrderTimer().stop();
  setWindowTitle(QString::fromUtf8(kTitle));
  // The application's icon: every window without one of its own shows it.
  QApplication::setWindowIcon(ApplicationIcon());
  setWindowIcon(ApplicationIcon());
  auto* splitter = new QSplitter(this);
  splitter->setObjectName(QStringLiteral("MasterSlider"));
  navigation_ = new QTabWidget(splitter);
  navigation_->setObjectName(QStringLiteral("QV_Navigation"));
  // The page names carry counts ("Monitors - 1 events"): whole names that
  // scroll, never names cut short.
  navigation_->setElideMode(Qt::ElideNone);
  navigation_->setUsesScrollButtons(true);
  // The smallest width a saved "Main_TabWidth" sets (above 49): the pane
  // goes that narrow, its tabs scrolling.
  navigation_->setMinimumWidth(50);
  for (const char* name : kNavigationNames) navigation_->addTab(new QWidget(navigation_), QString::fromUtf8(name));
  masterPanel_ = new QTabWidget(splitter);
  masterPanel_->setObjectName(QStringLiteral("MasterPanel"));
  for (const char* name : kPageNames) masterPanel_->addTab(new QWidget(masterPanel_), QString::fromUtf8(name));
  // The navigation pane keeps its width when the window is resized; the
  // pages take the rest.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  setCentralWidget(splitter);
  statusLabel_ = PlainLabel(this);
  statusLabel_->setWordWrap(true);  // a long state takes a second line
  statusBar()->addWidget(statusLabel_, 1);

  // The parts build their controls into their pages.
  dashboard_ = std::make_unique<DashboardPage>(*this, *masterPanel_->widget(0));
  listPages_ = std::make_unique<ListPages>(*this, *masterPanel_, *navigation_);
  information_ = std::make_unique<InformationPane>(*this, *navigation_->widget(0));
  navigationPages_ = std::make_unique<NavigationPages>(*this, *navigation_);
  filters_ = std::make_unique<FilterPane>(*this, *navigation_->widget(5), *statusBar());
  diagnostics_ = std::make_unique<DiagnosticsPage>(*this, *masterPanel_->widget(kPageCount - 1));
  // The filter page colours the lists and moves the event feed's window.
  filters_->onListColour = [this](FilterPane::List list, uint32_t colour) {
    if (RowTreeView* view = listPages_->View(list)) FilterPane::ApplyListColour(*view, colour);
  };
  listPages_->showFilterDays = [this](int days) { filters_->ShowFilterDays(days); };

  // Kind 3, the graph window ("Usage graphs", the panes' "View big graph"),
  // over the mounted database's trend file.
  GraphWindowContext graphs;
  graphs.trendFile = [this] { return TrendFile(); };
  graphs.trendFolder = [this] {
    ClientSetupData& settings = ConsoleMainWindow::Settings();
    return settings.Mount().IsMounted() ? settings.DatabaseScriptPathOrDefault() : std::string();
  };
  graphs.trendEnabled = [this] {
    const EngineData* model = ConsoleMainWindow::Settings().Model();
    return model != nullptr && (model->store.engineOptions & kEngineOptionTrendInformation) != 0;
  };
  Core().RegisterFactory(3, TGraphUI::Factory(Services(), std::move(graphs)));
  // Kind 1, the device information window (the lists' double click and
  // Enter, the pop-up's "Device information", the dashboard).
  Core().RegisterFactory(1, TDeviceInfo::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 6, data analysis ("Tools > Data analysis" posts {6, 0}).
  Core().RegisterFactory(6, TAnalysisUI::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 19, the detail list: the viewer of the detail texts that windows
  // hand it with {19, 1}.
  Core().RegisterFactory(19, TDetails::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 18, the notification centre ("Notifications", the dashboard's
  // label and its "Notifications" row).
  Core().RegisterFactory(18, TNotificationCenter::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 21, the TCP port editor ("TCP Ports").
  Core().RegisterFactory(21, TTCPPortEditor::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 2, the user information window (the lists' double click and
  // Enter, the pop-up's "User information", the notification centre).
  Core().RegisterFactory(2, TUserInformation::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 17, the domains window (the "Domains" items, the dashboard's and
  // the pop-up's domain entries, F4 in the lists).
  Core().RegisterFactory(17, TDomainGUI::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 5, the address tracker ("IP and MAC addresses").
  Core().RegisterFactory(5, TTrackIP::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 12, the monitor editor ("Monitors", "Monitor Wizard", the monitor
  // page's MonWiz button, the device window's "Monitor wizard").
  Core().RegisterFactory(12, TMonitorEditor::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 13, the response editor ("Responses", "Response Wizard", the
  // response page's ResWiz button, the device window's "Response wizard").
  Core().RegisterFactory(13, TResponseEditor::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 20, the device list editor ("Device lists").
  Core().RegisterFactory(20, TDeviceListUI::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 11, the settings window ("Setup", "Choose fields", the database
  // icon, the service page's buttons, "Add Devices").
  Core().RegisterFactory(11, TPreferences::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 16, the domain report (Tools "Domain report", the Domain page's
  // link).
  Core().RegisterFactory(16, TDomainReport::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 10, the ping and port-scan window ("Ping and port scan", the
  // pop-up's "Ping", monitor tests of port monitors).
  Core().RegisterFactory(10, TPingAndScan::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 15, the network tools (Wake-on-LAN, message, shutdown: the Tools
  // items, the pop-up and the device window).
  Core().RegisterFactory(15, TNetTools::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 14, the SNMP browser, and kind 4, the WMI browser (the Tools
  // items, the monitor editor and the device window with a query).
  Core().RegisterFactory(14, TSNMPBrowser::Factory(Services(), ConsoleMainWindow::Settings()));
  Core().RegisterFactory(4, TWMIBrowser::Factory(Services(), ConsoleMainWindow::Settings()));
  // Kind 8, the network search ("Tools > Network search", orders 1/2/4/5/6).
  Core().RegisterFactory(8, TDataFinder::Factory(Services(), ConsoleMainWindow::Settings()));

  // The menus carry the tagged controls; each click goes through
  // CreateMenuOrderFast.
  QMenu* file = new QMenu(QStringLiteral("&File"), this);
  QMenu* tools = new QMenu(QStringLiteral("&Tools"), this);
  externalMenu_ = new QMenu(QStringLiteral("E&xternal"), this);
  QMenu* help = new QMenu(QStringLiteral("&Help"), this);
  for (QMenu* menu : {file, tools, externalMenu_}) menuBar()->insertMenu(WindowMenuItem().menuAction(), menu);
  menuBar()->addMenu(help);
  QMenu* networkSearch = nullptr;
  for (const MainWindowControl& control : MainWindowControls()) {
    const std::string_view menu = control.menu;
    QMenu* target = menu == "File" ? file : menu == "Tools" ? tools : menu == "Help" ? help : nullptr;
    // The network search items sit in their own submenu of "Tools".
    if (menu == "Network search") {
      if (networkSearch == nullptr) networkSearch = tools->addMenu(QStringLiteral("&Network search"));
      target = networkSearch;
    }
    if (target == nullptr) continue;
    QAction* action = target->addAction(QString::fromUtf8(control.caption));
    action->setObjectName(QString::fromUtf8(control.name));
    action->setShortcut(QKeySequence(QString::fromLatin1(ControlShortcut(control.name))));
    connect(action, &QAction::triggered, this, [this, &control] {
      CreateMenuOrderFast(Core().MainRecord(), control, masterPanel_->currentIndex() == 1,
                          ConsoleMainWindow::Settings().webMain);
    });
  }
  file->addSeparator();
  recentMenu_ = file->addMenu(QStringLiteral("Re&cent"));
  file->addSeparator();
  file->addAction(QStringLiteral("E&xit"), this, [this] { close(); });

  // Ctrl+1 to Ctrl+5 show the first five pages; a page change refreshes.
  for (int page = 0; page < 5; ++page) {
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + page)), this);
    connect(key, &QShortcut::activated, this, [this, page] { masterPanel_->setCurrentIndex(page); });
  }
  connect(masterPanel_, &QTabWidget::currentChanged, this, [this] { MasterPanelChange(); });

  navigationPages_->ConnectMenus();
  BuildRecentMenu();
  BuildExternalMenu();
  RefreshViews(0);
  ClientSetupData& settings = ConsoleMainWindow::Settings();
  if (settings.enableTray) UpdateTrayIcon(0);
  Place(screen);
  navigation_->setCurrentIndex(std::clamp(settings.navigationIndex, 0, kNavigationPages - 1));
  // The diagnostics page has no tab; "Main_Index" 5 still shows it.
  masterPanel_->tabBar()->setTabVisible(kPageCount - 1, false);
  masterPanel_->setCurrentIndex(std::clamp(settings.mainIndex, 0, kPageCount - 1));
  settings.mainMaximised = [this] { return isMaximized(); };
  settings.mainPlacement = [this](int32_t& top, int32_t& left, int32_t& width, int32_t& height) {
    const QRect frame = geometry();
    top = frame.top();
    left = frame.left();
    width = frame.width();
    height = frame.height();
  };
  // Every menu item's Alt+letter key, kept as the menus change.
  KeepMnemonics(*this);
  OrderTimer().start();
}

// The windows' tools are found on PATH again once the window that set its
// own finder is gone.
TQuorvantis::~TQuorvantis() { SetToolProgramFinder({}); }

void TQuorvantis::SetProgramFinder(ProgramFinder finder) {
  programFound_ = std::move(finder);
  SetToolProgramFinder(programFound_);
  BuildExternalMenu();
}

void TQuorvantis::Place(std::optional<QSize> screen) {
  const ClientSetupData& settings = ConsoleMainWindow::Settings();
  if (settings.mainSetSize) {
    if (settings.mainMax) {
      setWindowState(windowState() | Qt::WindowMaximized);
    } else if (settings.mainWidth > 100) {
      move(settings.mainLeft, settings.mainTop);
      resize(settings.mainWidth, settings.mainHeight);
    }
    // The saved width is where the navigation pane starts: the splitter
    // moves it from there, and the move is saved again.
    if (settings.mainTabWidth > 49) {
      if (auto* splitter = qobject_cast<QSplitter*>(centralWidget())) {
        // The splitter takes its size from the window first, so the pane's
        // width is not scaled when the window lays it out.
        if (layout() != nullptr) layout()->activate();
        const int total = splitter->width() - splitter->handleWidth();
        splitter->setSizes({settings.mainTabWidth, std::max(total - settings.mainTabWidth, 1)});
      }
    }
    return;
  }
  if (!screen) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    screen = primary ? primary->size() : QSize(800, 600);
  }
  resize(800, 600);
  move(screen->width() / 2 - 800 / 2, screen->height() / 2 - 600 / 2);
}

void TQuorvantis::Tick() {
  OrderTimer().stop();
  manager_.Tick();
  filters_->Tick();
  // A commit that failed or was refused, from any window, is shown here
  // once: held in the status bar and in a message with its reason.
  for (const std::string& text : ConsoleMainWindow::Settings().TakeCommitErrors()) {
    SetStatusText(text, true);
    if (Services().messages) Services().messages->Show(text, "Commit", MessageButtons::kOk, MessageIcon::kError);
  }
  if (!Exited()) OrderTimer().start();
}

// ---- database files ----

int TQuorvantis::MountDatabaseFile(const std::string& path) {
  if (manager_.BusyCount() != 0) return 0;
  ClientSetupData& settings = ConsoleMainWindow::Settings();
  if (!settings.IsMounted()) return settings.MountDatabase(path);
  // The database mounted already: nothing to unmount and mount again (the
  // first start mounts the default database once more after the set-up
  // wizard, and a recent entry may name the mounted database). Unless
  // another database replaced it at its path: the user mounts that one to
  // change it.
  if (SameFilePath(settings.Model()->location.databasePath, path) && !settings.IsDatabaseReplaced()) return 1;
  // The working database is given up only for a file that is a database:
  // a mount of anything else would fail and leave nothing mounted.
  if (const DatabaseFileCheck check = CheckDatabaseFile(path); !check.Mountable()) {
    const std::string text = MountRefusalText(path, check.reason, settings.Model()->location.databasePath);
    SetStatusText(text.substr(0, text.find("\n\n")), true);
    if (Services().messages) Services().messages->Show(text, "Mount", MessageButtons::kOk, MessageIcon::kWarning);
    return -1;
  }
  if (settings.warnOnDatabaseChange) {
    const std::string text =
        "You're about to mount another database than the currently mounted database.\n\nDo you want to unmount '" +
        settings.Model()->location.databasePath + "'\n\nAnd mount '" + path + "'?";
    if (!Services().messages ||
        Services().messages->Show(text, "Mount", MessageButtons::kYesNo, MessageIcon::kQuestion) !=
            MessageResult::kYes) {
      return -1;
    }
    masterPanel_->setCurrentIndex(0);
    RefreshViews(1);
  }
  UnmountDatabase();
  pendingMount_ = path;
  return 1;
}

int TQuorvantis::UnmountDatabase() {
  navigationPages_->RemoveGraphs();
  listPages_->ClearLists();
  const int answer = ConsoleMainWindow::Settings().UnmountDatabase();
  if (answer == 1) {
    // The order manager's command 7 resets the busy count; a change of
    // database closes every window the same way.
    Core().MainRecord().Replace(0, 32767);
    // Nothing the pages said of the database stands any longer, a held
    // message included.
    pageStatus_.fill(std::string());
    heldPage_ = -1;
    SetStatusText(std::string(), false);
  }
  return answer;
}

int TQuorvantis::AddRecent(const std::string& path) {
  const int answer = AddRecentPath(ConsoleMainWindow::Settings().recent, path);
  if (answer == 1) BuildRecentMenu();
  return answer;
}

void TQuorvantis::BuildRecentMenu() {
  recentMenu_->clear();
  std::vector<std::string>& recent = ConsoleMainWindow::Settings().recent;
  for (const std::string& path : recent) {
    // A path shows as it is, an "&" in it too.
    QAction* item = recentMenu_->addAction(QString::fromStdString(EscapeMnemonics(RecentCaption(path))));
    item->setToolTip(PlainToolTip(path));
    connect(item, &QAction::triggered, this, [this, path] { MountDatabaseFile(path); });
  }
  if (!recent.empty()) recentMenu_->addSeparator();
  QAction* clear = recentMenu_->addAction(QStringLiteral("Clear list"));
  clear->setToolTip(QStringLiteral("Clear"));
  connect(clear, &QAction::triggered, this, [this] {
    ConsoleMainWindow::Settings().recent.clear();
    BuildRecentMenu();
  });
}

void TQuorvantis::OpenDatabaseDialog() {
  if (!Services().files) return;
  const std::optional<std::string> chosen =
      Services().files->OpenFileName("Open", "Quorvantis Database|*.ydb", std::string());
  if (chosen) MountDatabaseFile(*chosen);
}

void TQuorvantis::ShowHeaderCheck() { ConsoleMainWindow::Settings().Poll(true); }

void TQuorvantis::OpenHelpPage(HelpTopic topic) {
  qv::OpenHelpPage(Services().shell, Services().messages, topic, ConsoleMainWindow::Settings().programFolder);
}

void TQuorvantis::RebuildColumns(bool devices, bool users) { listPages_->RebuildColumns(devices, users); }

std::string TQuorvantis::TrendFile() {
  ClientSetupData& settings = ConsoleMainWindow::Settings();
  if (!settings.Mount().IsMounted()) return {};
  const std::string folder = settings.DatabaseScriptPathOrDefault();
  const std::string name = std::filesystem::path(settings.Model()->location.databasePath).stem().string();
  if (folder.empty() || name.empty()) return {};
  return (std::filesystem::path(folder) / (name + ".ys3")).string();
}

void TQuorvantis::OpenLogFile(int which) {
  ClientSetupData& settings = ConsoleMainWindow::Settings();
  if (which < 0 || which > 2 || !settings.IsMounted()) return;
  const std::filesystem::path database = settings.Model()->location.databasePath;
  const std::filesystem::path path =
      which == 2 ? database.parent_path() / "default_QV.xml" : settings.EngineLogFile(which == 1);
  // The desktop's program gets the file only as it lies in its folder: no
  // link at its name or on the way, no pipe.
  const std::string folder = which == 2 ? database.parent_path().string() : settings.DatabaseLogPathOrDefault();
  Result<UniqueFd> opened = OpenKeptFileHandle(folder, path.string());
  if (!opened) {
    if (Services().messages) {
      const bool missing = opened.GetStatus().Code() == StatusCode::kNotFound;
      Services().messages->Show(missing ? "The file could not be found:\n\n" + path.string()
                                        : KeptFileRefusalText(opened.GetStatus()),
                                "", MessageButtons::kOk, missing ? MessageIcon::kInformation : MessageIcon::kWarning);
    }
    return;
  }
  // The size of the file that was opened, and that file handed over.
  struct stat st {};
  const uint64_t size = ::fstat(opened->Get(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  if (LogFileNeedsConfirmation(size, settings.IsRemoteMount()) && Services().messages &&
      Services().messages->Show(LogFileQuestion(size), "",
                                MessageButtons::kYesNo, MessageIcon::kQuestion) != MessageResult::kYes) {
    return;
  }
  HandOverToShell(Services().shell, std::move(*opened));
  SetStatusText("Opened: " + path.string(), false);
}

// ---- tools and addresses ----

void TQuorvantis::BuildExternalMenu() {
  externalMenu_->clear();
  for (const ToolMenuItem& item :
       ExternalToolMenu(ConsoleMainWindow::Settings().toolCommands, programFound_)) {
    // The remote-desktop tools belong to the lists' pop-up menu.
    if (item.tag == kRemoteSessionTool || item.tag == kRemoteConsoleTool) continue;
    if (!item.shown || (item.tag == 0 && item.caption == kRemoteDesktopHeading)) continue;
    QAction* action = externalMenu_->addAction(QString::fromStdString(item.caption));
    if (item.tag == 0) {
      action->setEnabled(false);
      continue;
    }
    const int32_t tag = item.tag;
    connect(action, &QAction::triggered, this, [this, tag] { Core().MainRecord().Replace(0, tag); });
  }
  externalMenu_->menuAction()->setVisible(!externalMenu_->isEmpty());
}

void TQuorvantis::StartProgram(const ToolCommand& command) {
  const bool started =
      programFound_(command.program) && Services().shell && Services().shell->StartProgram(command.program, command.arguments);
  if (!started) ShowProgramNotFound(command.program);
}

void TQuorvantis::ShowProgramNotFound(const std::string& program) {
  // The status bar says it too, in place of whatever it said before.
  const std::string text = NotFoundProgramText(program);
  SetStatusText(text, true);
  if (Services().messages) Services().messages->Show(text, kNotFoundTitle, MessageButtons::kOk, MessageIcon::kError);
}

void TQuorvantis::RunTool(const TovaOrderItem& order) {
  ClientSetupData& settings = ConsoleMainWindow::Settings();
  if (order.command <= 48) {
    const std::optional<ToolCommand> command = ToolCommandFor(order.command, settings.toolCommands);
    if (!command) {
      ShowProgramNotFound({});
      return;
    }
    StartProgram(*command);
    return;
  }
  const DynamicData* device =
      settings.Model()->FindNode(nullptr, static_cast<uint32_t>(order.data), false);
  if (device == nullptr) return;
  if (order.command <= kRemoteConsoleTool) {
    const std::string target = device->ConnectTarget(false);
    if (!IsHostNameOrAddress(target)) {
      SetStatusText(RefusedHostText(target), true);
      return;
    }
    if (const auto command = RemoteDesktopCommand(order.command, target, settings.toolCommands)) {
      StartProgram(*command);
    } else {
      ShowProgramNotFound({});
    }
    return;
  }
  const char letter = static_cast<char>(order.extra & 0xFF);
  SetStatusText(ExploreShare(ExploreHost(*device, order.command), letter, Services().shell), true);
}

void TQuorvantis::OpenWebAddress(const TovaOrderItem& order) {
  const std::string* address = order.Payload<std::string>();
  if (address == nullptr) return;
  const std::string refusal = WebAddressRefusal(*address);
  if (!refusal.empty()) {
    SetStatusText(refusal, true);  // the answer to the user's click stays
    return;
  }
  if (Services().shell) Services().shell->Open(*address);
}

void TQuorvantis::OpenMail(OrderValue userId) {
  EngineData& model = *ConsoleMainWindow::Settings().Model();
  const DynamicData* user = model.FindNode(nullptr, static_cast<uint32_t>(userId), true);
  if (user == nullptr || user->basic.deviceType != 0 || (user->optionsB & kMailEnabled) == 0) {
    SetStatusText("Mail not enabled for this user", false);
    return;
  }
  if (Services().shell) Services().shell->Open(MailtoAddress(model.NodeMailAddress(user, false)));
}

void TQuorvantis::CheckForUpdates(bool userAsked) {
  if (updateFetch_) return;  // one check at a time
  ClientSetupData& settings = ConsoleMainWindow::Settings();
  const bool due = userAsked || Now() - settings.pollingDate.Value() > settings.pollingInterval;
  // With the online connection off nothing is fetched, and the check
  // answers from the news file on disk; a due check still counts as done.
  if (!due || !settings.OnlineConnectionEnabled()) {
    FinishUpdateCheck(userAsked, due, std::nullopt);
    return;
  }
  // No news address: there is nothing to fetch from.
  if (settings.xmlDoc.empty()) {
    if (userAsked) manager_.SetAlert("Error", "Could not retrieve update information");
    return;
  }
  // The transfer runs on a worker, so a slow or silent server never stalls
  // a tick; its answer comes back as a queued call on this thread. A result
  // that arrives after the window is gone finds no owner and is dropped.
  auto fetch = std::make_shared<UpdateFetch>();
  fetch->owner = this;
  fetch->interactive = userAsked;
  updateFetch_ = fetch;
  std::thread([fetch, address = settings.xmlDoc + kNewsFileName, folder = NewsCacheFolder()] {
    std::string error;
    const int answer = FetchNewsDocument(address, folder, &error);
    if (QCoreApplication* application = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(
          application,
          [fetch, answer, error] {
            if (TQuorvantis* owner = fetch->owner.data(); owner != nullptr && owner->updateFetch_ == fetch) {
              owner->updateFetch_.reset();
              // A cache folder refused (a link of another account on the
              // way) is said, whoever started the check.
              if (answer == kNewsCacheRefused && owner->Services().messages != nullptr) {
                owner->Services().messages->Show("The news file was not stored:\n\n" + error, "",
                                                 MessageButtons::kOk, MessageIcon::kWarning);
              }
              owner->FinishUpdateCheck(fetch->interactive, true, answer);
            }
          },
          Qt::QueuedConnection);
    }
  }).detach();
}

void TQuorvantis::FinishUpdateCheck(bool interactive, bool due, std::optional<int> fetched) {
  XMLReader reader(ConsoleMainWindow::Settings());
  reader.SetClock(Services().clock);
  // The download has happened on the worker: the reader's transfer answers
  // its result.
  if (fetched) {
    const int answer = *fetched;
    reader.SetTransfer([answer](const std::string&, const std::filesystem::path&, std::string*) { return answer; });
  }
  bool available = false;
  std::string title;
  std::string text;
  // Forced when due, so that the reader takes this window's decision (and
  // its clock) rather than reading the time again.
  const int result = reader.CheckForUpdate("Quorvantis", available, title, text, due);
  if (result >= 0) {
    if (available && Services().messages) {
      Services().messages->Show(title + "\n" + text, "", MessageButtons::kOk, MessageIcon::kInformation);
    }
    manager_.SetAlert(title, text);
  } else if (interactive) {
    manager_.SetAlert("Error", "Could not retrieve update information");
  }
}

void TQuorvantis::ShowPage(int page) { navigation_->setCurrentIndex(page); }

void TQuorvantis::RunSetupWizard() {
  TSetupWizard wizard(Setup(), Services(), {}, this);
  wizard.exec();
}

void TQuorvantis::UpdateTrayIcon(int message) {
  if (message == 2) {
    if (Services().tray) Services().tray->ShowIcon(false);
    return;
  }
  // "Modify" renews the tip of an icon that is there; it adds none.
  if (message == 1) {
    if (Services().tray && Services().tray->IconShown()) Services().tray->SetToolTip(navigationPages_->TrayTip());
    return;
  }
  ShowTrayIcon();
}

bool TQuorvantis::ShowTrayIcon() {
  if (!Services().tray) return false;
  Services().tray->ShowIcon(true);
  Services().tray->SetToolTip(navigationPages_->TrayTip());
  return Services().tray->IconShown();
}

void TQuorvantis::ApplicationMinimize() {
  // A notification area that refuses the icon would leave no way back to a
  // hidden window: then the window minimises as usual.
  if (ConsoleMainWindow::Settings().minimizeToTray && ShowTrayIcon()) {
    minimisedToTray_ = true;
    hide();
    Core().MainRecord().Replace(0, 32003);
    return;
  }
  if (!isMinimized()) showMinimized();
}

void TQuorvantis::Show1Click() {
  if (!ConsoleMainWindow::Settings().enableTray) UpdateTrayIcon(2);
  // Back as it was before the tray: a maximised window stays maximised.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  minimisedToTray_ = false;
  if (!Exited()) OrderTimer().start();
}

void TQuorvantis::changeEvent(QEvent* event) {
  ConsoleMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() && !minimisedToTray_ &&
      ConsoleMainWindow::Settings().minimizeToTray) {
    ApplicationMinimize();
  }
}

// ---- status and views ----

void TQuorvantis::SetStatusText(const std::string& text, bool hold) {
  ClientSetupData& settings = ConsoleMainWindow::Settings();
  const double now = Now();
  if (heldPage_ >= 0 && !hold && masterPanel_->currentIndex() == heldPage_ &&
      std::floor((now - heldTime_) / kSecond + 1e-6) < 10) {
    return;
  }
  heldPage_ = -1;
  std::string shown;
  if (settings.IsInitialScan()) {
    shown = "Waiting for " + text;
  } else {
    std::string prefix = settings.Mount().StateText(". ");
    if (settings.IsMounted()) {
      if (settings.Model()->IsRestrictedClient()) prefix += "Kioskmode. ";
      // Kiosk mode and read only greys what the console may not change;
      // the reason stands beside the state.
      const std::string refusal = WriteAccessRefusal(*settings.Model());
      if (!refusal.empty()) prefix += refusal + ". ";
    }
    shown = !prefix.empty() && !text.empty() ? prefix + "| " + text : prefix + text;
  }
  statusLabel_->setText(QString::fromStdString(shown));
  if (hold) {
    heldPage_ = masterPanel_->currentIndex();
    heldTime_ = now;
  }
}

void TQuorvantis::RefreshViews(int mode) {
  ClientSetupData& settings = ConsoleMainWindow::Settings();
  YDB_Sync& front = settings.Mount();
  const bool lists = settings.refreshNodes;
  const bool monitors = settings.refreshMonitors;
  const bool information = settings.refreshInformation;
  const bool trend = settings.refreshTrend;
  const bool asked = lists || monitors || information || trend || front.TakeStatusChanged();
  const bool quiet = mode == 0 && !asked;
  const bool newData = front.NewData();
  const bool mounting = front.IsMountPending();
  const bool initialScan = settings.IsInitialScan();
  const bool mounted = settings.IsMounted();

  if (newData || mounting || !quiet) ShowMountState();
  if (newData || mounting) information_->RewriteInformation();
  if (lists || monitors || newData || initialScan) dashboard_->UpdateCountsText();
  if ((lists || monitors || trend || newData || !quiet) && mounted) navigationPages_->ShowTrendCaptions();
  if (lists || monitors || newData || initialScan) {
    listPages_->RefreshDeviceAndUserLists();
    if (mounted) navigationPages_->BuildDomainOverview();
  }
  if ((lists || monitors || newData) && mounted) listPages_->FillMonitorList();
  if ((information || newData) && mounted) listPages_->FillInformationList();
  // Not quiet: the first page's text is the database path, and the active
  // page's text goes to the status bar (a held message may keep its place).
  if (!quiet) {
    ShowServiceState();
    pageStatus_[0] = mounted ? settings.Model()->location.databasePath : std::string();
    const int page = masterPanel_->currentIndex();
    if (page >= 0 && page < kPageCount) SetStatusText(pageStatus_[static_cast<size_t>(page)], false);
  }
  navigation_->setTabText(0, QString::fromUtf8(manager_.BusyCount() > 0 ? "Information {Busy}" : "Information"));
  if (!pendingMount_.empty() && !mounted) {
    const std::string path = std::exchange(pendingMount_, std::string());
    MountDatabaseFile(path);
  }
  navigationPages_->UpdateMenuStates();
  if (isHidden() || settings.enableTray) UpdateTrayIcon(1);
  // Without a database the monitor and event lists have nothing to fill;
  // a mount brings new data, which fills them.
  if (!mounted) settings.refreshMonitors = settings.refreshInformation = false;
  front.ClearStatusChanged();
}

void TQuorvantis::MasterPanelChange() {
  information_->SetPinned(false);
  filters_->UpdateFilterPane(false);
  RefreshViews(1);
}

void TQuorvantis::ShowMountState() { navigationPages_->ShowMountState(); }

void TQuorvantis::ShowServiceState() { navigationPages_->ShowServiceState(); }

void TQuorvantis::RewriteInformation() { information_->RewriteInformation(); }

void TQuorvantis::ResetGraphs(std::optional<double> nextScan) { navigationPages_->ResetGraphs(nextScan); }

void TQuorvantis::ShowServicePage() { navigationPages_->ServicePageShow(); }

void TQuorvantis::ShowPendingAlert(const std::string& title, const std::string& text) {
  // Without "EnableBalloon" the pending alert is dropped unseen.
  if (ConsoleMainWindow::Settings().enableBalloon && Services().alerts) Services().alerts->ShowAlert(title, text);
}

void TQuorvantis::RotateInformation(int step) { information_->RotateInformation(step); }

OrderManagerSettings TQuorvantis::Settings() {
  const ClientSetupData& settings = ConsoleMainWindow::Settings();
  OrderManagerSettings out;
  out.enableSetupWizard = settings.enableSetupWizard;
  out.updateCheck = settings.updateCheck;
  out.updateDue = Now() - settings.pollingDate.Value() > settings.pollingInterval;
  out.autoMount = settings.autoMount;
  out.autoSync = settings.autoSync;
  out.defaultDatabase = settings.defaultDatabase;
  return out;
}

int TQuorvantis::Poll(bool forced) { return ConsoleMainWindow::Settings().Poll(forced); }
bool TQuorvantis::IsMounted() { return ConsoleMainWindow::Settings().IsMounted(); }
bool TQuorvantis::MountPending() {
  return ConsoleMainWindow::Settings().Mount().IsMountPending() || !pendingMount_.empty();
}
bool TQuorvantis::IsInitialScan() { return ConsoleMainWindow::Settings().IsInitialScan(); }
bool TQuorvantis::EngineRunning() { return ConsoleMainWindow::Settings().Services().IsEngineRunning(); }
bool TQuorvantis::ModalActive() { return QApplication::activeModalWidget() != nullptr; }
bool TQuorvantis::TakeStatusChanged() { return ConsoleMainWindow::Settings().Mount().TakeStatusChanged(); }

std::optional<TakeOverFacts> TQuorvantis::MountedFacts() {
  ClientSetupData& settings = ConsoleMainWindow::Settings();
  YDB_Sync& front = settings.Mount();
  if (!front.IsMounted()) return std::nullopt;
  // A collect since the last take-over is a new mount.
  if (front.LastCollectedMountTime() != collectedMountTime_) {
    collectedMountTime_ = front.LastCollectedMountTime();
    newlyMounted_ = true;
  }
  const EngineData& model = *settings.Model();
  TakeOverFacts facts;
  facts.lastWriteTime = front.ModelTime();
  facts.scanStartTime = model.store.lastScanEngine;
  facts.scanIntervalMinutes = static_cast<int32_t>(model.store.idleMinutes);
  facts.newlyMounted = newlyMounted_;
  facts.initialScan = settings.IsInitialScan();
  facts.path = model.location.databasePath;
  facts.name = std::filesystem::path(facts.path).stem().string();
  if (facts.newlyMounted && takeOverLine) {
    takeOverLine("mounted=1 path=" + facts.path + " devices=" + std::to_string(model.DeviceCount()) +
                 " users=" + std::to_string(model.UserCount()) + " events=" + std::to_string(model.Events().size()));
  }
  return facts;
}

void TQuorvantis::ClearNewlyMounted() { newlyMounted_ = false; }

void TQuorvantis::SetExpectedScanMinutes(int32_t minutes) { ConsoleMainWindow::Settings().lastScanMinutes = minutes; }

void TQuorvantis::PointServicesAtDatabase() {
  ClientSetupData& settings = ConsoleMainWindow::Settings();
  const std::string& server = settings.Model()->location.server;
  for (int which = 0; which < 2; ++which) {
    settings.Services().SetServerName(server.empty() ? "." : server, which);
    settings.Services().Refresh(which, true);
  }
}

std::optional<double> TQuorvantis::ServicePollAfter(double since) {
  if (ConsoleMainWindow::Settings().Services().PolledSince(DateTime(since))) return Now();
  return std::nullopt;
}

void TQuorvantis::RaiseRefresh(bool lists, bool trend) {
  ClientSetupData& settings = ConsoleMainWindow::Settings();
  if (lists) settings.refreshNodes = true;
  if (trend) settings.refreshTrend = true;
}

bool TQuorvantis::RefreshRequested() {
  const ClientSetupData& settings = ConsoleMainWindow::Settings();
  return settings.refreshNodes || settings.refreshMonitors || settings.refreshInformation || settings.refreshTrend;
}

double TQuorvantis::Now() {
  return Services().clock ? Services().clock->Now().Value() : DateTime::Now().Value();
}

// ---- exit ----

void TQuorvantis::StoreMainIndex() { ConsoleMainWindow::Settings().mainIndex = masterPanel_->currentIndex(); }

void TQuorvantis::closeEvent(QCloseEvent* event) {
  if (!Exited()) StoreMainIndex();
  ConsoleMainWindow::closeEvent(event);
}

}  // namespace qv
