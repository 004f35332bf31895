// MonitorEditor: the rules of the monitor editor window ("Monitor Wizard",
// window kind 12) without widgets. It lists the monitors and templates of
// the mounted model, starts an edit (New, Copy, Edit, a template) on a
// private working image, walks the wizard's pages (Name, the kind's page,
// Event, Targets; see monitor_pages.h for the page states), and saves or
// deletes through the host's commit front.
//
// The frame it shares with the response editor (overview, busy hold,
// target tree, commits and their report, delete) is EditorRules
// (editor_rules.h).
//
// Save order: the monitor is taken off every target (pairings of targets
// that stay are kept, see Save), the checked devices and users are added,
// then the domains; these commit "DD_Monitor", "DWG_Monitor" and, where
// pairings changed, "MonResPair"; then "Monitor" itself.
//
// Not owned: the host and the model it answers. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/base/choice_list.h"
#include "common/records/monitor_object.h"
#include "console/editors/editor_rules.h"
#include "console/editors/monitor_pages.h"
#include "console/editors/select_list.h"
#include "console/framework/row_tree.h"

namespace qv {

class EngineData;
class ListSettings;
class MessageBoxService;
class MonitorTestRun;
class RichTextSink;
struct MonitorTestRequest;
class VListViewHandler;

enum class MonitorPage { kOverview, kName, kPortScan, kQuery, kDiskMemory, kUser, kEvent, kTargets };

class MonitorEditor : public EditorRules {
 public:
  explicit MonitorEditor(MonitorEditorHost& host);
  ~MonitorEditor() override;

  // --- Overview.
  void ShowOverview() override;
  RowTree& MonitorTree() { return overviewTree_; }
  bool IsRecordRow(RowId row) const override { return RowMonitor(row) != nullptr; }
  // The monitor of a tree row (third level), or null.
  MonitorObject* RowMonitor(RowId row) const;
  bool TestVisible() const { return testVisible_; }

  // --- Starting an edit: false when nothing starts.
  bool StartNew() override;
  bool StartEdit(bool copy) override;  // the selected row's monitor
  bool StartFromTemplate(std::int16_t templateId) override;
  MonitorObject& Image() { return *image_; }
  MonitorObject* Current() const;

  // --- Wizard.
  MonitorPage Page() const { return page_; }
  int PageIndex() const override { return static_cast<int>(page_); }
  bool OnTargetsPage() const override { return page_ == MonitorPage::kTargets; }
  std::string Headline() const override;
  // The kind chosen on the Name page (the image's kind before that).
  int Kind() const;

  std::vector<RangeEntry>& Range() { return range_; }
  SelectList& Ports() { return *ports_; }
  VectorChoiceList& Logins() { return logins_; }
  VectorChoiceList& Namespaces() { return namespaces_; }
  VectorChoiceList& Queries() { return queries_; }

  PageCheck Next() override;
  void Previous() override;
  // The address fields changed: the exception list starts again.
  void RangeChanged();
  // "Browse": posts the browser's order: the object id for an SNMP
  // monitor, "query|namespace" for a WMI monitor.
  void Browse();
  bool TakeOpenOrder() override;

  // --- Test run (the Overview's Test button; see monitor_test_run.h).
  // Tests the selected row's monitor against the device with this record id
  // (0: the runner's default target). False when nothing was posted.
  bool RunTest(std::uint32_t deviceId);
  MonitorTestRun& TestRun() { return *testRun_; }
  const MonitorTestRun& TestRun() const { return *testRun_; }
  // "Include offline devices in Test list".
  bool includeOfflineInTest = false;

 protected:
  std::string RowKindHelp(RowId row) const override;
  void SelectionChanged() override;
  void DescribeSelected() override;
  void WriteRecordDetails(RichTextSink& sink, EngineData& model) override;
  void FillTargets() override;
  std::string TargetUnit() const override;
  bool SelectedInUse() override;
  std::vector<std::uint8_t> MarkSelectedDeleted(std::vector<std::uint8_t>& before) override;

 private:
  void OpenWizard(std::int16_t currentId);
  // The page being left saved into the working image (its fields only).
  void StoreLeftPage();
  // StoreLeftPage, then `next` shown (and filled by the stage rules).
  void LeaveFor(MonitorPage next);
  void ShowPage(MonitorPage page);
  void FillPage(MonitorPage page);
  void PageChanged();
  MonitorPage KindPage() const;
  bool Save();

  std::unique_ptr<MonitorObject> image_;
  std::unique_ptr<SelectList> ports_;
  bool testVisible_ = false;
  MonitorPage page_ = MonitorPage::kOverview;
  std::vector<RangeEntry> range_;
  VectorChoiceList logins_;
  VectorChoiceList namespaces_;
  VectorChoiceList queries_;
  std::string browseText_;
  std::unique_ptr<MonitorTestRun> testRun_;
  bool diskMemoryStored_ = false;  // the DiskMemory page was saved into the image in this edit
};

}  // namespace qv
