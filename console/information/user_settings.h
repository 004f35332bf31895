// UserSettings: the editable pages of the user information window without
// their widgets (_Settings, _Task deadline, _Notes), Apply, and the menu
// commands that change the user ("Change domain", "Lock to domain",
// "Delete", "Merge").
//
// The pages' controls are a UserSettingsForm (the shared controls are the
// NodeForm's, node_form.h): Load fills every page from the window's user
// copy and keeps the form as filled, Follow brings the controls the user
// has not changed to a copy read again (DeviceSettings::Follow), the Show
// functions redo one page as its OnShow does, Enabling says which controls
// are enabled, and Apply writes the controls the user changed since they
// were filled into the copy and sends it through the window's NodeCommits:
// "Email" when the address
// changed, then "DD_Values", and "DD_Values2" only when the assignee
// changed. A changed address that is no SMTP address stops Apply before
// anything is sent, with the reason; the form keeps what was typed. A change reaches the model only when its records were written;
// otherwise the copy keeps the edits and Apply can be repeated.
//
// The allowed logins travel in the request word (0x20000 plus the value);
// the window posts {0, 19} after a written change so the main window's
// columns follow.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/records/pairings.h"
#include "console/information/node_commits.h"
#include "console/information/node_form.h"
#include "platform/date_time.h"

namespace qv {

class UserInformation;

inline constexpr int kLoginCountMax = 65535;
// The bytes of UTF-8 the address entry keeps (before its terminator).
inline constexpr int kMailAddressMax = static_cast<int>(kPairingTextMaxLength);
// Apply's refusal of a changed address that is none, before the reason
// (MailAddress::AddressRefusal, the mail server page's rule).
inline constexpr const char* kMailAddressIllegalText = "Mail address must be a legal SMTP address";

struct UserSettingsForm : NodeForm {
  int loginCount = 0;  // Login_Count
  bool directoryAccount = false;
  bool localAccount = false;
  bool directoryAccountVisible = false;
  bool localAccountVisible = true;
  std::string mailAddress;  // MailAddress
  bool autoObsolete = false;

  bool operator==(const UserSettingsForm&) const = default;
};

// Which controls are enabled.
struct UserSettingsEnabling {
  bool pages = false;  // every control: changes are not denied
  bool desText = false;
  bool monitorIsDomain = false;
  bool responseIsDomain = false;
  bool obsoletePanel = false;
  bool deadlineDate = false;
};

// What Apply did.
struct UserApplyOutcome {
  bool applied = false;         // false: changes denied, or no user
  bool written = false;         // every record was written
  bool loginsChanged = false;   // written with a new logins value: post {0, 19}
  bool assigneeChanged = false; // "DD_Values2" was sent
  int mail = 0;                 // answer of "Email"; 0 when not sent
  std::string mailRefusal;      // why the changed address was refused; nothing was sent
  bool noteSaved = false;
  std::string noteError;
  std::string status;           // for status panel 2
};

class UserSettings {
 public:
  UserSettings(UserInformation& window, NodeCommits& commits) : window_(window), commits_(commits) {}

  // Every page of the form from the copy; the form as filled is kept
  // (Filled).
  void Load(UserSettingsForm& form);
  // The copy was read again: each control the user left as it was filled
  // takes the copy's value, the others keep his; the note stays as it is.
  // Answers whether the form changed.
  bool Follow(UserSettingsForm& form);
  // The form as it was last filled; null before Load.
  const UserSettingsForm* Filled() const { return filled_.Get(); }
  // SettingsShow.
  void ShowSettings(UserSettingsForm& form);
  // TabDeadlineShow.
  void ShowDeadline(UserSettingsForm& form);
  // NoteSheetShow.
  void ShowNote(UserSettingsForm& form);
  UserSettingsEnabling Enabling(const UserSettingsForm& form) const;
  // The room Des_Text has in the record (UTF-16 units), and what a text
  // typed there takes of it.
  std::size_t DescriptionRoom() const;
  std::size_t DescriptionUse(std::u16string_view text) const;
  void ObsoleteNow(UserSettingsForm& form, DateTime now) const;
  // DeadlineDateChange; the image of TaskDeadlineImage.
  int DeadlineChange(const UserSettingsForm& form, DateTime now);
  // ApplyChangesClick: the controls changed since they were filled (every
  // control before a Load) into the copy, committed.
  UserApplyOutcome Apply(const UserSettingsForm& form);

  // The menu commands; the window closes on kClose and, for "Delete" and
  // "Merge", refuses the next close once on kNothing.
  NodeEditResult ChangeDomain(int16_t domainId);
  NodeEditResult LockToDomain(bool locked);
  NodeEditResult Delete();
  NodeEditResult Merge(const NodeCommits::MergeChooser& chooser);

 private:
  // Every page but the note from the copy.
  void FillPages(UserSettingsForm& form);
  UserInformation& window_;
  NodeCommits& commits_;
  FilledForm<UserSettingsForm> filled_;
};

// After the record was read again: the controls of `form` still as
// `filled` take the values of `fresh` (FollowNodeForm for the shared ones).
void FollowUserForm(UserSettingsForm& form, const UserSettingsForm& filled, const UserSettingsForm& fresh);

// Sets a control of the form by its form name ("Login_Count",
// "MailAddress", "IsDeadline", "AssignTo", ...); false for an unknown name
// or a value the control does not take.
bool SetUserFormControl(UserSettingsForm& form, const std::string& name, const std::string& value);

// The FillTargetMonitorNodes rows of the _Monitors page: monitors,
// responses and the responses that ran, and with showPaused the paused
// monitors.
unsigned UserMonitorRows(bool showPaused);

}  // namespace qv
