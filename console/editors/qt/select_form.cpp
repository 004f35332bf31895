#include "console/editors/qt/select_form.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "console/framework/qt/help_key.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

namespace {
// The generic list kind: column texts, paint by row flags, row comparison.
constexpr int kSelectListKind = 5;
}  // namespace

// The row model of the dialog: check clicks go through the list's rules (a
// fixed row stays mixed) and, in the editable modes, captions are edited.
class TSelectForm::Model : public RowTreeModel {
 public:
  Model(SelectList& list, TSelectForm& form) : RowTreeModel(list.Tree()), list_(list), form_(form) {}

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags flags = RowTreeModel::flags(index);
    if (list_.Editable() && index.isValid() && index.column() == 0) flags |= Qt::ItemIsEditable;
    return flags;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::EditRole && list_.Editable()) {
      const TreeRowRecord* row = list_.Tree().Row(RowOf(index));
      return row != nullptr ? QString::fromStdString(row->caption) : QVariant();
    }
    return RowTreeModel::data(index, role);
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    const RowId row = RowOf(index);
    if (row == TreeRowTree::kNoRow) return false;
    if (role == Qt::EditRole && list_.Editable()) {
      list_.SetRowText(row, value.toString().toStdString());
      return true;
    }
    if (role != Qt::CheckStateRole || list_.Tree().CheckType(row) == RowCheckType::kNone) return false;
    list_.SetChecked(row, static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
    form_.ShowStatus();
    return true;
  }

 private:
  SelectList& list_;
  TSelectForm& form_;
};

TSelectForm::TSelectForm(QWidget* owner, EngineData* model, std::uint32_t modeWord, std::uint32_t capacity,
                         SelectContext context, std::vector<std::string>* storedList)
    : QDialog(owner),
      ownList_(std::make_unique<SelectList>(model, modeWord, capacity, context, storedList)),
      list_(*ownList_),
      handler_(std::make_unique<VListViewHandler>(nullptr, nullptr)) {
  AddHelpKey(*this);  // F1: the help page of the window it sits on
  Build();
  list_.Fill();
  Refresh();
}

TSelectForm::TSelectForm(QWidget* owner, SelectList& list)
    : QDialog(owner), list_(list), handler_(std::make_unique<VListViewHandler>(nullptr, nullptr)) {
  AddHelpKey(*this);  // F1: the help page of the window it sits on
  Build();
  Refresh();
}

void TSelectForm::Refresh() {
  ApplyColumns();
  ApplyExpansion();
  ShowStatus();
}

void TSelectForm::HideButtons() {
  okButton_->hide();
  cancelButton_->hide();
}

