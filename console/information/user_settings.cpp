#include "console/information/user_settings.h"

#include <algorithm>
#include <functional>
#include <map>

#include "common/connectors/mail_address.h"
#include "common/model/engine_data.h"
#include "common/presentation/monitor_rows.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/followed_controls.h"
#include "console/information/user_information.h"

namespace qv {

namespace {

void SetBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

}  // namespace

void UserSettings::FillPages(UserSettingsForm& form) {
  ShowSettings(form);
  ShowDeadline(form);
}

void UserSettings::Load(UserSettingsForm& form) {
  FillPages(form);
  ShowNote(form);
  filled_.Keep(form, window_.UserId());
}

bool UserSettings::Follow(UserSettingsForm& form) {
  const auto fill = [this](UserSettingsForm& fresh) { FillPages(fresh); };
  return filled_.Follow(form, window_.UserId(), fill, FollowUserForm);
}

void FollowUserForm(UserSettingsForm& form, const UserSettingsForm& filled, const UserSettingsForm& fresh) {
  using F = UserSettingsForm;
  FollowNodeForm(form, filled, fresh);
  FollowControls(form, filled, fresh, &F::loginCount, &F::directoryAccount, &F::localAccount,
                 &F::directoryAccountVisible, &F::localAccountVisible, &F::mailAddress, &F::autoObsolete);
}

void UserSettings::ShowSettings(UserSettingsForm& form) {
  const DynamicData& user = window_.User();
  ShowNodeDescription(form, user);
  ShowNodeMonitoring(form, user);
  ShowNodeObsolete(form, user);
  form.loginCount = user.basic.watchCode;
  form.directoryAccount = (user.optionsA & kDdOptionDirectoryLookup) != 0;
  form.localAccount = (user.optionsA & kDdOptionLocalAccounts) != 0;
  const DomainWorkGroup* domain = window_.Domain();
  if (domain != nullptr && (domain->flags & kDwgDirectoryEnabled) != 0) {
    form.localAccountVisible = domain->id < 0;
    form.directoryAccountVisible = domain->id >= 0;
  } else {
    form.localAccountVisible = true;
    form.directoryAccountVisible = false;
  }
  form.mailAddress = window_.Model().NodeMailAddress(&user, false);
  form.autoObsolete = (user.flags & kDdObsoleteWhenNotInDirectory) != 0;
}

void UserSettings::ShowDeadline(UserSettingsForm& form) { ShowNodeDeadline(form, window_.Model(), window_.User()); }

void UserSettings::ShowNote(UserSettingsForm& form) { ShowNodeNote(form, window_.Settings(), window_.User()); }

UserSettingsEnabling UserSettings::Enabling(const UserSettingsForm& form) const {
  UserSettingsEnabling on;
  on.pages = !window_.ChangesDenied();
  on.desText = on.pages && !form.desAuto;
  on.monitorIsDomain = on.pages && form.monitorEnable;
  on.responseIsDomain = on.pages && form.responseEnable;
  on.obsoletePanel = on.pages && form.obsoleteDevice;
  on.deadlineDate = on.pages && form.isDeadline;
  return on;
}

std::size_t UserSettings::DescriptionRoom() const { return qv::DescriptionRoom(window_.User()); }

std::size_t UserSettings::DescriptionUse(std::u16string_view text) const {
  return qv::DescriptionUse(window_.User(), text);
}

void UserSettings::ObsoleteNow(UserSettingsForm& form, DateTime now) const {
  form.obsoleteDays = ObsoleteNowDays(window_.User(), now);
}

int UserSettings::DeadlineChange(const UserSettingsForm& form, DateTime now) {
  return NodeDeadlineChange(form, window_.EditUser(), now);
}

UserApplyOutcome UserSettings::Apply(const UserSettingsForm& typed) {
  UserApplyOutcome outcome;
  if (window_.ChangesDenied() || !window_.Loaded()) return outcome;
  outcome.applied = true;
  // A control still as it was filled shows the copy's value (and the
  // model's address), whatever they took since: nothing of it is written.
  const auto fill = [this](UserSettingsForm& fresh) { FillPages(fresh); };
  const UserSettingsForm form = filled_.Changes(typed, window_.UserId(), fill, FollowUserForm);
  // A changed address is checked as the mail server page checks its
  // sender; an empty one clears the user's own. One as the model holds it
  // is not sent again: sent, it could undo an address another console set.
  const bool mailChanged = form.mailAddress != window_.Model().NodeMailAddress(&window_.User(), false);
  if (!form.mailAddress.empty() && mailChanged) {
    if (const std::string why = MailAddress::AddressRefusal(form.mailAddress); !why.empty()) {
      outcome.mailRefusal = why;
      outcome.status = std::string(kMailAddressIllegalText) + ": '" + form.mailAddress + "' " + why;
      return outcome;
    }
  }
  DynamicData& d = window_.EditUser();
  SetBit(d.flags, kDdObsoleteWhenNotInDirectory, form.autoObsolete);
  SetBit(d.optionsA, kDdOptionLocalAccounts, form.localAccount);
  SetBit(d.optionsA, kDdOptionDirectoryLookup, form.directoryAccount);
  // The address first: a refused one stops here, the copy keeps the rest.
  if (mailChanged) outcome.mail = commits_.CommitMailAddress(form.mailAddress);
  if (outcome.mail < 0) {
    outcome.status = commits_.StatusText();
    return outcome;
  }
  const int logins = std::clamp(form.loginCount, 0, kLoginCountMax);
  const bool loginsChanged = logins != d.basic.watchCode;
  if (loginsChanged) {
    d.basic.watchCode = static_cast<uint16_t>(logins);
    d.changeRequest = (static_cast<uint32_t>(kChangeRequestWatchCode) << 16) | static_cast<uint32_t>(logins);
  }
  // Description, ignore, obsolete days, monitors, deadline and assignee.
  outcome.assigneeChanged = ApplyNodeForm(form, d);
  if (const std::optional<Status> saved = SaveNodeNote(form, window_.Settings(), d)) {
    outcome.noteSaved = saved->IsOk();
    if (!saved->IsOk()) outcome.noteError = saved->Text();
  }
  const NodeCommitOutcome sent = commits_.CommitValues(false, outcome.assigneeChanged, true);
  outcome.written = sent.Written();
  outcome.loginsChanged = loginsChanged && outcome.written;
  outcome.status = commits_.StatusText();
  if (!outcome.noteError.empty()) outcome.status = "The note was not saved: " + outcome.noteError;
  return outcome;
}

NodeEditResult UserSettings::ChangeDomain(int16_t domainId) { return commits_.ChangeDomain(domainId); }

NodeEditResult UserSettings::LockToDomain(bool locked) { return commits_.LockToDomain(locked); }

NodeEditResult UserSettings::Delete() { return commits_.Delete(); }

NodeEditResult UserSettings::Merge(const NodeCommits::MergeChooser& chooser) { return commits_.Merge(chooser); }

bool SetUserFormControl(UserSettingsForm& form, const std::string& name, const std::string& text) {
  const ControlValue value(text);
  if (name == "ObsoleteDays") return value.Integer(form.obsoleteDays, kObsoleteDaysMin, kObsoleteDaysMax);
  if (const std::optional<bool> shared = SetNodeFormControl(form, name, value)) return *shared;
  const std::map<std::string, std::function<bool()>> controls = {
      {"Login_Count", [&] { return value.Integer(form.loginCount, 0, kLoginCountMax); }},
      {"DirectoryAccount", [&] { return value.Flag(form.directoryAccount); }},
      {"LocalAccount", [&] { return value.Flag(form.localAccount); }},
      {"MailAddress", [&] { return text.size() <= static_cast<std::size_t>(kMailAddressMax) && value.Text(form.mailAddress); }},
      {"AutoObsolete", [&] { return value.Flag(form.autoObsolete); }},
  };
  const auto found = controls.find(name);
  return found != controls.end() && found->second();
}

unsigned UserMonitorRows(bool showPaused) {
  return kTargetRowsMonitors | kTargetRowsResponses | kTargetRowsRanResponses |
         (showPaused ? kTargetRowsPausedMonitors : 0u);
}

}  // namespace qv
