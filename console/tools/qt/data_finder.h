// TDataFinder: the network search window, kind 8 ("Data Finder"). The first
// order it takes (1 files, 2 shares, 4 processes, 5 services, 6 codecs)
// fixes its kind: the page of that kind shows, the caption and the "Action"
// items follow. "Search" builds the kind's WQL query (NetworkSearchFields
// through the rules of console/tools), matches the device filter and posts
// one WQL job to the batch engine ({99, 1}, then {0, 1000}); a 1000 ms
// timer polls the job, merges each device's final result once into the
// result tree and, when the job ends, gives the busy count back ({0, 1001})
// and stores the histories. While a job runs the button aborts it.
//
// Closing while a job runs asks the engine to abort and hides the window:
// the poll goes on until the job is final, frees it, lowers the busy count
// once and only then closes, so that no job is left to write into a freed
// window and the main window's busy count is never left raised.
//
// Actions on a result row: files, shares and codecs open through the shell
// (an executable's folder instead of the file); processes and services post
// a method job ({99, 3}) whose poll shows "Completed: " + the method's
// answer, or "Failed: " + why when it was refused, failed or answered an
// error (ActionCompletionText).
//
// The connect-as credentials live in this window only; no copy, status text
// or log line holds the password.
//
// User-interface thread only.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/lists/client_list_settings.h"
#include "console/lists/v_list_view_handler.h"
#include "console/tools/connect_as.h"
#include "console/tools/network_search_query.h"
#include "platform/date_time.h"

namespace qv {

class BatchQuery;
class ClientSetupData;
class ListViewBinding;
class SearchResultMerge;
struct SearchMethodCall;

class SharePathMap;
class TSelectData;

class TDataFinder : public TovaWindowBase {
  Q_OBJECT

 public:
  // Shows the parameter dialog modally and answers its result
  // (QDialog::exec by default; tests answer it themselves).
  using DialogRunner = std::function<int(TSelectData&)>;

  static constexpr int kWidth = 696;
  static constexpr int kHeight = 512;
  static constexpr HelpTopic kHelpPage = HelpTopic::kFind;

  TDataFinder(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TDataFinder() override;

  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  // "Search": starts a search, or asks the running job to abort.
  void BuildSearch();
  // The timer's poll of the running job.
  void CheckSearch();
  void Button2Click();
  void ExecuteWMI();
  void Copy1Click(bool html);
  // An "Action" item on the selected result row.
  void PerformAction(int tag);
  // Selects the first result row under the device rows; false without one.
  bool SelectFirstResult();
  // Selects the first result row whose column `column` reads `text`.
  bool SelectResult(const std::string& column, const std::string& text);
  // Rebuilds "ResultPop" as it opens: the "Action" items enabled for the
  // selected row, then "-", "Collapse" and "Expand".
  void ResultPopPopup();
  void SetDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }

  SearchKind Kind() const { return kind_; }
  bool Running() const { return job_ != nullptr; }
  BatchQuery* Job() { return job_.get(); }
  const std::string& LatestQuery() const { return latestQuery_; }
  ConnectAsCredentials& Credentials() { return credentials_; }
  NetworkSearchFields Fields() const;
  std::string StatusText(int panel) const;

  // ---- controls (tests and the snapshot driver look at them) ----
  QComboBox& Field(const char* objectName);
  QComboBox& DeviceFilter() { return *filter_; }
  QLineEdit& Wql() { return *wql_; }
  QPushButton& SearchButton() { return *search_; }
  QPushButton& MonitorButton() { return *monitor_; }
  QGroupBox& ResultsBox() { return *results_; }
  QAction& AutoTimeout() { return *autoTimeout_; }
  QAction& IncludeOffline() { return *includeOffline_; }
  QAction& DeviceSecurity() { return *deviceSecurity_; }
  QMenu& ActionMenu() { return *actionMenu_; }
  QMenu& ResultPop() { return *resultPop_; }
  RowTreeView& List() { return *view_; }
  RowTree& Tree() { return tree_; }
  QCheckBox& SizeCheck() { return *sizeCheck_; }
  QSpinBox& SizeEdit() { return *sizeEdit_; }
  QListWidget& ShareTypes() { return *shareTypes_; }
  QCheckBox& PriorityCheck() { return *priorityCheck_; }
  QTimer& Timer() { return timer_; }

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void ShowStatusText(const std::string& text) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QGroupBox* BuildFilePage();
  QGroupBox* BuildSharePage();
  QGroupBox* BuildProcessPage();
  QGroupBox* BuildServicePage();
  QGroupBox* BuildCodecPage();
  QComboBox* AddCombo(QGroupBox& page, const char* label, const char* name, int history);
  void BuildMenus();
  void SetupActionMenu();
  void SetupResultColumns();
  void SetSearching(bool on);
  void FinishJob();
  void SaveSearchHistories();
  void LoadHistories();
  void PostMethod(const SearchMethodCall& call, const std::string& device);
  void OpenResultFile(int tag, const std::string& device, const std::string& name);
  void CopyOrDeleteFile(int tag, const std::string& device, const std::string& name);
  // The parameter dialog of `mode` under `caption` (empty: the mode's);
  // false when it was not confirmed.
  bool RunSelectData(TSelectData& dialog, const std::string& caption);
  // Enables the "Action" items for the selected row.
  void UpdateActionEnabling();
  bool ActionEnabled(int tag) const;

  ClientSetupData& settings_;
  DialogRunner runDialog_;
  ClientListSettings listSettings_;
  VListViewHandler handler_;
  RowTree tree_;
  RowTreeModel model_{tree_};
  std::unique_ptr<ListViewBinding> binding_;
  SearchKind kind_ = SearchKind::kNone;
  std::string latestQuery_;
  std::shared_ptr<std::string> monitorCaption_;
  std::shared_ptr<std::string> wmiQuery_;
  ConnectAsCredentials credentials_;
  std::unique_ptr<BatchQuery> job_;
  std::unique_ptr<SearchResultMerge> merge_;
  bool action_ = false;
  bool closeAfterJob_ = false;
  DateTime start_;
  QTimer timer_;
  std::array<QGroupBox*, 7> pages_{};
  std::vector<std::pair<QComboBox*, int>> historyFields_;
  QComboBox* filter_ = nullptr;
  QLineEdit* wql_ = nullptr;
  QPushButton* search_ = nullptr;
  QPushButton* monitor_ = nullptr;
  QGroupBox* results_ = nullptr;
  RowTreeView* view_ = nullptr;
  QCheckBox* sizeCheck_ = nullptr;
  QGroupBox* sizeBox_ = nullptr;
  QRadioButton* sizeAbove_ = nullptr;
  QSpinBox* sizeEdit_ = nullptr;
  QComboBox* sizeUnit_ = nullptr;
  QCheckBox* excludeDirs_ = nullptr;
  QCheckBox* shareCheck_ = nullptr;
  QListWidget* shareTypes_ = nullptr;
  QCheckBox* priorityCheck_ = nullptr;
  QGroupBox* priorityBox_ = nullptr;
  QComboBox* priority_ = nullptr;
  QRadioButton* priorityAbove_ = nullptr;
  QCheckBox* excludeVideo_ = nullptr;
  QCheckBox* excludeAudio_ = nullptr;
  QAction* autoTimeout_ = nullptr;
  QAction* includeOffline_ = nullptr;
  QAction* deviceSecurity_ = nullptr;
  QMenu* actionMenu_ = nullptr;
  QMenu* resultPop_ = nullptr;
  std::array<QLabel*, 4> panels_{};
};

}  // namespace qv
