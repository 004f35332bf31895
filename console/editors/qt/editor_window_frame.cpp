#include "console/editors/qt/editor_window_frame.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <string_view>

#include "common/model/engine_data.h"
#include "console/editors/key_value_file.h"
#include "console/framework/menu_mnemonics.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/send_check.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/qt/row_pop_up.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

// ---- host ----

EngineData* EditorFrameHost::Model() { return settings_.Model(); }
bool EditorFrameHost::IsChangeDenied() const { return settings_.IsChangeDenied(); }
int EditorFrameHost::Commit(const std::string& kind, const void* data, int length, const FieldMark* mark) {
  return settings_.Commit(kind, data, length, mark);
}
void EditorFrameHost::MonitorsChanged() { settings_.refreshMonitors = true; }
std::function<std::string()> EditorFrameHost::BeforeQuestion() {
  TovaWindowBase* window = &window_;
  const SendCheck check(settings_, [window] { return window->Status() < 0; });
  return [check] { return check.Refusal(); };
}
void EditorFrameHost::Post(int group, int command, const std::string& payload) {
  auto text = std::make_shared<std::string>(payload);
  window_.Post(group, command, 0, reinterpret_cast<OrderValue>(text->c_str()), text);
}
DateTime EditorFrameHost::Now() const {
  return window_.Services().clock != nullptr ? window_.Services().clock->Now() : DateTime::Now();
}
void EditorFrameHost::FillHistory(ChoiceList& box, const std::string& selected, int list) {
  settings_.FillHistoryCombo(box, selected, list, "");
}

// The target tree: a click goes through the rules, which recount.
class EditorWindowFrame::TargetModel : public RowTreeModel {
 public:
  TargetModel(EditorRules& rules, EditorWindowFrame& window)
      : RowTreeModel(rules.TargetTree()), rules_(rules), window_(window) {}
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    const RowId row = RowOf(index);
    if (role != Qt::CheckStateRole || row == TreeRowTree::kNoRow) return false;
    rules_.TargetClicked(row, static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
    window_.Sync();
    return true;
  }

 private:
  EditorRules& rules_;
  EditorWindowFrame& window_;
};

EditorWindowFrame::EditorWindowFrame(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings,
                                     const EditorFrameLook& look)
    : TovaWindowBase(entry, services), settings_(settings), listSettings_(settings), look_(look) {
  setObjectName(QString::fromUtf8(look.objectName));
  setWindowTitle(QString::fromUtf8(look.caption));
  resize(look.width, look.height);
  setMinimumSize(look.minimumWidth, look.minimumHeight);
  // Centred on the desktop, as the other windows open: left to the window
  // manager, an editor may open with its buttons below a 768-pixel screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(look.width / 2, look.height / 2));
  }
  SetEscapeCloses(true);
  handler_ = std::make_unique<VListViewHandler>(entry.record, &listSettings_);
}

EditorWindowFrame::~EditorWindowFrame() {
  if (deviceList_ != nullptr) deviceList_->setModel(nullptr);
  if (targetView_ != nullptr) targetView_->setModel(nullptr);
}

