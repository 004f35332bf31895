#include "console/framework/qt/wmi_status_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "console/framework/qt/plain_text_widgets.h"

namespace qv {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TWMI_Status::TWMI_Status(int32_t jobNumber, BatchQuery* job)
    : QWidget(nullptr, Qt::Window), BatchStatusWindow(jobNumber, job) {
  setObjectName(QStringLiteral("WMI_Status"));
  resize(kWidth, kHeight);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  list_ = new QTableWidget(0, 2, this);
  list_->setObjectName(QStringLiteral("WMI_List"));
  list_->setHorizontalHeaderLabels({QStringLiteral("Computer"), QStringLiteral("Result")});
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setDefaultSectionSize(16);
  list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  list_->setColumnWidth(0, 159);
  list_->setColumnWidth(1, 165);
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->setShowGrid(true);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  layout->addWidget(list_, 1);

  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(8, 4, 8, 4);
  buttons->addStretch(1);
  abort_ = new QPushButton(QStringLiteral("Abort"), this);
  hide_ = new QPushButton(QStringLiteral("Hide"), this);
  buttons->addWidget(abort_);
  buttons->addWidget(hide_);
  layout->addLayout(buttons);
  hide_->setVisible(Model().HideButtonVisible());
  connect(abort_, &QPushButton::clicked, this, [this] {
    Model().Abort();
    setWindowTitle(Q(Model().Caption()));
  });
  connect(hide_, &QPushButton::clicked, this, &QWidget::close);

  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  for (int i = 0; i < 2; ++i) {
    panels_[i] = PlainLabel(status);
    panels_[i]->setMinimumWidth(i == 0 ? 75 : 50);
    status->addWidget(panels_[i]);
  }
  layout->addWidget(status);
  Refreshed();
}

TWMI_Status::~TWMI_Status() = default;

void TWMI_Status::Show() {
  Refreshed();
  show();
  raise();
  activateWindow();
}

std::string TWMI_Status::PanelText(int panel) const { return panels_[panel == 0 ? 0 : 1]->text().toStdString(); }

void TWMI_Status::Refreshed() {
  const BatchStatusModel& model = Model();
  setWindowTitle(Q(model.Caption()));
  const auto& rows = model.Rows();
  list_->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    for (int column = 0; column < 2; ++column) {
      const std::string& text = column == 0 ? rows[static_cast<size_t>(row)].first : rows[static_cast<size_t>(row)].second;
      QTableWidgetItem* item = list_->item(row, column);
      if (item == nullptr) {
        list_->setItem(row, column, new QTableWidgetItem(Q(text)));
      } else if (item->text() != Q(text)) {
        item->setText(Q(text));
      }
    }
  }
  for (int i = 0; i < 2; ++i) panels_[i]->setText(Q(model.Panel(i)));
}

std::unique_ptr<BatchStatusWindow> QtBatchStatusWindows::Create(int32_t jobNumber, BatchQuery* job) {
  return std::make_unique<TWMI_Status>(jobNumber, job);
}

}  // namespace qv
