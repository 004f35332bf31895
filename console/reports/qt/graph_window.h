// TGraphUI: the graph window, window kind 3 ("Visualization Engine", group
// 3): a list of graphs with check boxes and an options page beside the plot
// (a GraphPane), zoom buttons and a scroll bar, four status panels, the
// rotating information line and the copies of the data and the picture.
//
// Orders of group 3:
//   1  opens the trend file of the mounted database;
//   2  a graph (data; the order's payload owns it): extra 1 adds a copy,
//      any other extra takes the payload's graph over;
//   3  shows the window;
//   9  takes the graph (data) out of the list; the list's share of it is
//      dropped, so it lives on only where its sender still holds it.
// A frozen ("Stick") window declines all four; the broadcasts still reach
// it (TovaWindowBase). Closing frees every graph and hands the window to
// the registry.
//
// User-interface thread only.
#pragma once

#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "console/framework/qt/tova_window_base.h"
#include "console/information/graph_zoom.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QScrollBar;
class QTabWidget;

namespace qv {

class GraphEngine;
class GraphCollection;
class GraphPane;

// What the window needs of the console beyond its services.
struct GraphWindowContext {
  // The trend file of the mounted database ("<folder>/<name>.ys3").
  std::function<std::string()> trendFile;
  // The statistics folder that holds it (a configured folder, reached from
  // the data folder as OpenConfiguredFolder reaches it).
  std::function<std::string()> trendFolder;
  // Bit 10 of the engine option word: the engine writes the trend file.
  std::function<bool()> trendEnabled;
  // Appends a statistics file's series to the list: above 0 done, -8 not
  // opened, -10 corrupt, other values of 0 or less other failures. A
  // non-empty `folder` is the configured folder that holds the file: the
  // file is read in it as reached once (ReadGraphFileIn), and why it was
  // refused (not merely missing) goes to `refusal`. Empty:
  // ReadGraphFile, or ReadGraphFileIn for a folder.
  std::function<int32_t(const std::string& path, const std::string& folder, GraphCollection& list,
                        std::string& refusal)>
      readGraphFile;
};

class TGraphUI : public TovaWindowBase {
  Q_OBJECT

 public:
  static constexpr int kWidth = 753;
  static constexpr int kHeight = 496;
  static constexpr int kMinimumWidth = 320;
  static constexpr int kMinimumHeight = 150;
  static constexpr int kInformationMs = 2000;

  TGraphUI(TovaActiveEditor& entry, ConsoleServices& services, GraphWindowContext context);
  ~TGraphUI() override;

  // The registry's factory of kind 3.
  static WindowFactory Factory(ConsoleServices& services, GraphWindowContext context);

  GraphPane& Pane() { return *pane_; }
  // Status panel i (0 to 3).
  std::string StatusText(int panel) const;
  std::string RegressionInfo() const;
  QListWidget& List() { return *graphList_; }
  QScrollBar& ScrollBar() { return *scroll_; }

  // ---- commands (also the handlers of menus, buttons and keys) ----
  // Reads `path` (in `folder` as readGraphFile says); a refusal is said in a
  // box with the file's name.
  int32_t OpenGraphFile(const std::string& path, bool focus, const std::string& folder = {});
  void ZoomBy(int32_t step);
  // Delete on the list's focused row: every graph but a "Trend:" one.
  void DeleteFocusedGraph();
  // One information step (the timer's tick).
  void RotateInformation();
  // The information box with every line.
  void LaunchInformationWindow();
  void CopyDataToClipboard();
  bool CopyDataAsHtml();
  // The last rendering to the clipboard as a picture.
  void CopyPicture();
  void SetAllowMultipleGraphs(bool on);

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void ShowStatusText(const std::string& text) override;
  void closeEvent(QCloseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void BuildMenus();
  void Refreshed();
  void RebuildList();
  void ListItemChanged(QListWidgetItem* item);
  void ShowGraphOptions();
  void ChangeGraphOptions();
  GraphEngine* OptionsGraph() const;
  GraphEngine* FocusedGraph() const;
  void SetPanel(int panel, const std::string& text);

  GraphWindowContext context_;
  GraphPane* pane_ = nullptr;
  QWidget* graphsControl_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QListWidget* graphList_ = nullptr;
  QComboBox* graphOptions_ = nullptr;
  QComboBox* graphTypes_ = nullptr;
  QCheckBox* showRegression_ = nullptr;
  QCheckBox* interceptX_ = nullptr;
  QCheckBox* interceptY_ = nullptr;
  QCheckBox* showXAxis_ = nullptr;
  QCheckBox* showYAxis_ = nullptr;
  QCheckBox* tracking_ = nullptr;
  QCheckBox* autofitY_ = nullptr;
  QLabel* imageCaption_ = nullptr;
  QLabel* regressionInfo_ = nullptr;
  QLabel* status_[4] = {};
  QScrollBar* scroll_ = nullptr;
  QMenu* treeMenu_ = nullptr;
  QMenu* graphsMenu_ = nullptr;
  QActionGroup* graphsGroup_ = nullptr;
  QAction* allowMultiple_ = nullptr;
  QAction* xDescription_ = nullptr;
  QAction* yDescription_ = nullptr;
  QTimer timerInfo_;
  bool rebuilding_ = false;
};

}  // namespace qv
