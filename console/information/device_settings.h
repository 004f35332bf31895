// DeviceSettings: the editable pages of the device information window
// without their widgets (_Settings, _Monitoring, _Advanced, and the values
// of _Task deadline and _Management that Apply stores), and Apply itself.
//
// The pages' controls are a DeviceSettingsForm: Load fills every page from
// the window's device copy (so Apply never stores a page that was not
// shown as anything but what the record holds) and keeps the form as filled,
// the Show functions redo one page as its OnShow does, Enabling says which
// controls are enabled, and Apply writes the form into the copy and sends
// it through the device commits. The Qt pages only mirror the form in their
// controls.
//
// When the copy is read again (DataChanged, a menu command that committed),
// Follow brings the controls the user has not changed to the record read
// again and keeps what he changed (console/framework/followed_controls.h).
// Apply writes only the controls that differ from the value they were
// filled with: a control the user left alone never sends what the page
// showed of an older record over another console's change.
//
// A control the user changed is written back only where it differs from
// what the record shows, so a control left alone keeps every bit and byte
// behind it as read, even where the page shows less than the record holds (bit 13 of
// option word B behind a disabled box, a highest-drive byte of 0, audit
// bits of no box, an unset date, text after a field's end). While the
// device takes the domain's audit settings the audit controls show the
// domain's, disabled, and the device's own stay as they are.
//
// Choices that the record does not name select nothing: a login box with a
// first entry selects it for 0; the notification box maps its items to
// watch codes by meaning (offline 1, online 2) and a code without an item
// checks none; an owner or assignee that no item names (an obsolete user)
// selects nothing. Apply keeps the stored value of every box that selects
// nothing; only "[None]" clears the owner or the assignee.
//
// User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/choice_list.h"
#include "common/base/rtf_document.h"
#include "common/base/time_tag.h"
#include "console/information/node_form.h"
#include "platform/date_time.h"

namespace qv {

class NodeCommits;
class DeviceInformation;

inline constexpr const char* kInheritDomainLogin = "(Inherit domain assigned login)";
inline constexpr const char* kPublicSnmpLogin = "Public";
inline constexpr const char* kWmiNotice = "(The WMI interface is not used by network devices)";
inline constexpr const char* kPerDeviceGlobalText = "(Note: Per-device is globally disabled)";

// The notification choice's items in order, and the watch code of each.
inline constexpr const char* kNotificationItems[] = {"Don't notify", "Create a notification if the device is online",
                                                     "Create a notification if the device is offline"};
// The item of a watch code; -1 when no item stands for it.
int NotificationItemOfCode(uint16_t code);
// The watch code of an item; none for an index without an item.
std::optional<uint16_t> NotificationCodeOfItem(int index);

// The nine audit section boxes in bit order (Audit_Base .. Audit_Software).
inline constexpr int kAuditSectionBoxes = 9;
// "Yearly devaluation (%)": a percentage of the purchase value, 0 to 100
// (the record's word would hold up to 2,147,483,647).
inline constexpr int kDevaluationPercentMaximum = 100;
// "Yearly devaluation": an amount in the word's 31 bits.
inline constexpr int kDevaluationAmountMaximum = 0x7FFFFFFF;

// The shared controls (description, ignore, monitors, obsolete, deadline,
// note) are the NodeForm's.
struct DeviceSettingsForm : NodeForm {
  // _Settings
  VectorChoiceList logins;      // SecLogin
  VectorChoiceList snmpLogins;  // SecLoginSNMP
  bool snmpUseDiffLogin = false;
  bool enableWmi = false;
  bool enableSnmp = false;
  bool wmiNotice = false;
  int notificationGroup = -1;  // item index; -1 none checked
  // _Monitoring
  bool inheritDomainAudit = false;
  bool enableAudit = false;
  int auditInterval = 0;
  std::array<bool, kAuditSectionBoxes> sections{};
  bool forceAudit = false;
  // _Advanced
  bool alwaysScan = false;
  bool scanOnPingFailure = false;
  bool disableNicLog = false;
  bool trackCpuChange = false;
  bool enableGraphs = false;
  bool enableLogging = false;
  bool enableLoggingNotifications = false;
  bool perDeviceGlobalText = false;
  bool maxdriveLock = false;  // "Detect the highest drive letter automatically."
  int maxDriveIndex = 23;     // "C" is item 0
  // _Management; a date the record does not hold is none (an empty
  // control) until the user picks one.
  std::optional<DateTime> purchaseDate;
  int guaranteePeriod = 0;
  VectorChoiceList systemOwner;
  long long purchaseValue = 0;
  bool isPercentage = false;
  long long writeOffValue = 0;
  long long writeOffPercentage = 0;  // 0 to kDevaluationPercentMaximum
  std::string customerNumber;
  std::string slaNumber;
  std::optional<DateTime> slaEnd;

