// EditorRules: what the monitor and the response editor do alike, without
// widgets. Both list the records and templates of the mounted model in an
// overview tree (groups, kinds, records), show the details of the selected
// row, start an edit on a private working record, walk wizard pages whose
// controls live in a PageState, check targets in a target tree and save or
// delete through the host's commit front. This base keeps that frame: the
// overview's counts and template list, the button mode and the busy hold,
// the target tree and its caption, the commits of a save and the report of
// a refused one, and the delete. Each editor adds its pages and records.
//
// Busy hold: while a wizard page is open the editor holds the main window's
// busy count (host SetBusy), so the console mounts no other database; the
// Overview and closing give it back.
//
// Refused commits: every commit's answer is kept; a refused one (or an error
// the model's assignment helpers reported during the save) is reported in
// status panel 3 and a warning while the model keeps the change.
//
// Not owned: the host and the model it answers. User-interface thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/base/choice_list.h"
#include "common/base/counted_array.h"
#include "common/base/time_tag.h"
#include "common/model/commit_field_mark.h"
#include "console/editors/monitor_pages.h"
#include "console/framework/console_services.h"
#include "console/framework/row_tree.h"
#include "platform/date_time.h"

namespace qv {

class EngineData;
class ListSettings;
class RichTextSink;
class VListViewHandler;
struct MonitorTestRequest;

// What the editors need of the console.
class MonitorEditorHost {
 public:
  virtual ~MonitorEditorHost() = default;
  virtual EngineData* Model() = 0;
  virtual bool IsChangeDenied() const = 0;
  // The commit front: the commit counter, or a negative refusal. `mark`:
  // the fields the editor changed (commit_field_mark.h), or null to send
  // the record whole (a new record).
  virtual int Commit(const std::string& kind, const void* data, int length, const FieldMark* mark) = 0;
  // The saved or deleted record must show in the main window's lists.
  virtual void MonitorsChanged() = 0;
  virtual void SetBusy(bool on) = 0;
  // An order into the window's record; payload is the text it carries.
  virtual void Post(int group, int command, const std::string& payload) = 0;
  virtual MessageBoxService& Messages() = 0;
  // Made before a question (a confirmation, a file dialog) that a change
  // waits for; called after it, answers why the editor may no longer send
  // the change (SendCheck's texts: the window closed, the database mounted
  // again or no longer changeable), or empty when it may. By default only
  // whether IsChangeDenied turned true.
  virtual std::function<std::string()> BeforeQuestion();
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

// One commit of a save or delete, in order.
struct MonitorCommit {
  std::string kind;
  int result = 0;
};

struct MonitorOverviewCounts {
  int monitors = 0;  // records, templates included
  int paused = 0;
  int templates = 0;
};

struct TemplateItem {
  std::int16_t id = 0;
  std::string caption;
};

// How a group or kind row's details look.
enum class GroupDetailsLook {
  kWhiteIndented,  // white background, bullets indented, a blank line after the help only when there is help
  kPlain,          // the sink's background and indent, always a closing blank line
};

// The words and looks that differ between the editors.
struct EditorWords {
  const char* caption;          // the window's caption and the message boxes' title
  const char* noun;             // "monitor", "response"
  const char* commitKind;       // the record's commit kind: "Monitor", "Response"
  const char* targetCaption;    // the target box's caption before its counts
  const char* unknownKindText;  // the warning of an edit of an unknown kind
  MessageIcon unknownKindIcon;
  const char* deleteQuestion;
  GroupDetailsLook groupLook;
};

// The model's assignment functions of one record family, for the save's
// target store (exact types: they are called through these pointers).
struct TargetFunctions {
  int (*removeEverywhere)(EngineData&, std::int16_t, bool);
  int (*addToNode)(EngineData&, std::uint32_t, std::int16_t, bool);  // without the pairing purge
  void (*addToDomains)(EngineData&, const std::vector<std::int16_t>&, std::int16_t, bool, bool,
                       const std::function<void(int)>&);
  const char* removeKind;  // the Commits() entry of the removal
  bool monitor;            // the record is a monitor (else a response): which pairings are kept
};

class EditorRules {
 public:
  using RowId = TreeRowTree::RowId;

  virtual ~EditorRules();
  EditorRules(const EditorRules&) = delete;
  EditorRules& operator=(const EditorRules&) = delete;

  // --- Overview.
  // Rebuilds the tree (the current record selected), the counts and the
  // template menu; gives the busy count back.
  virtual void ShowOverview() = 0;
  RowTree& OverviewTree() { return overviewTree_; }
  const MonitorOverviewCounts& Counts() const { return counts_; }
  const std::vector<TemplateItem>& Templates() const { return templates_; }
  // The tree's chosen row: the view's current row, however it became
  // current (a click, the arrow keys, a right-click); kNoRow: none.
  // Answers the button mode.
  int SelectRow(RowId row);
  RowId SelectedRow() const { return selected_; }
  // The record row (third level) of this id, or kNoRow.
  RowId RecordRow(std::int64_t id) const;
  // Whether the row is a record row whose record the model holds.
  virtual bool IsRecordRow(RowId row) const = 0;
  // The details of the selected row and their box caption.
  void WriteDetails(RichTextSink& sink);
  std::string DetailsCaption() const { return detailsCaption_; }

