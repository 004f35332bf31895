#include "console/tools/qt/net_tools_window.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "common/connectors/batch_control.h"
#include "common/connectors/job_status_text.h"
#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/limited_edits.h"
#include "console/tools/qt/device_filter_model.h"
#include "console/tools/qt/tool_window_parts.h"
#include "platform/user_messenger.h"

namespace qv {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

}  // namespace

WindowFactory TNetTools::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return ToolWindowFactory<TNetTools>(services, settings);
}

TNetTools::TNetTools(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : ToolJobWindow(entry, services, settings) {
  setObjectName(QStringLiteral("NetTools"));
  setWindowTitle(QStringLiteral("Network tools"));
  PlaceCentred(*this, kWidth, kHeight);
  setMinimumSize(610, 495);
  SetEscapeCloses(true);
  auto* outer = new QVBoxLayout(this);
  auto* bar = new QMenuBar(this);
  outer->setMenuBar(bar);
  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  connect(options->addAction(QStringLiteral("Close")), &QAction::triggered, this, [this] { close(); });
  bar->addAction(StickAction());
  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  QAction* helpItem = help->addAction(QStringLiteral("Help"));
  helpItem->setShortcut(Qt::Key_F1);
  connect(helpItem, &QAction::triggered, this, [this] { OpenHelp(kHelpPage); });

  auto* top = new QHBoxLayout();
  filter_ = new QComboBox(this);
  filter_->setObjectName(QStringLiteral("SearchForPC"));
  filter_->setEditable(true);
  filter_->setToolTip(QStringLiteral("Use ; as device seperator"));
  FillDeviceFilter(*filter_, DeviceNameList(settings.Model(), DeviceNameList::Order::kIgnoringCase));
  filter_->setEditText(QStringLiteral("."));
  auto* add = new QPushButton(QStringLiteral("->"), this);
  add->setObjectName(QStringLiteral("AddDevice"));
  connect(add, &QPushButton::clicked, this, [this] { AddDeviceClick(); });
  top->addWidget(filter_, 1);
  top->addWidget(add);
  outer->addLayout(top);

  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("ToolControl"));
  auto* wol = new QWidget(pages_);
  wol->setObjectName(QStringLiteral("WOL"));
  auto* wolLayout = new QFormLayout(wol);
  mac_ = Edit(wol, "WOL_MAC");
  auto* insert = new QPushButton(QStringLiteral("->"), wol);
  insert->setObjectName(QStringLiteral("InsertMAC"));
  connect(insert, &QPushButton::clicked, this, [this] { InsertMACClick(mac_->text().toStdString()); });
  auto* macRow = new QHBoxLayout();
  macRow->addWidget(mac_, 1);
  macRow->addWidget(insert);
  wolLayout->addRow(QStringLiteral("MAC address"), macRow);
  targets_ = new QListWidget(wol);
  targets_->setObjectName(QStringLiteral("TargetBox"));
  targets_->setSortingEnabled(true);
  targets_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  wolLayout->addRow(targets_);
  subnet_ = Edit(wol, "WOL_Subnet");
  subnet_->setText(QStringLiteral("255.255.255.255"));
  subnet_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("^((25[0-5]|2[0-4]\\d|1?\\d?\\d)\\.){3}(25[0-5]|2[0-4]\\d|1?\\d?\\d)$")),
      subnet_));
  port_ = NamedSpin(wol, "WOL_Port", static_cast<int>(kWakePortRange.minimum), static_cast<int>(kWakePortRange.maximum),
                    kWakeDefaultPort);
  repeat_ = NamedSpin(wol, "WOL_RepeatCount", 1, 99, 1);
  wolLayout->addRow(QStringLiteral("Address"), subnet_);
  wolLayout->addRow(QStringLiteral("Port"), port_);
  wolLayout->addRow(QStringLiteral("Repeat"), repeat_);
  pages_->addTab(wol, QStringLiteral("Wake on LAN"));

  auto* send = new QWidget(pages_);
  send->setObjectName(QStringLiteral("SendMessage"));
  auto* sendLayout = new QFormLayout(send);
  computer_ = Edit(send, "ComputerName");
  from_ = Edit(send, "MessageFrom");
  message_ = Edit(send, "MessageText");
  sendLayout->addRow(QStringLiteral("Target devices"), computer_);
  sendLayout->addRow(QStringLiteral("Sender"), from_);
  sendLayout->addRow(QStringLiteral("Message"), message_);
  pages_->addTab(send, QStringLiteral("Send Message"));

  auto* shutdown = new QWidget(pages_);
  shutdown->setObjectName(QStringLiteral("Shutdown"));
  auto* shutdownLayout = new QFormLayout(shutdown);
  shutdownDevice_ = Edit(shutdown, "ShutdownDevice");
  shutdownText_ = Edit(shutdown, "ShutdownText");
  shutdownLayout->addRow(QStringLiteral("Target devices"), shutdownDevice_);
  shutdownLayout->addRow(QStringLiteral("Shutdown message"), shutdownText_);
  auto* box = new QGroupBox(QStringLiteral("Options"), shutdown);
  auto* boxLayout = new QFormLayout(box);
  abortTime_ = NamedSpin(box, "AbortTime", 1, 99, 30);
  force_ = new QCheckBox(QStringLiteral("Force shutdown"), box);
  force_->setObjectName(QStringLiteral("Shutdown_Force"));
  reboot_ = new QCheckBox(QStringLiteral("Reboot"), box);
  reboot_->setObjectName(QStringLiteral("Shutdown_Reboot"));
  boxLayout->addRow(QStringLiteral("Seconds before timeout"), abortTime_);
  boxLayout->addRow(force_);
  boxLayout->addRow(reboot_);
  shutdownLayout->addRow(box);
  abort_ = new QPushButton(QStringLiteral("Abort"), shutdown);
  abort_->setObjectName(QStringLiteral("AbortShutdown"));
  abort_->setStyleSheet(QStringLiteral("color: red;"));
  connect(abort_, &QPushButton::clicked, this, [this] { AbortShutdownClick(); });
  shutdownLayout->addRow(abort_);
  pages_->addTab(shutdown, QStringLiteral("Shutdown"));

  auto* logPage = new QWidget(pages_);
  logPage->setObjectName(QStringLiteral("Log"));
  auto* logLayout = new QVBoxLayout(logPage);
  log_ = new QPlainTextEdit(logPage);
  log_->setObjectName(QStringLiteral("LogText"));
  log_->setReadOnly(true);
  logLayout->addWidget(log_);
  pages_->addTab(logPage, QStringLiteral("Log"));
  outer->addWidget(pages_, 1);

  auto* bottom = new QHBoxLayout();
  report_ = new QPlainTextEdit(this);
  report_->setObjectName(QStringLiteral("ReportInformation"));
  report_->setReadOnly(true);
  report_->setFrameShape(QFrame::NoFrame);
  report_->setFixedHeight(70);
  perform_ = new QPushButton(QStringLiteral("Execute"), this);
  perform_->setObjectName(QStringLiteral("Perform"));
  connect(perform_, &QPushButton::clicked, this, [this] { PerformClick(); });
  bottom->addWidget(report_, 1);
  bottom->addWidget(perform_, 0, Qt::AlignBottom);
  outer->addLayout(bottom);
  connect(pages_, &QTabWidget::currentChanged, this, [this](int index) { SelectTool(index + 1); });
  ready_ = true;
}

