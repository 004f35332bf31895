// MonitorEditor: the rules of the monitor editor window ("Monitor Wizard",
// window kind 12) without widgets. It lists the monitors and templates of
// the mounted model, starts an edit (New, Copy, Edit, a template) on a
// private working image, walks the wizard's pages (Name, the kind's page,
// Event, Targets; see monitor_pages.h for the page states), and saves or
// deletes through the host's commit front.
//
// Save order: the monitor is taken off every target (pairings of targets
// that stay are kept, see Save), the checked devices and users are added,
// then the domains; these commit "DD_Monitor", "DWG_Monitor" and, where
// pairings changed, "MonResPair"; then "Monitor" itself. Each commit's
// answer is kept: a refused one is reported (status panel 3 and a warning)
// while the model keeps the change.
//
// Busy hold: while a wizard page is open the editor holds the main window's
// busy count (host SetBusy), so the console mounts no other database; the
// Overview and closing give it back.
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

// What the editor needs of the console.
class MonitorEditorHost {
 public:
  virtual ~MonitorEditorHost() = default;
  virtual EngineData* Model() = 0;
  virtual bool IsChangeDenied() const = 0;
  // The commit front: the commit counter, or a negative refusal.
  virtual int Commit(const std::string& kind, const void* data, int length) = 0;
  // The saved or deleted monitor must show in the main window's lists.
  virtual void MonitorsChanged() = 0;
  virtual void SetBusy(bool on) = 0;
  // An order into the window's record; payload is the text it carries.
  virtual void Post(int group, int command, const std::string& payload) = 0;
  virtual MessageBoxService& Messages() = 0;
  virtual DateTime Now() const = 0;
  // The settings' history list (1 WMI namespaces, 2 WMI queries, 4 SNMP
  // object ids) into `box`, `selected` chosen.
  virtual void FillHistory(ChoiceList& box, const std::string& selected, int list) = 0;
  // The list settings of the target tree's fill (may be null: no tree).
  virtual ListSettings* Lists() = 0;
  // Posts a monitor test order {group, 20, request, request's monitor} with
  // the request as its payload (monitor_test_request.h). A host without
  // runners drops it, and the released request ends the test as aborted.
  virtual void PostTest(std::int32_t group, std::shared_ptr<MonitorTestRequest> request) {
    (void)group;
    (void)request;
  }
};

enum class MonitorPage { kOverview, kName, kPortScan, kQuery, kDiskMemory, kUser, kEvent, kTargets };

// One commit of a save or delete, in order.
struct MonitorCommit {
  std::string kind;
  int result = 0;
};

struct MonitorOverviewCounts {
  int monitors = 0;
  int paused = 0;
  int templates = 0;
};

struct TemplateItem {
  std::int16_t id = 0;
  std::string caption;
};

class MonitorEditor {
 public:
  using RowId = TreeRowTree::RowId;

  explicit MonitorEditor(MonitorEditorHost& host);
  ~MonitorEditor();
  MonitorEditor(const MonitorEditor&) = delete;
  MonitorEditor& operator=(const MonitorEditor&) = delete;

  // --- Overview.
  // Rebuilds the tree (the current record selected), the counts and the
  // template menu; gives the busy count back.
  void ShowOverview();
  RowTree& MonitorTree() { return monitorTree_; }
  const MonitorOverviewCounts& Counts() const { return counts_; }
  const std::vector<TemplateItem>& Templates() const { return templates_; }
  // A click in the tree; kNoRow: nothing selected. Answers the button mode.
  int SelectRow(RowId row);
  RowId SelectedRow() const { return selected_; }
  // The monitor of a tree row (third level), or null.
  MonitorObject* RowMonitor(RowId row) const;
  // The details of the selected row (or the monitor) and their box caption.
  void WriteDetails(RichTextSink& sink);
  std::string DetailsCaption() const { return detailsCaption_; }
  bool TestVisible() const { return testVisible_; }

  // --- Starting an edit: false when nothing starts.
  bool StartNew();
  bool StartEdit(bool copy);  // the selected row's monitor
  bool StartFromTemplate(std::int16_t templateId);
  MonitorObject& Image() { return *image_; }
  MonitorObject* Current() const;

