#include "console/settings/qt/settings_window.h"

#include <QAction>
#include <QColor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/framework/qt/elided_label.h"
#include "console/framework/qt/limited_edits.h"
#include "console/tools/qt/tool_window_parts.h"
#include "platform/clock.h"

namespace qv {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 550;
constexpr int kContentWidth = 160;
constexpr int32_t kAddDevices = 1308;
constexpr int32_t kPortEditor = 1306;
constexpr uint16_t kGroupRowFlags = 1;  // bold font

}  // namespace

WindowFactory TPreferences::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return ToolWindowFactory<TPreferences>(services, settings);
}

TPreferences::TPreferences(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : TovaWindowBase(entry, services),
      settings_(settings),
      frame_(settings, true, &services, services.clock != nullptr ? *services.clock : SystemClock()) {
  setObjectName(QStringLiteral("Preferences"));
  ShowHintsInStatusBar(true);
  setWindowTitle(QString::fromUtf8(SettingsFrame::kCaption));
  PlaceCentred(*this, kWidth, kHeight);
  setMinimumSize(kWidth, kHeight);
  SetEscapeCloses(true);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 0, 4, 0);
  auto* menus = new QMenuBar(this);
  outer->setMenuBar(menus);

  auto* middle = new QHBoxLayout();
  auto* content = new QGroupBox(QStringLiteral("Content"), this);
  content->setObjectName(QStringLiteral("ContentPanel"));
  content->setMinimumWidth(kContentWidth);
  auto* contentLayout = new QVBoxLayout(content);
  indexView_ = new RowTreeView(content);
  indexView_->setObjectName(QStringLiteral("IndexList"));
  indexView_->setHeaderHidden(true);
  indexView_->SetHeaderSorting(false);
  indexModel_.SetHeaders({QStringLiteral("Name")});
  indexView_->SetRowModel(&indexModel_);
  contentLayout->addWidget(indexView_);
  middle->addWidget(content);
  stack_ = new QStackedWidget(this);
  stack_->setObjectName(QStringLiteral("PageControl1"));
  stack_->addWidget(new QWidget(stack_));  // shown before any page
  middle->addWidget(stack_, 1);
  outer->addLayout(middle, 1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  apply_ = new QPushButton(QStringLiteral("Apply"), this);
  apply_->setObjectName(QStringLiteral("ApplyButton"));
  apply_->setToolTip(QStringLiteral("Click to apply changes to this content page."));
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("Button2"));
  buttons->addWidget(apply_);
  buttons->addWidget(close);
  outer->addLayout(buttons);
  auto* bar = new QStatusBar(this);
  readOnly_ = new QLabel(QStringLiteral("Read only"), bar);
  readOnly_->setObjectName(QStringLiteral("StatusLabel"));
  readOnly_->setFixedWidth(70);
  readOnly_->setEnabled(false);
  // A status text may quote what the user typed: cut to the window.
  status_ = new ElidedLabel(bar);
  bar->addWidget(readOnly_);
  bar->addWidget(status_, 1);
  outer->addWidget(bar);
  connect(apply_, &QPushButton::clicked, this, [this] { ApplyClick(); });
  connect(close, &QPushButton::clicked, this, [this] { this->close(); });

  // The content tree: the groups, each with its pages in sheet order.
  for (const SettingsContentGroup& group : frame_.Content()) {
    TreeRowRecord groupRow;
    groupRow.caption = group.caption;
    groupRow.flags = kGroupRowFlags;
    const RowTree::RowId parent = indexTree_.AppendRow(RowTree::kNoRow, groupRow);
    for (const SettingsContentEntry& entry : group.entries) {
      TreeRowRecord row;
      row.id = entry.tag;
      row.caption = entry.caption;
      indexTree_.AppendRow(parent, row);
    }
  }
  // A disabled entry (hidden by the console's restriction) shows grey.
  indexModel_.SetRoleFunction(Qt::ForegroundRole, [this](RowTree::RowId row, int) -> QVariant {
    const TreeRowRecord* record = indexTree_.Row(row);
    if (record == nullptr || record->id == 0) return {};
    for (const SettingsContentGroup& group : frame_.Content()) {
      for (const SettingsContentEntry& entry : group.entries) {
        if (entry.tag == record->id && entry.disabled) return QColor(Qt::gray);
      }
    }
    return {};
  });
  indexView_->expandAll();
  // The panel is as wide as its longest page name at the desktop's font.
  content->setMinimumWidth(std::max(kContentWidth, static_cast<QAbstractItemView*>(indexView_)->sizeHintForColumn(0) + indexView_->indentation() +
                                                       2 * indexView_->frameWidth() +
                                                       indexView_->verticalScrollBar()->sizeHint().width() +
                                                       contentLayout->contentsMargins().left() +
                                                       contentLayout->contentsMargins().right()));
  connect(indexView_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (!selecting_) IndexListChange(indexModel_.RowOf(current));
  });
  BuildMenus();

  autoUpdater_ = new QTimer(this);
  autoUpdater_->setObjectName(QStringLiteral("AutoUpdater"));
  autoUpdater_->setInterval(1000);
  connect(autoUpdater_, &QTimer::timeout, this, [this] {
    frame_.Tick();
    Refresh();
    PostOrders();
  });
  autoUpdater_->start();
  hide();
}

