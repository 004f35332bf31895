#include "console/reports/qt/graph_window.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "common/presentation/graph_engine.h"
#include "common/presentation/graph_file_reader.h"
#include "console/framework/menu_mnemonics.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/elided_label.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/information/graph_pane.h"
#include "platform/data_folder.h"
#include "platform/trusted_link.h"

namespace qv {
namespace {

constexpr const char* kUnnamedCaption = "Quorvantis Server Monitoring visualization";
constexpr int kGraphIdRole = Qt::UserRole + 1;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The statistics-file reader's series, owned by the window's list.
int32_t ReadStatisticsInto(const std::string& path, const std::string& folder, GraphCollection& list,
                           std::string& refusal) {
  std::vector<std::unique_ptr<GraphEngine>> graphs;
  int32_t result = -8;
  if (folder.empty()) {
    result = ReadGraphFile(path, graphs);
  } else if (auto held = OpenConfiguredFolder(folder, DataFolder().string(), false); !held) {
    if (held.GetStatus().Code() != StatusCode::kNotFound) refusal = held.GetStatus().Text();
  } else {
    result = ReadGraphFileIn(held->Get(), path, graphs, nullptr, nullptr, &refusal);
  }
  for (auto& g : graphs) list.Adopt(std::shared_ptr<GraphEngine>(std::move(g)));
  return result;
}

}  // namespace

WindowFactory TGraphUI::Factory(ConsoleServices& services, GraphWindowContext context) {
  return [&services, context](TovaActiveEditor& entry) -> TovaWindow* {
    return new TGraphUI(entry, services, context);
  };
}

TGraphUI::TGraphUI(TovaActiveEditor& entry, ConsoleServices& services, GraphWindowContext context)
    : TovaWindowBase(entry, services), context_(std::move(context)) {
  if (!context_.readGraphFile) context_.readGraphFile = ReadStatisticsInto;
  setObjectName(QStringLiteral("GraphUI"));
  setWindowTitle(QStringLiteral("Visualization"));
  resize(kWidth, kHeight);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  // Centred on the desktop, as the other windows open.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
  }
  SetEscapeCloses(true);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* menuBar = new QMenuBar(this);
  outer->setMenuBar(menuBar);
  auto* middle = new QHBoxLayout();
  outer->addLayout(middle, 1);

  // The graph list and options.
  graphsControl_ = new QWidget(this);
  graphsControl_->setFixedWidth(215);
  graphsControl_->setToolTip(QStringLiteral("Tip: This panel can be detached"));
  auto* graphsLayout = new QVBoxLayout(graphsControl_);
  graphsLayout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget(graphsControl_);
  graphsLayout->addWidget(tabs_);
  graphList_ = new QListWidget(tabs_);
  tabs_->addTab(graphList_, QStringLiteral("Graphs"));
  auto* options = new QWidget(tabs_);
  auto* optionsLayout = new QVBoxLayout(options);
  graphOptions_ = new QComboBox(options);
  graphOptions_->setObjectName(QStringLiteral("GraphOptions"));
  graphTypes_ = new QComboBox(options);
  graphTypes_->setObjectName(QStringLiteral("GraphTypeList"));
  for (int32_t type = 0; type < GraphPlot::kChoosableTypes; ++type) {
    graphTypes_->addItem(QString::fromStdString(GraphPlot::TypeCaption(type)));
  }
  showRegression_ = new QCheckBox(QStringLiteral("Show regression graph"), options);
  interceptX_ = new QCheckBox(QStringLiteral("Interception with X axis"), options);
  interceptY_ = new QCheckBox(QStringLiteral("Interception with Y axis"), options);
  showXAxis_ = new QCheckBox(QStringLiteral("Show X-axis"), options);
  showYAxis_ = new QCheckBox(QStringLiteral("Show Y-axis"), options);
  tracking_ = new QCheckBox(QStringLiteral("Tracking"), options);
  autofitY_ = new QCheckBox(QStringLiteral("Autofit Y-axis"), options);
  autofitY_->setChecked(true);
  optionsLayout->addWidget(graphOptions_);
  optionsLayout->addWidget(new QLabel(QStringLiteral("Graph type"), options));
  optionsLayout->addWidget(graphTypes_);
  for (QCheckBox* box : {showRegression_, interceptX_, interceptY_, showXAxis_, showYAxis_, tracking_, autofitY_}) {
    optionsLayout->addWidget(box);
  }
  optionsLayout->addStretch(1);
  tabs_->addTab(options, QStringLiteral("Options"));
  middle->addWidget(graphsControl_);

