#include "console/tracker/qt/tracker_window.h"

#include <QCloseEvent>
#include <algorithm>
#include <cmath>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/base/time_tag.h"
#include "common/presentation/html_engine.h"
#include "common/model/engine_data.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/date_picker_setup.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/qt/row_pop_up.h"
#include "console/framework/row_tree_export.h"
#include "console/framework/tree_node_helpers.h"
#include "console/lists/qt/list_view_binding.h"

namespace qv {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

WindowFactory TTrackIP::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return [&services, &settings](TovaActiveEditor& entry) -> TovaWindow* {
    return new TTrackIP(entry, services, settings);
  };
}

TTrackIP::TTrackIP(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : TovaWindowBase(entry, services),
      settings_(settings),
      listSettings_(settings),
      handler_(entry.record, &listSettings_),
      tracker_(settings) {
  setObjectName(QStringLiteral("TrackIP"));
  setWindowTitle(QStringLiteral("Address tracker"));
  resize(kWidth, kHeight);
  setMinimumSize(450, 400);
  // Centred on the desktop, as the other windows open.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
  }
  SetEscapeCloses(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 0, 4, 0);
  auto* bar = new QMenuBar(this);
  outer->setMenuBar(bar);
  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  searchAudit_ = options->addAction(QStringLiteral("Search Audit"));
  searchAudit_->setCheckable(true);
  searchAudit_->setChecked(true);
  QMenu* copy = options->addMenu(QStringLiteral("Copy"));
  copy->addAction(QStringLiteral("Clipboard"), this, [this] { Copy1Click(false); });
  copy->addAction(QStringLiteral("HTML"), this, [this] { Copy1Click(true); });
  options->addSeparator();
  options->addAction(QStringLiteral("Close"), this, [this] { close(); });
  bar->addAction(StickAction());
  bar->addMenu(QStringLiteral("Help"))
      ->addAction(QStringLiteral("Help"), this, [this] { OpenHelp(kHelpPage); })
      ->setShortcut(Qt::Key_F1);

  auto* middle = new QHBoxLayout();
  auto* search = new QGroupBox(QStringLiteral("Search for"), this);
  auto* left = new QVBoxLayout(search);
  left->addWidget(new QLabel(QStringLiteral("Address"), search));
  address_ = new QLineEdit(search);
  address_->setObjectName(QStringLiteral("Address2Find"));
  address_->setToolTip(QStringLiteral("Enter IPv4, IPv6 or MAC address (use * as wildcard)"));
  left->addWidget(address_);
  auto* what = new QGroupBox(QStringLiteral("Search"), search);
  auto* whatLayout = new QHBoxLayout(what);
  searchWhat_ = new QButtonGroup(what);
  int id = 0;
  for (const char* caption : {"IP", "MAC"}) {
    auto* radio = new QRadioButton(QString::fromLatin1(caption), what);
    searchWhat_->addButton(radio, id++);
    whatLayout->addWidget(radio);
  }
  searchWhat_->button(0)->setChecked(true);
  left->addWidget(what);
  left->addWidget(new QLabel(QStringLiteral("Search from:"), search));
  date_ = new QDateEdit(search);
  date_->setObjectName(QStringLiteral("TimeLineDate"));
  date_->setCalendarPopup(true);
  left->addWidget(date_);
  onlyOnline_ = new QCheckBox(QStringLiteral("Only online devices"), search);
  left->addWidget(onlyOnline_);
  button_ = new QPushButton(QStringLiteral("Search"), search);
  button_->setObjectName(QStringLiteral("Button1"));
  button_->setDefault(true);
  connect(button_, &QPushButton::clicked, this, [this] { Button1Click(); });
  left->addWidget(button_);
  left->addStretch(1);
  middle->addWidget(search);
  auto* results = new QGroupBox(QStringLiteral("Results"), this);
  results->setToolTip(QStringLiteral("Double click on computer to view information"));
  auto* right = new QVBoxLayout(results);
  resultView_ = new RowTreeView(results);
  resultView_->setObjectName(QStringLiteral("ResultList"));
  binding_ = std::make_unique<ListViewBinding>(resultModel_, handler_, 2);
  resultModel_.SetHeaders({QStringLiteral("Address"), QStringLiteral("Device")});
  resultView_->SetRowModel(&resultModel_);
  resultView_->setColumnWidth(0, 150);
  connect(resultView_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    const auto row = resultModel_.RowOf(index);
    const TreeRowRecord* record = results_.Row(row);
    if (record == nullptr || results_.Level(row) == 0 || record->id == 0) return;
    EngineData* model = settings_.Model();
    if (model != nullptr && model->FindNode(nullptr, static_cast<uint32_t>(record->id), false) != nullptr) {
      Post(1, 1, static_cast<OrderValue>(static_cast<uint32_t>(record->id)), 0);
    }
  });
  resultPopup_ = new QMenu(this);
  resultPopup_->setObjectName(QStringLiteral("ResultPopup"));
  resultPopup_->addAction(QStringLiteral("Collapse"), resultView_, &QTreeView::collapseAll);
  resultPopup_->addAction(QStringLiteral("Expand"), resultView_, &QTreeView::expandAll);
  RowPopUp::Attach(*resultView_, Qt::CustomContextMenu);
  connect(resultView_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { resultPopup_->popup(resultView_->viewport()->mapToGlobal(at)); });
  right->addWidget(resultView_);
  middle->addWidget(results, 1);
  outer->addLayout(middle, 1);
  auto* status = new QHBoxLayout();
  for (int i = 0; i < 2; ++i) {
    panels_[i] = PlainLabel(this);
    if (i == 0) panels_[i]->setFixedWidth(100);
    status->addWidget(panels_[i], i);
  }
  outer->addLayout(status);

  // The date range: the model's start date to the end of its last scan.
  if (const EngineData* model = settings_.Model()) {
    QtDatePicker picker(*date_);
    const double start = model->store.firstScan;
    const double last = model->store.lastScan;
    SetupDatePicker(picker, settings_.weekNumbers, DateTime(std::floor(start) - 1), DateTime(std::ceil(last) - 1 - settings_.timelineDays),
                    DateTime(std::ceil(last) - 1));
  }
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, [this] { Slice(); });
}

