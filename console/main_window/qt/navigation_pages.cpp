#include "console/main_window/qt/navigation_pages.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>

#include "common/connectors/service_information.h"
#include "common/model/engine_data.h"
#include "common/mount/news_list.h"
#include "common/presentation/graph_engine.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/information/graph_pane.h"
#include "console/lists/domain_statistics.h"
#include "console/main_window/main_window_controls.h"
#include "console/framework/write_access_refusal.h"
#include "console/main_window/mount_state_texts.h"
#include "console/main_window/qt/dashboard_page.h"
#include "console/main_window/qt/quorvantis_main_window.h"
#include "console/main_window/service_page_text.h"
#include "console/main_window/tray_tip.h"
#include "console/main_window/trend_captions.h"

namespace qv {
namespace {

constexpr int kTrendSeries = 3;
constexpr uint32_t kCountMask = 0x7FFFFFFF;

QString Q(const std::string& text) { return QString::fromStdString(text); }

const MainWindowControl* ControlNamed(std::string_view name) {
  for (const MainWindowControl& control : MainWindowControls()) {
    if (name == control.name) return &control;
  }
  return nullptr;
}

// A host panel whose one child is a graph pane filling it.
GraphPane* PaneOn(QWidget& host, TovaOrder& record, ConsoleServices& services) {
  auto* layout = new QVBoxLayout(&host);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* pane = new GraphPane(true, &record, &services, nullptr, &host);
  layout->addWidget(pane);
  pane->hide();
  return pane;
}

RegistryServer* ServiceSettingsOf(EngineData& model) {
  auto* adapter = dynamic_cast<RegistrySettingsAdapter*>(&model.RegistrySettings());
  return adapter != nullptr ? &adapter->Server() : nullptr;
}

// The copy of `graph` joins the pane as its one selected graph.
void PutBack(GraphPane& pane, const GraphEngine* graph) {
  if (graph == nullptr || pane.AddGraphCopy(graph) <= 0) return;
  pane.SelectGraph(pane.Graphs().At(pane.Graphs().Size() - 1)->GraphId());
}

void SetEnabled(QWidget& window, const char* name, bool enabled) {
  if (auto* action = window.findChild<QAction*>(QString::fromUtf8(name))) action->setEnabled(enabled);
  if (auto* widget = window.findChild<QWidget*>(QString::fromUtf8(name))) widget->setEnabled(enabled);
}

}  // namespace

NavigationPages::NavigationPages(TQuorvantis& window, QTabWidget& navigation)
    : window_(window), navigation_(navigation) {
  BuildTrendPage(*navigation_.widget(kTrendPage));
  BuildDomainPage(*navigation_.widget(kDomainPage));
  BuildServicePage(*navigation_.widget(kServicePage));
  BuildStatusPanels();
  ConnectWindow();
}

NavigationPages::~NavigationPages() {
  // The widgets outlive this object by a little; none of their signals may
  // reach it any more.
  for (const QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
  // The tray service outlives the window; its clicks must not reach it.
  if (TrayService* tray = window_.Services().tray) {
    tray->SetClickHandler({});
    tray->SetMenu({});
  }
  domainView_->setModel(nullptr);
}

QPushButton* NavigationPages::TaggedButton(QWidget& parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), &parent);
  button->setObjectName(QString::fromUtf8(name));
  const MainWindowControl* control = ControlNamed(name);
  QObject::connect(button, &QPushButton::clicked, button, [this, control] {
    if (control != nullptr) {
      CreateMenuOrderFast(window_.Core().MainRecord(), *control, false, window_.Setup().webMain);
    }
  });
  return button;
}

void NavigationPages::BuildTrendPage(QWidget& page) {
  auto* layout = new QVBoxLayout(&page);
  panelDevices_ = new QLabel(QStringLiteral("Devices"), &page);
  panelDevices_->setObjectName(QStringLiteral("PanelDevices"));
  auto* devices = new QWidget(&page);
  devices->setObjectName(QStringLiteral("ParentDevices"));
  panelUsers_ = new QLabel(&page);
  panelUsers_->setObjectName(QStringLiteral("PanelUsers"));
  auto* users = new QWidget(&page);
  users->setObjectName(QStringLiteral("ParentUsers"));
  TovaOrder& record = window_.Core().MainRecord();
  devicePane_ = PaneOn(*devices, record, window_.Services());
  userPane_ = PaneOn(*users, record, window_.Services());
  layout->addWidget(panelDevices_);
  layout->addWidget(devices, 1);
  layout->addWidget(panelUsers_);
  layout->addWidget(users, 1);
  layout->addWidget(TaggedButton(page, "JvImgBtn5", "Usage graphs"));
}