  // The plot with its caption and scroll bar.
  auto* imagePanel = new QWidget(this);
  auto* imageLayout = new QVBoxLayout(imagePanel);
  imageLayout->setContentsMargins(0, 0, 0, 0);
  imageCaption_ = new ElidedLabel(imagePanel, QStringLiteral("Visualization engine v3.2"));
  imageCaption_->setAlignment(Qt::AlignCenter);
  pane_ = new GraphPane(false, entry.record, &Services(), nullptr, imagePanel);
  QFont font(QStringLiteral("Arial Narrow"), 8);
  pane_->setFont(font);
  scroll_ = new QScrollBar(Qt::Horizontal, imagePanel);
  scroll_->setRange(1, 100);
  scroll_->setPageStep(100);
  scroll_->setValue(1);
  imageLayout->addWidget(imageCaption_);
  imageLayout->addWidget(pane_, 1);
  imageLayout->addWidget(scroll_);
  middle->addWidget(imagePanel, 1);

  // Information line and zoom.
  auto* bottom = new QHBoxLayout();
  auto* infoIcon = new QToolButton(this);
  ShowConsoleImage(*infoIcon, 6);
  infoIcon->setToolTip(QStringLiteral("Additional information"));
  regressionInfo_ = new ElidedLabel(this);
  regressionInfo_->setFont(QFont(QStringLiteral("Arial"), 8));
  auto* zoom = new QGroupBox(QStringLiteral("Zoom"), this);
  auto* zoomLayout = new QHBoxLayout(zoom);
  const struct {
    const char* caption;
    int32_t step;
  } buttons[] = {{"In", 1}, {"All", 0}, {"Out", -1}};
  for (const auto& b : buttons) {
    auto* button = new QPushButton(QString::fromLatin1(b.caption), zoom);
    zoomLayout->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, step = b.step] { ZoomBy(step); });
  }
  bottom->addWidget(infoIcon);
  bottom->addWidget(regressionInfo_, 1);
  bottom->addWidget(zoom);
  outer->addLayout(bottom);

  auto* statusBar = new QHBoxLayout();
  const int widths[] = {60, 80, 300, 50};
  const char* texts[] = {"Total", "Shown", "XY", ""};
  for (int i = 0; i < 4; ++i) {
    status_[i] = new ElidedLabel(this, QString::fromLatin1(texts[i]));
    status_[i]->setMinimumWidth(widths[i]);
    statusBar->addWidget(status_[i], i == 3 ? 1 : 0);
  }
  outer->addLayout(statusBar);

  BuildMenus();

  pane_->statusText = [this](int panel, const std::string& text) { SetPanel(panel, text); };
  pane_->refreshed = [this] { Refreshed(); };
  pane_->captionText = [this](const std::string& text) { imageCaption_->setText(Q(text)); };
  pane_->popUp = treeMenu_;
  pane_->hide();
  connect(pane_, &GraphPane::clickedAt, this, [this](QPoint at) {
    const GraphEngine* current = pane_->Current();
    if (current == nullptr) return;
    const GraphPlot& plot = pane_->Plot();
    const std::string text = "(X; Y) : (" + current->FormatXValue(false, plot.MouseTime()) + "; " +
                             current->FormatYValue(false, false, plot.MouseValue()) + ")";
    QToolTip::showText(pane_->mapToGlobal(at + QPoint(0, 8)), PlainToolTip(current->Name() + "\n" + text), pane_, QRect(),
                       5000);
  });
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
    pane_->Scroll({value, scroll_->pageStep()});
  });
  connect(infoIcon, &QToolButton::clicked, this, [this] { LaunchInformationWindow(); });
  connect(graphList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { ListItemChanged(item); });
  connect(graphOptions_, &QComboBox::currentIndexChanged, this, [this] { ShowGraphOptions(); });
  connect(graphTypes_, &QComboBox::activated, this, [this] { ChangeGraphOptions(); });
  for (QCheckBox* box : {showRegression_, interceptX_, interceptY_, showXAxis_, showYAxis_, tracking_}) {
    connect(box, &QCheckBox::clicked, this, [this] { ChangeGraphOptions(); });
  }
  connect(autofitY_, &QCheckBox::clicked, this, [this](bool on) {
    pane_->Plot().switches.autofitY = on;
    pane_->Redraw();
  });

  timerInfo_.setInterval(kInformationMs);
  connect(&timerInfo_, &QTimer::timeout, this, [this] { RotateInformation(); });
  timerInfo_.start();
  pane_->RefreshGraphs();
}