TTrackIP::~TTrackIP() = default;

int32_t TTrackIP::HandleOwnOrder(const TovaOrderItem& order) {
  if (order.command != 1) return 0;
  show();
  return 1;
}

void TTrackIP::Button1Click() {
  if (stopping_) return;  // clicks while stopping are ignored
  if (tracker_.Running()) {
    stopping_ = true;
    panels_[0]->setText(QStringLiteral("Stopping"));
    return;
  }
  panels_[0]->setText(QStringLiteral("Ready"));
  std::string error;
  auto search = ParseAddressSearch(address_->text().trimmed().toStdString(), searchWhat_->checkedId() == 1, &error);
  if (!search) {
    panels_[1]->clear();  // the last search's summary is not this text's
    if (MessageBoxService* messages = Services().messages) {
      messages->Show(error, "Error", MessageButtons::kOk, MessageIcon::kError);
    }
    return;
  }
  search->from = TimeTag::FromRaw(TimeTag::Pack(QtDatePicker::FromQDate(date_->date())));
  search->audits = searchAudit_->isChecked();
  search->onlyOnline = onlyOnline_->isChecked();
  results_.Clear();
  panels_[1]->clear();
  searched_.reset();
  if (!tracker_.Start(*search)) return;
  searched_ = ShownHeading();
  panels_[0]->setText(QStringLiteral("Searching"));
  Post(0, 1000);  // the main window's busy counter up
  button_->setText(QStringLiteral("Abort"));
  timer_.start();
}

