#include "console/information/graph_pane.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <QClipboard>
#include <QGuiApplication>

#include "common/presentation/graph_engine.h"
#include "common/presentation/html_engine.h"
#include "console/framework/menu_mnemonics.h"
#include "console/framework/console_services.h"
#include "console/framework/tova_order.h"
#include "console/framework/private_copy_page.h"
#include "console/information/graph_data_copy.h"

namespace qv {

GraphPane::GraphPane(bool paneRole, TovaOrder* record, ConsoleServices* services, QLabel* trendLabel,
                     QWidget* parent)
    : QWidget(parent), pane_(paneRole), record_(record), services_(services), trendLabel_(trendLabel) {
  setCursor(Qt::CrossCursor);
  setMouseTracking(true);
  plot_.switches.pane = paneRole;
  if (!paneRole) {
    list_.SetPalette(GraphPlot::kPalette);
    return;
  }
  popUp = new QMenu(this);
  popUp->setObjectName(QStringLiteral("TreeMenu"));
  paneGroup_ = new QActionGroup(popUp);
  paneSeparator_ = popUp->addSeparator();
  connect(popUp->addAction(QStringLiteral("Graph information")), &QAction::triggered, this,
          [this] { ShowInformation(list_.Current()); });
  connect(popUp->addAction(QStringLiteral("View big graph")), &QAction::triggered, this, [this] { ViewBigGraph(); });
  // The copies are headed by the title of the window the pane is in.
  QMenu* copy = popUp->addMenu(QStringLiteral("Copy"));
  copy->addAction(QStringLiteral("Graph data"))->setEnabled(false);
  connect(copy->addAction(QStringLiteral("Clipboard")), &QAction::triggered, this,
          [this] { CopyDataToClipboard(window()->windowTitle().toStdString()); });
  connect(copy->addAction(QStringLiteral("HTML")), &QAction::triggered, this,
          [this] { CopyDataAsHtml(window()->windowTitle().toStdString()); });
  copy->addAction(QStringLiteral("Graph image"))->setEnabled(false);
  connect(copy->addAction(QStringLiteral("Clipboard")), &QAction::triggered, this, [this] { CopyPicture(); });
}

void GraphPane::ShowInformation(const GraphEngine* described) {
  if (list_.Current() == nullptr) return;
  if (information_.Lines().empty()) information_.Compute(described);
  if (services_ != nullptr && services_->messages != nullptr) {
    services_->messages->Show(information_.BoxText(), "Graph information", MessageButtons::kOk,
                              MessageIcon::kInformation);
  }
}

bool GraphPane::CopyDataToClipboard(const std::string& caption) {
  const GraphEngine* current = list_.Current();
  if (current == nullptr || services_ == nullptr || services_->clipboard == nullptr) return false;
  const Clock& clock = services_->clock != nullptr ? *services_->clock : SystemClock();
  services_->clipboard->SetText(GraphDataText(list_.Pointers(), *current, caption, clock));
  return true;
}

bool GraphPane::CopyDataAsHtml(const std::string& caption) {
  const GraphEngine* current = list_.Current();
  if (current == nullptr) return false;
  const Clock& clock = services_ != nullptr && services_->clock != nullptr ? *services_->clock : SystemClock();
  HTMLEngine html(clock, services_ != nullptr ? services_->shell : nullptr);
  const std::optional<std::string> path =
      FreshCopyPageOrSay(services_ != nullptr ? services_->messages : nullptr, "copy.html");
  if (!path) return false;
  return WriteGraphDataPage(html, *path, list_.Pointers(), *current, caption, clock) == HTMLEngine::kDone;
}

void GraphPane::CopyPicture() {
  RenderNow();
  if (!LastImage().isNull()) QGuiApplication::clipboard()->setImage(LastImage());
}

void GraphPane::FillPaneMenu() {
  if (paneSeparator_ == nullptr) return;
  for (QAction* action : popUp->actions()) {
    if (action == paneSeparator_) break;
    // A click on an entry refreshes the pane while the entry still runs.
    popUp->removeAction(action);
    paneGroup_->removeAction(action);
    action->deleteLater();
  }
  const GraphEngine* current = list_.Current();
  for (std::size_t i = 0; i < list_.Size(); ++i) {
    const GraphEngine* graph = list_.At(i);
    // A graph's name comes from the statistics file: an "&" in it shows as it is.
    auto* entry = new QAction(QString::fromStdString(EscapeMnemonics(graph->Name())), popUp);
    entry->setCheckable(true);
    entry->setChecked(graph == current);
    paneGroup_->addAction(entry);
    const int32_t id = graph->GraphId();
    connect(entry, &QAction::triggered, this, [this, id] { SelectGraph(id); });
    popUp->insertAction(paneSeparator_, entry);
  }
}

GraphPane::~GraphPane() = default;

int32_t GraphPane::AddGraphCopy(const GraphEngine* graph) {
  const int32_t added = list_.AddGraphCopy(graph);
  if (added > 0) RefreshGraphs();
  return added;
}

bool GraphPane::SelectGraph(int32_t id) {
  const bool current = list_.SelectGraph(id);
  plot_.MarkDirty();
  RefreshGraphs();
  return current;
}

int32_t GraphPane::RemoveGraph(int32_t id) {
  const int32_t left = list_.RemoveGraph(id);
  RefreshGraphs();
  return left;
}

int32_t GraphPane::SetTimeWindow(std::optional<int32_t> id, double maxY, double minY, double maxX, double minX) {
  for (std::size_t i = 0; i < list_.Size(); ++i) {
    GraphEngine* g = list_.At(i);
    if (id && g->GraphId() != *id) continue;
    g->SetViewWindow(minX, maxX, minY, maxY);
  }
  RefreshGraphs();
  return 1;
}

int32_t GraphPane::TrendValueAt(int32_t count, double* coefficient, double x) const {
  const GraphEngine* current = list_.Current();
  if (current == nullptr) return 0;
  return static_cast<int32_t>(current->TrendValueAt(count, x, coefficient));
}

void GraphPane::RefreshGraphs() {
  GraphEngine* current = list_.Refresh();
  FillPaneMenu();
  if (captionText) captionText(current != nullptr ? current->Name() : "[no graph]");
  if (refreshed) refreshed();
  if (current != nullptr) {
    show();
    Redraw();
  } else {
    hide();
  }
}

void GraphPane::Redraw() {
  plot_.MarkDirty();
  update();
}

void GraphPane::RenderNow() {
  GraphEngine* current = list_.Current();
  if (current == nullptr || list_.VisibleGraphCount() == 0) return;
  const std::vector<GraphEngine*> graphs = list_.Pointers();
  std::string trend;
  plot_.Render(graphs, current, width(), height(), TrendTime, trendLabel_ != nullptr ? &trend : nullptr);
  if (trendLabel_ != nullptr && !trend.empty()) trendLabel_->setText(QString::fromStdString(trend));
}

void GraphPane::ViewBigGraph() {
  GraphEngine* current = list_.Current();
  if (current == nullptr || record_ == nullptr) return;
  (void)record_->TakeOrders();
  auto copy = std::make_shared<GraphEngine>(*current);
  const auto data = reinterpret_cast<OrderValue>(copy.get());
  record_->Post(3, 2, data, 1, std::move(copy));
  record_->Post(3, 3, reinterpret_cast<OrderValue>(current), 0);
}

GraphZoom GraphPane::Zoom(int32_t step, GraphZoom now) {
  GraphEngine* current = list_.Current();
  if (current == nullptr || pane_) return now;
  const GraphZoom next = ZoomStep(step, now);
  ApplyZoomWindow(*current, next);
  RefreshGraphs();
  information_.Compute(current);
  return next;
}

void GraphPane::Scroll(GraphZoom zoom) {
  GraphEngine* current = list_.Current();
  if (current == nullptr) return;
  ApplyZoomWindow(*current, zoom);
  Redraw();
  information_.Compute(current);
}

void GraphPane::paintEvent(QPaintEvent*) {
  GraphEngine* current = list_.Current();
  if (current == nullptr || list_.VisibleGraphCount() == 0) return;
  RenderNow();
  QPainter painter(this);
  painter.drawImage(0, 0, plot_.Image());
  const auto tracking = plot_.DrawTrackingCross(painter, *current);
  if (tracking && statusText) statusText(3, *tracking);
}

void GraphPane::mouseMoveEvent(QMouseEvent* event) {
  GraphEngine* current = list_.Current();
  if (current == nullptr) return;
  const QPoint p = event->position().toPoint();
  const std::string text = plot_.TrackMouse(*current, p.x(), p.y());
  if (statusText) statusText(2, text);
  update();
}

void GraphPane::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && list_.Current() != nullptr) emit clickedAt(event->position().toPoint());
  QWidget::mousePressEvent(event);
}

void GraphPane::contextMenuEvent(QContextMenuEvent* event) {
  if (popUp != nullptr && !list_.Empty()) popUp->popup(event->globalPos());
}

}  // namespace qv