TGraphUI::~TGraphUI() = default;

void TGraphUI::BuildMenus() {
  auto* bar = qobject_cast<QMenuBar*>(layout()->menuBar());
  GraphPlotSwitches& switches = pane_->Plot().switches;
  const auto toggle = [this](QMenu* menu, const char* caption, bool checked, std::function<void(bool)> apply) {
    QAction* action = menu->addAction(QString::fromLatin1(caption));
    action->setCheckable(true);
    action->setChecked(checked);
    connect(action, &QAction::toggled, this, [this, apply](bool on) {
      apply(on);
      pane_->Redraw();
    });
    return action;
  };
  const auto addCopies = [this](QMenu* menu) {
    QMenu* copy = menu->addMenu(QStringLiteral("Copy"));
    copy->addAction(QStringLiteral("Graph data"))->setEnabled(false);
    connect(copy->addAction(QStringLiteral("Clipboard")), &QAction::triggered, this, [this] { CopyDataToClipboard(); });
    connect(copy->addAction(QStringLiteral("HTML")), &QAction::triggered, this, [this] { CopyDataAsHtml(); });
    copy->addAction(QStringLiteral("Graph image"))->setEnabled(false);
    connect(copy->addAction(QStringLiteral("Clipboard")), &QAction::triggered, this, [this] { CopyPicture(); });
  };

  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  QAction* showList = toggle(options, "Show Graph list", true, [this](bool on) { graphsControl_->setVisible(on); });
  connect(options, &QMenu::aboutToShow, this, [this, showList] { showList->setChecked(graphsControl_->isVisible()); });
  toggle(options, "Show description", true, [&switches](bool on) { switches.showDescription = on; });
  QMenu* textFont = options->addMenu(QStringLiteral("Text font"));
  QMenu* fontMenu = textFont->addMenu(QStringLiteral("Font"));
  auto* fonts = new QActionGroup(this);
  for (const char* name : {"Arial", "Arial Narrow", "Calibri", "Century Gothic", "Courier New", "Garamond", "Gisha",
                           "Tahoma", "Times New Roman"}) {
    QAction* a = fontMenu->addAction(QString::fromLatin1(name));
    a->setCheckable(true);
    a->setChecked(std::string(name) == "Arial");
    fonts->addAction(a);
    connect(a, &QAction::triggered, this, [this, name] {
      pane_->Plot().SetFont(QString::fromLatin1(name), pane_->Plot().Font().pointSize());
      pane_->Redraw();
    });
  }
  QMenu* sizeMenu = textFont->addMenu(QStringLiteral("Size"));
  auto* sizes = new QActionGroup(this);
  for (const int size : {8, 10, 12}) {
    QAction* a = sizeMenu->addAction(QString::number(size));
    a->setCheckable(true);
    a->setChecked(size == 8);
    sizes->addAction(a);
    connect(a, &QAction::triggered, this, [this, size] {
      pane_->Plot().SetFont(pane_->Plot().Font().family(), size);
      pane_->Redraw();
    });
  }
  addCopies(options);
  QMenu* load = options->addMenu(QStringLiteral("Load"));
  connect(load->addAction(QStringLiteral("Open graph file")), &QAction::triggered, this, [this] {
    if (Services().files == nullptr) return;
    const auto path = Services().files->OpenFileName("Open graph file", "YDB Statistics file|*.ys3|Other files|*.*", "");
    if (!path) return;
    OpenGraphFile(*path, false);
    pane_->RefreshGraphs();
  });
  connect(options->addAction(QStringLiteral("Close")), &QAction::triggered, this, [this] { close(); });

  graphsMenu_ = bar->addMenu(QStringLiteral("Graphs"));
  graphsGroup_ = new QActionGroup(this);
  QMenu* xAxis = bar->addMenu(QStringLiteral("X-Axis"));
  toggle(xAxis, "Labels", true, [&switches](bool on) { switches.xLabels = on; });
  xDescription_ = toggle(xAxis, "Description", false, [&switches](bool on) { switches.xDescription = on; });
  QMenu* yAxis = bar->addMenu(QStringLiteral("Y-Axis"));
  toggle(yAxis, "Labels", true, [&switches](bool on) { switches.yLabels = on; });
  yDescription_ = toggle(yAxis, "Description", false, [&switches](bool on) { switches.yDescription = on; });
  toggle(yAxis, "Maximum", false, [&switches](bool on) { switches.maximum = on; });
  toggle(yAxis, "Minimum", false, [&switches](bool on) { switches.minimum = on; });
  bar->addAction(StickAction());
  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  QAction* helpItem = help->addAction(QStringLiteral("Help"));
  helpItem->setShortcut(Qt::Key_F1);
  connect(helpItem, &QAction::triggered, this, [this] { OpenHelp(HelpTopic::kVisual); });

  treeMenu_ = new QMenu(this);
  allowMultiple_ = treeMenu_->addAction(QStringLiteral("Allow multiple graphs"));
  allowMultiple_->setCheckable(true);
  allowMultiple_->setChecked(true);
  connect(allowMultiple_, &QAction::toggled, this, [this](bool on) { SetAllowMultipleGraphs(on); });
  treeMenu_->addSeparator();
  connect(treeMenu_->addAction(QStringLiteral("Graph information")), &QAction::triggered, this,
          [this] { LaunchInformationWindow(); });
  addCopies(treeMenu_);
  connect(treeMenu_->addAction(QStringLiteral("Close")), &QAction::triggered, this, [this] { close(); });
}

