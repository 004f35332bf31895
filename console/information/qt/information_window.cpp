#include "console/information/qt/information_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "common/presentation/html_engine.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/elided_label.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/lists/qt/list_view_binding.h"

namespace qv {

namespace {

constexpr int kIndexWidth = 170;
// List kind 1: caption texts, node fonts, rows compared (the lists' table).
constexpr int kIndexListKind = 1;

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

InformationWindow::InformationWindow(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings,
                                     InformationIndex index, const char* pagesName, const char* panelName,
                                     int32_t deadlineTag)
    : TovaWindowBase(entry, services),
      settings_(settings),
      listSettings_(settings),
      handler_(entry.record, &listSettings_),
      index_(std::move(index)) {
  ShowHintsInStatusBar(true);
  resize(kWidth, kHeight);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kWidth / 2, kHeight / 2));
  }
  SetEscapeCloses(true);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 0, 4, 0);
  outer->setSpacing(4);
  menuBar_ = new QMenuBar(this);
  outer->setMenuBar(menuBar_);
  auto* middle = new QHBoxLayout();
  indexView_ = new RowTreeView(this);
  indexView_->setObjectName(QStringLiteral("IndexList"));
  indexView_->setFixedWidth(kIndexWidth);
  indexView_->setHeaderHidden(true);
  indexView_->SetHeaderSorting(false);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QString::fromLatin1(pagesName));
  middle->addWidget(indexView_);
  middle->addWidget(pages_, 1);
  outer->addLayout(middle, 1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  applyButton_ = new QPushButton(QStringLiteral("&Apply"), this);
  applyButton_->setObjectName(QStringLiteral("Apply"));
  applyButton_->setVisible(false);
  applyButton_->setToolTip(QStringLiteral("No settings will be saved unless 'Apply' has been pressed"));
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("CloseButton"));
  connect(close, &QPushButton::clicked, this, [this] { this->close(); });
  buttons->addWidget(applyButton_);
  buttons->addWidget(close);
  outer->addLayout(buttons);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("DeviceStatus"));
  statusLayout_ = new QHBoxLayout(bar);
  statusLayout_->setContentsMargins(0, 2, 0, 2);
  panels_[0] = new ElidedLabel(bar);
  panels_[0]->setObjectName(QString::fromLatin1(panelName));
  panels_[0]->setMinimumWidth(150);
  deadline_ = new QToolButton(bar);
  deadline_->setObjectName(QStringLiteral("Taskdeadline"));
  deadline_->setAutoRaise(true);
  deadline_->setText(QString::fromLatin1(kNoDeadline));
  connect(deadline_, &QToolButton::clicked, this, [this, deadlineTag] { SelectPage(deadlineTag); });
  panels_[1] = new QLabel(QString::fromLatin1(kNoDeadline), bar);
  panels_[1]->setVisible(false);  // the button shows the text; the label keeps it for StatusText
  // Status texts quote names and values: cut to the window, whole in the
  // tooltip.
  panels_[2] = new ElidedLabel(bar);
  panels_[2]->setObjectName(QStringLiteral("StatusText"));
  statusLayout_->addWidget(panels_[0]);
  statusLayout_->addWidget(deadline_);
  statusLayout_->addWidget(panels_[2], 1);
  outer->addWidget(bar);
}

InformationWindow::~InformationWindow() = default;

void InformationWindow::AddPage(int32_t tag, QWidget* page) {
  pages_->addWidget(page);
  pageTable_.push_back({tag, page});
}

void InformationWindow::FinishIndex() {
  indexBinding_ = std::make_unique<ListViewBinding>(indexModel_, handler_, kIndexListKind);
  indexView_->SetRowModel(&indexModel_);
  index_.Fill(indexTree_);
  indexView_->expandAll();
  connect(indexView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (!selectingPage_) IndexListChange(indexModel_.RowOf(current));
          });
  pages_->setCurrentIndex(0);
  // A number refused on a page that is not shown brings its page forward as
  // a click on its index row does, and the status bar says the refusal too.
  SetPageChooser(*pages_, [this](QWidget& page) {
    for (const PageEntry& entry : pageTable_) {
      if (entry.page == &page) SelectPage(entry.tag);
    }
  });
  for (NumberEdit* edit : pages_->findChildren<NumberEdit*>()) {
    connect(edit, &NumberEdit::Refused, this, [this](const QString& text) { SetStatusPanel(text.toStdString()); });
  }
}

