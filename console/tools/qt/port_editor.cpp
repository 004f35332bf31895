#include "console/tools/qt/port_editor.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "common/model/engine_data.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/row_pop_up.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/tools/qt/tool_window_parts.h"
#include "console/tools/change_refusals.h"
#include "console/tools/qt/port_editor_dialog.h"

namespace qv {

namespace {

constexpr int kMinimumWidth = 400;
constexpr int kMinimumHeight = 300;
// List kind 1: caption texts, rows compared by the tree's Tag; Tag 2 sorts
// "Port" by number and "Name" without regard to case.
constexpr int kListKind = 1;
constexpr int kTreeTag = 2;

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

WindowFactory TTCPPortEditor::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return ToolWindowFactory<TTCPPortEditor>(services, settings);
}

TTCPPortEditor::TTCPPortEditor(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : TovaWindowBase(entry, services),
      settings_(settings),
      listSettings_(settings),
      handler_(entry.record, &listSettings_),
      runDialog_([](TTCPPortEditorDialog& dialog) { return dialog.exec(); }) {
  setObjectName(QStringLiteral("TCPPortEditor"));
  setWindowTitle(QStringLiteral("TCP port editor"));
  PlaceCentred(*this, kWidth, kHeight);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  SetEscapeCloses(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 0, 4, 0);
  outer->setMenuBar(new QMenuBar(this));

  listView_ = new RowTreeView(this);
  listView_->setObjectName(QStringLiteral("ContentList"));
  listView_->setToolTip(QStringLiteral("Known ports"));
  listView_->setRootIsDecorated(false);
  listView_->setAlternatingRowColors(true);
  RowPopUp::Attach(*listView_, Qt::CustomContextMenu);
  binding_ = std::make_unique<ListViewBinding>(model_, handler_, kListKind);
  binding_->SetTreeTag(kTreeTag);
  listView_->SetRowModel(&model_);
  binding_->AttachView(*listView_);
  binding_->SetupColumns(*listView_, {{"Port", 100, 0}, {"Name", 351, 0}});
  outer->addWidget(listView_, 1);
  // A click moves the current row first and selects it after: the marks
  // and "Edit" follow both.
  connect(listView_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ContentListChange(); });
  connect(listView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ContentListChange(); });
  listView_->setMouseTracking(true);
  connect(listView_, &QAbstractItemView::entered, this, [this] { ShowStatusHint(); });
  connect(listView_, &QAbstractItemView::doubleClicked, this, [this] {
    if (edit_->isEnabled()) EditPort(false);
  });

  auto* information = new QGroupBox(QStringLiteral("Information"), this);
  information->setObjectName(QStringLiteral("PortEditor"));
  auto* row = new QHBoxLayout(information);
  auto* labels = new QVBoxLayout();
  lockedLabel_ = new QLabel(QStringLiteral("Locked for automated updates"), information);
  lockedLabel_->setObjectName(QStringLiteral("PortLocked"));
  onlineLabel_ = new QLabel(QStringLiteral("The port is defined by Quorvantis Tetherly"), information);
  onlineLabel_->setObjectName(QStringLiteral("Port_KXO"));
  lockedLabel_->setVisible(false);
  onlineLabel_->setVisible(false);
  labels->addWidget(lockedLabel_);
  labels->addWidget(onlineLabel_);
  row->addLayout(labels, 1);
  edit_ = new QPushButton(QStringLiteral("Edit"), information);
  edit_->setObjectName(QStringLiteral("PortEdit"));
  edit_->setEnabled(false);
  connect(edit_, &QPushButton::clicked, this, [this] { EditPort(false); });
  row->addWidget(edit_, 0, Qt::AlignBottom);
  information->setMinimumHeight(70);
  outer->addWidget(information);

  panels_ = AddStatusPanels(*outer, *this, "StatusBar1", {75, 100, 50});
  BuildMenus();
}

TTCPPortEditor::~TTCPPortEditor() {
  if (listView_ != nullptr) listView_->SetRowModel(nullptr);
}