void TTrackIP::Slice() {
  if (stopping_) tracker_.Stop();
  if (tracker_.Running()) {
    tracker_.Step(kSlice);
    panels_[1]->setText(Q(tracker_.Current() + ". Devices left: " + std::to_string(tracker_.DevicesLeft())));
  }
  if (!tracker_.Running()) Finish();
}

void TTrackIP::Finish() {
  timer_.stop();
  results_.HoldUpdates(true);
  results_.Clear();
  // Sorted as the header shows them: addresses, then device names.
  std::vector<TrackedAddress> rows = tracker_.Results();
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
  for (TrackedAddress& row : rows) {
    std::sort(row.devices.begin(), row.devices.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    const auto parent = AddTreeNode(results_, nullptr, TreeRowTree::kNoRow, row.address,
                                    std::to_string(row.devices.size()) + " devices", 0x1001, 4, nullptr);
    for (const TrackedDevice& device : row.devices) {
      const auto child =
          AddTreeNode(results_, nullptr, parent, "", device.name, device.flags, device.image, nullptr);
      results_.MutableRow(child)->id = static_cast<int32_t>(device.id);
    }
  }
  results_.HoldUpdates(false);
  resultView_->expandAll();
  Post(0, 1001);  // and down again
  panels_[0]->setText(QStringLiteral("Done"));
  panels_[1]->setText(Q(tracker_.Summary()));
  button_->setText(QStringLiteral("Search"));
  stopping_ = false;
}

void TTrackIP::RunToEnd() {
  while (timer_.isActive()) Slice();
}

std::string TTrackIP::StatusText(int panel) const {
  return panel >= 0 && panel < 2 ? panels_[panel]->text().toStdString() : std::string();
}

void TTrackIP::ShowStatusText(const std::string& text) { panels_[1]->setText(Q(text)); }

TTrackIP::SearchHeading TTrackIP::ShownHeading() const {
  const QAbstractButton* what = searchWhat_->checkedButton();
  return {address_->text().toStdString(),
          QtDatePicker::FromQDate(date_->date()).DateText().value_or(std::string()),
          what != nullptr ? what->text().toStdString() : std::string()};
}

bool TTrackIP::Copy1Click(bool html) {
  // The heading and the results as the window shows them; the plain form
  // ends its lines with "\r", the page with "<br>" and bold captions.
  const std::string lineEnd = html ? "<br>" : "\r";
  const auto caption = [html](const std::string& text) { return html ? "<b>" + text + ": </b>" : text + ": "; };
  const auto plain = [html](const std::string& text) { return html ? HtmlText(text) : text; };
  const SearchHeading heading = searched_.value_or(ShownHeading());
  const std::string lines = caption("Address") + plain(heading.address) + lineEnd + caption("Search back to") +
                            plain(heading.date) + lineEnd + caption("Search for") + plain(heading.what) + lineEnd;
  const std::vector<std::string> headers = {"Address", "Device"};
  const RowTextFunction cell = [this](TreeRowTree::RowId row, int column) {
    return resultModel_.data(resultModel_.IndexOf(row, column), Qt::DisplayRole).toString().toStdString();
  };
  const std::string title = windowTitle().toStdString();
  if (!html) {
    CopyAsText("\r" + title + "\r" + lines + "\rResults: \r\r" + RowTreeAsText(results_, headers, cell));
    return true;
  }
  return CopyAsHtml("copy.html", "Address Tracker", [&](HTMLEngine& page) {
    page.WriteLine(page.DivText(HtmlText(title), "color: blue; font-size: 16px; font-weight: bold;", "", "") +
                       "<ul>" + lines + "<b>Results</b><br><br>" + RowTreeAsHtmlTable(results_, headers, cell) +
                       "</ul>",
                   false);
  });
}

void TTrackIP::closeEvent(QCloseEvent* event) {
  if (Searching()) {
    event->ignore();  // a search runs: "Abort" first
    return;
  }
  TovaWindowBase::closeEvent(event);
}

}  // namespace qv