bool InformationWindow::TypedNumbersStand() const { return HoldsUntakenNumbers(*pages_); }

bool InformationWindow::SelectPage(int32_t tag) {
  const std::vector<InformationIndexNode>& nodes = index_.Nodes();
  // The index rows were appended in node order: the n-th row of a depth-first
  // walk is the n-th node.
  const std::vector<TreeRowTree::RowId> all = indexTree_.AllRows();
  for (std::size_t i = 0; i < nodes.size() && i < all.size(); ++i) {
    if (nodes[i].pageIndex < 0 || nodes[i].tag != tag) continue;
    {
      selectingPage_ = true;
      indexView_->setCurrentIndex(indexModel_.IndexOf(all[i]));
      selectingPage_ = false;
    }
    IndexListChange(all[i]);
    return true;
  }
  return false;
}

void InformationWindow::IndexListChange(TreeRowTree::RowId row) {
  const int32_t pageIndex = InformationIndex::PageIndexOfRow(indexTree_, row);
  const InformationIndexNode* node = index_.PageNode(pageIndex);
  if (node == nullptr) return;
  pages_->setCurrentIndex(pageIndex);
  PageChosen(*node);
}

int32_t InformationWindow::ActivePageTag() const {
  const int index = pages_->currentIndex();
  return index >= 0 && static_cast<std::size_t>(index) < pageTable_.size() ? pageTable_[static_cast<std::size_t>(index)].tag
                                                                            : 0;
}

QWidget* InformationWindow::PageWidget(int32_t tag) const {
  for (const PageEntry& entry : pageTable_) {
    if (entry.tag == tag) return entry.page;
  }
  return nullptr;
}

QWidget* InformationWindow::ActivePage() const {
  const int index = pages_->currentIndex();
  return index >= 0 && static_cast<std::size_t>(index) < pageTable_.size() ? pageTable_[static_cast<std::size_t>(index)].page
                                                                            : nullptr;
}

void InformationWindow::AfterNodeEdit(NodeEditResult result, const NodeCommits& commits,
                                      const std::function<void()>& reload, const std::function<void()>& menus) {
  switch (result) {
    case NodeEditResult::kNothing:
      break;
    case NodeEditResult::kCommitted:
      reload();
      break;
    case NodeEditResult::kFailed:
      break;
    case NodeEditResult::kClose:
      SetStatusPanel(commits.StatusText());
      CloseDone();
      return;
  }
  menus();
  if (!commits.StatusText().empty()) SetStatusPanel(commits.StatusText());
}

void InformationWindow::ReloadKeepingNote(NodeForm& form, bool noteSaved, const std::function<void()>& reload) {
  RtfDocument unsaved = std::move(form.note);
  const bool keepNote = form.noteChanged && !noteSaved;
  reload();
  if (keepNote) {
    form.note = std::move(unsaved);
    form.noteChanged = true;
  }
}

void InformationWindow::ShowDeadline(const DynamicData& record) {
  QPalette palette = deadline_->palette();
  if (record.taskDeadline.IsSet()) {
    const std::string text = record.taskDeadline.DateText();
    panels_[1]->setText(Q(text));
    deadline_->setText(Q(text));
    deadline_->setEnabled(true);
    // A deadline of today has not passed: days are compared, not moments.
    const bool passed = record.taskDeadline.Decode().DayNumber() < Now().DayNumber();
    palette.setColor(QPalette::ButtonText, passed ? Qt::red : QApplication::palette().buttonText().color());
  } else {
    panels_[1]->setText(QString::fromLatin1(kNoDeadline));
    deadline_->setText(QString::fromLatin1(kNoDeadline));
    palette.setColor(QPalette::ButtonText, QApplication::palette().color(QPalette::Disabled, QPalette::Text));
  }
  deadline_->setPalette(palette);
}

