// TAnalysisUI: the data analysis window, window kind 6 ("Data analysis",
// group 6). The left side holds the report list ("Reports") and the filter
// page ("Filter"); the right side the result tree BreakList: groups (bold)
// with their members, the member texts in the column "Items". Both trees are
// RowTreeViews bound to the window's VListViewHandler.
//
// Orders of group 6: the first report-list row whose value equals the
// command is selected, which runs that report; the window shows itself. The
// main window's {6, 0} matches no row and only shows the window. A frozen
// window declines them (another opens).
//
// On a restricted console whose restriction word has the data analysis bit
// the window is not enabled: it answers every order 0 and its Status is -2,
// so the registry closes it at its next refresh and it never shows.
//
// The reports, the filter rules and the copies' contents live in
// DataAnalysis (console/reports/data_analysis.h); this class only shows
// them. Members open through {1, 1, id} (devices) and {2, 1, id} (users);
// "Domain report" replaces the record's orders with {16, 1}.
//
// User-interface thread only; the list settings outlive the window.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <array>
#include <memory>
#include <string>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/lists/v_list_view_handler.h"
#include "console/reports/data_analysis.h"

namespace qv {

class ClientSetupData;
class ListSettings;
class ListViewBinding;

class TAnalysisUI : public TovaWindowBase {
  Q_OBJECT

 public:
  static constexpr int kWidth = 666;
  static constexpr int kHeight = 506;
  static constexpr int kMinimumWidth = 600;
  static constexpr int kMinimumHeight = 450;
  static constexpr HelpTopic kHelpPage = HelpTopic::kDataAnalysis;
  static constexpr const char* kCopyFile = "copy.html";

  TAnalysisUI(TovaActiveEditor& entry, ConsoleServices& services, ListSettings& settings);
  ~TAnalysisUI() override;

  // The registry's factory of kind 6, over the console's settings object.
  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  int32_t HandleOrder(const TovaOrderItem& order) override;

  DataAnalysis& Analysis() { return analysis_; }
  bool Enabled() const { return enabled_; }

  // ---- commands ----
  // Selects the report row (ReportListChange runs it).
  void SelectReport(TreeRowTree::RowId row);
  // The first report-list row whose value is `value`; kNoRow when none.
  TreeRowTree::RowId ReportRow(int32_t value) const;
  void RunReport(int id);
  // BreakListDblClick on a result row.
  void OpenMember(TreeRowTree::RowId row);
  // The copies: HTML page (html) or clipboard text.
  void CopyResult(bool html);
  void DomainReport();
  // TypeMenu and DomainMenu, built on their first pop-up.
  QMenu& TypeMenu();
  QMenu& DomainMenu();
  // "Clear filter".
  void ClearFilterClick();
  std::string StatusText(int panel) const;

  // ---- controls (tests and the snapshot driver look at them) ----
  RowTreeView& ReportList() { return *reportView_; }
  RowTreeView& BreakList() { return *breakView_; }
  RowTree& ResultTree() { return resultTree_; }
  QTabWidget& Pages() { return *pages_; }
  QLineEdit& TypeFilter() { return *typeFilter_; }
  QLineEdit& DomainFilter() { return *domainFilter_; }
  QLineEdit& DeviceFilter() { return *deviceFilter_; }
  QLineEdit& UserFilter() { return *userFilter_; }
  QCheckBox& DomainKind(DomainKindBox box) { return *kinds_[static_cast<std::size_t>(box)]; }
  QCheckBox& IncludeOffline() { return *includeOffline_; }
  QCheckBox& IncludeObsolete() { return *includeObsolete_; }
  QAction& ServicePackOption() { return *servicePack_; }
  QAction& FutureDatesOption() { return *futureDates_; }
  QMenu& ReportOptions() { return *reportOptions_; }

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void ShowStatusText(const std::string& text) override;
  void CopyFocusedCell() override;

 private:
  void BuildMenus();
  void BuildFilterPage(QWidget& page);
  void ReportListChange(TreeRowTree::RowId row);
  // TypeChanceClick: the filter page read into the filter, the report run.
  void FilterChanged(bool obsoleteBox);
  void ReadFilterPage();
  void ShowStatusPanels();
  void BuildTypeMenu();
  void BuildDomainMenu();

  ListSettings& settings_;
  VListViewHandler handler_;
  RowTree reportTree_;
  RowTreeModel reportModel_{reportTree_};
  RowTree resultTree_;
  RowTreeModel resultModel_{resultTree_};
  DataAnalysis analysis_{settings_, resultTree_};
  std::unique_ptr<ListViewBinding> reportBinding_;
  std::unique_ptr<ListViewBinding> resultBinding_;
  bool enabled_ = true;
  bool syncing_ = false;
  RowTreeView* reportView_ = nullptr;
  RowTreeView* breakView_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QLineEdit* typeFilter_ = nullptr;
  QLineEdit* domainFilter_ = nullptr;
  QLineEdit* deviceFilter_ = nullptr;
  QLineEdit* userFilter_ = nullptr;
  std::array<QCheckBox*, 4> kinds_{};
  QCheckBox* includeOffline_ = nullptr;
  QCheckBox* includeObsolete_ = nullptr;
  QMenu* typeMenu_ = nullptr;
  QMenu* domainMenu_ = nullptr;
  QMenu* reportOptions_ = nullptr;
  QAction* servicePack_ = nullptr;
  QAction* futureDates_ = nullptr;
  std::array<QLabel*, 3> panels_{};
};

}  // namespace qv