void TSelectForm::Build() {
  setObjectName("SelectForm");
  setWindowTitle("SelectForm");
  resize(700, 500);
  setMinimumSize(400, 350);

  auto* layout = new QVBoxLayout(this);
  pickPortBox_ = new QGroupBox("Select", this);
  pickPortBox_->setObjectName("PickPortBox");
  auto* pickLayout = new QVBoxLayout(pickPortBox_);
  tree_ = new RowTreeView(pickPortBox_);
  tree_->setObjectName("FreeSelect");
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  tree_->installEventFilter(this);
  pickLayout->addWidget(tree_);

  optionBox_ = new QGroupBox("Options", pickPortBox_);
  optionBox_->setObjectName("OptionBox");
  auto* options = new QHBoxLayout(optionBox_);
  portLabel_ = new QLabel("Port number (1..65535)", optionBox_);
  portLabel_->setObjectName("Label1");
  portNumber_ = new NumberEdit(optionBox_);
  portNumber_->setObjectName("Port_Number");
  portNumber_->setRange(kSelectFirstPort, kSelectLastPort);
  portNumber_->setValue(3);
  addPortButton_ = new QPushButton("Add", optionBox_);
  addPortButton_->setObjectName("AddPortNumber");
  deleteButton_ = new QPushButton("Delete", optionBox_);
  deleteButton_->setObjectName("Button1");
  okButton_ = new QPushButton("Ok", optionBox_);
  okButton_->setObjectName("OkButton");
  cancelButton_ = new QPushButton("Cancel", optionBox_);
  cancelButton_->setObjectName("Button2");
  cancelButton_->setDefault(true);
  options->addWidget(portLabel_);
  options->addWidget(portNumber_);
  options->addWidget(addPortButton_);
  options->addStretch(1);
  options->addWidget(deleteButton_);
  options->addWidget(okButton_);
  options->addWidget(cancelButton_);
  pickLayout->addWidget(optionBox_);
  layout->addWidget(pickPortBox_, 1);

  auto* status = new QHBoxLayout;
  status->setObjectName("StatusBar1");
  for (int i = 0; i < 2; ++i) {
    panels_[i] = PlainLabel(this);
    panels_[i]->setObjectName(QString("Panel%1").arg(i));
    status->addWidget(panels_[i], i == 0 ? 0 : 1);
  }
  panels_[0]->setMinimumWidth(150);
  layout->addLayout(status);

  connect(okButton_, &QPushButton::clicked, this, [this] {
    OkButtonClick();
    accept();
  });
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(addPortButton_, &QPushButton::clicked, this, [this] { AddPortNumberClick(); });
  connect(deleteButton_, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(tree_, &RowTreeView::copyRequested, this, [this] {
    if (!list_.Editable()) return;
    const SelectList::RowId row = model_->RowOf(tree_->currentIndex());
    const std::string text = VListViewHandler::FocusedCellText(list_.Tree().Row(row), tree_->currentIndex().column());
    QApplication::clipboard()->setText(QString::fromStdString(text));
  });

  model_ = std::make_unique<Model>(list_, *this);
  binding_ = std::make_unique<ListViewBinding>(*model_, *handler_, kSelectListKind);
  tree_->SetRowModel(model_.get());
  binding_->AttachView(*tree_);

  const bool ports = list_.ShowsPortControls();
  portLabel_->setVisible(ports);
  portNumber_->setVisible(ports);
  addPortButton_->setVisible(ports);
  deleteButton_->setVisible(list_.Editable());
  if (list_.Editable()) tree_->setToolTip("Press 'delete' to delete the selected item");
  panels_[1]->setVisible(!list_.Editable());

  setWindowTitle(QString::fromStdString(list_.Caption()));
}

TSelectForm::~TSelectForm() {
  // The view lets go of the model before the model goes.
  tree_->setModel(nullptr);
}

void TSelectForm::ApplyColumns() {
  // The fill chose the columns; the rows stay (the binding's column setup
  // would empty the tree).
  std::vector<std::pair<std::string, int>> columns = list_.Columns();
  if (columns.empty()) columns.emplace_back("Information", 527);
  QStringList headers;
  for (const auto& column : columns) headers << QString::fromStdString(column.first);
  model_->SetHeaders(headers);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    tree_->header()->resizeSection(i, columns[static_cast<std::size_t>(i)].second);
  }
  tree_->header()->setVisible(columns.size() > 1);
}

void TSelectForm::ApplyExpansion() {
  tree_->collapseAll();
  for (const SelectList::RowId row : list_.Expanded()) tree_->expand(model_->IndexOf(row));
}

void TSelectForm::ShowStatus() {
  const SelectStatus& status = list_.Status();
  if (list_.Editable()) {
    panels_[0]->setText(QString::number(list_.Tree().Size()) + " items");
    return;
  }
  panels_[0]->setText(QString::fromStdString(status.panel0));
  panels_[1]->setText(QString::fromStdString(status.panel1));
}

void TSelectForm::OkButtonClick() { list_.Ok(); }

void TSelectForm::AddPortNumberClick() {
  if (!TakeNumbers(*optionBox_)) return;  // the port number, read whole
  const SelectList::RowId row = list_.AddPort(portNumber_->value());
  if (row == TreeRowTree::kNoRow) return;
  tree_->expand(model_->IndexOf(list_.Tree().Parent(row)));
  tree_->setCurrentIndex(model_->IndexOf(row));
  tree_->scrollTo(model_->IndexOf(row));
  ShowStatus();
}

void TSelectForm::Button1Click() {
  const QModelIndexList selected = tree_->selectionModel()->selectedRows();
  if (selected.isEmpty()) return;
  list_.DeleteRow(model_->RowOf(selected.front()));
  ShowStatus();
}

int TSelectForm::FillPorts(MonitorPortSetup* ports) {
  list_.SetPortContext(ports);
  const int answer = list_.FillPorts();
  Refresh();
  return answer;
}

bool TSelectForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::KeyRelease && list_.Editable()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // An open cell editor takes its own keys; the release reaches the list only when none is open.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && !tree_->isPersistentEditorOpen(tree_->currentIndex())) {
      Button1Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qv
