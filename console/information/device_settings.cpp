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
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/client_setup_data.h"
#include "console/information/device_commits.h"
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

bool IsServerKind(int type) { return (type >= 3 && type <= 9) || (type >= 20 && type <= 28); }

void SetBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

bool PerDeviceOn(const EngineData& model) { return (model.store.engineOptions & kEngineOptionPerNodeFolders) != 0; }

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

std::optional<int64_t> DeviceSettingsForm::Selected(const VectorChoiceList& box) {
  const int index = box.SelectedIndex();
  if (index < 0 || index >= box.Count()) return std::nullopt;
  return box.ValueAt(index);
}

bool DeviceSettingsForm::Select(VectorChoiceList& box, int64_t value) {
  for (int i = 0; i < box.Count(); ++i) {
    if (box.ValueAt(i) == value) {
      box.SetSelectedIndex(i);
      return true;
    }
  }
  return false;
}

bool DeviceSettings::SoftwareAuditOff() const {
  return (window_.Model().store.engineOptions & kEngineOptionNoInstalledSoftware) != 0;
}

void DeviceSettings::Load(DeviceSettingsForm& form) {
  ShowSettings(form, false);
  ShowMonitoring(form, false);
  ShowAdvanced(form);
  ShowDeadline(form);
  ShowManagement(form);
  ShowNote(form);
}

void DeviceSettings::ShowNote(DeviceSettingsForm& form) {
  form.notesEnabled = PerDeviceOn(window_.Model());
  form.noteChanged = false;
  form.note = RtfDocument();
  form.noteReadOnly = false;
  if (!form.notesEnabled) return;
  LoadedNote loaded = LoadNote(window_.Settings().NodeFolder(&window_.Device()));
  form.note = std::move(loaded.document);
  form.noteReadOnly = loaded.readOnly;
}

void DeviceSettings::ShowSettings(DeviceSettingsForm& form, bool refreshOnly) {
  const DynamicData& device = window_.Device();
  EngineData& model = window_.Model();
  model.FillRunAsComboBox(form.logins, static_cast<int32_t>(device.loginId), false, false, true, kInheritDomainLogin);
  form.snmpUseDiffLogin = device.snmpLoginId != 0 || (device.flags & kDdSnmpWithoutLogin) != 0;
  model.FillRunAsComboBox(form.snmpLogins, static_cast<int32_t>(device.snmpLoginId), false, true, false,
                          kPublicSnmpLogin);
  if (refreshOnly) return;
  form.desAuto = (device.flags & kDdAutoDescription) != 0;
  form.desText = device.Description();
  form.enableWmi = (device.optionsA & kDdOptionWmi) != 0;
  form.enableSnmp = (device.optionsA & kDdOptionSnmp) != 0;
  form.wmiNotice = device.basic.deviceType >= 10 && device.basic.deviceType <= 19;
  form.notificationGroup = NotificationItemOfCode(device.basic.watchCode);
  form.ignoreDevice = (device.flags & (kDdIgnore | kDdDeleted)) != 0;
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
  // The sections: the domain's when the device takes them.
  const DomainWorkGroup* domain = window_.Domain();
  const bool inherit = (device.flags & kDdInheritAudit) != 0 && domain != nullptr;
  if (inherit) {
    const bool server = IsServerKind(device.basic.deviceType);
    device.auditSelection = server ? domain->serverAuditSelection : domain->auditSelection;
    SetBit(device.optionsA, kDdOptionAudit, (domain->optionsA & kDwgOptionAudit) != 0);
    form.auditInterval = server ? domain->serverAuditInterval : domain->auditInterval;
  } else {
    form.auditInterval = device.auditInterval;
  }
  form.enableAudit = (device.optionsA & kDdOptionAudit) != 0;
  form.sections[0] = device.auditSelection != 0;
  for (int i = 1; i < kAuditSectionBoxes; ++i) form.sections[static_cast<std::size_t>(i)] = (device.auditSelection & kSectionBits[i]) != 0;
  if (viaInheritClick) return;
  form.forceAudit = (device.flags & kDdAuditNextCycle) != 0;
  form.monitorEnable = (device.optionsA & kDdOptionMonitors) != 0;
  form.responseEnable = (device.optionsB & kDdOptionBResponses) != 0;
  form.monitorIsDomain = (device.flags & kDdInheritMonitors) != 0;
  form.responseIsDomain = (device.flags & kDdInheritResponses) != 0;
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
  form.perDeviceGlobalText = !PerDeviceOn(window_.Model());
  // Bit 7, or a byte of 0, is a letter found automatically.
  form.maxdriveLock = (device.maxDrive & 0x80) != 0 || device.maxDrive == 0;
  int number = device.maxDrive & 0x7F;
  if (number == 0) number = 26;
  form.maxDriveIndex = std::clamp(number, 3, 26) - 3;
  form.obsoleteDevice = device.obsoleteDays != 0;
  form.obsoleteDays = device.obsoleteDays;
}