int32_t TGraphUI::HandleOwnOrder(const TovaOrderItem& order) {
  switch (order.command) {
    case 1: {
      show();
      const std::string path = context_.trendFile ? context_.trendFile() : std::string();
      OpenGraphFile(path, true, context_.trendFolder ? context_.trendFolder() : std::string());
      pane_->RefreshGraphs();
      return 1;
    }
    case 2: {
      auto* graph = reinterpret_cast<GraphEngine*>(order.data);
      if (graph == nullptr) return 1;
      if (order.extra == 1) {
        pane_->Graphs().AddGraphCopy(graph);
      } else if (order.payload != nullptr && order.payload.get() == graph) {
        pane_->Graphs().Adopt(std::static_pointer_cast<GraphEngine>(order.payload));
      } else {
        pane_->Graphs().Adopt(std::shared_ptr<GraphEngine>(graph));  // handed over as a plain pointer
      }
      xDescription_->setChecked(graph->ShowXDescription());
      yDescription_->setChecked(graph->ShowYDescription());
      show();
      pane_->RefreshGraphs();
      activateWindow();
      return 1;
    }
    case 3:
      show();
      pane_->RefreshGraphs();
      return 1;
    case 9: {
      const auto* graph = reinterpret_cast<const GraphEngine*>(order.data);
      if (!pane_->Graphs().Take(graph)) return 0;
      show();
      pane_->RefreshGraphs();
      if (pane_->Graphs().VisibleGraphCount() == 0) close();
      return 1;
    }
    default:
      return 0;
  }
}

int32_t TGraphUI::OpenGraphFile(const std::string& path, bool focus, const std::string& folder) {
  std::string refusal;
  const int32_t result = context_.readGraphFile(path, folder, pane_->Graphs(), refusal);
  if (!refusal.empty() && Services().messages != nullptr) {
    Services().messages->Show("The statistics file was not opened:\n\n" + refusal, "Visualization",
                              MessageButtons::kOk, MessageIcon::kWarning);
  }
  if (context_.trendEnabled && !context_.trendEnabled() && Services().messages != nullptr) {
    Services().messages->Show("The trend graph is currently disabled", "Visualization", MessageButtons::kOk,
                              MessageIcon::kInformation);
  }
  if (result == -10) {
    SetPanel(3, "Error: The statistics file is corrupt.");
  } else if (result == -8) {
    SetPanel(3, "The statistics file could not be opened");
  } else if (result <= 0) {
    SetPanel(3, "Error: The file could not be loaded");
  } else if (focus) {
    activateWindow();
  }
  return result;
}