TPreferences::~TPreferences() = default;

void TPreferences::BuildMenus() {
  auto* menus = static_cast<QMenuBar*>(layout()->menuBar());
  QMenu* options = menus->addMenu(QStringLiteral("Options"));
  QAction* hide = options->addAction(QStringLiteral("Hide Content panel"));
  hide->setObjectName(QStringLiteral("HideOptionspanel1"));
  hide->setCheckable(true);
  hide->setChecked(!settings_.showPreferencesContent);
  auto* panel = findChild<QGroupBox*>(QStringLiteral("ContentPanel"));
  panel->setVisible(settings_.showPreferencesContent);
  connect(hide, &QAction::toggled, this, [this, panel](bool hidden) {
    panel->setVisible(!hidden);
    settings_.showPreferencesContent = !hidden;
  });
  options->addSeparator();
  options->addAction(QStringLiteral("Close"), this, [this] { close(); });
  for (size_t group = 0; group < frame_.Content().size(); ++group) {
    QMenu* menu = menus->addMenu(QString::fromStdString(frame_.Content()[group].caption));
    for (const SettingsContentEntry& entry : frame_.MenuEntries(group)) {
      QAction* item = menu->addAction(QString::fromStdString(entry.caption));
      item->setToolTip(QString::fromStdString(entry.hint));
      item->setEnabled(!entry.disabled);
      item->setData(entry.tag);
      connect(item, &QAction::triggered, this, [this, tag = entry.tag] { ChooseEntry(tag); });
    }
  }
  QMenu* help = menus->addMenu(QStringLiteral("Help"));
  help->addAction(QStringLiteral("Help"), this, [this] { OpenHelp(HelpTopic::kPref); })->setShortcut(Qt::Key_F1);
}

int32_t TPreferences::HandleOwnOrder(const TovaOrderItem& order) {
  const bool first = ordersTaken_++ == 0;
  const auto command = static_cast<int32_t>(order.command);
  if (command == kPortEditor) {
    // Into the main window's record: a window opened only for this order
    // closes again unshown, its own record with it.
    if (Entry().mainRecord != nullptr) Entry().mainRecord->Post(21, 1, 0, 0);
    if (first) SetStatus(-1);
    return 1;
  }
  const int32_t tag = command == kAddDevices ? 309 : command;
  selecting_ = true;
  const bool found = MayChoose(tag) && frame_.SelectPage(tag, static_cast<int64_t>(order.data));
  selecting_ = false;
  if (found) ShowActive();
  show();
  raise();
  return 1;
}

void TPreferences::OnDataChanged(const TovaOrderItem&) {
  frame_.ModelTakenOver();
  Refresh();
  PostOrders();
}

bool TPreferences::ChooseEntry(int32_t tag) {
  if (!MayChoose(tag) || !frame_.SelectPage(tag)) return false;
  ShowActive();
  return true;
}

bool TPreferences::MayChoose(int32_t tag) {
  return frame_.Selectable(tag) && MayDiscardUnapplied(kUnappliedPageQuestion);
}

void TPreferences::IndexListChange(RowTree::RowId row) {
  const TreeRowRecord* record = indexTree_.Row(row);
  if (record == nullptr || record->id == 0) return;  // a group entry
  if (!frame_.Selectable(record->id)) {
    // A disabled entry: the selection moves to its group.
    selecting_ = true;
    indexView_->setCurrentIndex(indexModel_.IndexOf(indexTree_.Parent(row)));
    selecting_ = false;
    return;
  }
  if (!MayChoose(record->id)) {
    // "No": the page and its edits stay, and the tree shows that page again,
    // its selection too once the click that chose the other row has ended.
    SelectActiveRow();
    QTimer::singleShot(0, this, [this] { SelectActiveRow(); });
    return;
  }
  frame_.SelectPage(record->id);
  ShowActive();
}