  // --- Starting an edit: false when nothing starts.
  virtual bool StartNew() = 0;
  virtual bool StartEdit(bool copy) = 0;  // the selected row's record
  virtual bool StartFromTemplate(std::int16_t templateId) = 0;

  // --- Wizard.
  // The page shown, as its index in the window's page stack (0 the Overview).
  virtual int PageIndex() const = 0;
  bool OnOverview() const { return PageIndex() == 0; }
  virtual bool OnTargetsPage() const = 0;
  int Stage() const { return stage_; }
  int ButtonMode() const { return buttonMode_; }
  std::string NextCaption() const;
  virtual bool NextVisible() const { return buttonMode_ != 0; }
  bool NextEnabled() const { return buttonMode_ != 0 && !host_.IsChangeDenied(); }
  bool PreviousVisible() const { return buttonMode_ == 3 || buttonMode_ == 4; }
  bool CancelVisible() const { return buttonMode_ >= 3; }
  virtual bool TemplatesMenuEnabled() const { return buttonMode_ == 1 || buttonMode_ == 2; }
  virtual std::string Headline() const = 0;
  std::string StatusPanel3() const { return panel3_; }
  // "Import" and "New" are offered on the Overview while changes are allowed.
  bool ImportEnabled() const { return OnOverview() && !host_.IsChangeDenied(); }

  PageState& State() { return state_; }
  RowTree& TargetTree() { return targetTree_; }
  std::string TargetCaption() const { return targetCaption_; }
  bool TargetsEnabled() const { return targetsEnabled_; }
  bool ShowObsolete() const { return showObsolete_; }
  void SetShowObsolete(bool on);

  // Next: the page's check, then the next page or the save. The check's
  // message (when any) has been shown; `focus` names the control.
  virtual PageCheck Next() = 0;
  virtual void Previous() = 0;
  void Cancel() { ShowOverview(); }
  // A click in the target tree; recounts the caption.
  virtual void TargetClicked(RowId row, bool checked);
  // Command 1 of the window's own group: taken only on the Overview.
  virtual bool TakeOpenOrder();
  // Closing: the busy count back before the window's closed order.
  void Close();

  // --- Save and delete.
  // The id the last save gave, and its commits in order.
  std::int16_t SavedId() const { return savedId_; }
  const std::vector<MonitorCommit>& Commits() const { return commits_; }
  // The warning the last save or delete showed about refused commits ("" none).
  const std::string& CommitWarning() const { return commitWarning_; }
  // Deletes the selected record: "in-use", "deleted", "denied", "cancelled"
  // or "none".
  std::string Delete();

 protected:
  EditorRules(MonitorEditorHost& host, const EditorWords& words);

  // The status panel and the busy hold after a page change.
  void NotePage(bool overview, std::int16_t imageId, const std::string& name, const std::string& kindName);
  void SetButtonMode(int mode) { buttonMode_ = mode; }
  // The overview's common start: selection, caption, tree, counts cleared.
  void ClearOverview();
  // Orders the filled tree the same way whatever the order of the model's
  // chain (a new record goes to its head, a load may turn it round): the
  // kind groups by their kind's name, the records of a group by name, then
  // by id; the two roots stay as the fill made them. Rows then keep their
  // place from one fill to the next, under the mouse too.
  void OrderOverview();
  // Selects the current record's row after the tree was filled.
  void SelectCurrent();
  // Counts the records of a chain (deleted ones left out) and lists the
  // templates, their captions "name (kind)", sorted.
  template <class Object, class KindName>
  void TallyRecords(const Object* first, std::uint32_t deleted, std::uint32_t paused, std::uint32_t templ,
                    KindName kindName) {
    for (const Object* r = first; r != nullptr; r = r->Next()) {
      if (r->HasOption(deleted)) continue;
      ++counts_.monitors;
      if (r->HasOption(paused)) ++counts_.paused;
      if (r->HasOption(templ)) {
        ++counts_.templates;
        templates_.push_back({r->Id(), r->GetName() + " (" + kindName(*r) + ")"});
      }
    }
    SortTemplates();
  }
  // A group or kind row's details: its caption, its children as bullets and
  // the help text of the kind of its first record.
  void WriteGroupDetails(RichTextSink& sink);
  // The help text of a record row's kind ("" none).
  virtual std::string RowKindHelp(RowId row) const = 0;
  // A new selection: what the editor resets, and for a record row what it
  // says of the record (the details' caption).
  virtual void SelectionChanged() {}
  virtual void DescribeSelected() = 0;
  // The details of the selected record row (a summary and its targets).
  virtual void WriteRecordDetails(RichTextSink& sink, EngineData& model) = 0;
  // The details' target lists of a record ("Monitor usage", "Response usage").
  void WriteTargetUsage(RichTextSink& sink, const std::string& heading, const CountedArray<std::uint32_t>& targets);