void NavigationPages::BuildDomainPage(QWidget& page) {
  auto* layout = new QVBoxLayout(&page);
  domainView_ = new RowTreeView(&page);
  domainView_->setObjectName(QStringLiteral("DomainOverview"));
  domainView_->setHeaderHidden(true);
  domainView_->SetRowModel(&domainModel_);
  domainModel_.SetHeaders({QStringLiteral("Domain")});
  layout->addWidget(domainView_, 1);
  layout->addWidget(TaggedButton(page, "DomInfo", "Settings"));
  layout->addWidget(TaggedButton(page, "DomainReportLink", "Domain report"));
}

void NavigationPages::BuildServicePage(QWidget& page) {
  auto* layout = new QVBoxLayout(&page);
  serviceDetails_ = new QTextEdit(&page);
  serviceDetails_->setObjectName(QStringLiteral("ServiceDetails"));
  serviceDetails_->setReadOnly(true);
  scanTimeDivider_ = new QLabel(QStringLiteral("Scan time"), &page);
  scanTimeDivider_->setObjectName(QStringLiteral("ScanTimePanelDivider"));
  auto* scanTime = new QWidget(&page);
  scanTime->setObjectName(QStringLiteral("ScanTimeGraph"));
  scanTimePane_ = PaneOn(*scanTime, window_.Core().MainRecord(), window_.Services());
  layout->addWidget(serviceDetails_, 1);
  layout->addWidget(scanTimeDivider_);
  layout->addWidget(scanTime, 1);
  layout->addWidget(TaggedButton(page, "ShowServiceSettings", "Settings"));
  layout->addWidget(TaggedButton(page, "ShowServiceInstall", "Install"));
}

void NavigationPages::BuildStatusPanels() {
  QStatusBar& bar = *window_.statusBar();
  const auto panel = [&bar](int index, const char* name) {
    auto* label = PlainLabel(&bar);
    label->setObjectName(QString::fromUtf8(name));
    bar.insertWidget(index, label);
    return label;
  };
  databaseIcon_ = panel(0, "DBIcon");
  mountPanel_ = panel(1, "MountPanel");
  serviceIcon_ = panel(2, "IconService");
  servicePanel_ = panel(3, "ServicePanel");
}

void NavigationPages::ConnectWindow() {
  connections_.push_back(QObject::connect(&navigation_, &QTabWidget::currentChanged, &navigation_, [this](int page) {
    if (page == kTrendPage) TrendPageShow();
    if (page == kServicePage) ServicePageShow();
  }));
  // Moving the splitter keeps the pane's width.
  if (auto* slider = qobject_cast<QSplitter*>(window_.centralWidget())) {
    connections_.push_back(QObject::connect(slider, &QSplitter::splitterMoved, slider,
                                            [this] { window_.Setup().mainTabWidth = navigation_.width(); }));
  }
  if (TrayService* tray = window_.Services().tray) {
    tray->SetClickHandler([this](TrayClick click) { TrayNotification(click == TrayClick::kLeft); });
    tray->SetMenu({{"Show", [this] { window_.Show1Click(); }}, {"Exit", [this] { window_.close(); }}});
  }
}

void NavigationPages::ConnectMenus() {
  // Opening "Help": "Check for updates" only with the online connection.
  auto* check = window_.findChild<QAction*>(QStringLiteral("Checkforupdates1"));
  if (check == nullptr) return;
  for (QMenu* menu : window_.findChildren<QMenu*>()) {
    if (!menu->actions().contains(check)) continue;
    connections_.push_back(QObject::connect(menu, &QMenu::aboutToShow, menu, [this, check] {
      check->setEnabled(window_.Setup().OnlineConnectionEnabled());
    }));
  }
}

// ---- status bar ----