void TPreferences::SelectActiveRow() {
  const SettingsPage* page = frame_.Active();
  selecting_ = true;
  for (RowTree::RowId group : indexTree_.Children(RowTree::kNoRow)) {
    for (RowTree::RowId row : indexTree_.Children(group)) {
      if (page != nullptr && indexTree_.Row(row)->id == page->Tag()) {
        indexView_->setCurrentIndex(indexModel_.IndexOf(row));
      }
    }
  }
  selecting_ = false;
}

void TPreferences::ShowActive() {
  const int index = frame_.ActiveIndex();
  if (index < 0) return;
  SettingsPage& page = *frame_.Pages()[static_cast<size_t>(index)];
  if (pageWidgets_.find(index) == pageWidgets_.end()) {
    auto widget = MakeSettingsPageWidget(page.Tag());
    QWidget* built = widget->Build(page, stack_,
                                   {[this](const std::string& control, const std::string& value) {
                                      frame_.Set(control, value);
                                      Refresh();
                                      PostOrders();
                                    },
                                    [this](const std::string& control) {
                                      frame_.Press(control);
                                      Refresh();
                                      PostOrders();
                                    },
                                    &settings_, &Services(),
                                    [this] {
                                      frame_.Reload();
                                      Refresh();
                                      PostOrders();
                                    }});
    built->setObjectName(QString::fromStdString(page.Caption()));
    for (NumberEdit* edit : built->findChildren<NumberEdit*>()) {
      connect(edit, &NumberEdit::Refused, this, [this](const QString& text) {
        frame_.SetStatusText(text.toStdString(), true);
        ShowStatus();
      });
    }
    stack_->addWidget(built);
    pageWidgets_[index] = built;
    widgets_[index] = std::move(widget);
  }
  // The page was loaded afresh: what was typed on a page and not applied
  // is gone with its edits (the user let them go).
  for (const auto& [shown, built] : pageWidgets_) DropTypedNumbers(*built);
  stack_->setCurrentWidget(pageWidgets_[index]);
  SelectActiveRow();  // the tree's selection follows a page chosen by order or menu
  SetBusy(frame_.HoldsBusy());
  setWindowTitle(QString::fromStdString(frame_.WindowCaption()));
  Refresh();
  PostOrders();
}

void TPreferences::Refresh() {
  const int index = frame_.ActiveIndex();
  if (index < 0) return;
  const SettingsPageState state = frame_.ActiveState();
  pageWidgets_[index]->setEnabled(state.enabled);
  apply_->setVisible(state.applyVisible);
  readOnly_->setEnabled(state.readOnlyMark);
  widgets_[index]->Show(*frame_.Pages()[static_cast<size_t>(index)]);
  ShowStatus();
}

void TPreferences::ShowHintInformation(const std::string& hint) {
  frame_.SetStatusText(hint, false);
  ShowStatus();
}

void TPreferences::ShowStatus() { status_->setText(QString::fromStdString(frame_.StatusText())); }

void TPreferences::PostOrders() {
  // An order's payload (a graph) travels with it, so that it is freed when
  // no window takes it.
  for (const SettingsOrder& order : frame_.TakeOrders()) {
    Post(order.group, order.command, static_cast<OrderValue>(order.data), 0, order.payload);
  }
}

bool TPreferences::HasUnappliedChanges() const {
  return frame_.HasUnappliedChanges(HoldsUntakenNumbers(*stack_->currentWidget()));
}

void TPreferences::ApplyClick() {
  // Every number of the page Apply saves, read whole; the other pages are
  // loaded afresh when they are chosen.
  if (!TakeNumbers(*stack_->currentWidget())) return;
  const SettingsApplyResult& result = frame_.Apply();
  const std::string refused = result.refused;
  const std::vector<std::string> failures = result.failures;
  Refresh();
  PostOrders();
  if (MessageBoxService* boxes = Services().messages) {
    if (!refused.empty()) {
      boxes->Show(refused, "Error", MessageButtons::kOk, MessageIcon::kError);
    } else if (!failures.empty()) {
      std::string text = "Not saved:";
      for (const std::string& failure : failures) text += "\n" + failure;
      boxes->Show(text, "Error", MessageButtons::kOk, MessageIcon::kError);
    }
  }
}

}  // namespace qv