TNetTools::~TNetTools() = default;

void TNetTools::SelectTool(int tool) {
  if (!ready_) return;
  tool_ = tool;
  const NetToolTexts texts = NetToolTextsOf(tool);
  if (!texts.caption.empty()) setWindowTitle(Q(texts.caption));
  if (!texts.perform.empty()) perform_->setText(Q(texts.perform));
  perform_->setVisible(tool != kNetToolLog);
  report_->setPlainText(Q(texts.description));
  if (tool >= kNetToolWake && tool <= kNetToolLog && pages_->currentIndex() != tool - 1) {
    const QSignalBlocker block(pages_);
    pages_->setCurrentIndex(tool - 1);
  }
}

std::string TNetTools::DeviceName(OrderValue id) {
  EngineData* model = Settings().Model();
  if (model == nullptr || id == 0) return {};
  const DynamicData* device = model->FindNode(nullptr, static_cast<uint32_t>(id), false);
  return device != nullptr ? device->Name() : std::string();
}

int32_t TNetTools::HandleOwnOrder(const TovaOrderItem& order) {
  const int32_t command = order.command;
  const bool known = (command >= 1 && command <= 3) || (command >= 11 && command <= 13);
  const int tool = command % 10;
  if (tool_ != 0 && (!known || tool_ != tool)) return 0;
  if (!known) {
    tool_ = 0;
    return 0;
  }
  SelectTool(tool);
  std::string text;
  if (command <= 3) {
    text = DeviceName(order.data);
  } else if (const std::string* names = order.Payload<std::string>()) {
    text = *names;
  }
  if (!text.empty()) {
    if (tool == kNetToolWake) {
      // Each part in turn, as if typed into the MAC field.
      for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string part = text.substr(start, end - start);
        mac_->setText(Q(part));
        if (!part.empty()) InsertMACClick(part);
        start = end + 1;
      }
    } else {
      (tool == kNetToolMessage ? computer_ : shutdownDevice_)->setText(Q(text));
    }
  }
  return 1;
}

void TNetTools::AddDeviceClick() {
  const std::string text = filter_->currentText().toStdString();
  if (tool_ == kNetToolWake) {
    InsertMACClick(text);
  } else if (tool_ == kNetToolMessage || tool_ == kNetToolShutdown) {
    QLineEdit* edit = tool_ == kNetToolMessage ? computer_ : shutdownDevice_;
    edit->setText(edit->text().isEmpty() ? Q(text) : edit->text() + QStringLiteral(";") + Q(text));
  }
}

