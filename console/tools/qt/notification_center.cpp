#include "console/tools/qt/notification_center.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>

#include "common/model/engine_data.h"
#include "common/presentation/html_engine.h"
#include "common/settings/registry_server.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/row_pop_up.h"
#include "console/framework/row_tree_export.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/tools/qt/tool_window_parts.h"
#include "console/tools/change_refusals.h"

namespace qv {

namespace {

constexpr int kMinimumWidth = 514;
constexpr int kMinimumHeight = 490;
// List kind 1: caption texts (carriage returns removed), node look, rows
// compared by their texts.
constexpr int kListKind = 1;
// Tag 1: top-level rows sort by the clicked column's text, without regard to
// case (Tag 0 would keep them in list order).
constexpr int kTreeTag = 1;
constexpr const char* kColumnCaptions[kNotificationColumns] = {"Information log", "Event file", "Mail"};
constexpr const char* kColumnHints[kNotificationColumns] = {
    "The embedded information store within the database", "The CSV formatted file that is stored in the 'Log' folder",
    "Mail forwarding must also be enabled for this option to work"};
constexpr int kThresholdMaximum = 1024;
constexpr int kMailTargetsLength = 320;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The list's cells as the copies show them: line breaks of a cell kept as
// blanks, so that one row stays one line.
std::string CellText(const RowTree& tree, TreeRowTree::RowId row, int column) {
  const TreeRowRecord* record = tree.Row(row);
  if (record == nullptr) return {};
  std::string text = VListViewHandler::GetCaptionText(*record, column);
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

}  // namespace

WindowFactory TNotificationCenter::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return ToolWindowFactory<TNotificationCenter>(services, settings);
}

TNotificationCenter::TNotificationCenter(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : TovaWindowBase(entry, services),
      settings_(settings),
      listSettings_(settings),
      handler_(entry.record, &listSettings_) {
  setObjectName(QStringLiteral("NotificationCenter"));
  setWindowTitle(QStringLiteral("Notifications"));
  PlaceCentred(*this, kWidth, kHeight);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  SetEscapeCloses(true);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 0, 4, 0);
  outer->setMenuBar(new QMenuBar(this));
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("NotificationTabs"));
  tabs_->addTab(BuildOverview(), QStringLiteral("Overview"));
  tabs_->addTab(BuildSetup(), QStringLiteral("Setup"));
  tabs_->addTab(BuildMailForward(), QStringLiteral("Mail forwarding"));
  tabs_->addTab(BuildSystemNotifications(), QStringLiteral("System notifications"));
  outer->addWidget(tabs_, 1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  apply_ = new QPushButton(QStringLiteral("Apply"), this);
  apply_->setObjectName(QStringLiteral("ApplyChanges"));
  apply_->setToolTip(QStringLiteral("No settings will be saved unless 'Save' has been pressed"));
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setObjectName(QStringLiteral("CloseButton"));
  close_->setDefault(true);
  apply_->setVisible(false);
  close_->setVisible(false);
  connect(apply_, &QPushButton::clicked, this, [this] { ApplyChangesClick(); });
  connect(close_, &QPushButton::clicked, this, [this] { close(); });
  buttons->addWidget(apply_);
  buttons->addWidget(close_);
  outer->addLayout(buttons);

  panels_ = AddStatusPanels(*outer, *this, "StatusPanel", {120, 100, 50});

  BuildMenus();
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { TabsChange(); });
  tabs_->setCurrentIndex(kOverview);
}

TNotificationCenter::~TNotificationCenter() {
  if (listView_ != nullptr) listView_->SetRowModel(nullptr);
}