void EditorWindowFrame::BuildFrame(std::unique_ptr<MonitorEditorHost> host, std::unique_ptr<EditorRules> rules) {
  host_ = std::move(host);
  rules_ = std::move(rules);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 0, 4, 0);
  outer->setMenuBar(new QMenuBar(this));
  headline_ = new QLabel(QString::fromUtf8(look_.headline), this);
  headline_->setObjectName(QStringLiteral("WizardHeadline"));
  QFont headlineFont(QStringLiteral("Arial"));
  headlineFont.setPixelSize(16);
  headline_->setFont(headlineFont);
  headline_->setStyleSheet(QStringLiteral("color: blue"));
  outer->addWidget(headline_);

  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("JvPageControl1"));
  pages_->addWidget(BuildOverview());
  for (QWidget* page : BuildWizardPages()) pages_->addWidget(page);
  pages_->addWidget(BuildTargetPage());
  outer->addWidget(pages_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  prevButton_ = new QPushButton(QStringLiteral("Previous"), this);
  prevButton_->setObjectName(QStringLiteral("DoPrev"));
  nextButton_ = new QPushButton(QStringLiteral("Next"), this);
  nextButton_->setObjectName(QStringLiteral("ShowNext"));
  nextButton_->setDefault(true);
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton_->setObjectName(QStringLiteral("DoCancel"));
  for (QPushButton* b : {prevButton_, nextButton_, cancelButton_}) buttons->addWidget(b);
  outer->addLayout(buttons);
  connect(prevButton_, &QPushButton::clicked, this, [this] { PreviousClick(); });
  connect(nextButton_, &QPushButton::clicked, this, [this] { NextClick(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelClick(); });

  auto* bar = new QHBoxLayout;
  bar->setObjectName(QString::fromUtf8(look_.barName));
  const int widths[] = {80, 80, 80, 50};
  for (int i = 0; i < 4; ++i) {
    panels_[i] = PlainLabel(this);
    panels_[i]->setObjectName(QStringLiteral("%1Panel%2").arg(QString::fromUtf8(look_.barName)).arg(i));
    panels_[i]->setMinimumWidth(widths[i]);
    bar->addWidget(panels_[i], i == 3 ? 1 : 0);
  }
  outer->addLayout(bar);
  BuildMenus();
  rules_->ShowOverview();
  Sync();
}

void EditorWindowFrame::BuildMenus() {
  auto* menuBar = static_cast<QMenuBar*>(layout()->menuBar());
  QMenu* options = menuBar->addMenu(QStringLiteral("Options"));
  AddLeadingOptions(*options);
  newAction_ = options->addAction(QStringLiteral("New"), this, [this] { NewClick(); });
  const auto addCopy = [&] { copyAction_ = options->addAction(QStringLiteral("Copy"), this, [this] { EditClick(true); }); };
  const auto addEdit = [&] { editAction_ = options->addAction(QStringLiteral("Edit"), this, [this] { EditClick(false); }); };
  if (look_.copyBeforeEdit) {
    addCopy();
    addEdit();
  } else {
    addEdit();
    addCopy();
  }
  deleteAction_ = options->addAction(QStringLiteral("Delete"), this, [this] { DeleteClick(); });
  // Import and export follow the page rules: import adds a record, so it is
  // offered only where New is, or the commit front would refuse it and
  // leave a record the engine never hears of.
  QMenu* import = options->addMenu(QStringLiteral("Import"));
  AddImportItems(*import);
  exportAction_ = import->addAction(QStringLiteral("Export"), this, [this] { ExportClick(); });
  importMenu_ = import->menuAction();
  options->addAction(QStringLiteral("Close"), this, [this] { close(); });
  connect(options, &QMenu::aboutToShow, this, [this] { Sync(); });
  filterMenu_ = menuBar->addMenu(QStringLiteral("Filter"));
  QAction* obsolete = filterMenu_->addAction(QStringLiteral("Show obsolete items"));
  obsolete->setCheckable(true);
  connect(obsolete, &QAction::toggled, this, [this](bool on) {
    StorePage();
    rules_->SetShowObsolete(on);
    Sync();
  });
  templatesMenu_ = menuBar->addMenu(QStringLiteral("Templates"));
  QMenu* help = menuBar->addMenu(QStringLiteral("Help"));
  help->addAction(QStringLiteral("Help"), this, [this] { OpenHelp(look_.helpTopic); })->setShortcut(Qt::Key_F1);
}

QWidget* EditorWindowFrame::BuildOverview() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Overview"));
  auto* layout = new QHBoxLayout(page);
  QWidget* listParent = page;
  QVBoxLayout* listLayout = nullptr;
  if (look_.listBoxTitle != nullptr) {
    auto* listBox = new QGroupBox(QString::fromUtf8(look_.listBoxTitle), page);
    listLayout = new QVBoxLayout(listBox);
    listParent = listBox;
    layout->addWidget(listBox, 1);
  }
  deviceList_ = new RowTreeView(listParent);
  deviceList_->setObjectName(QStringLiteral("DeviceList"));
  deviceList_->setSelectionMode(QAbstractItemView::SingleSelection);
  treeModel_ = std::make_unique<RowTreeModel>(rules_->OverviewTree());
  treeModel_->SetHeaders({QStringLiteral("Information")});
  treeBinding_ = std::make_unique<ListViewBinding>(*treeModel_, *handler_, kEditorGroupListKind);
  deviceList_->SetRowModel(treeModel_.get());
  deviceList_->setHeaderHidden(true);
  if (listLayout != nullptr) {
    listLayout->addWidget(deviceList_);
  } else {
    layout->addWidget(deviceList_, 1);
  }
  const auto select = [this](const QModelIndex& index) {
    rules_->SelectRow(treeModel_->RowOf(index));
    Sync();
  };
  connect(deviceList_, &QAbstractItemView::clicked, this, select);
  // The chosen row is the current one, however it became current: the
  // arrow keys, Home, End and the letters move it as a click does, and
  // the Menu key, Shift+F10, the Options menu and Test then act on it.
  connect(deviceList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // Sync puts the rules' row in the view: a current row Qt makes
            // meanwhile (the tree, shown again, takes the focus with no
            // current row and makes its first row current) is not chosen.
            // A closed window waiting for its deletion chooses nothing: an
            // activation Qt still delivers to it makes a current row too,
            // and its console may be gone.
            if (syncing_ || !isVisible() || !rules_->OnOverview() ||
                treeModel_->RowOf(current) == rules_->SelectedRow()) {
              return;
            }
            rules_->SelectRow(treeModel_->RowOf(current));
            Sync();
          });
  connect(deviceList_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    rules_->SelectRow(treeModel_->RowOf(index));
    EditClick(false);
  });
  // The pop-up's New, Copy, Edit and Delete act on the row right-clicked.
  RowPopUp::Attach(*deviceList_, Qt::ActionsContextMenu, select);
  const std::pair<const char*, std::function<void()>> popup[] = {
      {"New", [this] { NewClick(); }},
      {"Copy", [this] { EditClick(true); }},
      {"Edit", [this] { EditClick(false); }},
      {"Delete", [this] { DeleteClick(); }},
      {"Collapse", [this] { deviceList_->collapseAll(); }},
      {"Expand", [this] { deviceList_->expandAll(); }}};
  for (const auto& [text, run] : popup) {
    auto* action = new QAction(QString::fromUtf8(text), deviceList_);
    connect(action, &QAction::triggered, this, run);
    deviceList_->addAction(action);
    const std::string_view caption(text);
    if (caption == "New") popUpNew_ = action;
    if (caption == "Copy" || caption == "Edit" || caption == "Delete") popUpRecordActions_.push_back(action);
  }

  detailsBox_ = new QGroupBox(QStringLiteral("Details"), page);
  detailsBox_->setObjectName(QStringLiteral("%1Box").arg(QString::fromUtf8(look_.detailsName)));
  auto* box = new QVBoxLayout(detailsBox_);
  details_ = new QTextEdit(detailsBox_);
  details_->setObjectName(QString::fromUtf8(look_.detailsName));
  details_->setReadOnly(true);
  box->addWidget(details_);
  AddToDetails(*box);
  layout->addWidget(detailsBox_, 1);
  return page;
}