void DeviceSettings::ShowDeadline(DeviceSettingsForm& form) {
  const DynamicData& device = window_.Device();
  form.isDeadline = device.taskDeadline.IsSet();
  form.deadline = form.isDeadline ? device.taskDeadline.Decode() : DateTime::Today();
  const EngineData& model = window_.Model();
  FillNodeCombo(form.assignTo, model, model.FirstUser(), std::string(kNoUserChoice), device.taskUserId, -1);
  form.taskMail = (device.flags & kDdTaskMessage) != 0;
}

void DeviceSettings::ShowManagement(DeviceSettingsForm& form) {
  const DynamicData& device = window_.Device();
  const EngineData& model = window_.Model();
  form.purchaseDate = device.purchaseDate.IsSet() ? device.purchaseDate.Decode() : DateTime::Today();
  form.guaranteePeriod = device.warrantyMonths;
  form.purchaseValue = device.purchaseValue;
  form.slaEnd = device.slaEnd.IsSet() ? device.slaEnd.Decode() : DateTime::Today();
  FillNodeCombo(form.systemOwner, model, model.FirstUser(), std::string(kNoUserChoice), device.ownerUserId, -1);
  form.isPercentage = (device.devaluation & kDevaluationPercentBit) != 0;
  form.writeOffValue = device.DevaluationAmount();
  form.writeOffPercentage = device.DevaluationPercent();
  form.customerNumber = device.CustomerNumber();
  form.slaNumber = device.SlaNumber();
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
  const DynamicData& device = window_.Device();
  if (!device.lastSeen.IsSet()) {
    form.obsoleteDays = 1;
    return;
  }
  const auto days = static_cast<int>(std::floor(now.Value() - device.lastSeen.Decode().Value()));
  form.obsoleteDays = std::max(days - 1, 1);
}

int DeviceSettings::DeadlineChange(const DeviceSettingsForm& form, DateTime now) {
  DynamicData& device = window_.EditDevice();
  if (!form.isDeadline) {
    device.taskDeadline = TimeTag();
    return 0;
  }
  device.taskDeadline.Set(form.deadline);
  return form.deadline.DayNumber() >= now.DayNumber() ? 15 : 17;
}

void DeviceSettings::CheckSection(DeviceSettingsForm& form, int box, bool checked) {
  if (box < 0 || box >= kAuditSectionBoxes) return;
  form.sections[static_cast<std::size_t>(box)] = checked;
  if (checked && box > 0) form.sections[0] = true;
}