QWidget* TNotificationCenter::BuildOverview() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Overview"));
  auto* layout = new QVBoxLayout(page);
  listView_ = new RowTreeView(page);
  listView_->setObjectName(QStringLiteral("NotificationList"));
  listView_->setToolTip(QStringLiteral("Click on an item, and detailed information can be seen in 'Details'"));
  listView_->setRootIsDecorated(false);
  RowPopUp::Attach(*listView_, Qt::CustomContextMenu);
  binding_ = std::make_unique<ListViewBinding>(model_, handler_, kListKind);
  binding_->SetTreeTag(kTreeTag);
  listView_->SetRowModel(&model_);
  binding_->AttachView(*listView_);
  binding_->SetupColumns(*listView_, {{"Source", 250, 0}, {"Information", 318, 0}});
  connect(listView_, &QAbstractItemView::doubleClicked, this, [this] { NotificationListDblClick(); });
  layout->addWidget(listView_);

  pop_ = new QMenu(this);
  pop_->setObjectName(QStringLiteral("OverviewPop"));
  auto filterItem = [this](const char* caption, bool& flag) {
    QAction* action = pop_->addAction(QString::fromLatin1(caption));
    action->setCheckable(true);
    action->setChecked(true);
    connect(action, &QAction::triggered, this, [this, &flag](bool on) {
      flag = on;
      FillNotificationList();
    });
    return action;
  };
  okFilter_ = filterItem("OK notifications", filter_.ok);
  systemFilter_ = filterItem("System notifications", filter_.system);
  infoFilter_ = filterItem("Informational notifications", filter_.info);
  pop_->addSeparator();
  ignore_ = pop_->addAction(QStringLiteral("Ignore"));
  ignore_->setObjectName(QStringLiteral("Ignore1"));
  ignore_->setCheckable(true);
  connect(ignore_, &QAction::triggered, this, [this] { Ignore1Click(); });
  pop_->addSeparator();
  QMenu* copy = pop_->addMenu(QStringLiteral("Copy"));
  connect(copy->addAction(QStringLiteral("Clipboard")), &QAction::triggered, this, [this] { Clipboard1Click(0); });
  connect(copy->addAction(QStringLiteral("HTML")), &QAction::triggered, this, [this] { Clipboard1Click(1); });
  connect(pop_, &QMenu::aboutToShow, this, [this] { OverviewPopPopup(); });
  connect(listView_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pop_->popup(listView_->viewport()->mapToGlobal(at)); });
  return page;
}

QWidget* TNotificationCenter::BuildSetup() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Setup"));
  auto* layout = new QVBoxLayout(page);
  enable_ = new QCheckBox(QStringLiteral("Enable notifications"), page);
  enable_->setObjectName(QStringLiteral("EnableNotifications"));
  connect(enable_, &QCheckBox::toggled, this, [this] { EnableNotificationsClick(); });
  layout->addWidget(enable_);
  grid_ = new QWidget(page);
  grid_->setObjectName(QStringLiteral("NotificationBox"));
  auto* grid = new QGridLayout(grid_);
  for (int column = 0; column < kNotificationColumns; ++column) {
    auto* header = new QLabel(QString::fromLatin1(kColumnCaptions[column]), grid_);
    header->setToolTip(QString::fromLatin1(kColumnHints[column]));
    grid->addWidget(header, 0, column + 1, Qt::AlignHCenter);
  }
  for (int row = 0; row < kNotificationRows; ++row) {
    const NotificationRow& r = NotificationRows()[static_cast<size_t>(row)];
    grid->addWidget(new QLabel(QString::fromLatin1(r.caption), grid_), row + 1, 0);
    for (int column = 0; column < kNotificationColumns; ++column) {
      auto* box = new QCheckBox(grid_);
      box->setObjectName(QStringLiteral("%1%2").arg(QChar::fromLatin1("iem"[column])).arg(QChar::fromLatin1(r.letter)));
      boxes_[static_cast<size_t>(column)][static_cast<size_t>(row)] = box;
      grid->addWidget(box, row + 1, column + 1, Qt::AlignHCenter);
    }
  }
  for (int column = 0; column < kNotificationColumns; ++column) {
    auto* pair = new QHBoxLayout();
    auto* all = new QPushButton(QStringLiteral("All"), grid_);
    auto* none = new QPushButton(QStringLiteral("None"), grid_);
    all->setObjectName(QStringLiteral("%1All").arg(QChar::fromLatin1("iem"[column])));
    none->setObjectName(QStringLiteral("%1None").arg(QChar::fromLatin1("iem"[column])));
    connect(all, &QPushButton::clicked, this, [this, column] { ColumnAll(column, true); });
    connect(none, &QPushButton::clicked, this, [this, column] { ColumnAll(column, false); });
    pair->addWidget(all);
    pair->addWidget(none);
    grid->addLayout(pair, kNotificationRows + 1, column + 1);
  }
  auto* group = new QVBoxLayout();
  auto* caption = new QLabel(QStringLiteral("<b>Notification targets</b>"), page);
  group->addWidget(caption);
  group->addWidget(grid_);
  layout->addLayout(group);
  layout->addStretch(1);
  return page;
}

