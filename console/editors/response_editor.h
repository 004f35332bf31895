// ResponseEditor: the rules of the response editor window ("Response
// Wizard", window kind 13) without widgets. It lists the responses and
// templates of the mounted model, starts an edit (New, Copy, Edit, a
// template) on a private working record, walks the wizard's pages (Name,
// Trigger, Email or Process, Targets) and saves or deletes through the
// host's commit front on the frame it shares with the monitor editor
// (editor_rules.h); the host is the same.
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
// devices and users, then the domains; then "Response" itself.
//
// Not owned: the host and its model. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/base/choice_list.h"
#include "common/records/response_object.h"
#include "console/editors/editor_rules.h"
#include "console/editors/monitor_pages.h"
#include "console/framework/console_services.h"
#include "console/framework/row_tree.h"

namespace qv {

class RichTextSink;
class VListViewHandler;

enum class ResponsePage { kOverview, kName, kTrigger, kEmail, kProcess, kTargets };

// The trigger values the Trigger page offers (and an import keeps).
inline constexpr int kResponseMinThreshold = 1;
inline constexpr int kResponseMaxThreshold = 99;
inline constexpr int kResponseMinDuration = 1;
inline constexpr int kResponseMaxDuration = 999;
inline constexpr int kResponseMinOccurrence = 1;
inline constexpr int kResponseMaxOccurrence = 99;

// The placeholders the Process page's links append to the parameters, by
// tag 1-6: {caption, text}.
const std::vector<std::pair<std::string, std::string>>& ResponsePlaceholders();

// Whether a mail address passes the Email page's check: an "@" at position
// 2 or later, the last "." after it and at position 4 or later (1-based).
bool IsAcceptedMailAddress(const std::string& address);

// The kind of a "Monitor type" item: 0 mail (1), 1 program (3); -1 else.
int ResponseTypeKind(int item);

// The response pages' text controls of a field of their own: Name_Name,
// ServerName, SenderName (monitor_pages.h).
const std::vector<PageText>& ResponsePageTexts();

// The record's joined text field: the mail recipients, or the Process page's
// program, start folder and parameters, as one comma text of at most this
// many bytes.
inline constexpr std::size_t kResponseTargetsRoom = sizeof(ResponseImage::targets) - 1;
// The bytes the Process page's three texts take of it, as the program is
// saved (without blanks around it).
std::size_t ProcessTextUse(const std::string& program, const std::string& folder, const std::string& parameters);

class ResponseEditor : public EditorRules {
 public:
  explicit ResponseEditor(MonitorEditorHost& host);
  ~ResponseEditor() override;

  // --- Overview.
  void ShowOverview() override;
  RowTree& ResponseTree() { return overviewTree_; }
  bool IsRecordRow(RowId row) const override { return RowResponse(row) != nullptr; }
  ResponseObject* RowResponse(RowId row) const;

  // --- Starting an edit: false when nothing starts.
  bool StartNew() override;
  bool StartEdit(bool copy) override;
  bool StartFromTemplate(std::int16_t templateId) override;
  ResponseObject& Image() { return *image_; }
  ResponseObject* Current() const;

  // --- Wizard.
  ResponsePage Page() const { return page_; }
  int PageIndex() const override { return static_cast<int>(page_); }
  bool OnTargetsPage() const override { return page_ == ResponsePage::kTargets; }
  // 0 nothing, 1 "New", 2 "Edit" (Overview); 5 Name; 3 Trigger, Email,
  // Process; 4 Targets ("Save").
  bool NextVisible() const override { return buttonMode_ != 0 && !host_.IsChangeDenied(); }
  bool TemplatesMenuEnabled() const override { return buttonMode_ <= 2; }
  std::string Headline() const override;
  // The Name page: the type choice only for a record never saved; the
  // revision line; the template box's visibility and state.
  bool TypeEnabled() const { return image_->Image().revision == 0; }
  std::string RevisionText() const;
  bool TemplateVisible() const;
  bool TemplateEnabled() const { return image_->Image().revision == 0; }

  std::vector<std::string>& Addresses() { return addresses_; }
  VectorChoiceList& Logins() { return logins_; }

  // "Add": the edit's address into the sorted list. False (with the "Address
  // not valid" box, or the bytes the recipients would take when they would
  // not fit into the record) when refused; a listed address is not added
  // twice.
  bool AddAddress();
  // "Delete": the addresses at these list positions.
  void DeleteAddresses(const std::vector<int>& positions);
  // A placeholder link (tag 1-6) appends its text to the parameters.
  void InsertPlaceholder(int tag);
  // ProcessName, StartDir or Param set to `text` (a browser's choice, a
  // placeholder added); false, saying what the three would take, when
  // they would not fit into the record together.
  bool PutProcessText(const std::string& control, const std::string& text);

  PageCheck Next() override;
  void Previous() override;
  // Clicks count only while the tree is enabled (not on a template).
  void TargetClicked(RowId row, bool checked) override;

 protected:
  std::string RowKindHelp(RowId row) const override;
  void DescribeSelected() override;
  void WriteRecordDetails(RichTextSink& sink, EngineData& model) override;
  void FillTargets() override;
  std::string TargetUnit() const override { return " devices and users."; }
  bool SelectedInUse() override;
  std::vector<std::uint8_t> MarkSelectedDeleted(std::vector<std::uint8_t>& before) override;

 private:
  void OpenWizard(std::int16_t currentId);
  // The page being left saved into the working record (its fields only).
  void StoreLeftPage();
  void ShowPage(ResponsePage page);
  void FillPage(ResponsePage page);
  void FillNamePage();
  void FillTriggerPage();
  void FillEmailPage();
  void FillProcessPage();
  void PageChanged();
  PageCheck CheckTrigger();
  PageCheck CheckEmail();
  PageCheck CheckProcess();
  // The texts of the page shown that its record field cannot keep.
  PageCheck CheckPageFields() const;
  void SaveTriggerInto(ResponseObject& record) const;
  void SaveEmailInto(ResponseObject& record) const;
  void SaveProcessInto(ResponseObject& record) const;
  bool Save();
  int Kind() const;

  std::unique_ptr<ResponseObject> image_;
  ResponsePage page_ = ResponsePage::kOverview;
  int lastType_ = 1;  // the type a new response shows: the last one chosen
  std::vector<std::string> addresses_;
  VectorChoiceList logins_;
  // The record's shared text holds addresses the user left the Email page
  // with in this edit (a new record's first Email page starts empty).
  bool addressesStored_ = false;
};

}  // namespace qv