DeviceApplyOutcome DeviceSettings::Apply(const DeviceSettingsForm& form) {
  DeviceApplyOutcome outcome;
  if (window_.ChangesDenied() || !window_.Loaded()) return outcome;
  outcome.applied = true;
  DynamicData& d = window_.EditDevice();
  // Logins: a box that selects nothing keeps the stored id.
  d.loginId = static_cast<uint32_t>(DeviceSettingsForm::Selected(form.logins).value_or(d.loginId));
  if (form.snmpUseDiffLogin) {
    d.snmpLoginId = static_cast<uint32_t>(DeviceSettingsForm::Selected(form.snmpLogins).value_or(d.snmpLoginId));
    SetBit(d.flags, kDdSnmpWithoutLogin, d.snmpLoginId == 0);
  } else {
    d.snmpLoginId = d.loginId;
    SetBit(d.flags, kDdSnmpWithoutLogin, false);
  }
  if (!form.desAuto) d.SetDescription(form.desText);
  SetBit(d.flags, kDdAutoDescription, form.desAuto);
  SetBit(d.optionsA, kDdOptionWmi, form.enableWmi);
  SetBit(d.optionsA, kDdOptionSnmp, form.enableSnmp);
  if (const std::optional<uint16_t> code = NotificationCodeOfItem(form.notificationGroup);
      code && *code != d.basic.watchCode) {
    d.changeRequest = (static_cast<uint32_t>(kChangeRequestWatchCode) << 16) | *code;
    d.basic.watchCode = *code;
  }
  SetBit(d.flags, kDdIgnore, form.ignoreDevice);
  SetBit(d.flags, kDdAlwaysScan, form.alwaysScan);
  SetBit(d.flags, kDdScanWhenPingFails, form.scanOnPingFailure);
  SetBit(d.flags, kDdNoAdapterLog, form.disableNicLog);
  SetBit(d.flags, kDdTrackCpuLoad, form.trackCpuChange);
  SetBit(d.optionsB, kDdOptionBGraphs, form.enableGraphs);
  SetBit(d.optionsB, kDdOptionBDeviceLog, form.enableLogging);
  SetBit(d.optionsB, kDdOptionBDeviceLogNotifications, form.enableLogging && form.enableLoggingNotifications);
  d.SetMaxDrive(form.maxDriveIndex + 3);
  d.SetMaxDriveAuto(form.maxdriveLock);
  d.obsoleteDays = form.obsoleteDevice ? static_cast<uint16_t>(std::clamp(form.obsoleteDays, 0, 0xFFFF)) : 0;
  SetBit(d.flags, kDdInheritAudit, form.inheritDomainAudit);
  SetBit(d.optionsA, kDdOptionAudit, form.enableAudit);
  d.auditInterval = static_cast<uint16_t>(std::clamp(form.auditInterval, 0, 0xFFFF));
  uint16_t sections = 0;
  for (int i = 0; i < kAuditSectionBoxes; ++i) {
    if (form.sections[static_cast<std::size_t>(i)]) sections = static_cast<uint16_t>(sections | kSectionBits[i]);
  }
  d.auditSelection = sections;
  const bool monitorsOn = ((d.optionsA & kDdOptionMonitors) == 0 && form.monitorEnable) ||
                          ((d.flags & kDdInheritMonitors) == 0 && form.monitorIsDomain);
  const bool responsesOn = ((d.optionsB & kDdOptionBResponses) == 0 && form.responseEnable) ||
                           ((d.flags & kDdInheritResponses) == 0 && form.responseIsDomain);
  SetBit(d.optionsA, kDdOptionMonitors, form.monitorEnable);
  SetBit(d.optionsB, kDdOptionBResponses, form.responseEnable);
  SetBit(d.flags, kDdInheritMonitors, form.monitorIsDomain);
  SetBit(d.flags, kDdInheritResponses, form.responseIsDomain);
  SetBit(d.flags, kDdAuditNextCycle, form.forceAudit);
  // Task deadline.
  if (form.isDeadline) {
    d.taskDeadline.Set(form.deadline);
  } else {
    d.taskDeadline = TimeTag();
  }
  d.taskUserId = static_cast<uint32_t>(DeviceSettingsForm::Selected(form.assignTo).value_or(d.taskUserId));
  SetBit(d.flags, kDdTaskMessage, form.taskMail);
  // The note: saved only when changed, and never when it holds more than
  // the editor showed.
  if (PerDeviceOn(window_.Model()) && form.noteChanged && !form.noteReadOnly) {
    const Status saved = SaveNote(window_.Settings().DatabaseScriptPathOrDefault(),
                                  window_.Settings().NodeFolder(&d), form.note);
    outcome.noteSaved = saved.IsOk();
    if (!saved.IsOk()) outcome.noteError = saved.Text();
  }
  // Management.
  d.purchaseDate.Set(form.purchaseDate);
  d.SetWarrantyMonths(form.guaranteePeriod);
  d.ownerUserId = static_cast<uint32_t>(DeviceSettingsForm::Selected(form.systemOwner).value_or(d.ownerUserId));
  d.purchaseValue = static_cast<uint32_t>(std::clamp<long long>(form.purchaseValue, 0, 0xFFFFFFFFll));
  if (form.isPercentage) {
    d.SetDevaluationPercent(static_cast<uint32_t>(std::clamp<long long>(form.writeOffPercentage, 0, 0x7FFFFFFF)));
  } else {
    d.SetDevaluationAmount(static_cast<uint32_t>(std::clamp<long long>(form.writeOffValue, 0, 0x7FFFFFFF)));
  }
  d.SetCustomerNumber(form.customerNumber);
  d.SetSlaNumber(form.slaNumber);
  d.slaEnd.Set(form.slaEnd);

  const DeviceCommitOutcome sent = commits_.CommitDeviceValues(false, true);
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

bool SetDeviceFormControl(DeviceSettingsForm& form, const std::string& name, const std::string& value) {
  long long number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  const bool isNumber = error == std::errc() && end == value.data() + value.size();
  const auto flag = [&](bool& target) {
    if (!isNumber || (number != 0 && number != 1)) return false;
    target = number == 1;
    return true;
  };
  const auto integer = [&](auto& target) {
    if (!isNumber) return false;
    target = static_cast<std::remove_reference_t<decltype(target)>>(number);
    return true;
  };
  const auto choice = [&](VectorChoiceList& box) { return isNumber && DeviceSettingsForm::Select(box, number); };
  const auto date = [&](DateTime& target) {
    const std::optional<DateTime> parsed = DateTime::Parse(value);
    if (parsed) target = *parsed;
    return parsed.has_value();
  };
  const std::map<std::string, std::function<bool()>> controls = {
      {"SecLogin", [&] { return choice(form.logins); }},
      {"SecLoginSNMP", [&] { return choice(form.snmpLogins); }},
      {"SNMPUseDiffLogin", [&] { return flag(form.snmpUseDiffLogin); }},
      {"Des_Auto", [&] { return flag(form.desAuto); }},
      {"Des_Text", [&] { form.desText = value; return true; }},
      {"Enable_WMI", [&] { return flag(form.enableWmi); }},
      {"Enable_SNMP", [&] { return flag(form.enableSnmp); }},
      {"NotificationGroup", [&] { return isNumber && number >= 0 && number <= 2 && integer(form.notificationGroup); }},
      {"IgnoreDevice", [&] { return flag(form.ignoreDevice); }},
      {"InheritDomainAudit", [&] { return flag(form.inheritDomainAudit); }},
      {"EnableAudit", [&] { return flag(form.enableAudit); }},
      {"D_AuditInterval", [&] { return integer(form.auditInterval); }},
      {"Audit_Base", [&] { return flag(form.sections[0]); }},
      {"Audit_Server", [&] { return flag(form.sections[1]); }},
      {"Audit_Net", [&] { return flag(form.sections[2]); }},
      {"Audit_Shares", [&] { return flag(form.sections[3]); }},
      {"Audit_Proces", [&] { return flag(form.sections[4]); }},
      {"Audit_Service", [&] { return flag(form.sections[5]); }},
      {"Audit_Hotfix", [&] { return flag(form.sections[6]); }},
      {"Audit_Multimedia", [&] { return flag(form.sections[7]); }},
      {"Audit_Software", [&] { return flag(form.sections[8]); }},
      {"ForceAudit", [&] { return flag(form.forceAudit); }},
      {"Monitor_Enable", [&] { return flag(form.monitorEnable); }},
      {"Response_Enable", [&] { return flag(form.responseEnable); }},
      {"Monitor_IsDomain", [&] { return flag(form.monitorIsDomain); }},
      {"Response_IsDomain", [&] { return flag(form.responseIsDomain); }},
      {"AlwaysScanDevice", [&] { return flag(form.alwaysScan); }},
      {"ScanOnPingFailure", [&] { return flag(form.scanOnPingFailure); }},
      {"DisableNICLog", [&] { return flag(form.disableNicLog); }},
      {"TrackCPUChange", [&] { return flag(form.trackCpuChange); }},
      {"EnableGraphs", [&] { return flag(form.enableGraphs); }},
      {"EnableLogging", [&] { return flag(form.enableLogging); }},
      {"EnableLoggingNotifications", [&] { return flag(form.enableLoggingNotifications); }},
      {"MaxdriveLock", [&] { return flag(form.maxdriveLock); }},
      {"MaxDriveValue", [&] { return isNumber && number >= 0 && number <= 23 && integer(form.maxDriveIndex); }},
      {"ObsoleteDevice", [&] { return flag(form.obsoleteDevice); }},
      {"ObsoleteDays", [&] { return integer(form.obsoleteDays); }},
      {"IsDeadline", [&] { return flag(form.isDeadline); }},
      {"DeadlineDate", [&] { return date(form.deadline); }},
      {"AssignTo", [&] { return choice(form.assignTo); }},
      {"TaskMail", [&] { return flag(form.taskMail); }},
      {"PurchaseDate", [&] { return date(form.purchaseDate); }},
      {"GuaranteePeriod", [&] { return isNumber && number >= 0 && number < 256 && integer(form.guaranteePeriod); }},
      {"SystemOwner", [&] { return choice(form.systemOwner); }},
      {"PurchaseValue", [&] { return isNumber && number >= 0 && integer(form.purchaseValue); }},
      {"IsPercentage", [&] { return flag(form.isPercentage); }},
      {"YearlyWriteOffValue", [&] { return isNumber && number >= 0 && integer(form.writeOffValue); }},
      {"YearlyWriteOffPercentage", [&] { return isNumber && number >= 0 && integer(form.writeOffPercentage); }},
      {"CustomerNumber", [&] { form.customerNumber = value; return true; }},
      {"SLANumber", [&] { form.slaNumber = value; return true; }},
      {"SLAEndOfService", [&] { return date(form.slaEnd); }},
  };
  const auto found = controls.find(name);
  return found != controls.end() && found->second();
}

}  // namespace qv
