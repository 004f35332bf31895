#include "console/information/device_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <type_traits>

#include "common/base/fixed_text.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/records/audit_interval.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/followed_controls.h"
#include "console/information/node_commits.h"
#include "console/information/device_information.h"
#include "console/information/device_note.h"
#include "console/lists/selection_boxes.h"

namespace qv {

namespace {

constexpr uint16_t kNotificationCodes[] = {kWatchNone, kWatchOnline, kWatchOffline};
constexpr uint16_t kSectionBits[kAuditSectionBoxes] = {kAuditBase,     kAuditServer,     kAuditNetworkAdapters,
                                                       kAuditNetworkShares, kAuditProcesses, kAuditServices,
                                                       kAuditHotfixes, kAuditMultimedia, kAuditSoftware};
constexpr int kBoxServer = 1;
constexpr uint16_t kSectionMask = kAuditBase | kAuditServer | kAuditNetworkAdapters | kAuditNetworkShares |
                                  kAuditProcesses | kAuditServices | kAuditHotfixes | kAuditMultimedia | kAuditSoftware;

bool IsServerKind(int type) { return (type >= 3 && type <= 9) || (type >= 20 && type <= 28); }

void SetBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

// The section boxes of a selection word: the base box for any bit, the
// others by their own.
std::array<bool, kAuditSectionBoxes> SectionsOf(uint16_t selection) {
  std::array<bool, kAuditSectionBoxes> boxes{};
  boxes[0] = selection != 0;
  for (int i = 1; i < kAuditSectionBoxes; ++i) boxes[static_cast<std::size_t>(i)] = (selection & kSectionBits[i]) != 0;
  return boxes;
}

// The highest-drive controls of the byte: bit 7, or a byte of 0, is a
// letter found automatically; the item is the drive number (26 for 0)
// less 3, "C" being item 0.
struct DriveControls {
  bool automatic = false;
  int index = 0;
};
DriveControls DriveControlsOf(uint8_t maxDrive) {
  int number = maxDrive & 0x7F;
  if (number == 0) number = 26;
  return {(maxDrive & 0x80) != 0 || maxDrive == 0, std::clamp(number, 3, 26) - 3};
}

// The login text of a resolution: "'user' [Device]" and the like.
std::string LoginText(EngineData& model, uint32_t id, bool snmpOnly, const DynamicData& device, bool withSource) {
  std::u16string user;
  const int source = model.ResolveSecurityObject(static_cast<int32_t>(id), kLoginKindUser, !snmpOnly, true, !snmpOnly,
                                                 nullptr, &user, &device);
  if (source < 1 || model.lastResolvedLoginId == 0) return withSource ? "[Run as]" : "[n/a]";
  if (!withSource) return Utf16ToUtf8(user);
  return "'" + Utf16ToUtf8(user) + "'" + (source == 1 ? " [Device]" : source == 2 ? " [Domain]" : " [Service]");
}

}  // namespace

int NotificationItemOfCode(uint16_t code) {
  for (int i = 0; i < 3; ++i) {
    if (kNotificationCodes[i] == code) return i;
  }
  return -1;
}

std::optional<uint16_t> NotificationCodeOfItem(int index) {
  if (index < 0 || index > 2) return std::nullopt;
  return kNotificationCodes[index];
}

bool DeviceSettings::SoftwareAuditOff() const {
  return (window_.Model().store.engineOptions & kEngineOptionNoInstalledSoftware) != 0;
}

void DeviceSettings::FillPages(DeviceSettingsForm& form) {
  ShowSettings(form, false);
  ShowMonitoring(form, false);
  ShowAdvanced(form);
  ShowDeadline(form);
  ShowManagement(form);
}

void DeviceSettings::Load(DeviceSettingsForm& form) {
  FillPages(form);
  ShowNote(form);
  filled_.Keep(form, window_.DeviceId());
}

bool DeviceSettings::Follow(DeviceSettingsForm& form) {
  const auto fill = [this](DeviceSettingsForm& fresh) { FillPages(fresh); };
  return filled_.Follow(form, window_.DeviceId(), fill, FollowDeviceForm);
}

void FollowDeviceForm(DeviceSettingsForm& form, const DeviceSettingsForm& filled, const DeviceSettingsForm& fresh) {
  using F = DeviceSettingsForm;
  FollowNodeForm(form, filled, fresh);
  FollowControls(form, filled, fresh, &F::logins, &F::snmpLogins, &F::snmpUseDiffLogin, &F::enableWmi, &F::enableSnmp,
                 &F::wmiNotice, &F::notificationGroup, &F::inheritDomainAudit, &F::enableAudit, &F::auditInterval,
                 &F::forceAudit, &F::alwaysScan, &F::scanOnPingFailure, &F::disableNicLog, &F::trackCpuChange,
                 &F::enableGraphs, &F::enableLogging, &F::enableLoggingNotifications, &F::perDeviceGlobalText,
                 &F::maxdriveLock, &F::maxDriveIndex, &F::purchaseDate, &F::guaranteePeriod, &F::systemOwner,
                 &F::purchaseValue, &F::isPercentage, &F::writeOffValue, &F::writeOffPercentage, &F::customerNumber,
                 &F::slaNumber, &F::slaEnd);
  // Each section box is a control of its own.
  for (std::size_t i = 0; i < form.sections.size(); ++i) {
    FollowControl(form.sections[i], filled.sections[i], fresh.sections[i]);
  }
}

void DeviceSettings::ShowNote(DeviceSettingsForm& form) { ShowNodeNote(form, window_.Settings(), window_.Device()); }

void DeviceSettings::ShowSettings(DeviceSettingsForm& form, bool refreshOnly) {
  const DynamicData& device = window_.Device();
  EngineData& model = window_.Model();
  model.FillRunAsComboBox(form.logins, static_cast<int32_t>(device.loginId), false, false, true, kInheritDomainLogin);
  form.snmpUseDiffLogin = device.snmpLoginId != 0 || (device.flags & kDdSnmpWithoutLogin) != 0;
  model.FillRunAsComboBox(form.snmpLogins, static_cast<int32_t>(device.snmpLoginId), false, true, false,
                          kPublicSnmpLogin);
  if (refreshOnly) return;
  ShowNodeDescription(form, device);
  form.enableWmi = (device.optionsA & kDdOptionWmi) != 0;
  form.enableSnmp = (device.optionsA & kDdOptionSnmp) != 0;
  form.wmiNotice = device.basic.deviceType >= 10 && device.basic.deviceType <= 19;
  form.notificationGroup = NotificationItemOfCode(device.basic.watchCode);
}

std::string DeviceSettings::ConnectLoginText(const DeviceSettingsForm& form) {
  DynamicData& device = window_.EditDevice();
  EngineData& model = window_.Model();
  const uint32_t login = static_cast<uint32_t>(DeviceSettingsForm::Selected(form.logins).value_or(0));
  const uint32_t snmp =
      form.snmpUseDiffLogin ? static_cast<uint32_t>(DeviceSettingsForm::Selected(form.snmpLogins).value_or(0)) : login;
  std::string text = "Login: " + LoginText(model, login, false, device, true);
  if (form.snmpUseDiffLogin) {
    if (snmp != 0) {
      text += " (SNMP: '" + LoginText(model, snmp, true, device, false) + "')";
    } else {
      text += " (SNMP: 'public')";
    }
  }
  return text;
}

void DeviceSettings::ShowMonitoring(DeviceSettingsForm& form, bool viaInheritClick) {
  DynamicData& device = window_.EditDevice();
  if (viaInheritClick) {
    SetBit(device.flags, kDdInheritAudit, form.inheritDomainAudit);
  } else {
    form.inheritDomainAudit = (device.flags & kDdInheritAudit) != 0;
  }
  // The sections: the domain's when the device takes them. They are only
  // shown; the device's own stay in the copy for the day it no longer
  // takes the domain's.
  const DomainWorkGroup* domain = window_.Domain();
  const bool inherit = (device.flags & kDdInheritAudit) != 0 && domain != nullptr;
  if (inherit) {
    const bool server = IsServerKind(device.basic.deviceType);
    form.sections = SectionsOf(server ? domain->serverAuditSelection : domain->auditSelection);
    form.enableAudit = (domain->optionsA & kDwgOptionAudit) != 0;
    form.auditInterval = server ? domain->serverAuditInterval : domain->auditInterval;
  } else {
    form.sections = SectionsOf(device.auditSelection);
    form.enableAudit = (device.optionsA & kDdOptionAudit) != 0;
    form.auditInterval = device.auditInterval;
  }
  if (viaInheritClick) return;
  form.forceAudit = (device.flags & kDdAuditNextCycle) != 0;
  ShowNodeMonitoring(form, device);
}

void DeviceSettings::ShowAdvanced(DeviceSettingsForm& form) {
  const DynamicData& device = window_.Device();
  form.alwaysScan = (device.flags & kDdAlwaysScan) != 0;
  form.scanOnPingFailure = (device.flags & kDdScanWhenPingFails) != 0;
  form.disableNicLog = (device.flags & kDdNoAdapterLog) != 0;
  form.trackCpuChange = (device.flags & kDdTrackCpuLoad) != 0;
  form.enableGraphs = (device.optionsB & kDdOptionBGraphs) != 0;
  form.enableLogging = (device.optionsB & kDdOptionBDeviceLog) != 0;
  form.enableLoggingNotifications = (device.optionsB & kDdOptionBDeviceLogNotifications) != 0;
  form.perDeviceGlobalText = !PerNodeFoldersOn(window_.Model());
  const DriveControls drive = DriveControlsOf(device.maxDrive);
  form.maxdriveLock = drive.automatic;
  form.maxDriveIndex = drive.index;
  ShowNodeObsolete(form, device);
}

void DeviceSettings::ShowDeadline(DeviceSettingsForm& form) { ShowNodeDeadline(form, window_.Model(), window_.Device()); }

void DeviceSettings::ShowManagement(DeviceSettingsForm& form) {
  const DynamicData& device = window_.Device();
  const EngineData& model = window_.Model();
  form.purchaseDate = StoredDate(device.purchaseDate);
  form.guaranteePeriod = device.warrantyMonths;
  form.purchaseValue = device.purchaseValue;
  form.slaEnd = StoredDate(device.slaEnd);
  FillNodeCombo(form.systemOwner, model, model.FirstUser(), std::string(kNoUserChoice), device.ownerUserId, -1);
  form.isPercentage = (device.devaluation & kDevaluationPercentBit) != 0;
  form.writeOffValue = device.DevaluationAmount();
  form.writeOffPercentage = device.DevaluationPercent();
  form.customerNumber = device.CustomerNumber();
  form.slaNumber = device.SlaNumber();
}

std::size_t DeviceSettings::DescriptionRoom() const { return qv::DescriptionRoom(window_.Device()); }

std::size_t DeviceSettings::DescriptionUse(std::u16string_view text) const {
  return qv::DescriptionUse(window_.Device(), text);
}

DeviceSettingsEnabling DeviceSettings::Enabling(const DeviceSettingsForm& form) const {
  DeviceSettingsEnabling on;
  on.pages = !window_.ChangesDenied();
  on.secLoginSnmp = on.pages && form.snmpUseDiffLogin;
  on.desText = on.pages && !form.desAuto;
  on.enableAudit = on.pages && !form.inheritDomainAudit;
  on.auditPanel = on.enableAudit && form.enableAudit;
  on.auditServerPanel = on.auditPanel && form.sections[kBoxServer];
  on.auditSoftware = on.auditPanel && !SoftwareAuditOff();
  on.monitorIsDomain = on.pages && form.monitorEnable;
  on.responseIsDomain = on.pages && form.responseEnable;
  on.obsoletePanel = on.pages && form.obsoleteDevice;
  on.loggingNotifications = on.pages && form.enableLogging;
  on.deadlineDate = on.pages && form.isDeadline;
  return on;
}

void DeviceSettings::ObsoleteNow(DeviceSettingsForm& form, DateTime now) const {
  form.obsoleteDays = ObsoleteNowDays(window_.Device(), now);
}

int DeviceSettings::DeadlineChange(const DeviceSettingsForm& form, DateTime now) {
  return NodeDeadlineChange(form, window_.EditDevice(), now);
}

void DeviceSettings::CheckSection(DeviceSettingsForm& form, int box, bool checked) {
  if (box < 0 || box >= kAuditSectionBoxes) return;
  form.sections[static_cast<std::size_t>(box)] = checked;
  if (checked && box > 0) form.sections[0] = true;
}

DeviceApplyOutcome DeviceSettings::Apply(const DeviceSettingsForm& typed) {
  DeviceApplyOutcome outcome;
  if (window_.ChangesDenied() || !window_.Loaded()) return outcome;
  outcome.applied = true;
  // A control still as it was filled shows the copy's value, whatever the
  // copy took since: the rules below then leave its field alone.
  const auto fill = [this](DeviceSettingsForm& fresh) { FillPages(fresh); };
  const DeviceSettingsForm form = filled_.Changes(typed, window_.DeviceId(), fill, FollowDeviceForm);
  DynamicData& d = window_.EditDevice();
  // A changed audit interval outside the one range of devices and domains
  // is refused before anything of the copy changes.
  const bool ownAudit = !form.inheritDomainAudit || window_.Domain() == nullptr;
  if (ownAudit && !AuditIntervalAccepted(form.auditInterval, d.auditInterval)) {
    outcome.refusal = kAuditIntervalRangeText;
    outcome.status = outcome.refusal;
    return outcome;
  }
  // Each group of controls is written back only when it differs from what
  // the record shows (device_settings.h).
  // Logins: a box that selects nothing keeps the stored id.
  const std::optional<int64_t> login = DeviceSettingsForm::Selected(form.logins);
  const std::optional<int64_t> snmp = DeviceSettingsForm::Selected(form.snmpLogins);
  const bool snmpShown = d.snmpLoginId != 0 || (d.flags & kDdSnmpWithoutLogin) != 0;
  const bool loginsAsShown = (!login || *login == d.loginId) && form.snmpUseDiffLogin == snmpShown &&
                             (!form.snmpUseDiffLogin || !snmp || *snmp == d.snmpLoginId);
  if (!loginsAsShown) {
    d.loginId = static_cast<uint32_t>(login.value_or(d.loginId));
    if (form.snmpUseDiffLogin) {
      d.snmpLoginId = static_cast<uint32_t>(snmp.value_or(d.snmpLoginId));
      SetBit(d.flags, kDdSnmpWithoutLogin, d.snmpLoginId == 0);
    } else {
      d.snmpLoginId = d.loginId;
      SetBit(d.flags, kDdSnmpWithoutLogin, false);
    }
  }
  SetBit(d.optionsA, kDdOptionWmi, form.enableWmi);
  SetBit(d.optionsA, kDdOptionSnmp, form.enableSnmp);
  if (const std::optional<uint16_t> code = NotificationCodeOfItem(form.notificationGroup);
      code && *code != d.basic.watchCode) {
    d.changeRequest = (static_cast<uint32_t>(kChangeRequestWatchCode) << 16) | *code;
    d.basic.watchCode = *code;
  }
  SetBit(d.flags, kDdAlwaysScan, form.alwaysScan);
  SetBit(d.flags, kDdScanWhenPingFails, form.scanOnPingFailure);
  SetBit(d.flags, kDdNoAdapterLog, form.disableNicLog);
  SetBit(d.flags, kDdTrackCpuLoad, form.trackCpuChange);
  SetBit(d.optionsB, kDdOptionBGraphs, form.enableGraphs);
  // Bit 13 (notifications into the event file) is set only with bit 15,
  // but a record may hold it alone (the defaults do): unless the user
  // changed one of the two boxes it stays as read.
  const bool loggingAsShown = form.enableLogging == ((d.optionsB & kDdOptionBDeviceLog) != 0) &&
                              form.enableLoggingNotifications == ((d.optionsB & kDdOptionBDeviceLogNotifications) != 0);
  if (!loggingAsShown) {
    SetBit(d.optionsB, kDdOptionBDeviceLog, form.enableLogging);
    SetBit(d.optionsB, kDdOptionBDeviceLogNotifications, form.enableLogging && form.enableLoggingNotifications);
  }
  if (const DriveControls drive = DriveControlsOf(d.maxDrive);
      form.maxdriveLock != drive.automatic || form.maxDriveIndex != drive.index) {
    d.SetMaxDrive(form.maxDriveIndex + 3);
    d.SetMaxDriveAuto(form.maxdriveLock);
  }
  SetBit(d.flags, kDdInheritAudit, form.inheritDomainAudit);
  // The audit controls are the device's only while it does not take the
  // domain's settings; bits of no box stay as read.
  if (ownAudit) {
    SetBit(d.optionsA, kDdOptionAudit, form.enableAudit);
    d.auditInterval = static_cast<uint16_t>(form.auditInterval);
    if (form.sections != SectionsOf(d.auditSelection)) {
      uint16_t sections = static_cast<uint16_t>(d.auditSelection & ~kSectionMask);
      for (int i = 0; i < kAuditSectionBoxes; ++i) {
        if (form.sections[static_cast<std::size_t>(i)]) sections = static_cast<uint16_t>(sections | kSectionBits[i]);
      }
      d.auditSelection = sections;
    }
  }
  const bool monitorsOn = ((d.optionsA & kDdOptionMonitors) == 0 && form.monitorEnable) ||
                          ((d.flags & kDdInheritMonitors) == 0 && form.monitorIsDomain);
  const bool responsesOn = ((d.optionsB & kDdOptionBResponses) == 0 && form.responseEnable) ||
                           ((d.flags & kDdInheritResponses) == 0 && form.responseIsDomain);
  SetBit(d.flags, kDdAuditNextCycle, form.forceAudit);
  // Description, ignore, obsolete days, monitors and the task deadline.
  ApplyNodeForm(form, d);
  // The note: saved only when changed, and never when it holds more than
  // the editor showed.
  if (const std::optional<Status> saved = SaveNodeNote(form, window_.Settings(), d)) {
    outcome.noteSaved = saved->IsOk();
    if (!saved->IsOk()) outcome.noteError = saved->Text();
  }
  // Management.
  ApplyStoredDate(d.purchaseDate, form.purchaseDate);
  d.SetWarrantyMonths(form.guaranteePeriod);
  d.ownerUserId = static_cast<uint32_t>(DeviceSettingsForm::Selected(form.systemOwner).value_or(d.ownerUserId));
  d.purchaseValue = static_cast<uint32_t>(std::clamp<long long>(form.purchaseValue, 0, 0xFFFFFFFFll));
  if (form.isPercentage) {
    d.SetDevaluationPercent(static_cast<uint32_t>(std::clamp<long long>(form.writeOffPercentage, 0, 0x7FFFFFFF)));
  } else {
    d.SetDevaluationAmount(static_cast<uint32_t>(std::clamp<long long>(form.writeOffValue, 0, 0x7FFFFFFF)));
  }
  if (form.customerNumber != d.CustomerNumber()) d.SetCustomerNumber(form.customerNumber);
  if (form.slaNumber != d.SlaNumber()) d.SetSlaNumber(form.slaNumber);
  ApplyStoredDate(d.slaEnd, form.slaEnd);

  const NodeCommitOutcome sent = commits_.CommitValues(false, true);
  outcome.written = sent.Written();
  outcome.status = commits_.StatusText();
  if (!outcome.noteError.empty()) outcome.status = "The note was not saved: " + outcome.noteError;
  if (!outcome.written) return outcome;
  // The members' lists are committed too, or they would live only in this
  // console.
  if ((monitorsOn || responsesOn) &&
      ReapplyDomainMonitorsAndResponses(window_.Model(), static_cast<int16_t>(d.basic.domainId), true) > 0) {
    window_.Reload();
    outcome.reapplied = true;
  }
  return outcome;
}

bool SetDeviceFormControl(DeviceSettingsForm& form, const std::string& name, const std::string& text) {
  const ControlValue value(text);
  if (const std::optional<bool> shared = SetNodeFormControl(form, name, value)) return *shared;
  const std::map<std::string, std::function<bool()>> controls = {
      {"SecLogin", [&] { return value.Choice(form.logins); }},
      {"SecLoginSNMP", [&] { return value.Choice(form.snmpLogins); }},
      {"SNMPUseDiffLogin", [&] { return value.Flag(form.snmpUseDiffLogin); }},
      {"Enable_WMI", [&] { return value.Flag(form.enableWmi); }},
      {"Enable_SNMP", [&] { return value.Flag(form.enableSnmp); }},
      {"NotificationGroup", [&] { return value.Integer(form.notificationGroup, 0, 2); }},
      {"InheritDomainAudit", [&] { return value.Flag(form.inheritDomainAudit); }},
      {"EnableAudit", [&] { return value.Flag(form.enableAudit); }},
      {"D_AuditInterval", [&] { return value.Integer(form.auditInterval, INT32_MIN, INT32_MAX); }},
      {"Audit_Base", [&] { return value.Flag(form.sections[0]); }},
      {"Audit_Server", [&] { return value.Flag(form.sections[1]); }},
      {"Audit_Net", [&] { return value.Flag(form.sections[2]); }},
      {"Audit_Shares", [&] { return value.Flag(form.sections[3]); }},
      {"Audit_Proces", [&] { return value.Flag(form.sections[4]); }},
      {"Audit_Service", [&] { return value.Flag(form.sections[5]); }},
      {"Audit_Hotfix", [&] { return value.Flag(form.sections[6]); }},
      {"Audit_Multimedia", [&] { return value.Flag(form.sections[7]); }},
      {"Audit_Software", [&] { return value.Flag(form.sections[8]); }},
      {"ForceAudit", [&] { return value.Flag(form.forceAudit); }},
      {"AlwaysScanDevice", [&] { return value.Flag(form.alwaysScan); }},
      {"ScanOnPingFailure", [&] { return value.Flag(form.scanOnPingFailure); }},
      {"DisableNICLog", [&] { return value.Flag(form.disableNicLog); }},
      {"TrackCPUChange", [&] { return value.Flag(form.trackCpuChange); }},
      {"EnableGraphs", [&] { return value.Flag(form.enableGraphs); }},
      {"EnableLogging", [&] { return value.Flag(form.enableLogging); }},
      {"EnableLoggingNotifications", [&] { return value.Flag(form.enableLoggingNotifications); }},
      {"MaxdriveLock", [&] { return value.Flag(form.maxdriveLock); }},
      {"MaxDriveValue", [&] { return value.Integer(form.maxDriveIndex, 0, 23); }},
      {"PurchaseDate", [&] { return value.OptionalDate(form.purchaseDate); }},
      {"GuaranteePeriod", [&] { return value.Integer(form.guaranteePeriod, 0, 255); }},
      {"SystemOwner", [&] { return value.Choice(form.systemOwner); }},
      {"PurchaseValue", [&] { return value.Integer(form.purchaseValue, 0, INT64_MAX); }},
      {"IsPercentage", [&] { return value.Flag(form.isPercentage); }},
      {"YearlyWriteOffValue", [&] { return value.Integer(form.writeOffValue, 0, kDevaluationAmountMaximum); }},
      {"YearlyWriteOffPercentage", [&] { return value.Integer(form.writeOffPercentage, 0, kDevaluationPercentMaximum); }},
      {"CustomerNumber", [&] { return value.Text(form.customerNumber); }},
      {"SLANumber", [&] { return value.Text(form.slaNumber); }},
      {"SLAEndOfService", [&] { return value.OptionalDate(form.slaEnd); }},
  };
  const auto found = controls.find(name);
  return found != controls.end() && found->second();
}

}  // namespace qv
