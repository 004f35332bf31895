// TDomainReport: the domain report window, window kind 16 ("Domain Report",
// the Tools item "Domain report" and the Domain page's link post {16, 1}).
// Three pages: "Reports" (the report list with its group rows), "Filters &&
// Options" (report options, the domains to cover, the device types) and
// "Output" (the page's file name and what happens once it is written), the
// information box and "Execute" below them, and four status panels.
//
// Orders of group 16: command 1 shows the window; every other command is
// declined. A stuck window declines them all (another opens). The
// data-changed broadcast refills nothing: the lists are filled once (the
// domain list again when one of its two filter boxes is clicked).
//
// On a restricted console whose restriction word has the domain report bit
// "Execute" is disabled, the window answers every order 0 and its Status is
// -2, so the registry closes it at its next refresh and it never shows.
//
// "Execute" writes the page through DomainReport (console/settings/
// domain_report.h) into the file of the "Filename" edit; the default lies in
// the data folder (the program folder is read-only). A page that cannot be
// written is reported in an error box that names the file and the reason,
// and an incomplete page is never opened.
//
// User-interface thread only; the settings object outlives the window.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <array>
#include <memory>
#include <string>

#include "common/presentation/audit_report_reader.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/lists/v_list_view_handler.h"
#include "console/reports/domain_report.h"

namespace qv {

class AuditSource;
class ClientSetupData;
class FieldChooserMainControl;
class ListSettings;
class ListViewBinding;

class TDomainReport : public TovaWindowBase {
  Q_OBJECT

 public:
  static constexpr int kWidth = 716;
  static constexpr int kHeight = 513;
  static constexpr int kMinimumWidth = 700;
  static constexpr int kMinimumHeight = 450;
  static constexpr HelpTopic kHelpPage = HelpTopic::kReport;
  static constexpr const char* kDefaultFile = "domainreport.htm";

  // lists: the model and the list handler's settings; choosers: the
  // column lists; audits: the stored audits of the statistics (may be
  // null); webMain: the maker's address the page's title links to.
  TDomainReport(TovaActiveEditor& entry, ConsoleServices& services, ListSettings& lists,
                FieldChooserMainControl& choosers, AuditSource* audits, std::string webMain);
  ~TDomainReport() override;

  // The registry's factory of kind 16, over the console's settings object.
  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  int32_t HandleOrder(const TovaOrderItem& order) override;

  DomainReport& Report() { return report_; }
  bool Enabled() const { return enabled_; }

  // ---- commands ----
  // "Execute"; answers the run (open 0 when the run stopped before it).
  DomainReportRun CreateReportClick();
  // The select and unselect entries by tag.
  void SelectReports(int tag);
  // "All" (true) or "None" of the domain list and the type list.
  void DomainsAllNoneClick(bool all);
  void TypeAllNoneClick(bool all);
  // The browse button of the file name.
  void BrowseFileName();
  void DataAnalysisClick();
  std::string StatusText(int panel) const;

  // ---- controls (tests and the snapshot driver look at them) ----
  RowTreeView& ReportList() { return *reportView_; }
  RowTreeView& DomainList() { return *domainView_; }
  RowTreeView& TypeList() { return *typeView_; }
  QTabWidget& Pages() { return *pages_; }
  QCheckBox& DomainOffline() { return *domainOffline_; }
  QCheckBox& DomainObsolete() { return *domainObsolete_; }
  QCheckBox& ShowSummary() { return *showSummary_; }
  QCheckBox& ShowDetails() { return *showDetails_; }
  QCheckBox& ServerDivide() { return *serverDivide_; }
  QCheckBox& ShowClientServerRatio() { return *showRatio_; }
  QCheckBox& IncludeOffline() { return *includeOffline_; }
  QCheckBox& IncludeObsolete() { return *includeObsolete_; }
  QCheckBox& IncludeNPV() { return *includeNpv_; }
  QSpinBox& NPVRate() { return *npvRate_; }
  QLineEdit& FileName() { return *fileName_; }
  QCheckBox& WarnOverwrite() { return *warnOverwrite_; }
  QCheckBox& AutoLaunch() { return *autoLaunch_; }
  QPlainTextEdit& ReportInformation() { return *information_; }
  QPushButton& CreateReport() { return *createReport_; }
  QMenu& SelectMenu() { return *selectMenu_; }
  QMenu& ReportsMenu() { return *reportsMenu_; }

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;

 private:
  void BuildMenus();
  QWidget* BuildFilterPage();
  QWidget* BuildOutputPage();
  void AddSelectEntries(QMenu& menu);
  void ReportListChange(TreeRowTree::RowId row);
  void UpdateReportStatus();
  void ReadOptions();
  void AlterDomainFilter();
  void TabChanged(int index);

  ListSettings& lists_;
  VListViewHandler handler_;
  std::unique_ptr<AuditReportReader> audits_;
  std::string webMain_;
  DomainReport report_;
  RowTreeModel reportModel_{report_.Reports()};
  RowTreeModel domainModel_{report_.Domains()};
  RowTreeModel typeModel_{report_.Types()};
  std::unique_ptr<ListViewBinding> reportBinding_;
  std::unique_ptr<ListViewBinding> domainBinding_;
  std::unique_ptr<ListViewBinding> typeBinding_;
  bool enabled_ = true;
  RowTreeView* reportView_ = nullptr;
  RowTreeView* domainView_ = nullptr;
  RowTreeView* typeView_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QCheckBox* domainOffline_ = nullptr;
  QCheckBox* domainObsolete_ = nullptr;
  QCheckBox* showSummary_ = nullptr;
  QCheckBox* showDetails_ = nullptr;
  QCheckBox* serverDivide_ = nullptr;
  QCheckBox* showRatio_ = nullptr;
  QCheckBox* includeOffline_ = nullptr;
  QCheckBox* includeObsolete_ = nullptr;
  QCheckBox* includeNpv_ = nullptr;
  QSpinBox* npvRate_ = nullptr;
  QLineEdit* fileName_ = nullptr;
  QCheckBox* warnOverwrite_ = nullptr;
  QCheckBox* autoLaunch_ = nullptr;
  QPlainTextEdit* information_ = nullptr;
  QPushButton* createReport_ = nullptr;
  QLabel* doWait_ = nullptr;
  QMenu* selectMenu_ = nullptr;
  QMenu* reportsMenu_ = nullptr;
  std::array<QLabel*, 4> panels_{};
};

}  // namespace qv