void TTCPPortEditor::BuildMenus() {
  auto* bar = qobject_cast<QMenuBar*>(layout()->menuBar());
  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  pop_ = new QMenu(this);
  pop_->setObjectName(QStringLiteral("FilterPop"));
  for (QMenu* menu : {options, pop_}) {
    QAction* edit = menu->addAction(QStringLiteral("Edit port"));
    connect(edit, &QAction::triggered, this, [this] {
      if (edit_->isEnabled()) EditPort(false);
    });
    connect(menu->addAction(QStringLiteral("New port")), &QAction::triggered, this, [this] { EditPort(true); });
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Delete port"));
    connect(remove, &QAction::triggered, this, [this] { DeleteSelectedPort(); });
    if (menu == pop_) {
      popEdit_ = edit;
      popDelete_ = remove;
    }
  }
  options->addSeparator();
  connect(options->addAction(QStringLiteral("Close")), &QAction::triggered, this, [this] { close(); });
  bar->addAction(StickAction());
  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  QAction* helpItem = help->addAction(QStringLiteral("Help"));
  helpItem->setShortcut(Qt::Key_F1);
  connect(helpItem, &QAction::triggered, this, [this] { Help1Click(); });
  connect(pop_, &QMenu::aboutToShow, this, [this] { FilterPopPopup(); });
  connect(listView_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pop_->popup(listView_->viewport()->mapToGlobal(at)); });
}

int32_t TTCPPortEditor::HandleOrder(const TovaOrderItem& order) {
  if (!settings_.IsMounted()) {
    CloseDone();
    return 1;
  }
  return TovaWindowBase::HandleOrder(order);
}

int32_t TTCPPortEditor::HandleOwnOrder(const TovaOrderItem& order) {
  if (order.command != 1) return 0;
  Reload();
  show();
  return 1;
}

void TTCPPortEditor::Reload() {
  const PortMappingEntry* selected = SelectedEntry();
  Refill({selected != nullptr ? std::to_string(selected->key & 0xFFFF) : std::string()});
}

void TTCPPortEditor::ReloadSelecting(std::uint32_t port) {
  const PortMappingEntry* selected = SelectedEntry();
  Refill({std::to_string(port & 0xFFFF), selected != nullptr ? std::to_string(selected->key & 0xFFFF) : std::string()});
}