  // --- Wizard.
  MonitorPage Page() const { return page_; }
  int Stage() const { return stage_; }
  int ButtonMode() const { return buttonMode_; }
  std::string NextCaption() const;
  bool PreviousVisible() const { return buttonMode_ == 3 || buttonMode_ == 4; }
  bool CancelVisible() const { return buttonMode_ >= 3; }
  bool NextEnabled() const;
  std::string Headline() const;
  std::string StatusPanel3() const { return panel3_; }
  // The kind chosen on the Name page (the image's kind before that).
  int Kind() const;

  PageState& State() { return state_; }
  std::vector<RangeEntry>& Range() { return range_; }
  SelectList& Ports() { return *ports_; }
  RowTree& TargetTree() { return targetTree_; }
  VectorChoiceList& Logins() { return logins_; }
  VectorChoiceList& Namespaces() { return namespaces_; }
  VectorChoiceList& Queries() { return queries_; }
  std::string TargetCaption() const { return targetCaption_; }
  bool TargetsEnabled() const { return targetsEnabled_; }
  bool ShowObsolete() const { return showObsolete_; }
  void SetShowObsolete(bool on);

  // Next: the page's check, then the next page or the save. The check's
  // message (when any) has been shown; `focus` names the control.
  PageCheck Next();
  void Previous();
  void Cancel();
  // The address fields changed: the exception list starts again.
  void RangeChanged();
  // "Browse": posts the browser's order with the first list's text.
  void Browse();
  // A click in the target tree; recounts the caption.
  void TargetClicked(RowId row, bool checked);
  // Command 1 of the window's own group: taken only on the Overview.
  bool TakeOpenOrder();

  // --- Save and delete.
  // The id the last save gave, and its commits in order.
  std::int16_t SavedId() const { return savedId_; }
  const std::vector<MonitorCommit>& Commits() const { return commits_; }
  // The warning the last save or delete showed about refused commits ("" none).
  const std::string& CommitWarning() const { return commitWarning_; }
  // Deletes the selected monitor: "in-use", "deleted", "denied", "cancelled"
  // or "none".
  std::string Delete();
  // Closing: the busy count back before the window's closed order.
  void Close();

  // --- Test run (the Overview's Test button; see monitor_test_run.h).
  // Tests the selected row's monitor against the device with this record id
  // (0: the runner's default target). False when nothing was posted.
  bool RunTest(std::uint32_t deviceId);
  MonitorTestRun& TestRun() { return *testRun_; }
  const MonitorTestRun& TestRun() const { return *testRun_; }
  // "Include offline devices in Test list".
  bool includeOfflineInTest = false;

 private:
  void ShowPage(MonitorPage page);
  void FillPage(MonitorPage page);
  void SetButtonMode(int mode) { buttonMode_ = mode; }
  void PageChanged();
  MonitorPage KindPage() const;
  void FillTargets();
  void UpdateTargetCaption();
  void WriteTargetCaption();
  bool Save();
  void StoreTargets(std::int16_t id, bool hadRecord);
  int Record(const std::string& kind, int result);
  void ShowMessage(const std::string& text, bool information = false);

  MonitorEditorHost& host_;
  std::unique_ptr<MonitorObject> image_;
  std::int16_t currentId_ = 0;  // the record the image came from; 0 none
  RowTree monitorTree_;
  RowTree targetTree_;
  std::unique_ptr<VListViewHandler> handler_;
  std::unique_ptr<SelectList> ports_;
  RowId selected_ = TreeRowTree::kNoRow;
  MonitorOverviewCounts counts_;
  std::vector<TemplateItem> templates_;
  std::string detailsCaption_ = "Details";
  bool testVisible_ = false;
  MonitorPage page_ = MonitorPage::kOverview;
  int stage_ = 0;
  int buttonMode_ = 1;
  bool busy_ = false;
  std::string panel3_;
  PageState state_;
  std::vector<RangeEntry> range_;
  VectorChoiceList logins_;
  VectorChoiceList namespaces_;
  VectorChoiceList queries_;
  std::string targetCaption_;
  int targetDomains_ = 0;
  int targetImplied_ = 0;
  int targetChecked_ = 0;
  bool targetsEnabled_ = true;
  bool showObsolete_ = false;
  std::string browseText_;
  std::int16_t savedId_ = 0;
  std::vector<MonitorCommit> commits_;
  std::string commitWarning_;
  std::unique_ptr<MonitorTestRun> testRun_;
};

// The ids of a save: the next one after `highest`, or 0 when the 16-bit
// signed range is used up.
std::int16_t NextMonitorId(std::uint16_t highest);

}  // namespace qv
