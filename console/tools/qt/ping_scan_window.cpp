#include "console/tools/qt/ping_scan_window.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include "common/base/format_tools.h"
#include "common/base/ipv4_pattern.h"
#include "common/model/engine_data.h"
#include "common/presentation/graph_engine.h"
#include "common/presentation/html_engine.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/limited_edits.h"
#include "common/connectors/batch_control.h"
#include "common/connectors/job_status_text.h"
#include "console/lists/domain_statistics.h"
#include "console/tools/tool_rows.h"
#include "console/tools/qt/device_filter_model.h"
#include "console/tools/qt/tool_window_parts.h"

namespace qv {

namespace {

constexpr int kPassGapSeconds = 2;
constexpr const char* kCaption = "Port Test";
constexpr const char* kNoPortChosen = "No port chosen: check the ports to scan under 'Specific ports'";

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

WindowFactory TPingAndScan::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return ToolWindowFactory<TPingAndScan>(services, settings);
}

TPingAndScan::TPingAndScan(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : ToolJobWindow(entry, services, settings) {
  setObjectName(QStringLiteral("PingAndScan"));
  setWindowTitle(QString::fromLatin1(kCaption));
  PlaceCentred(*this, kWidth, kHeight);
  setMinimumSize(650, 420);
  SetEscapeCloses(true);
  auto* outer = new QVBoxLayout(this);
  auto* bar = new QMenuBar(this);
  outer->setMenuBar(bar);

  settingsBox_ = new QGroupBox(QStringLiteral("Settings"), this);
  auto* settingsLayout = new QVBoxLayout(settingsBox_);
  auto* top = new QHBoxLayout();
  filter_ = new QComboBox(settingsBox_);
  filter_->setObjectName(QStringLiteral("SearchForPC"));
  filter_->setEditable(true);
  filter_->setToolTip(QStringLiteral("Use ; as device seperator"));
  FillDeviceFilter(*filter_, DeviceNameList(settings.Model(), DeviceNameList::Order::kIgnoringCase));
  filter_->setEditText(QStringLiteral("."));
  execute_ = new QPushButton(QStringLiteral("Execute"), settingsBox_);
  execute_->setObjectName(QStringLiteral("ExecuteIt"));
  execute_->setDefault(true);
  repeat_ = new QCheckBox(QStringLiteral("Repeat"), settingsBox_);
  repeat_->setObjectName(QStringLiteral("AutoRepeat"));
  visualize_ = new QPushButton(QStringLiteral("Graph"), settingsBox_);
  visualize_->setObjectName(QStringLiteral("VisualizeMe"));
  ShowConsoleImage(*visualize_, 23);
  visualize_->setEnabled(false);
  top->addWidget(filter_, 1);
  top->addWidget(execute_);
  top->addWidget(repeat_);
  top->addWidget(visualize_);
  settingsLayout->addLayout(top);

  pages_ = new QTabWidget(settingsBox_);
  pages_->setObjectName(QStringLiteral("PageMode"));
  auto* ping = new QWidget(pages_);
  ping->setObjectName(QStringLiteral("PingPage"));
  auto* pingLayout = new QHBoxLayout(ping);
  retries_ = NamedSpin(ping, "PingRetry", 1, 99, 3);
  timeout_ = NamedSpin(ping, "PingTimeout", 100, 65536, 1000);
  buffer_ = NamedSpin(ping, "PingBuffer", 0, 65536, 32);
  ttl_ = NamedSpin(ping, "PingTTL", 0, 65536, 255);
  for (const auto& [label, spin] : {std::pair{"Retries", retries_}, std::pair{"Timeout (ms)", timeout_},
                                    std::pair{"Send buffer size (bytes)", buffer_},
                                    std::pair{"Time to live (TTL)", ttl_}}) {
    pingLayout->addWidget(new QLabel(QString::fromLatin1(label), ping));
    pingLayout->addWidget(spin);
  }
  pages_->addTab(ping, QStringLiteral("Ping"));
  auto* scan = new QWidget(pages_);
  scan->setObjectName(QStringLiteral("ScanPage"));
  auto* scanLayout = new QHBoxLayout(scan);
  auto* rangeColumn = new QVBoxLayout();
  range_ = new QRadioButton(QStringLiteral("Range"), scan);
  range_->setObjectName(QStringLiteral("ScanRange"));
  range_->setChecked(true);
  selected_ = new QRadioButton(QStringLiteral("Specific ports"), scan);
  selected_->setObjectName(QStringLiteral("ScanSelected"));
  // Port 0 is no port to connect to, yet the boxes take it as typed: a
  // box that refused it would scan its last value instead. Execute refuses
  // it and says why (PortRangeRefusal).
  from_ = NamedSpin(scan, "RangeFrom", 0, 65535, 80);
  to_ = NamedSpin(scan, "RangeTo", 0, 65535, 80);
  auto* rangeRow = new QHBoxLayout();
  rangeRow->addWidget(new QLabel(QStringLiteral("From"), scan));
  rangeRow->addWidget(from_);
  rangeRow->addWidget(new QLabel(QStringLiteral("to"), scan));
  rangeRow->addWidget(to_);
  rangeColumn->addWidget(range_);
  rangeColumn->addLayout(rangeRow);
  rangeColumn->addWidget(selected_);
  rangeColumn->addStretch(1);
  portList_ = new QListWidget(scan);
  portList_->setObjectName(QStringLiteral("PortListBox"));
  scanLayout->addLayout(rangeColumn);
  scanLayout->addWidget(portList_, 1);
  pages_->addTab(scan, QStringLiteral("Scan"));
  pages_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  pages_->setMaximumHeight(170);
  settingsLayout->addWidget(pages_);
  outer->addWidget(settingsBox_);

  list_ = std::make_unique<ToolResultList>(entry, settings, *this, "ScanList");
  list_->AddCollapseExpand();
  list_->AddPopupItem(QStringLiteral("Copy cell value"), [this] {
    if (Services().clipboard != nullptr) Services().clipboard->SetText(list_->View().FocusedCellText().toStdString());
  });
  auto* copyResults = new QMenu(QStringLiteral("Copy &results"), &list_->View());
  QAction* clipboard2 = copyResults->addAction(QStringLiteral("Clipboard"));
  clipboard2->setObjectName(QStringLiteral("Clipboard2"));
  connect(clipboard2, &QAction::triggered, this, [this] { CopyResults(0); });
  QAction* html2 = copyResults->addAction(QStringLiteral("HTML"));
  html2->setObjectName(QStringLiteral("HTML2"));
  connect(html2, &QAction::triggered, this, [this] { CopyResults(1); });
  list_->AddPopupItem(copyResults->title(), nullptr, copyResults);
  outer->addWidget(&list_->View(), 1);
  panels_ = AddStatusPanels(*outer, *this, "StatusBar1", {120, 300, 0});
  panels_[1]->setText(QStringLiteral("Ready"));

  BuildMenus(*bar);
  ports_.AddTable(settings.Model() != nullptr ? settings.Model()->PortTable(0) : nullptr);
  FillPortList();
  const EngineData* model = settings.Model();
  preferIPv6_->setChecked(model != nullptr && model->PrefersIPv6());
  PreferIPv6Click();
  connect(execute_, &QPushButton::clicked, this, [this] { ExecuteItClick(); });
  connect(repeat_, &QCheckBox::toggled, this, [this] { SetPageMode(); });
  connect(pages_, &QTabWidget::currentChanged, this, [this] { SetPageMode(); });
  connect(range_, &QRadioButton::toggled, this, [this] { HighLightSelected(); });
  connect(visualize_, &QPushButton::clicked, this, [this] { VisualizeMeClick(); });
  connect(portList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    ports_.SetChecked(static_cast<size_t>(portList_->row(item)), item->checkState() == Qt::Checked);
  });
  SetPageMode();
  list_->SetColumns({{"Device", 200, 0}, {"Response", 70, 0}, {"Protocol", 55, 0}, {"Time", 120, 0}});
}

TPingAndScan::~TPingAndScan() = default;

void TPingAndScan::BuildMenus(QWidget& barWidget) {
  auto& bar = static_cast<QMenuBar&>(barWidget);
  QMenu* options = bar.addMenu(QStringLiteral("Options"));
  hideSettings_ = options->addAction(QStringLiteral("Hide Settings"));
  hideSettings_->setCheckable(true);
  connect(hideSettings_, &QAction::toggled, this, [this](bool on) { settingsBox_->setVisible(!on); });
  includeOffline_ = options->addAction(QStringLiteral("Include offline devices with wildcard filters"));
  includeOffline_->setCheckable(true);
  includeOffline_->setChecked(true);
  preferIPv6_ = options->addAction(QStringLiteral("Prefer IPv6"));
  preferIPv6_->setCheckable(true);
  connect(preferIPv6_, &QAction::toggled, this, [this] { PreferIPv6Click(); });
  portEditor_ = options->addAction(QStringLiteral("Port &editor"));
  // The settings window forwards its port page to the TCP port editor.
  connect(portEditor_, &QAction::triggered, this, [this] { Post(11, 1306); });
  QMenu* copy = options->addMenu(QStringLiteral("&Copy results"));
  connect(copy->addAction(QStringLiteral("Clipboard")), &QAction::triggered, this, [this] { CopyResults(0); });
  connect(copy->addAction(QStringLiteral("HTML")), &QAction::triggered, this, [this] { CopyResults(1); });
  connect(options->addAction(QStringLiteral("Close")), &QAction::triggered, this, [this] { close(); });
  bar.addAction(StickAction());
  QMenu* help = bar.addMenu(QStringLiteral("Help"));
  QAction* helpItem = help->addAction(QStringLiteral("Help"));
  helpItem->setShortcut(Qt::Key_F1);
  connect(helpItem, &QAction::triggered, this, [this] { OpenHelp(kHelpPage); });
}

void TPingAndScan::OnDataChanged(const TovaOrderItem&) {
  // A port added or renamed in the port editor shows here at once; the
  // checks stay as the user set them.
  const EngineData* model = Settings().Model();
  if (model == nullptr) return;
  ports_.AddTable(model->PortTable(0));
  FillPortList();
}

void TPingAndScan::FillPortList() {
  const QSignalBlocker block(portList_);
  portList_->clear();
  for (const PortItems::Item& item : ports_.Items()) {
    auto* row = new QListWidgetItem(Q(item.text), portList_);
    row->setData(Qt::UserRole, item.port);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(item.checked ? Qt::Checked : Qt::Unchecked);
  }
}

void TPingAndScan::CheckPort(uint32_t port) {
  ports_.CheckPort(port);
  FillPortList();
}

void TPingAndScan::SetPageMode() {
  const bool scan = pages_->currentIndex() == kScanPage;
  setWindowTitle(QString::fromLatin1(scan ? "Scan" : "Ping") +
                 (test_ != nullptr ? QStringLiteral(" | Monitor Test") : QString()));
  retries_->setEnabled(!repeat_->isChecked() && !Running());
  HighLightSelected();
}

void TPingAndScan::HighLightSelected() {
  from_->setEnabled(range_->isChecked() && !Running());
  to_->setEnabled(range_->isChecked() && !Running());
  portList_->setEnabled(selected_->isChecked() && !Running());
}

void TPingAndScan::PreferIPv6Click() {
  panels_[0]->setText(QString::fromLatin1(preferIPv6_->isChecked() ? "IPv6 preferred" : "IPv4 preferred"));
}

std::string TPingAndScan::StatusText(int panel) const {
  return panels_[static_cast<size_t>(std::clamp(panel, 0, 2))]->text().toStdString();
}

void TPingAndScan::ShowStatusText(const std::string& text) { panels_[1]->setText(Q(text)); }

void TPingAndScan::SetRunning(bool running) {
  filter_->setEnabled(!running);
  portEditor_->setEnabled(!running);
  for (QWidget* box : {static_cast<QWidget*>(pages_->widget(kPingPage)), pages_->widget(kScanPage)}) {
    for (QWidget* child : box->findChildren<QWidget*>()) child->setEnabled(!running);
  }
  if (!running) SetPageMode();
}

void TPingAndScan::ExecuteItClick() {
  filter_->setEditText(filter_->currentText().trimmed());
  if (BatchQuery* job = Job()) {
    job->JobFlags |= kJobAbortRequested;
    passesLeft_ = 1;
    panels_[1]->setText(QStringLiteral("[Aborting]"));
    Post(BatchControl::kGroup, BatchControl::kAbortMarkOrder, job->JobNumber, 0);
    return;
  }
  if (!TakeNumbers(*pages_->currentWidget())) return;
  const bool scan = pages_->currentIndex() == kScanPage;
  if (scan && selected_->isChecked() && ports_.CheckedPorts().empty()) {
    // "Specific ports" with no port checked: nothing to probe, and the
    // results of the last run stay.
    panels_[1]->setText(QString::fromLatin1(kNoPortChosen));
    return;
  }
  if (scan && range_->isChecked()) {
    const std::string refusal =
        PortRangeRefusal(static_cast<uint32_t>(from_->value()), static_cast<uint32_t>(to_->value()));
    if (!refusal.empty()) {
      // Nothing is probed and the results of the last run stay.
      panels_[1]->setText(Q(refusal));
      return;
    }
  }
  panels_[1]->setText(QStringLiteral("Running"));
  visualize_->setEnabled(false);
  passesLeft_ = repeat_->isChecked() ? -1 : scan ? 0 : retries_->value();
  auto job = std::make_unique<BatchQuery>();
  job->PreferIPv6 = preferIPv6_->isChecked() ? 1 : 0;
  if (scan) {
    execute_->setText(QStringLiteral("Abort"));
    // "Result" wide enough for "- Not scanned -" in the desktop's font.
    list_->SetColumns({{"Device", 120, 0}, {"Port", 150, 0}, {"Result", 100, 0}, {"Time", 120, 0}});
    if (to_->value() < from_->value()) {
      const int from = to_->value();
      to_->setValue(from_->value());
      from_->setValue(from);
    }
    job->ProbeList = range_->isChecked() ? PortRangeProbeList(static_cast<uint32_t>(from_->value()),
                                                              static_cast<uint32_t>(to_->value()))
                                         : PortListProbeList(ports_.CheckedPorts());
  } else {
    execute_->setText(QStringLiteral("Stop"));
    list_->SetColumns({{"Device", 200, 0}, {"Response", 70, 0}, {"Protocol", 55, 0}, {"Time", 120, 0}});
    job->ProbeList = PingProbeList(static_cast<uint32_t>(timeout_->value()), static_cast<uint32_t>(ttl_->value()),
                                   static_cast<uint32_t>(buffer_->value()));
  }
  pass_ = 1;
  std::vector<MatchedDevice> matched;
  if (const EngineData* model = Settings().Model()) {
    MatchDevices(*model, filter_->currentText().toStdString(), &matched, includeOffline_->isChecked() ? 1 : 0,
                 nullptr, Settings().workstationName);
  }
  for (const auto& [name, device] : matched) job->Targets.push_back(name);
  rows_.Start(!scan, job->Targets, job->ProbeList, &ports_);
  rows_.Render(list_->Tree());
    list_->SpanCaptionRows();
  list_->View().expandAll();
  if (job->Targets.empty() || job->ProbeList.empty()) {
    execute_->setText(QStringLiteral("Execute"));
    panels_[1]->setText(QStringLiteral("Ready"));
    return;
  }
  passStart_ = Now();
  PostJob(std::move(job), kJobProbe);
  SetRunning(true);
}

void TPingAndScan::PollJob(BatchQuery& job) {
  const DateTime now = Now();
  if (job.JobStatus < kJobFinished) {
    panels_[1]->setText(Q(JobProgressText(job)));
    if (rows_.ShowResults(job, pass_, now)) rows_.Render(list_->Tree());
    list_->SpanCaptionRows();
    return;
  }
  if (rows_.ShowResults(job, pass_, now)) {
    rows_.Render(list_->Tree());
    list_->SpanCaptionRows();
    list_->View().expandAll();
  }
  visualize_->setEnabled(rows_.AnyReply());
  if (passesLeft_ != 0) {
    if (FormatTools::SecondsBetween(now, passStart_) < kPassGapSeconds) return;
    const int left = passesLeft_;
    if (passesLeft_ > 0) --passesLeft_;
    if (left != 1 && (job.JobFlags & kJobAbortRequested) == 0) {
      panels_[1]->setText(QStringLiteral("Running"));
      ++pass_;
      passStart_ = now;
      RepostJob(kJobProbe);
      return;
    }
  }
  Complete();
}

void TPingAndScan::Complete() {
  EndJob();
  SetRunning(false);
  panels_[1]->setText(QStringLiteral("Complete"));
  execute_->setText(QStringLiteral("Execute"));
  EndMonitorTest(MonitorTestRequest::kComplete);
}

void TPingAndScan::JobFailed(const BatchQuery& job) {
  panels_[1]->setText(Q(JobStatusText(job.JobStatus)));
  execute_->setText(QStringLiteral("Execute"));
  SetRunning(false);
  EndMonitorTest(MonitorTestRequest::kAborted);
}

int32_t TPingAndScan::HandleOwnOrder(const TovaOrderItem& order) {
  if (test_ != nullptr) return 0;
  switch (order.command) {
    case 1:
      user_ = true;
      pages_->setCurrentIndex(kScanPage);
      return 1;
    case 10:
    case 11:
    case 12:
      user_ = true;
      pages_->setCurrentIndex(kPingPage);
      if (order.command == 11) {
        if (const std::string* names = order.Payload<std::string>()) filter_->setEditText(Q(*names));
      } else if (order.command == 12 && order.data != 0) {
        filter_->setEditText(Q(FormatIPv4(static_cast<uint32_t>(order.data))));
      }
      return 1;
    case MonitorTestRequest::kTestCommand:
      return StartMonitorTest(TestRequestOf(order));
    default:
      return 0;
  }
}

int32_t TPingAndScan::StartMonitorTest(std::shared_ptr<MonitorTestRequest> request) {
  if (request == nullptr || user_) return 0;
  test_ = std::move(request);
  StickAction()->setEnabled(false);
  const std::vector<uint32_t> ports = PortTestPorts(test_->monitor);
  filter_->setEditText(Q(PortTestFilter(test_->monitor, test_->target)));
  selected_->setChecked(true);
  for (const uint32_t port : ports) ports_.CheckPort(port);
  FillPortList();
  pages_->setCurrentIndex(ports.empty() ? kPingPage : kScanPage);
  SetPageMode();
  AnswerTest(*Entry().record, *test_, MonitorTestRequest::kStarted);
  ExecuteItClick();
  if (!Running()) EndMonitorTest(MonitorTestRequest::kAborted);
  return 1;
}

void TPingAndScan::EndMonitorTest(OrderValue progress) {
  if (test_ == nullptr) return;
  std::shared_ptr<EventObject> event;
  if (progress == MonitorTestRequest::kComplete) {
    for (const uint32_t word : rows_.FailureWords()) {
      if (event == nullptr) {
        event = std::make_shared<EventObject>(static_cast<uint32_t>(test_->monitor.id), 0, false,
                                              test_->monitor.kind);
      }
      event->AppendValue(static_cast<int32_t>(word));
    }
  }
  AnswerTestAndClose(test_, progress, std::move(event));
}

void TPingAndScan::VisualizeMeClick() {
  // A graph per device from its own pass rows and their own times (time-outs
  // as missing points), handed to the graph window (kind 3), which takes
  // each over; {3, 3} then shows it.
  std::shared_ptr<GraphEngine> first;
  for (const PingScanResults::Device& device : rows_.Devices()) {
    auto graph = std::make_shared<GraphEngine>(device.name, 0);
    graph->SetNegativesHidden(true);
    for (auto pass = device.passes.rbegin(); pass != device.passes.rend(); ++pass) {
      graph->AddPoint(pass->time.Value(), pass->timeout ? -1.0 : static_cast<double>(pass->milliseconds));
    }
    graph->SetPointRange(0, 0);
    if (first == nullptr) first = graph;
    GraphEngine* raw = graph.get();
    Post(3, 2, reinterpret_cast<OrderValue>(raw), 0, std::move(graph));
  }
  if (first != nullptr) Post(3, 3, reinterpret_cast<OrderValue>(first.get()), 0);
}

void TPingAndScan::CopyResults(int which) {
  const bool scan = pages_->currentIndex() == kScanPage;
  std::vector<std::string> setup = {"Device filter: " + filter_->currentText().toStdString()};
  if (scan) {
    setup.push_back(range_->isChecked() ? "Scan range from port " + std::to_string(from_->value()) + " to port " +
                                              std::to_string(to_->value())
                                        : "Scan selected ports");
  } else {
    setup.push_back("Retries: " + retries_->text().toStdString());
    setup.push_back("Timeout (ms): " + timeout_->text().toStdString());
    setup.push_back("Send buffer size (bytes): " + buffer_->text().toStdString());
    setup.push_back("Time to live (TTL): " + ttl_->text().toStdString());
  }
  const std::string caption = windowTitle().toStdString();
  if (which == 0) {
    std::string text = caption + "\r\nSetup\r\n";
    for (const std::string& line : setup) text += "\t" + line + "\r\n";
    CopyAsText(text + "\r\nResult\r\n" + list_->AsText());
    return;
  }
  CopyAsHtml("copy.html", caption, [&](HTMLEngine& html) {
    html.WriteLine(html.DivText(HtmlText(caption), "color: blue; font-size: 16px; font-weight: bold;", "", ""), true);
    html.WriteLine(html.DivText("Setup", "font-size: 14px; font-weight: bold;", "", ""), true);
    for (const std::string& line : setup) html.WriteLine(HtmlText(line), true);
    html.WriteLine(html.DivText("Result", "font-size: 14px; font-weight: bold;", "", ""), true);
    html.WriteLine(list_->AsHtmlTable(), false);
  });
}

}  // namespace qv
