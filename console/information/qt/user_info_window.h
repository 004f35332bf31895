// TUserInformation: the user information window, window kind 2 ("User
// Information", group 2). It shows one user of the mounted database on its
// pages, chosen in the content index on its left (IndexList, a RowTreeView
// over the pages' stack), with a status bar of three panels (0 the display
// name, 1 the task deadline, 2 the window's status texts).
//
// Orders of group 2 (a frozen window declines them all, so the registry
// offers them elsewhere or opens another window):
//   1..4  show the user (data) on the Overview page, the _Monitors page,
//         the page it shows (3 names a page this window lacks) or the
//         Notifications page; an id that names no user (a device's, or one
//         gone) closes the window (Status -1) and answers 0;
//   any other command is taken and ignored (declined, the registry would
//   open another window for it that never shows).
// DataChanged reloads the user by id: a user gone closes the window; else
// the light refresh runs (the Details and User tracking pages keep what
// they built). The editable pages' controls that the user has not changed
// follow the reloaded record; what he changed and has not applied stays
// (UserSettings::Follow), as it does after a menu command.
//
// The window holds one count of the main window's busy counter while an
// editable page ("_" caption) is active (TovaWindowBase::SetBusy): taken
// once, given back once, however the window ends.
//
// The widget-free rules live in UserInformation and the page modules
// (user_overview.h, user_account.h, user_timeline.h, user_settings.h); this
// class only shows them. The editable pages (_Settings, _Task deadline,
// _Notes) mirror the window's UserSettingsForm; Apply commits them through
// the window's NodeCommits, and so do "Change domain", "Lock to domain",
// "Delete" and "Merge" (the merge dialog, TMergeControl, is a seam that
// tests replace). The lists' "Copy table" items copy through the frame's
// CopyToHtmlTxt (device_copy.h, the user window's titles). A change shows at once only when its records were
// written; otherwise the status bar says why and the copy keeps the edits.
//
// User-interface thread only.
#pragma once

#include <QAction>
#include <QMenu>
#include <optional>
#include <string>
#include <vector>

#include "console/information/node_commits.h"
#include "console/information/qt/information_window.h"
#include "console/information/user_account.h"
#include "console/information/user_information.h"
#include "console/information/user_settings.h"

namespace qv {

class ClientSetupData;
class UserPage;

class TUserInformation : public InformationWindow {
  Q_OBJECT

 public:
  static constexpr HelpTopic kHelpPage = HelpTopic::kUser;

  TUserInformation(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TUserInformation() override;

  // The registry's factory of kind 2.
  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  UserInformation& Information() { return information_; }
  // The editable pages' controls, their rules and the commits.
  UserSettingsForm& Form() { return form_; }
  UserSettings& Editing() { return editing_; }
  NodeCommits& Commits() { return commits_; }
  // The merge dialog (TMergeControl by default).
  void SetMergeChooser(NodeCommits::MergeChooser chooser) { mergeChooser_ = std::move(chooser); }
  // TUserInformation::ShowDeadlineState: the status bar's deadline panel.
  void ShowDeadlineState() { ShowDeadline(information_.User()); }
  // The Details page's lookup (the interface library's by default).
  void SetDirectoryLookup(DirectoryLookup lookup) { lookup_ = std::move(lookup); }
  const DirectoryLookup& Lookup() const { return lookup_; }

  // ---- frame ----
  UserPage* Page(int32_t tag) const;
  // Refresh: full when a user is shown, light after a data change.
  void Refresh(bool full);
  // The devices placed on the timeline by its last fill (the overview's
  // "known and deleted" row).
  int TimelineDevices() const { return timelineDevices_; }
  void SetTimelineDevices(int count) { timelineDevices_ = count; }
  // Asks a question (yes/no); true for "Yes".
  bool Confirm(const std::string& question);
  // The editable pages differ from the copy as they were filled from it
  // (a user shown, reloaded after an Apply, or followed after a data change
  // or a menu command).
  bool HasUnappliedChanges() const override;

  // ---- commands ----
  // ApplyChangesClick.
  void ApplyChangesClick();
  // "Change domain" (Tag = domain id), "Lock to domain", "Delete", "Merge".
  void DomainListClick(uint16_t domainId);
  void LockToDomainClick(bool locked);
  void DeleteClick();
  void MergeClick();
  void RunTool(UserTool tool, uint32_t deviceId = 0);
  void ViewEventLog();

  // ---- controls (tests and the snapshot driver look at them) ----
  QMenu& DeviceMenu() { return *deviceMenu_; }
  QAction& EventLogAction() { return *eventLogAction_; }
  QAction& DirectoryConsoleAction() { return *directoryAction_; }
  QAction& LockToDomainAction() { return *lockAction_; }
  QAction& DeleteAction() { return *deleteAction_; }
  QAction& MergeAction() { return *mergeAction_; }

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void OnDataChanged(const TovaOrderItem& order) override;
  void ShowStatusText(const std::string& text) override { SetStatusPanel(text); }
  void PageChosen(const InformationIndexNode& node) override;
  // CreateCopy's target: on the Overview page its list whatever the Tag
  // names; the user's display name; copied as "copy_user.html".
  std::optional<CopyTarget> CopyTargetOf(int tag) override;

 private:
  void BuildMenus();
  void BuildPages();
  void ApplyMenus();
  void ShowUser(int32_t command);
  // Every editable page from the copy; what they show now is unchanged.
  void LoadForm();
  // The copy was read again: the controls the user has not changed follow
  // it, and the active page shows them when they changed.
  void FollowForm();
  void AfterEdit(NodeEditResult result);

  UserInformation information_;
  UserSettingsForm form_;
  NodeCommits commits_;
  UserSettings editing_;
  NodeCommits::MergeChooser mergeChooser_;
  DirectoryLookup lookup_;
  std::vector<UserPage*> pageList_;  // in form order
  QMenu* deviceMenu_ = nullptr;
  QMenu* domainMenu_ = nullptr;
  QAction* eventLogAction_ = nullptr;
  QAction* lockAction_ = nullptr;
  QAction* mergeAction_ = nullptr;
  QAction* deleteAction_ = nullptr;
  QAction* directoryAction_ = nullptr;
  QAction* mailAction_ = nullptr;
  std::string eventFile_;
  int lastShownPage_ = -2;
  int timelineDevices_ = 0;
  bool loading_ = false;
};

}  // namespace qv