void TGraphUI::Refreshed() {
  GraphCollection& list = pane_->Graphs();
  GraphEngine* current = list.Current();
  RebuildList();
  ShowGraphOptions();
  SetPanel(0, list.Empty() ? "No graphs" : std::to_string(list.Size()) + " graphs");
  const int32_t visible = list.VisibleGraphCount();
  SetPanel(1, std::to_string(visible) + (visible <= 1 ? " graph" : " graphs") + " shown");
  if (current == nullptr) {
    regressionInfo_->clear();
    return;
  }
  setWindowTitle(current->Name().empty() ? QString::fromLatin1(kUnnamedCaption) : Q(current->Name()));
  if (current->RegressionShown()) {
    current->UpdateRegressionText();
    regressionInfo_->setText(Q(current->RegressionText()));
  } else {
    regressionInfo_->setText(Q(current->Name() + ": " + pane_->Information().Line(false, current, FocusedGraph())));
  }
}

void TGraphUI::RebuildList() {
  GraphCollection& list = pane_->Graphs();
  rebuilding_ = true;
  graphList_->clear();
  graphOptions_->clear();
  for (QAction* a : graphsMenu_->actions()) {
    graphsGroup_->removeAction(a);
    delete a;
  }
  for (std::size_t i = 0; i < list.Size(); ++i) {
    GraphEngine* g = list.At(i);
    auto* item = new QListWidgetItem(Q(g->Name()), graphList_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(g->Visible() ? Qt::Checked : Qt::Unchecked);
    item->setData(kGraphIdRole, g->GraphId());
    QFont font = item->font();
    font.setBold(g->Selected());
    item->setFont(font);
    if (g->Colour() != 0) item->setForeground(GraphPlot::GraphColour(g->Colour()));
    graphOptions_->addItem(Q(g->Name()), g->GraphId());
    if (g->Selected()) graphOptions_->setCurrentIndex(static_cast<int>(i));
    // A graph's name comes from the statistics file: an "&" in it shows as it is.
    QAction* entry = graphsMenu_->addAction(Q(EscapeMnemonics(g->Name())));
    entry->setCheckable(true);
    entry->setChecked(g->Selected());
    graphsGroup_->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, id = g->GraphId()] { pane_->SelectGraph(id); });
  }
  rebuilding_ = false;
}

void TGraphUI::ListItemChanged(QListWidgetItem* item) {
  if (rebuilding_) return;
  SetPanel(2, "");
  SetPanel(3, "");
  GraphEngine* g = pane_->Graphs().FindById(item->data(kGraphIdRole).toInt());
  if (g == nullptr) return;
  pane_->Plot().MarkDirty();
  if (allowMultiple_->isChecked()) {
    g->SetVisible(item->checkState() == Qt::Checked);
    QTimer::singleShot(0, this, [this] { pane_->RefreshGraphs(); });
  } else {
    const int32_t id = g->GraphId();
    QTimer::singleShot(0, this, [this, id] { pane_->SelectGraph(id); });
  }
}

GraphEngine* TGraphUI::OptionsGraph() const {
  if (graphOptions_->currentIndex() < 0) return nullptr;
  return pane_->Graphs().FindById(graphOptions_->currentData().toInt());
}

GraphEngine* TGraphUI::FocusedGraph() const {
  const QListWidgetItem* item = graphList_->currentItem();
  GraphEngine* g = item != nullptr ? pane_->Graphs().FindById(item->data(kGraphIdRole).toInt()) : nullptr;
  return g != nullptr ? g : pane_->Current();
}

void TGraphUI::ShowGraphOptions() {
  const GraphEngine* g = OptionsGraph();
  if (g == nullptr) return;
  const int32_t type = g->GraphType();
  const bool choosable = type >= 0 && type < GraphPlot::kChoosableTypes;
  graphTypes_->setEnabled(choosable);
  graphTypes_->setCurrentIndex(choosable ? type : -1);
  // A fixed type (a bar graph) is not in the list: the disabled box still
  // names it rather than showing nothing.
  graphTypes_->setPlaceholderText(choosable ? QString() : QString::fromStdString(GraphPlot::TypeCaption(type)));
  showRegression_->setChecked(g->RegressionShown());
  interceptX_->setChecked(g->XAxisCrossingShown());
  interceptY_->setChecked(g->YAxisCrossingShown());
  tracking_->setChecked(g->Tracking());
  showXAxis_->setChecked(g->ShowXAxis());
  showYAxis_->setChecked(g->ShowYAxis());
  interceptX_->setEnabled(showRegression_->isChecked());
  interceptY_->setEnabled(showRegression_->isChecked());
}