QWidget* TNotificationCenter::BuildMailForward() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("MailForward"));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel(QStringLiteral("Forward notifications to the following mail address"), page));
  mailTargets_ = new QLineEdit(page);
  mailTargets_->setObjectName(QStringLiteral("NotificationMailTargets"));
  mailTargets_->setMaxLength(kMailTargetsLength);
  LimitToField(*mailTargets_, kMailTargetsLength, FieldUnits::kUtf16Units);  // a paste too long is refused
  layout->addWidget(mailTargets_);
  auto* note = new QLabel(QStringLiteral("Separate multiple addresses with a comma (,)"), page);
  note->setStyleSheet(QStringLiteral("color: grey;"));
  layout->addWidget(note);
  mailServer_ = PlainLabel(page);
  mailServer_->setObjectName(QStringLiteral("CurrentMailserver"));
  layout->addWidget(mailServer_);
  layout->addStretch(1);
  // "Settings" opens the settings window on its "Mail server" page.
  auto* whereRow = new QHBoxLayout();
  whereRow->setSpacing(4);
  whereRow->addWidget(new QLabel(QStringLiteral("Note: The mailserver must be specified in"), page));
  settingsLink_ = new QPushButton(QStringLiteral("Settings"), page);
  settingsLink_->setObjectName(QStringLiteral("Label13"));
  settingsLink_->setFlat(true);
  settingsLink_->setCursor(Qt::PointingHandCursor);
  settingsLink_->setStyleSheet(QStringLiteral("color: blue; padding: 0px; border: none;"));
  connect(settingsLink_, &QPushButton::clicked, this, [this] { Label13Click(); });
  whereRow->addWidget(settingsLink_);
  whereRow->addStretch(1);
  layout->addLayout(whereRow);
  return page;
}

QWidget* TNotificationCenter::BuildSystemNotifications() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("SystemNotifications"));
  auto* layout = new QGridLayout(page);
  auto row = [&](int at, const char* caption, QCheckBox*& box, QSpinBox*& spin, const char* name) {
    box = new QCheckBox(QString::fromLatin1(caption), page);
    spin = new NumberEdit(page);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(0, kThresholdMaximum);
    spin->setValue(3);
    layout->addWidget(box, at, 0);
    layout->addWidget(spin, at, 1);
    layout->addWidget(new QLabel(QStringLiteral("MB"), page), at, 2);
  };
  row(0, "Notify if the service log is larger than", serviceLog_, serviceSize_, "ServiceSize");
  row(1, "Notify if the event log is larger than", eventLog_, eventSize_, "EventSize");
  serviceLog_->setObjectName(QStringLiteral("SysServiceLog"));
  eventLog_->setObjectName(QStringLiteral("SysEventLog"));
  layout->setRowStretch(2, 1);
  layout->setColumnStretch(3, 1);
  return page;
}

void TNotificationCenter::BuildMenus() {
  auto* bar = qobject_cast<QMenuBar*>(layout()->menuBar());
  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  showIgnored_ = options->addAction(QStringLiteral("Show ignored"));
  showIgnored_->setCheckable(true);
  connect(showIgnored_, &QAction::triggered, this, [this](bool on) {
    filter_.showIgnored = on;
    FillNotificationList();
  });
  options->addSeparator();
  connect(options->addAction(QStringLiteral("Close")), &QAction::triggered, this, [this] { close(); });
  bar->addAction(StickAction());
  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  QAction* helpItem = help->addAction(QStringLiteral("Help"));
  helpItem->setShortcut(Qt::Key_F1);
  connect(helpItem, &QAction::triggered, this, [this] { OpenHelp(kHelpPage); });
}

int32_t TNotificationCenter::HandleOwnOrder(const TovaOrderItem& order) {
  switch (order.command) {
    case 1:
      FillNotificationList();
      LoadTargets();
      LoadMailForwarding();
      LoadSystemNotifications();
      show();
      return 1;
    case 10:
      hide();
      return 1;
    case 11:
      show();
      return 1;
    default:
      return 1;
  }
}

