// ResponseEditor: the rules of the response editor window ("Response
// Wizard", window kind 13) without widgets. It lists the responses and
// templates of the mounted model, starts an edit (New, Copy, Edit, a
// template) on a private working record, walks the wizard's pages (Name,
// Trigger, Email or Process, Targets) and saves or deletes through the
// host's commit front, as the monitor editor does (monitor_editor.h); the
// host is the same.
//
// Page state, by the form's control names ("0"/"1" for flags):
//   Name      Name_Name, ResponseType (0 mail, 1 program, -1 none),
//             Name_Pause, Name_Template
//   Trigger   Trigger_Tres, TresholdLevel, Trigger_Time, Name_Time,
//             Trigger_Occ, Name_Occur, EventMustMeet (0 any, 1 all),
//             ResponseMode (0 any monitor, 1 approved only), EventDevice,
//             EventUser
//   Email     MailAddress (the edit), SMTP_Custom, ServerName, Port,
//             SenderName, SecLogin (login id); the address list beside
//   Process   ProcessName, StartDir, Param, ParameterLength
//
// Save order: the response is taken off every target (the approved
// pairings of targets that stay are put back), added to the checked
// devices and users, then the domains; then "Response" itself. A refused
// commit is reported (status panel 3 and a warning) while the model keeps
// the change.
//
// Not owned: the host and its model. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/base/choice_list.h"
#include "common/records/response_object.h"
#include "console/editors/monitor_editor.h"
#include "console/editors/monitor_pages.h"
#include "console/framework/console_services.h"
#include "console/framework/row_tree.h"

namespace qv {

class RichTextSink;
class VListViewHandler;

enum class ResponsePage { kOverview, kName, kTrigger, kEmail, kProcess, kTargets };

// The placeholders the Process page's links append to the parameters, by
// tag 1-6: {caption, text}.
const std::vector<std::pair<std::string, std::string>>& ResponsePlaceholders();

// Whether a mail address passes the Email page's check: an "@" at position
// 2 or later, the last "." after it and at position 4 or later (1-based).
bool IsAcceptedMailAddress(const std::string& address);

// The kind of a "Monitor type" item: 0 mail (1), 1 program (3); -1 else.
int ResponseTypeKind(int item);

class ResponseEditor {
 public:
  using RowId = TreeRowTree::RowId;

  explicit ResponseEditor(MonitorEditorHost& host);
  ~ResponseEditor();
  ResponseEditor(const ResponseEditor&) = delete;
  ResponseEditor& operator=(const ResponseEditor&) = delete;

  // --- Overview.
  void ShowOverview();
  RowTree& ResponseTree() { return responseTree_; }
  const MonitorOverviewCounts& Counts() const { return counts_; }  // monitors = responses
  const std::vector<TemplateItem>& Templates() const { return templates_; }
  int SelectRow(RowId row);
  RowId SelectedRow() const { return selected_; }
  ResponseObject* RowResponse(RowId row) const;
  void WriteDetails(RichTextSink& sink);
  std::string DetailsCaption() const { return detailsCaption_; }

  // --- Starting an edit: false when nothing starts.
  bool StartNew();
  bool StartEdit(bool copy);
  bool StartFromTemplate(std::int16_t templateId);
  ResponseObject& Image() { return *image_; }
  ResponseObject* Current() const;

  // --- Wizard.
  ResponsePage Page() const { return page_; }
  int Stage() const { return stage_; }
  // 0 nothing, 1 "New", 2 "Edit" (Overview); 5 Name; 3 Trigger, Email,
  // Process; 4 Targets ("Save").
  int ButtonMode() const { return buttonMode_; }
  std::string NextCaption() const;
  bool NextVisible() const { return buttonMode_ != 0 && !host_.IsChangeDenied(); }
  bool PreviousVisible() const { return buttonMode_ == 3 || buttonMode_ == 4; }
  bool CancelVisible() const { return buttonMode_ >= 3; }
  std::string Headline() const;
  std::string StatusPanel3() const { return panel3_; }
  // The Name page: the type choice only for a record never saved; the
  // revision line; the template box's visibility and state.
  bool TypeEnabled() const { return image_->Image().revision == 0; }
  std::string RevisionText() const;
  bool TemplateVisible() const;
  bool TemplateEnabled() const { return image_->Image().revision == 0; }
  // "Import" and "New" are offered on the Overview while changes are allowed.
  bool ImportEnabled() const { return page_ == ResponsePage::kOverview && !host_.IsChangeDenied(); }

  PageState& State() { return state_; }
  std::vector<std::string>& Addresses() { return addresses_; }
  VectorChoiceList& Logins() { return logins_; }
  RowTree& TargetTree() { return targetTree_; }
  std::string TargetCaption() const { return targetCaption_; }
  bool TargetsEnabled() const { return targetsEnabled_; }
  void SetShowObsolete(bool on);
  bool ShowObsolete() const { return showObsolete_; }

  // "Add": the edit's address into the sorted list. False (with the "Address
  // not valid" box) when refused; a listed address is not added twice.
  bool AddAddress();
  // "Delete": the addresses at these list positions.
  void DeleteAddresses(const std::vector<int>& positions);
  // A placeholder link (tag 1-6) appends its text to the parameters.
  void InsertPlaceholder(int tag);

  PageCheck Next();
  void Previous();
  void Cancel();
  void TargetClicked(RowId row, bool checked);
  bool TakeOpenOrder();
  void Close();

  // --- Save and delete.
  std::int16_t SavedId() const { return savedId_; }
  const std::vector<MonitorCommit>& Commits() const { return commits_; }
  const std::string& CommitWarning() const { return commitWarning_; }
  // "in-use", "deleted", "denied", "cancelled" or "none".
  std::string Delete();

 private:
  void ShowPage(ResponsePage page);
  void FillPage(ResponsePage page);
  void FillNamePage();
  void FillTriggerPage();
  void FillEmailPage();
  void FillProcessPage();
  void FillTargets();
  void UpdateTargetCaption();
  void PageChanged();
  PageCheck CheckTrigger();
  PageCheck CheckEmail();
  PageCheck CheckProcess();
  void SaveTriggerInto(ResponseObject& record) const;
  bool Save();
  void StoreTargets(std::int16_t id, bool hadRecord);
  int Record(const std::string& kind, int result);
  void ShowMessage(const std::string& text, MessageIcon icon = MessageIcon::kError, const std::string& title = "");
  int Kind() const;

  MonitorEditorHost& host_;
  std::unique_ptr<ResponseObject> image_;
  std::int16_t currentId_ = 0;
  RowTree responseTree_;
  RowTree targetTree_;
  std::unique_ptr<VListViewHandler> handler_;
  RowId selected_ = TreeRowTree::kNoRow;
  MonitorOverviewCounts counts_;
  std::vector<TemplateItem> templates_;
  std::string detailsCaption_ = "Details";
  ResponsePage page_ = ResponsePage::kOverview;
  int stage_ = 0;
  int buttonMode_ = 1;
  bool busy_ = false;
  int lastType_ = 1;  // the type a new response shows: the last one chosen
  std::string panel3_;
  PageState state_;
  std::vector<std::string> addresses_;
  VectorChoiceList logins_;
  std::string targetCaption_;
  bool targetsEnabled_ = true;
  bool showObsolete_ = false;
  std::int16_t savedId_ = 0;
  std::vector<MonitorCommit> commits_;
  std::string commitWarning_;
};

}  // namespace qv
