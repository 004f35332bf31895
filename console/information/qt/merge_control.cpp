#include "console/information/qt/merge_control.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "console/framework/console_services.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/elided_title.h"
#include "console/framework/qt/help_key.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"

namespace qv {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr int kMinimumWidth = 550;

}  // namespace

TMergeControl::TMergeControl(int32_t id, QWidget* owner, EngineData& model, MessageBoxService* messages,
                             bool domainMode)
    : QDialog(owner), model_(model), messages_(messages), choices_(MergeCandidates(model, id, domainMode)) {
  AddHelpKey(*this);  // F1: the help page of the window it sits on
  setObjectName(QStringLiteral("MergeControl"));
  setWindowTitle(QStringLiteral("Merge"));
  setMinimumSize(kMinimumWidth, 450);
  auto* layout = new QVBoxLayout(this);

  auto* master = new QGroupBox(QStringLiteral("Merge master"), this);
  auto* masterLayout = new QHBoxLayout(master);
  typeIcon_ = new QLabel(master);
  typeIcon_->setObjectName(QStringLiteral("DeviceTypeIcon"));
  masterLayout->addWidget(typeIcon_);
  auto* texts = new QVBoxLayout();
  auto* nameRow = new QHBoxLayout();
  nameRow->addWidget(new QLabel(QStringLiteral("Name"), master));
  nameCurrent_ = new QLineEdit(master);
  nameCurrent_->setObjectName(QStringLiteral("NameCurrent"));
  nameCurrent_->setEnabled(false);
  nameRow->addWidget(nameCurrent_, 1);
  texts->addLayout(nameRow);
  mergeType_ = PlainLabel(master);
  mergeType_->setObjectName(QStringLiteral("MergeType"));
  texts->addWidget(mergeType_);
  mergeDetails_ = PlainLabel(master);
  mergeDetails_->setObjectName(QStringLiteral("MergeDetails"));
  texts->addWidget(mergeDetails_);
  masterLayout->addLayout(texts, 1);
  layout->addWidget(master);

  groupBox_ = new QGroupBox(QStringLiteral("Merge with"), this);
  groupBox_->setObjectName(QStringLiteral("MergeGroupBox"));
  auto* listLayout = new QVBoxLayout(groupBox_);
  list_ = new RowTreeView(groupBox_);
  list_->setObjectName(QStringLiteral("MergeList"));
  list_->setToolTip(QStringLiteral("Click on an item, and detailed information can be seen in 'Details'"));
  list_->setRootIsDecorated(false);
  rowModel_ = std::make_unique<RowTreeModel>(tree_);
  rowModel_->SetHeaders({QStringLiteral("Name"), QString()});
  list_->SetRowModel(rowModel_.get());
  list_->header()->resizeSection(0, 220);
  listLayout->addWidget(list_);
  layout->addWidget(groupBox_, 1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  doMerge_ = new QPushButton(QStringLiteral("Merge"), this);
  doMerge_->setObjectName(QStringLiteral("DoMerge"));
  doMerge_->setEnabled(false);
  doMerge_->setAutoDefault(false);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("DoCancel"));
  cancel->setDefault(true);
  buttons->addWidget(doMerge_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(doMerge_, &QPushButton::clicked, this, [this] { DoMergeClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] {
    mergeTarget_ = 0;
    reject();
  });
  // "Merge" follows the radio rows.
  connect(rowModel_.get(), &QAbstractItemModel::dataChanged, this,
          [this] { doMerge_->setEnabled(CheckedCandidate() != nullptr); });
  FillCandidates();
}

TMergeControl::~TMergeControl() {
  list_->setModel(nullptr);
  tree_.SetObserver(nullptr);
}

void TMergeControl::FillCandidates() {
  tree_.HoldUpdates(true);
  tree_.Clear();
  setWindowTitle(Q(choices_.dialogCaption));
  nameCurrent_->setText(Q(choices_.name));
  mergeType_->setText(Q(choices_.type));
  mergeDetails_->setText(Q(choices_.details));
  ShowConsoleImage(*typeIcon_, choices_.image);
  // Room for every row at once: no regrowth while they are added.
  tree_.Reserve(choices_.candidates.size());
  // The list is as wide as its longest "Created: ... Last seen: ..." line
  // needs beside the name column: the dialog grows to it, no line is cut.
  const QFontMetrics metrics = list_->fontMetrics();
  int secondWidth = 0;
  for (const MergeCandidate& candidate : choices_.candidates) {
    secondWidth = std::max(secondWidth, metrics.horizontalAdvance(Q(candidate.text)));
  }
  // The texts move into the rows (the list shows them from there); the
  // choices keep what a pick needs: id, flags and image.
  for (MergeCandidate& candidate : choices_.candidates) {
    TreeRowRecord row;
    row.caption = std::move(candidate.caption);
    row.secondText = std::move(candidate.text);
    row.flags = candidate.flags;
    row.imageIndex = static_cast<int16_t>(candidate.image);
    row.id = candidate.id;
    const RowTree::RowId id = tree_.AppendRow(RowTree::kNoRow, row);
    tree_.SetCheckType(id, RowCheckType::kRadio);
  }
  const int cellMargins = 2 * (list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1);
  const int scrollBar = list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
  list_->setMinimumWidth(list_->header()->sectionSize(0) + secondWidth + cellMargins + 2 * list_->frameWidth() +
                         scrollBar);
  SetElidedTitle(*groupBox_, Q(choices_.BoxCaption()));
  // The dialog's own minimum keeps the layout's from growing it: widen it.
  setMinimumWidth(std::max(kMinimumWidth, layout()->minimumSize().width()));
  if (width() < minimumWidth()) resize(minimumWidth(), height());
  tree_.HoldUpdates(false);
  doMerge_->setEnabled(false);
}

const MergeCandidate* TMergeControl::CheckedCandidate() const {
  const std::vector<RowTree::RowId> rows = tree_.Children(RowTree::kNoRow);
  for (std::size_t i = 0; i < rows.size() && i < choices_.candidates.size(); ++i) {
    if (tree_.CheckState(rows[i]) == RowCheckState::kChecked) return &choices_.candidates[i];
  }
  return nullptr;
}

bool TMergeControl::CheckCandidate(int32_t id) {
  const std::vector<RowTree::RowId> rows = tree_.Children(RowTree::kNoRow);
  for (std::size_t i = 0; i < rows.size() && i < choices_.candidates.size(); ++i) {
    if (choices_.candidates[i].id != id) continue;
    return rowModel_->setData(rowModel_->IndexOf(rows[i]), Qt::Checked, Qt::CheckStateRole);
  }
  return false;
}

void TMergeControl::DoMergeClick() {
  const MergeCandidate* picked = CheckedCandidate();
  if (!choices_.hasMaster || picked == nullptr) return;
  const std::string question = MergeQuestion(model_, choices_, *picked);
  if (question.empty()) return;
  mergeTarget_ = picked->id;
  const bool yes = messages_ != nullptr &&
                   messages_->Show(question, "Quorvantis", MessageButtons::kYesNo, MessageIcon::kQuestion) ==
                       MessageResult::kYes;
  if (!yes) {
    mergeTarget_ = 0;
    return;
  }
  messages_->Show(kMergeInitiated, "Quorvantis", MessageButtons::kOk, MessageIcon::kInformation);
  accept();
}

MergeDialogRunner MergeDialogChooser(QWidget* owner, EngineData& model, MessageBoxService* messages, bool domainMode) {
  return [owner, &model, messages, domainMode](int32_t masterId) -> std::optional<int32_t> {
    TMergeControl dialog(masterId, owner, model, messages, domainMode);
    if (dialog.exec() != QDialog::Accepted || dialog.MergeTarget() == 0) return std::nullopt;
    return dialog.MergeTarget();
  };
}

}  // namespace qv