QWidget* EditorWindowFrame::BuildTargetPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Targets"));
  auto* layout = new QVBoxLayout(page);
  targetBox_ = new QGroupBox(QString::fromUtf8(look_.targetBoxTitle), page);
  targetBox_->setObjectName(QString::fromUtf8(look_.targetBoxName));
  auto* box = new QVBoxLayout(targetBox_);
  targetView_ = new RowTreeView(targetBox_);
  targetView_->setObjectName(QString::fromUtf8(look_.targetViewName));
  targetModel_ = std::make_unique<TargetModel>(*rules_, *this);
  targetModel_->SetHeaders({QString::fromUtf8(look_.targetHeader)});
  targetBinding_ = std::make_unique<ListViewBinding>(*targetModel_, *handler_, look_.targetListKind);
  targetView_->SetRowModel(targetModel_.get());
  box->addWidget(targetView_);
  layout->addWidget(targetBox_);
  // A member's double click opens its information window.
  connect(targetView_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    const TreeRowRecord* row = rules_->TargetTree().Row(targetModel_->RowOf(index));
    if (row == nullptr || (static_cast<std::uint32_t>(row->id) & kTargetDomainBit) != 0) return;
    handler_->OpenInformation(row);
  });
  return page;
}

// ---- state and widgets ----