void TNotificationCenter::FillNotificationList() {
  NotificationCounts counts;
  if (EngineData* model = settings_.Model()) {
    counts = rows_.Fill(*model, tree_, filter_);
  } else {
    tree_.Clear();
  }
  panels_[0]->setText(Q(NotificationList::CountText(counts)));
  panels_[1]->setText(Q(NotificationList::IgnoredText(counts)));
}

void TNotificationCenter::LoadTargets() {
  EngineData* model = settings_.Model();
  if (model == nullptr) return;
  const NotificationTargets targets = qv::LoadTargets(model->store);
  enable_->setChecked(targets.enabled);
  for (int column = 0; column < kNotificationColumns; ++column) {
    for (int row = 0; row < kNotificationRows; ++row) {
      Box(column, row).setChecked(targets.boxes[static_cast<size_t>(column)][static_cast<size_t>(row)]);
    }
  }
  EnableNotificationsClick();
  filledTargets_ = TargetsShown();
}

void TNotificationCenter::LoadMailForwarding() {
  const RegistryServer* server = ServiceSettingsServer(settings_);
  const ServiceSettings values = server != nullptr ? server->Settings() : ServiceSettings{};
  mailTargets_->setText(Q(values.smtpNoticeRetr));
  mailServer_->setText(Q(MailServerText(values)));
  filledMail_ = mailTargets_->text().toStdString();
}

void TNotificationCenter::LoadSystemNotifications() {
  const RegistryServer* server = ServiceSettingsServer(settings_);
  if (server == nullptr) return;
  SystemThresholds thresholds = ThresholdsShown();
  LoadThresholds(server->Settings(), thresholds);
  serviceLog_->setChecked(thresholds.serviceLog);
  serviceSize_->setValue(thresholds.serviceMb);
  eventLog_->setChecked(thresholds.eventLog);
  eventSize_->setValue(thresholds.eventMb);
  filledThresholds_ = ThresholdsShown();
}

NotificationTargets TNotificationCenter::TargetsShown() const {
  NotificationTargets targets;
  targets.enabled = enable_->isChecked();
  for (int column = 0; column < kNotificationColumns; ++column) {
    for (int row = 0; row < kNotificationRows; ++row) {
      targets.boxes[static_cast<size_t>(column)][static_cast<size_t>(row)] =
          boxes_[static_cast<size_t>(column)][static_cast<size_t>(row)]->isChecked();
    }
  }
  return targets;
}

SystemThresholds TNotificationCenter::ThresholdsShown() const {
  return {serviceLog_->isChecked(), serviceSize_->value(), eventLog_->isChecked(), eventSize_->value()};
}

bool TNotificationCenter::HasUnappliedChanges() const {
  return (filledTargets_ && TargetsShown() != *filledTargets_) ||
         (filledMail_ && mailTargets_->text().toStdString() != *filledMail_) ||
         (filledThresholds_ && ThresholdsShown() != *filledThresholds_);
}

void TNotificationCenter::EnableNotificationsClick() { grid_->setEnabled(enable_->isChecked()); }

void TNotificationCenter::ColumnAll(int column, bool all) {
  for (int row = 0; row < kNotificationRows; ++row) Box(column, row).setChecked(all);
}

void TNotificationCenter::TabsChange() {
  const bool settingsPage = tabs_->currentIndex() != kOverview;
  apply_->setVisible(settingsPage);
  close_->setVisible(settingsPage);
  panels_[2]->clear();
}

TreeRowTree::RowId TNotificationCenter::SelectedRow() const {
  const QModelIndex current = listView_->currentIndex();
  if (!current.isValid() || !listView_->selectionModel()->isSelected(current.siblingAtColumn(0))) {
    return TreeRowTree::kNoRow;
  }
  return model_.RowOf(current);
}

EventObject* TNotificationCenter::SelectedEvent() {
  const EngineData* model = settings_.Model();
  const TreeRowTree::RowId row = SelectedRow();
  if (model == nullptr || row == TreeRowTree::kNoRow) return nullptr;
  return rows_.EventOfRow(*model, tree_.Row(row));
}

bool TNotificationCenter::SelectRow(int index) {
  const QModelIndex at = model_.index(index, 0);
  if (!at.isValid()) return false;
  listView_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  return true;
}