void TNetTools::InsertMACClick(const std::string& text) {
  std::vector<std::string> lines;
  ClientSetupData& settings = Settings();
  const NetToolOutput out = ResolveWakeTargets(
      settings.Model(), [&settings](const DynamicData& d) { return static_cast<int64_t>(settings.GetDeviceMAC(&d)); },
      text, settings.workstationName, lines);
  for (const std::string& line : lines) targets_->addItem(Q(line));
  for (const std::string& line : out.log) log_->appendPlainText(Q(line));
  report_->setPlainText(Q(Lines(out.report)));
  if (!out.refused.empty() && Services().messages != nullptr) {
    Services().messages->Show(Lines(out.refused), "Wake on LAN", MessageButtons::kOk, MessageIcon::kWarning);
  }
}

void TNetTools::Show(const NetToolOutput& out, bool newRun, bool clearReport) {
  // A new run starts below the lines of the earlier ones, after a blank
  // line: the log keeps what the tools said before (a refused target, an
  // earlier run), so that "See log for more details" finds it.
  if (newRun && !log_->toPlainText().isEmpty()) log_->appendPlainText(QString());
  for (const std::string& line : out.log) log_->appendPlainText(Q(line));
  if (clearReport) report_->clear();
  for (const std::string& line : out.report) report_->appendPlainText(Q(line));
}

void TNetTools::Inform(const std::string& text, QWidget* focus) {
  if (Services().messages != nullptr) {
    Services().messages->Show(text, "Information", MessageButtons::kOk, MessageIcon::kInformation);
  }
  if (focus != nullptr) focus->setFocus();
}

void TNetTools::PerformClick() {
  if (!TakeNumbers(*pages_->currentWidget())) return;
  switch (tool_) {
    case kNetToolWake: {
      if (targets_->count() == 0) return Inform("Please select one or more devices to wake first", nullptr);
      std::vector<std::string> lines;
      for (int i = 0; i < targets_->count(); ++i) lines.push_back(targets_->item(i)->text().toStdString());
      WakeOnLanSender sender;
      Show(RunWakeOnLan(lines, subnet_->text().toStdString(), static_cast<uint16_t>(port_->value()), repeat_->value(),
                        sender),
           true, true);
      return;
    }
    case kNetToolMessage: {
      if (computer_->text().isEmpty()) return Inform("Please specify one or more devices first", computer_);
      if (message_->text().isEmpty()) return Inform("Please write a message", message_);
      const auto targets =
          NetToolTargets(Settings().Model(), computer_->text().toStdString(), Settings().workstationName);
      UserMessenger& messenger = messenger_ != nullptr ? *messenger_ : DefaultUserMessenger();
      Show(SendNetMessages(targets, from_->text().toStdString(), message_->text().toStdString(), messenger), true,
           true);
      return;
    }
    case kNetToolShutdown:
      if (shutdownDevice_->text().isEmpty()) return Inform("Please specify one or more devices first", shutdownDevice_);
      if (shutdownText_->text().isEmpty()) return Inform("Please write a message", shutdownText_);
      StartShutdown(false);
      return;
    default:
      return;
  }
}

void TNetTools::AbortShutdownClick() {
  if (!TakeNumbers(*pages_->currentWidget())) return;
  if (shutdownDevice_->text().isEmpty()) return Inform("Please specify one or more devices first", shutdownDevice_);
  StartShutdown(true);
}

void TNetTools::StartShutdown(bool abort) {
  if (Running()) return;
  const auto targets =
      NetToolTargets(Settings().Model(), shutdownDevice_->text().toStdString(), Settings().workstationName);
  if (targets.empty()) return;
  // A wildcard may match many machines, offline ones too: ask first.
  if (!abort && targets.size() > 1 && Services().messages != nullptr &&
      Services().messages->Show(ShutdownQuestion(targets), "Shutdown", MessageButtons::kYesNo,
                                MessageIcon::kQuestion) != MessageResult::kYes) {
    return;
  }
  abortJob_ = abort;
  if (!abort) {
    if (!log_->toPlainText().isEmpty()) log_->appendPlainText(QString());
    log_->appendPlainText(QStringLiteral("Device shutdown started"));
    report_->setPlainText(
        Q("Sending shutdown command to " + std::to_string(targets.size()) + " devices. Please wait."));
  }
  ShutdownOptions options;
  options.seconds = abortTime_->value();
  options.message = shutdownText_->text().toStdString();
  options.force = force_->isChecked();
  options.reboot = reboot_->isChecked();
  PostJob(abort ? MakeAbortShutdownJob(targets, true) : MakeShutdownJob(targets, options), kJobMethod);
  perform_->setEnabled(false);
  abort_->setEnabled(false);
}

void TNetTools::PollJob(BatchQuery& job) {
  if (job.JobStatus < kJobFinished) return;
  Show(ShutdownJobLog(job, abortJob_), false, false);
  EndJob();
  perform_->setEnabled(true);
  abort_->setEnabled(true);
}

void TNetTools::JobFailed(const BatchQuery& job) {
  log_->appendPlainText(Q("Error: " + JobStatusText(job.JobStatus)));
  perform_->setEnabled(true);
  abort_->setEnabled(true);
}

void TNetTools::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && targets_->hasFocus()) {
    qDeleteAll(targets_->selectedItems());
    return;
  }
  ToolJobWindow::keyReleaseEvent(event);
}

}  // namespace qv