  // Edit, Copy: false (with the unknown-kind warning for an id 0) unless the
  // selected row is a record row an edit may start on.
  bool MayEditSelected();
  void BeginEdit(std::int16_t currentId);
  template <class Image>
  static void ClearSaveMarks(Image& image) {
    image.id = -1;
    image.revision = 0;
    image.created = TimeTag();
    image.modified = TimeTag();
  }
  // A template's image as a new record's: no template bit, no save marks,
  // no name.
  template <class Image>
  static void TakeTemplate(Image& image, const Image& source, std::uint32_t templateBit) {
    image = source;
    image.options &= ~templateBit;
    ClearSaveMarks(image);
    std::memset(image.name, 0, sizeof(image.name));
  }

  // The target tree, its caption and counts.
  virtual void FillTargets() = 0;
  // The ticks the target tree is filled with: those the user left the
  // Targets page with during this edit, else the stored record's targets
  // (`stored`, filled by the caller's ListMonitorTargets or
  // ListResponseTargets).
  const CountedArray<std::uint32_t>* TargetTicks(const CountedArray<std::uint32_t>& stored) const {
    return keptTargets_ ? &*keptTargets_ : &stored;
  }
  // Keeps the target tree's ticks for the next fill of this edit (leaving
  // the Targets page, refilling it for "Show obsolete items").
  void KeepTargetTicks();
  // " devices.", " users." or " devices and users.".
  virtual std::string TargetUnit() const = 0;
  void UpdateTargetCaption();
  void WriteTargetCaption();
  void ClickTarget(RowId row, bool checked);

  // --- Save steps.
  // The next id after `highest` (raised), or 0 with the "no more ids" error.
  std::int16_t ClaimId(std::uint16_t& highest);
  // The record off every target it had (its kept pairings put back where the
  // target stays), then onto the checked devices and users, then domains.
  void StoreTargets(const TargetFunctions& functions, std::int16_t id, bool hadRecord, bool collectChecked);
  // The stored record's commit, with the mark of what the save changed (null:
  // whole); it becomes the current one.
  int CommitStored(std::int16_t id, std::span<const std::uint8_t> bytes, const FieldMark* mark = nullptr);
  // The record as the edit began (StartEdit of a stored record), for the
  // save's field mark; empty for a new record, a copy or a template, and
  // for another id than `id`.
  void KeepBaseline(std::int16_t id, std::span<const std::uint8_t> bytes);
  std::span<const std::uint8_t> Baseline(std::int16_t id) const;
  // A save of the stored record `id`: the field mark of `saved` against the
  // baseline and the model's record `existing` as it stands, which then
  // takes the marked fields (the whole record when there is no mark).
  std::optional<FieldMark> TakeSaved(std::int16_t id, std::span<const std::uint8_t> saved,
                                     std::span<std::uint8_t> existing);
  // After the store: the vanished note, the overview, the refused-commit report.
  void FinishSave(const std::vector<std::string>& tapTexts, int answer, bool vanished);
  // Delete's hooks: whether the selected record is in use; marking it
  // deleted and answering its bytes.
  virtual bool SelectedInUse() = 0;
  // `before` takes the record's bytes as they were, for the field mark.
  virtual std::vector<std::uint8_t> MarkSelectedDeleted(std::vector<std::uint8_t>& before) = 0;

  int Record(const std::string& kind, int result);
  void ShowMessage(const std::string& text, MessageIcon icon = MessageIcon::kError, const std::string& title = "");

  MonitorEditorHost& host_;
  EditorWords words_;
  std::int16_t currentId_ = 0;  // the record the image came from; 0 none
  RowTree overviewTree_;
  RowTree targetTree_;
  std::unique_ptr<VListViewHandler> handler_;
  RowId selected_ = TreeRowTree::kNoRow;
  MonitorOverviewCounts counts_;
  std::vector<TemplateItem> templates_;
  std::string detailsCaption_ = "Details";
  int stage_ = 0;
  int buttonMode_ = 1;
  bool busy_ = false;
  std::string panel3_;
  PageState state_;
  std::string targetCaption_;
  int targetDomains_ = 0;
  int targetImplied_ = 0;
  int targetChecked_ = 0;
  bool targetsEnabled_ = true;
  bool showObsolete_ = false;
  std::int16_t savedId_ = 0;
  std::vector<MonitorCommit> commits_;
  std::string commitWarning_;
  // The target ticks of this edit once the Targets page was left; none
  // before (the fill then reads the record's targets).
  std::optional<CountedArray<std::uint32_t>> keptTargets_;
  std::int16_t baselineId_ = 0;
  std::vector<std::uint8_t> baseline_;

 private:
  void SortTemplates();
  void ReportRefusal(const std::string& verb, const std::string& reason);
};

// The ids of a save: the next one after `highest`, or 0 when the 16-bit
// signed range is used up.
std::int16_t NextMonitorId(std::uint16_t highest);

}  // namespace qv