void EditorWindowFrame::Sync() {
  const QScopedValueRollback<bool> syncing(syncing_, true);
  const int index = rules_->PageIndex();
  if (pages_->currentIndex() != index) pages_->setCurrentIndex(index);
  headline_->setText(QString::fromStdString(rules_->Headline()));
  const int mode = rules_->ButtonMode();
  nextButton_->setVisible(rules_->NextVisible());
  nextButton_->setText(QString::fromStdString(rules_->NextCaption()));
  nextButton_->setEnabled(rules_->NextEnabled());
  prevButton_->setVisible(rules_->PreviousVisible());
  cancelButton_->setVisible(rules_->CancelVisible());
  filterMenu_->setEnabled(mode == 4);
  templatesMenu_->setEnabled(rules_->TemplatesMenuEnabled());
  const bool overview = rules_->OnOverview();
  const bool allowed = !settings_.IsChangeDenied();
  const bool recordRow = rules_->IsRecordRow(rules_->SelectedRow());
  importMenu_->setEnabled(overview);
  for (QAction* a : importActions_) a->setEnabled(rules_->ImportEnabled());
  exportAction_->setEnabled(overview && recordRow);
  newAction_->setEnabled(overview && allowed);
  for (QAction* a : {copyAction_, editAction_, deleteAction_}) a->setEnabled(overview && allowed && recordRow);
  popUpNew_->setEnabled(newAction_->isEnabled());
  for (QAction* a : popUpRecordActions_) a->setEnabled(copyAction_->isEnabled());
  SyncExtra();
  const MonitorOverviewCounts& counts = rules_->Counts();
  panels_[0]->setText(QStringLiteral("%1 %2").arg(counts.monitors).arg(QString::fromUtf8(look_.recordsPanel)));
  panels_[1]->setText(QStringLiteral("%1 paused").arg(counts.paused));
  panels_[2]->setText(QStringLiteral("%1 templates").arg(counts.templates));
  panels_[3]->setText(QString::fromStdString(rules_->StatusPanel3()));
  if (overview) {
    templatesMenu_->clear();
    QAction* first = templatesMenu_->addAction(QString::fromUtf8(look_.templatesHeading));
    first->setEnabled(false);
    for (const TemplateItem& item : rules_->Templates()) {
      const std::int16_t id = item.id;
      // A template's name is what an administrator or an imported file gave it.
      templatesMenu_->addAction(QString::fromStdString(EscapeMnemonics(item.caption)), this, [this, id] {
        if (rules_->StartFromTemplate(id)) ShowEditorPage();
      });
    }
    detailsBox_->setTitle(QString::fromStdString(rules_->DetailsCaption()));
    SyncOverviewExtra();
    if (!KeepDetails()) ShowDetails();
    // The view's current row is the rules' chosen one, both ways.
    if (rules_->SelectedRow() != TreeRowTree::kNoRow) {
      const QModelIndex current = treeModel_->IndexOf(rules_->SelectedRow());
      deviceList_->setCurrentIndex(current);
      deviceList_->scrollTo(current);
    } else if (deviceList_->currentIndex().isValid()) {
      deviceList_->selectionModel()->clear();
    }
    deviceList_->expandAll();
  }
  if (rules_->OnTargetsPage()) targetBox_->setTitle(QString::fromStdString(rules_->TargetCaption()));
}