void TTCPPortEditor::Refill(const std::vector<std::string>& wanted) {
  int count = 0;
  TreeRowTree::RowId select = TreeRowTree::kNoRow;
  if (const EngineData* model = settings_.Model()) {
    // The first caption of `wanted` that the list shows is selected.
    rows_.Fill(*model, tree_, std::string(), &count);
    for (const std::string& caption : wanted) {
      if (caption.empty()) continue;
      for (const TreeRowTree::RowId row : tree_.Children(TreeRowTree::kNoRow)) {
        const TreeRowRecord* record = tree_.Row(row);
        if (record != nullptr && record->caption == caption) {
          select = row;
          break;
        }
      }
      if (select != TreeRowTree::kNoRow) break;
    }
  } else {
    tree_.Clear();
  }
  model_.sort(std::max(model_.SortColumn(), 0), model_.SortOrder());
  if (select != TreeRowTree::kNoRow) {
    const QModelIndex index = model_.IndexOf(select);
    listView_->selectionModel()->setCurrentIndex(index,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    listView_->scrollTo(index);
  }
  panels_[0]->setText(Q(PortNameList::CountText(count)));
  ContentListChange();
}

const PortMappingEntry* TTCPPortEditor::SelectedEntry() const {
  const QModelIndex current = listView_->currentIndex();
  if (!current.isValid() || !listView_->selectionModel()->isSelected(current.siblingAtColumn(0))) return nullptr;
  return rows_.EntryOfRow(tree_.Row(model_.RowOf(current)));
}

bool TTCPPortEditor::SelectPort(std::uint32_t port) {
  for (int i = 0; i < model_.rowCount(); ++i) {
    const QModelIndex index = model_.index(i, 0);
    const PortMappingEntry* entry = rows_.EntryOfRow(tree_.Row(model_.RowOf(index)));
    if (entry == nullptr || (entry->key & 0xFFFF) != port) continue;
    listView_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
  }
  return false;
}

void TTCPPortEditor::ContentListChange() {
  const PortMappingEntry* entry = SelectedEntry();
  edit_->setEnabled(entry != nullptr);
  lockedLabel_->setVisible(entry != nullptr && entry->locked);
  onlineLabel_->setVisible(entry != nullptr && entry->definedOnline);
}

void TTCPPortEditor::FilterPopPopup() {
  const bool selected = SelectedEntry() != nullptr;
  popEdit_->setEnabled(selected);
  popDelete_->setEnabled(selected);
}

void TTCPPortEditor::EditPort(bool newPort) {
  EngineData* model = settings_.Model();
  if (model == nullptr) return;
  PortMappingEntry entry;
  if (!newPort) {
    const PortMappingEntry* selected = SelectedEntry();
    if (selected == nullptr) return;
    entry = *selected;
  }
  std::vector<std::uint32_t> ports;
  for (int i = 0; i < model_.rowCount(); ++i) {
    if (const PortMappingEntry* listed = rows_.EntryOfRow(tree_.Row(model_.RowOf(model_.index(i, 0))))) {
      ports.push_back(listed->key & 0xFFFF);
    }
  }
  TTCPPortEditorDialog dialog(*Services().messages, this);
  dialog.Setup(entry, std::move(ports));
  const SendCheck check = CheckBeforeQuestion();
  if (runDialog_(dialog) != QDialog::Accepted || RefusedAfterQuestion(check)) return;
  ShowChange(SavePortEntry(*model, entry));
  ReloadSelecting(entry.key);
}

void TTCPPortEditor::DeleteSelectedPort() {
  EngineData* model = settings_.Model();
  const PortMappingEntry* selected = SelectedEntry();
  if (model == nullptr || selected == nullptr) return;
  // The entry lives in the model's table, which a new mount replaces while
  // the question is open: only its number is kept.
  PortMappingEntry removed;
  removed.key = selected->key & 0xFFFF;
  const SendCheck check = CheckBeforeQuestion();
  if (Services().messages->Show(DeletePortQuestion(*selected), "Confirm deletion", MessageButtons::kYesNo,
                                MessageIcon::kQuestion) != MessageResult::kYes ||
      RefusedAfterQuestion(check)) {
    return;
  }
  ShowChange(SavePortEntry(*model, removed));
  Reload();
}

SendCheck TTCPPortEditor::CheckBeforeQuestion() {
  return SendCheck(settings_, [this] { return Status() < 0; });
}

bool TTCPPortEditor::RefusedAfterQuestion(const SendCheck& check) {
  const std::string refusal = check.Refusal();
  if (refusal.empty()) return false;
  ShowStatusText(refusal);
  return true;
}

void TTCPPortEditor::ShowChange(const PortChange& change) {
  // Windows that list the port names (the ping and port-scan window) take
  // the change at once.
  if (change.add > 0 || change.committed) Replace(0, kDataChanged);
  // A refused commit says the reason the model reported, in this one box.
  const std::string refusal =
      change.committed && change.commit < 0 ? TakeCommitRefusalText(settings_, change.commit) : change.refusal;
  if (refusal.empty()) return;
  Services().messages->Show(refusal, "TCP port editor", MessageButtons::kOk, MessageIcon::kWarning);
}

void TTCPPortEditor::Help1Click() {
  helpLaunched_ = std::chrono::steady_clock::now();
  OpenHelp(kHelpPage);
}

void TTCPPortEditor::ShowStatusHint() {
  if (helpLaunched_ && std::chrono::steady_clock::now() - *helpLaunched_ < std::chrono::seconds(3)) return;
  helpLaunched_.reset();
  panels_[2]->setText(listView_->toolTip());
}

std::string TTCPPortEditor::StatusText(int panel) const {
  return panel >= 0 && panel < 3 ? panels_[static_cast<size_t>(panel)]->text().toStdString() : std::string();
}

void TTCPPortEditor::ShowStatusText(const std::string& text) { panels_[2]->setText(Q(text)); }

}  // namespace qv