void TGraphUI::ChangeGraphOptions() {
  GraphEngine* g = OptionsGraph();
  if (g == nullptr) return;
  bool changed = false;
  const auto set = [&changed](bool now, bool wanted, auto apply) {
    if (now != wanted) {
      apply(wanted);
      changed = true;
    }
  };
  if (graphTypes_->isEnabled() && graphTypes_->currentIndex() >= 0 && g->GraphType() != graphTypes_->currentIndex()) {
    const int32_t before = g->GraphType();
    g->SetGraphType(graphTypes_->currentIndex());
    changed = changed || before != g->GraphType();
  }
  set(g->RegressionShown(), showRegression_->isChecked(), [g](bool on) { g->SetRegressionShown(on); });
  set(g->XAxisCrossingShown(), interceptX_->isChecked(), [g](bool on) { g->SetXAxisCrossingShown(on); });
  set(g->YAxisCrossingShown(), interceptY_->isChecked(), [g](bool on) { g->SetYAxisCrossingShown(on); });
  set(g->Tracking(), tracking_->isChecked(), [g](bool on) { g->SetTracking(on); });
  set(g->ShowXAxis(), showXAxis_->isChecked(), [g](bool on) { g->SetShowXAxis(on); });
  set(g->ShowYAxis(), showYAxis_->isChecked(), [g](bool on) { g->SetShowYAxis(on); });
  interceptX_->setEnabled(showRegression_->isChecked());
  interceptY_->setEnabled(showRegression_->isChecked());
  if (changed) pane_->Redraw();
}

void TGraphUI::ZoomBy(int32_t step) {
  const GraphZoom zoom = pane_->Zoom(step, {scroll_->value(), scroll_->pageStep()});
  const QSignalBlocker block(scroll_);
  scroll_->setRange(1, 100);
  scroll_->setPageStep(zoom.page);
  scroll_->setSingleStep(1);
  scroll_->setValue(zoom.position);
}

void TGraphUI::DeleteFocusedGraph() {
  const QListWidgetItem* item = graphList_->currentItem();
  if (item == nullptr) return;
  GraphEngine* g = pane_->Graphs().FindById(item->data(kGraphIdRole).toInt());
  if (g == nullptr || g->Name().rfind("Trend:", 0) == 0) return;
  pane_->RemoveGraph(g->GraphId());
}

void TGraphUI::RotateInformation() {
  GraphEngine* current = pane_->Current();
  if (current == nullptr || current->RegressionShown()) return;
  regressionInfo_->setText(Q(current->Name() + ": " + pane_->Information().Line(true, current, FocusedGraph())));
}

void TGraphUI::LaunchInformationWindow() { pane_->ShowInformation(FocusedGraph()); }

void TGraphUI::CopyDataToClipboard() { pane_->CopyDataToClipboard(windowTitle().toStdString()); }

bool TGraphUI::CopyDataAsHtml() { return pane_->CopyDataAsHtml(windowTitle().toStdString()); }

void TGraphUI::CopyPicture() { pane_->CopyPicture(); }

void TGraphUI::SetAllowMultipleGraphs(bool on) {
  pane_->Graphs().allowMultiple = on;
  if (allowMultiple_->isChecked() != on) allowMultiple_->setChecked(on);
  pane_->RefreshGraphs();
}

std::string TGraphUI::StatusText(int panel) const {
  return panel >= 0 && panel < 4 ? status_[panel]->text().toStdString() : std::string();
}

std::string TGraphUI::RegressionInfo() const { return regressionInfo_->text().toStdString(); }

void TGraphUI::SetPanel(int panel, const std::string& text) {
  if (panel >= 0 && panel < 4) status_[panel]->setText(Q(text));
}

void TGraphUI::ShowStatusText(const std::string& text) { SetPanel(3, text); }

void TGraphUI::closeEvent(QCloseEvent* event) {
  pane_->Graphs().Clear();
  pane_->RefreshGraphs();
  TovaWindowBase::closeEvent(event);
}

void TGraphUI::keyReleaseEvent(QKeyEvent* event) {
  const bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
  if (keypad && event->key() == Qt::Key_Asterisk) {
    ZoomBy(0);
  } else if (keypad && event->key() == Qt::Key_Minus) {
    ZoomBy(-1);
  } else if (keypad && event->key() == Qt::Key_Plus) {
    ZoomBy(1);
  } else if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && graphList_->hasFocus()) {
    DeleteFocusedGraph();
  } else {
    TovaWindowBase::keyReleaseEvent(event);
  }
}

}  // namespace qv