std::string InformationWindow::StatusText(int panel) const {
  if (panel < 0 || panel > 2) return {};
  return panels_[static_cast<std::size_t>(panel)]->text().toStdString();
}

void InformationWindow::SetStatusPanel(const std::string& text) { panels_[2]->setText(Q(text)); }

int32_t InformationWindow::TakeRecordOrder(uint32_t shownId, uint32_t recordId, const std::string& recordName,
                                           int32_t page, const std::function<bool()>& load,
                                           const std::function<void()>& showRecord) {
  const auto toFront = [this] {
    show();
    raise();
    activateWindow();
  };
  if (shownId != 0 && HasUnappliedChanges()) {
    if (recordId == shownId && !replacedRecord_) {
      SelectPage(page);
      toFront();
      return 1;
    }
    if (!MayDiscardUnapplied(ReuseQuestion(recordName).c_str())) {
      if (Status() >= 0) toFront();  // "No": where the user sees the changes kept
      return 1;
    }
  }
  if (!load()) {
    SetStatus(-1);
    return 0;
  }
  DropTypedNumbers(*pages_);  // what was typed for the record shown before
  shownIdentity_ = settings_.Model()->databaseIdentity;
  if (replacedRecord_) {
    replacedRecord_ = false;
    SetStatusPanel(std::string());
  }
  showRecord();
  toFront();
  return 1;
}

bool InformationWindow::KeepsRecordOfReplacedDatabase() {
  if (replacedRecord_) return true;
  if (settings_.Model()->databaseIdentity == shownIdentity_) return false;
  replacedRecord_ = true;
  SetStatusPanel(kReplacedRecordText);
  return true;
}

bool InformationWindow::RefuseChange() {
  const std::string reason = replacedRecord_ ? std::string(kReplacedRecordText) : settings_.ChangeDeniedReason();
  if (reason.empty()) return false;
  SetStatusPanel(reason);
  if (Services().messages != nullptr) {
    Services().messages->Show(reason, windowTitle().toStdString(), MessageButtons::kOk, MessageIcon::kWarning);
  }
  return true;
}

std::string InformationWindow::ReuseQuestion(const std::string& recordName) {
  return "The changes in this window have not been applied.\n\nShow " +
         (recordName.empty() ? std::string("another record") : recordName) + " in this window and discard them?";
}

void InformationWindow::KeepSelectedTexts(const std::string& key, const std::string& value) {
  selectedKey_ = key;
  selectedValue_ = value;
}

void InformationWindow::ValueToClipBoard(int which) {
  if (Services().clipboard == nullptr) return;
  Services().clipboard->SetText(which == 0 ? selectedKey_ : selectedValue_);
}

DateTime InformationWindow::Now() {
  return Services().clock != nullptr ? Services().clock->Now() : DateTime::Now();
}

void InformationWindow::RegisterCopyList(int table, const RowTree* tree, std::vector<std::string> headers,
                                         std::function<void(DeviceCopyRequest&)> filters) {
  copyLists_.push_back({table, tree, std::move(headers), std::move(filters)});
}

std::optional<InformationWindow::CopyTarget> InformationWindow::CopyTargetOf(int) { return std::nullopt; }

bool InformationWindow::CopyToHtmlTxt(int tag) {
  const std::optional<CopyTarget> target = CopyTargetOf(tag);
  if (!target) return false;
  const auto list = std::find_if(copyLists_.begin(), copyLists_.end(),
                                 [&target](const CopyList& entry) { return entry.table == target->choice.table; });
  if (list == copyLists_.end()) return false;
  DeviceCopyRequest request;
  request.window = target->window;
  request.table = target->choice.table;
  request.displayName = target->displayName;
  request.tree = list->tree;
  request.headers = list->headers;
  if (list->filters) list->filters(request);
  if (target->choice.clipboard) {
    HTMLEngine text;
    text.ClipboardMode = true;
    CopyAsText(DeviceCopyBody(text, request));
    return true;
  }
  return CopyAsHtml(target->fileName, target->title,
                    [&request](HTMLEngine& html) { html.WriteLine(DeviceCopyBody(html, request), false); });
}

QString InformationWindow::MenuText(const std::string& text) { return MenuCaption(text); }

}  // namespace qv