  bool operator==(const DeviceSettingsForm&) const = default;
};

// Which controls are enabled.
struct DeviceSettingsEnabling {
  bool pages = false;  // every control: changes are not denied
  bool secLoginSnmp = false;
  bool desText = false;
  bool enableAudit = false;
  bool auditPanel = false;
  bool auditServerPanel = false;
  bool auditSoftware = false;
  bool monitorIsDomain = false;
  bool responseIsDomain = false;
  bool obsoletePanel = false;
  bool loggingNotifications = false;
  bool deadlineDate = false;
};

// What Apply did.
struct DeviceApplyOutcome {
  bool applied = false;     // false: changes denied, or no device
  bool written = false;     // every record was written
  bool reapplied = false;   // the domain's monitors were applied again
  bool noteSaved = false;   // the changed note was written (its flag clears)
  std::string noteError;    // why a changed note was not written
  std::string refusal;      // a value the engine cannot use; nothing was changed or sent
  std::string status;       // for status panel 2
};

class DeviceSettings {
 public:
  DeviceSettings(DeviceInformation& window, NodeCommits& commits) : window_(window), commits_(commits) {}

  // Every page of the form from the copy; the form as filled is kept
  // (Filled).
  void Load(DeviceSettingsForm& form);
  // The copy was read again: each control the user left as Load (or the
  // last Follow) filled it takes the copy's value, the others keep his; the
  // note stays as it is. Answers whether the form changed.
  bool Follow(DeviceSettingsForm& form);
  // The form as it was last filled; null before Load.
  const DeviceSettingsForm* Filled() const { return filled_.Get(); }
  // SettingsShow; refreshOnly (IconRefresh) redoes the logins alone.
  void ShowSettings(DeviceSettingsForm& form, bool refreshOnly);
  // AuditSetupShow; viaInheritClick (a click on InheritDomainAudit) takes
  // the box's state into bit 16 first and stops after the sections.
  void ShowMonitoring(DeviceSettingsForm& form, bool viaInheritClick);
  void ShowAdvanced(DeviceSettingsForm& form);
  void ShowDeadline(DeviceSettingsForm& form);
  void ShowManagement(DeviceSettingsForm& form);
  // NoteSheetShow: the note of the per-device folder.
  void ShowNote(DeviceSettingsForm& form);
  // "Login: ..." of RealLogin (TDeviceInfo::ShowConnectLogin).
  std::string ConnectLoginText(const DeviceSettingsForm& form);
  DeviceSettingsEnabling Enabling(const DeviceSettingsForm& form) const;
  // The room Des_Text has in the record (UTF-16 units), and what a text
  // typed there takes of it.
  std::size_t DescriptionRoom() const;
  std::size_t DescriptionUse(std::u16string_view text) const;
  // "Now" of the obsolete panel: the days since the last sighting less one
  // (1 when never seen), into ObsoleteDays.
  void ObsoleteNow(DeviceSettingsForm& form, DateTime now) const;
  // DeadlineDateChange: the copy's deadline follows the page at once (the
  // next Apply commits it); the image of TaskDeadlineImage: 15 for a date of
  // today or later, 17 for one that has passed, 0 without a deadline.
  int DeadlineChange(const DeviceSettingsForm& form, DateTime now);
  // EnableBase: checking a section box checks the base box.
  static void CheckSection(DeviceSettingsForm& form, int box, bool checked);
  // ApplyClick: the controls changed since they were filled (every control
  // before a Load) into the copy, committed.
  DeviceApplyOutcome Apply(const DeviceSettingsForm& form);

 private:
  bool SoftwareAuditOff() const;
  // Every page but the note from the copy.
  void FillPages(DeviceSettingsForm& form);
  DeviceInformation& window_;
  NodeCommits& commits_;
  FilledForm<DeviceSettingsForm> filled_;
};

// After the record was read again: the controls of `form` still as
// `filled` take the values of `fresh` (FollowNodeForm for the shared ones).
void FollowDeviceForm(DeviceSettingsForm& form, const DeviceSettingsForm& filled, const DeviceSettingsForm& fresh);

// Sets a control of the form by its form name ("IgnoreDevice",
// "NotificationGroup", "SecLogin", "MaxdriveLock", "GuaranteePeriod", ...);
// false for an unknown name or a value the control does not take.
bool SetDeviceFormControl(DeviceSettingsForm& form, const std::string& name, const std::string& value);

}  // namespace qv