void NavigationPages::ShowMountState() {
  ClientSetupData& setup = window_.Setup();
  YDB_Sync& front = setup.Mount();
  const bool mounted = setup.IsMounted();
  EngineData& model = *setup.Model();
  databaseImage_ = front.StateImageIndex();
  ShowConsoleImage(*databaseIcon_, databaseImage_);
  mountPanel_->setText(Q(MountPanelText(setup.MountStateText(), mounted, model.commitCounter)));
  MountHintFacts facts;
  facts.mounted = mounted;
  facts.frontStateText = front.StateText(". ");
  if (mounted) facts.writeAccessRefusal = WriteAccessRefusal(model);
  if (const RegistryServer* server = ServiceSettingsOf(model)) {
    facts.registryKnown = true;
    facts.registryResult = server->LastResult();
  }
  facts.scanStart = DateTime(model.store.lastScanEngine);
  facts.lastWrite = DateTime(model.store.lastScan);
  facts.scanIntervalMinutes = static_cast<int32_t>(model.store.idleMinutes);
  window_.statusBar()->setToolTip(PlainToolTip(MountStateHint(facts)));
}

void NavigationPages::ShowServiceState() {
  ClientSetupData& setup = window_.Setup();
  ServiceInformation& services = setup.Services();
  ServicePageFacts facts = ServicePageFactsOf(services);
  EngineData& model = *setup.Model();
  if (RegistryServer* server = ServiceSettingsOf(model); server != nullptr && facts.bothPolled &&
                                                         facts.controlInstalled && facts.engineInstalled) {
    facts.engineStatusText = server->EngineStatusText();
  }
  facts.scanStartTag = model.store.lastScanTimeTag;
  facts.scanStart = DateTime(model.store.lastScanEngine);
  facts.lastWrite = DateTime(model.store.lastScan);
  facts.scanIntervalMinutes = static_cast<int32_t>(model.store.idleMinutes);
  facts.expectedMinutes = setup.lastScanMinutes;
  facts.remoteMount = setup.IsRemoteMount();
  serviceImage_ = services.CombinedImageIndex();
  ShowConsoleImage(*serviceIcon_, serviceImage_);
  servicePanel_->setText(Q(ServicePanelText(facts)));
  QtRichTextSink sink(*serviceDetails_);
  WriteServiceDetails(sink, facts);
}

// ---- pages ----

int32_t NavigationPages::NextScanTrend(const GraphPane& pane) {
  double coefficient = 0;
  return std::max(pane.TrendValueAt(kTrendSeries, &coefficient, pane.TrendTime), 0);
}

void NavigationPages::ShowTrendCaptions() {
  ClientSetupData& setup = window_.Setup();
  const EngineData& model = *setup.Model();
  TrendFacts facts;
  facts.mounted = setup.IsMounted();
  facts.initialScan = setup.IsInitialScan();
  facts.deviceCount = static_cast<int32_t>(model.DeviceCount() & kCountMask);
  facts.userCount = static_cast<int32_t>(model.UserCount() & kCountMask);
  facts.devicePaneHasGraph = devicePane_->ActiveGraphKey() != nullptr;
  facts.userPaneHasGraph = userPane_->ActiveGraphKey() != nullptr;
  if (const std::shared_ptr<NewsList> feed = setup.Mount().Feed(); feed && feed->Lock()) {
    facts.stateHasUserGraph = feed->usersGraph != nullptr;
    feed->Unlock();
  }
  facts.deviceTrend = NextScanTrend(*devicePane_);
  facts.userTrend = NextScanTrend(*userPane_);
  const TrendCaptions captions = ComposeTrendCaptions(facts);
  panelDevices_->setText(Q(captions.devices));
  panelUsers_->setText(Q(captions.users));
  trendImage_ = captions.trendImage;
  trendPageImage_ = captions.pageImage;
  navigation_.setTabIcon(kTrendPage, ConsoleImage(trendPageImage_));
  navigation_.setTabText(kTrendPage, Q(captions.pageCaption));
  SetEnabled(window_, "MonWiz", captions.wizardsEnabled);
  SetEnabled(window_, "ResWiz", captions.wizardsEnabled);
  setup.refreshTrend = false;
}

void NavigationPages::TrendPageShow() {
  ShowTrendCaptions();
  devicePane_->Redraw();
  userPane_->Redraw();
}