void TNotificationCenter::OverviewPopPopup() {
  const EventObject* event = SelectedEvent();
  ignore_->setEnabled(event != nullptr);
  ignore_->setChecked(event != nullptr && event->HasFlag(kEventFlagHandled));
}

void TNotificationCenter::Ignore1Click() {
  EventObject* event = SelectedEvent();
  if (event == nullptr) {
    OverviewPopPopup();
    return;
  }
  const int result = SetIgnoreMark(settings_, *event, ignore_->isChecked());
  FillNotificationList();
  panels_[2]->setText(Q(TakeCommitRefusalText(settings_, result)));
}

void TNotificationCenter::NotificationListDblClick() {
  const EventObject* event = SelectedEvent();
  if (event == nullptr) return;
  for (const SourceOrder& order : SourceOrders(event->Source())) Post(order.group, order.command, order.data);
}

void TNotificationCenter::Clipboard1Click(int which) {
  const std::vector<std::string> headers = {"Source", "Information"};
  const RowTextFunction text = [this](TreeRowTree::RowId row, int column) { return CellText(tree_, row, column); };
  const std::string caption = windowTitle().toStdString();
  if (which == 0) {
    CopyAsText(caption + "\r\n" + RowTreeAsText(tree_, headers, text));
    return;
  }
  CopyAsHtml("copy.html", caption, [&](HTMLEngine& html) {
    html.WriteLine(html.DivText(HtmlText(caption), "color: blue; font-size: 16px; font-weight: bold;", "", ""),
                   true);
    html.WriteLine(RowTreeAsHtmlTable(tree_, headers, text), false);
  });
}

void TNotificationCenter::Label13Click() { Post(kSettingsKind, kMailServerPage); }

void TNotificationCenter::ApplyChangesClick() {
  if (!TakeNumbers(*tabs_->currentWidget())) return;
  std::vector<std::string> refusals;
  switch (tabs_->currentIndex()) {
    case kSystemNotifications:
      if (RegistryServer* server = ServiceSettingsServer(settings_)) {
        ApplyChangedThresholds(server->Settings(), ThresholdsShown(), filledThresholds_);
      }
      break;
    case kMailForward: {
      // A text the engine would never mail to is refused as typed: nothing
      // is stored and the page keeps it for the user to mend.
      const std::string targets = mailTargets_->text().toStdString();
      if (const std::string refused = MailForwardingRefusal(targets); !refused.empty()) {
        panels_[2]->setText(Q(refused));
        panels_[2]->setToolTip(Q(refused));
        return;
      }
      if (RegistryServer* server = ServiceSettingsServer(settings_)) server->Settings().smtpNoticeRetr = targets;
      break;
    }
    case kSetup: {
      EngineData* model = settings_.Model();
      if (model == nullptr) return;
      const NotificationTargets targets = TargetsShown();
      // The boxes as they were filled mark what the user changed.
      const EngineDataStore before = model->store;
      EngineDataStore read = before;
      if (filledTargets_) ApplyTargets(read, *filledTargets_);
      ApplyTargets(model->store, targets);
      const std::string refused = TakeCommitRefusalText(settings_, CommitEngineSection(settings_, before, &read));
      if (!refused.empty()) refusals.push_back(refused);
      break;
    }
    default:
      return;
  }
  const SettingsWrite write = WriteServiceSettings(settings_);
  if (!write.text.empty()) refusals.push_back(write.text);
  std::string text;
  for (const std::string& refusal : refusals) text += (text.empty() ? "" : "; ") + refusal;
  // A refusal says what was not saved; otherwise the user is told it was.
  panels_[2]->setText(Q(text.empty() ? kDataSaved : text));
  panels_[2]->setToolTip(PlainToolTip(text));
  if (!text.empty()) return;  // what was not saved stays unapplied
  switch (tabs_->currentIndex()) {
    case kSetup: filledTargets_ = TargetsShown(); break;
    case kMailForward: filledMail_ = mailTargets_->text().toStdString(); break;
    case kSystemNotifications: filledThresholds_ = ThresholdsShown(); break;
    default: break;
  }
}

std::string TNotificationCenter::StatusText(int panel) const {
  return panel >= 0 && panel < 3 ? panels_[static_cast<size_t>(panel)]->text().toStdString() : std::string();
}

void TNotificationCenter::ShowStatusText(const std::string& text) { panels_[2]->setText(Q(text)); }

}  // namespace qv