void EditorWindowFrame::ShowDetails() {
  QtRichTextSink sink(*details_);
  rules_->WriteDetails(sink);
}

void EditorWindowFrame::ShowEditorPage() {
  Sync();
  LoadPage();
}

void EditorWindowFrame::FocusControl(const std::string& name) {
  if (name.empty()) return;
  if (auto* w = pages_->currentWidget()->findChild<QWidget*>(QString::fromStdString(name))) w->setFocus();
}

// ---- actions ----

void EditorWindowFrame::NextClick() {
  if (!TakeNumbers(*pages_->currentWidget())) return;
  StorePage();
  const int before = rules_->PageIndex();
  const PageCheck check = rules_->Next();
  Sync();
  if (!check.passed) {
    FocusControl(check.focus);
    return;
  }
  if (rules_->PageIndex() != before || before == 0) LoadPage();
}

void EditorWindowFrame::PreviousClick() {
  if (!TakeNumbers(*pages_->currentWidget())) return;
  StorePage();
  rules_->Previous();
  ShowEditorPage();
}

void EditorWindowFrame::CancelClick() {
  rules_->Cancel();
  Sync();
}

void EditorWindowFrame::NewClick() {
  if (rules_->OnOverview() && rules_->StartNew()) ShowEditorPage();
}

void EditorWindowFrame::EditClick(bool copy) {
  if (rules_->OnOverview() && rules_->StartEdit(copy)) ShowEditorPage();
}

void EditorWindowFrame::DeleteClick() {
  if (!rules_->OnOverview()) return;
  rules_->Delete();
  Sync();
}

bool EditorWindowFrame::SelectRecord(std::int16_t id) {
  const TreeRowTree::RowId row = rules_->RecordRow(id);
  if (row == TreeRowTree::kNoRow) return false;
  rules_->SelectRow(row);
  Sync();
  return true;
}

// ---- files ----

std::optional<std::string> EditorWindowFrame::AskOpenFile(const std::string& title, const std::string& filter) {
  return Services().files->OpenFileName(title, filter, "");
}

std::optional<std::string> EditorWindowFrame::AskSaveFile(const std::string& title, const std::string& filter,
                                                          const std::string& name) {
  return Services().files->SaveFileName(title, filter, name);
}

void EditorWindowFrame::WriteExportFile(const std::string& chosen, std::string_view extension,
                                        const std::vector<std::string>& lines) {
  if (!SaveKeyValueLines(WithDefaultExtension(chosen, extension), lines)) {
    Services().messages->Show("The file could not be written: " + chosen, look_.caption, MessageButtons::kOk,
                              MessageIcon::kError);
  }
}

// ---- orders, keys, closing ----

int32_t EditorWindowFrame::HandleOrder(const TovaOrderItem& order) {
  if (!settings_.IsMounted()) {
    CloseDone();
    return 0;
  }
  return TovaWindowBase::HandleOrder(order);
}

bool EditorWindowFrame::HasUnappliedChanges() const {
  // A console that may not change anything has nothing to save.
  return !rules_->OnOverview() && !settings_.IsChangeDenied();
}

int32_t EditorWindowFrame::HandleOwnOrder(const TovaOrderItem& order) {
  if (order.command != 1 || !rules_->TakeOpenOrder()) return 0;
  Sync();
  return 1;
}

void EditorWindowFrame::closeEvent(QCloseEvent* event) {
  // The base gives the busy count back before it posts the closed order; a
  // close kept by its question keeps the edit and the count.
  const QPointer<EditorWindowFrame> alive(this);
  TovaWindowBase::closeEvent(event);
  if (!alive.isNull() && Status() < 0) rules_->Close();
}

void EditorWindowFrame::ShowStatusText(const std::string& text) { panels_[3]->setText(QString::fromStdString(text)); }

}  // namespace qv