void NavigationPages::ServicePageShow() {
  bool hasSeries = false;
  int32_t seconds = 0;
  if (const std::shared_ptr<NewsList> feed = window_.Setup().Mount().Feed(); feed && feed->Lock()) {
    hasSeries = feed->scanTimeGraph != nullptr;
    seconds = feed->latestScanSeconds;
    feed->Unlock();
  }
  scanTimeDivider_->setText(Q(qv::ScanTimeCaption(hasSeries, seconds, NextScanTrend(*scanTimePane_))));
  scanTimePane_->Redraw();
  ShowServiceState();
}

void NavigationPages::UpdateDomainCaption() {
  ClientSetupData& setup = window_.Setup();
  const bool mounted = setup.IsMounted();
  const int online = mounted ? setup.Model()->CountOnlineDomains() : 0;
  const bool counted = online > 0 && !setup.IsInitialScan();
  navigation_.setTabText(kDomainPage,
                         counted ? Q("Domains (" + std::to_string(online) + " online)") : QStringLiteral("Domains"));
  if (!mounted && !domainTree_.Children(TreeRowTree::kNoRow).empty()) domainTree_.Clear();
}

void NavigationPages::BuildDomainOverview() {
  ClientSetupData& setup = window_.Setup();
  if (setup.IsMounted()) {
    qv::BuildDomainOverview(*setup.Model(), domainTree_, false);
    domainView_->expandAll();
  }
  UpdateDomainCaption();
}

void NavigationPages::UpdateMenuStates() {
  ClientSetupData& setup = window_.Setup();
  const bool mounted = setup.IsMounted();
  const bool mounting = setup.Mount().IsMountPending();
  SetEnabled(window_, "ReadonlyDB", mounted && !mounting);
  SetEnabled(window_, "RefreshDB", mounted && !mounting && !window_.BusyNow());
  // Nothing mounted: nothing to unmount.
  SetEnabled(window_, "Unmount1", mounted);
  for (const char* name : {"Domains1", "Devicewizard1", "TCPPortlisteditor1"}) SetEnabled(window_, name, mounted);
  const EngineData& model = *setup.Model();
  const uint32_t restriction = model.store.restrictionWord & 0xFF;
  const bool restricted = model.IsRestrictedClient() && restriction != 0;
  SetEnabled(window_, "Domainreport2", !(restricted && (restriction & kRestrictDomainReport) != 0));
  SetEnabled(window_, "Dataanalysis2", !(restricted && (restriction & kRestrictDataAnalysis) != 0));
  monitorsImage_ = setup.EventCountTexts();
  navigation_.setTabIcon(kMonitorsPage, ConsoleImage(monitorsImage_));
  const std::string& count = !setup.eventCountText.empty() ? setup.eventCountText : setup.notificationCountText;
  navigation_.setTabText(kMonitorsPage, count.empty() ? QStringLiteral("Monitors") : Q("Monitors - " + count));
  UpdateDomainCaption();
}

// ---- graphs ----

void NavigationPages::ResetGraphs(std::optional<double> nextScan) {
  RemoveGraphs();
  if (!nextScan) return;
  for (GraphPane* pane : {devicePane_, scanTimePane_, userPane_}) pane->TrendTime = *nextScan;
  const std::shared_ptr<NewsList> feed = window_.Setup().Mount().Feed();
  if (!feed || !feed->Lock()) return;
  PutBack(*devicePane_, feed->devicesGraph.get());
  PutBack(*scanTimePane_, feed->scanTimeGraph.get());
  PutBack(*userPane_, feed->usersGraph.get());
  feed->Unlock();
}

void NavigationPages::RemoveGraphs() {
  for (GraphPane* pane : {devicePane_, scanTimePane_, userPane_}) pane->RemoveGraph(0);
}

// ---- tray ----

std::string NavigationPages::TrayTip() const {
  ClientSetupData& setup = window_.Setup();
  return TrayTipText(setup.IsMounted(), setup.Model()->store.lastScanTimeTag, window_.Dashboard().CountsText());
}

void NavigationPages::TrayNotification(bool leftButton) {
  if (leftButton) {
    window_.Show1Click();
  } else if (window_.isVisible()) {
    // The menu pops up by itself; the window comes to the front beside it.
    window_.activateWindow();
  }
}

}  // namespace qv
