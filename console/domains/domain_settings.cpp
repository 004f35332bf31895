#include "console/domains/domain_settings.h"

#include <algorithm>

#include "common/base/choice_list.h"
#include "common/model/engine_data.h"
#include "common/records/audit_interval.h"
#include "common/records/domain_work_group.h"
#include "console/framework/followed_controls.h"

namespace qv {

const char* const kAuditItemCaptions[kAuditItemCount] = {
    "Base audit",          "Server",           "Network adapters",
    "Network shares",      "Processes",        "Service information",
    "Hotfix information",  "Multimedia",       "Installed software"};

namespace {

constexpr uint16_t kAuditItemMask = (1u << kAuditItemCount) - 1;

template <typename Word>
void SetBit(Word& word, Word bit, bool on) {
  word = on ? static_cast<Word>(word | bit) : static_cast<Word>(word & ~bit);
}

// A loaded audit column: "Base audit" checked whenever the word is non-zero.
uint16_t LoadedItems(uint16_t word) {
  uint16_t items = word & kAuditItemMask;
  if (word != 0) items |= kAuditItemBase;
  return items;
}

}  // namespace

uint16_t WithBaseAudit(uint16_t items) {
  return (items & ~kAuditItemBase) != 0 ? static_cast<uint16_t>(items | kAuditItemBase) : items;
}

std::string FullDomainName(const DomainWorkGroup& domain, const std::string& suffixText) {
  return suffixText.empty() ? domain.Name() : domain.Name() + "." + suffixText;
}

DomainSettingsForm LoadDomainSettings(const DomainWorkGroup& domain, const EngineData* model,
                                      VectorChoiceList* logins) {
  DomainSettingsForm form;
  const auto login = static_cast<int32_t>(domain.loginId);
  form.login = login;
  if (logins != nullptr && model != nullptr) {
    model->FillRunAsComboBox(*logins, login, true, true, true, "Default");
  }
  form.suffixEditable = domain.IsUserDefined();
  form.suffix = form.suffixEditable ? domain.CustomSuffix() : domain.DnsSuffix();
  const uint32_t flags = domain.flags;
  form.ignoreState = (flags & (kDwgIgnore | kDwgDeleted)) != 0 ? 1 : (flags & kDwgIgnoreUsers) != 0 ? 2 : 0;
  form.scanEveryCycle = domain.scanInterval == 0;
  form.scanInterval = domain.scanInterval;
  form.pingWhenNotScanned = (flags & kDwgPingWhenNotScanned) != 0;
  form.directoryBox = !domain.IsUserDefined() && domain.id >= 0;
  if (form.directoryBox) {
    form.directoryEnabled = (flags & kDwgDirectoryEnabled) != 0;
    form.syncInterval = domain.syncInterval;
    form.forceSync = (flags & kDwgSyncNextCycle) != 0;
    form.autoObsolete = (flags & kDwgUsersObsoleteWhenNotInDirectory) != 0;
  }

  form.deviceGroups = domain.id != kDefaultUserDomainId;
  form.userGroups = domain.id != kDefaultDeviceDomainId;
  form.obsoleteDays = domain.obsoleteDays;
  form.logins = domain.logins;
  const uint32_t a = domain.optionsA;
  form.inheritMonitors = (a & kDwgOptionInheritMonitors) != 0;
  form.inheritResponses = (domain.optionsB & kDwgOptionBInheritResponses) != 0;
  form.wmi = (a & kDwgOptionWmi) != 0;
  form.snmp = (a & kDwgOptionSnmp) != 0;
  form.ldap = (a & kDwgOptionDirectory) != 0;
  form.userInformation = (a & kDwgOptionUserInformation) != 0;
  form.warnServerOffline = (flags & kDwgNewServersWatchOffline) != 0;
  form.notifyNewDevice = (flags & kDwgNotifyNewDevices) != 0;
  form.notifyNewUser = (flags & kDwgNotifyNewUsers) != 0;
  form.warnLocalUserLogin = (flags & kDwgNotifyLocalUser) != 0;

  form.auditEnabled = (a & kDwgOptionAudit) != 0;
  form.spread = domain.spreadMinutes;
  form.serverInterval = domain.serverAuditInterval;
  form.interval = domain.auditInterval;
  form.serverItems = LoadedItems(domain.serverAuditSelection);
  form.items = LoadedItems(domain.auditSelection);
  return form;
}

void FollowDomainSettings(DomainSettingsForm& form, const DomainSettingsForm& filled, const DomainSettingsForm& fresh) {
  using F = DomainSettingsForm;
  FollowControls(form, filled, fresh, &F::login, &F::suffix, &F::ignoreState, &F::scanEveryCycle, &F::scanInterval,
                 &F::pingWhenNotScanned, &F::directoryEnabled, &F::syncInterval, &F::autoObsolete, &F::forceSync,
                 &F::obsoleteDays, &F::inheritMonitors, &F::inheritResponses, &F::wmi, &F::snmp, &F::ldap,
                 &F::warnServerOffline, &F::notifyNewDevice, &F::logins, &F::userInformation, &F::notifyNewUser,
                 &F::warnLocalUserLogin, &F::auditEnabled, &F::spread, &F::serverInterval, &F::interval);
  for (uint16_t F::*column : {&F::serverItems, &F::items}) {
    uint16_t items = form.*column;
    for (int i = 0; i < kAuditItemCount; ++i) {
      const auto bit = static_cast<uint16_t>(1u << i);
      if ((items & bit) == ((filled.*column) & bit)) {
        items = static_cast<uint16_t>((items & ~bit) | ((fresh.*column) & bit));
      }
    }
    form.*column = items;
  }
  form.suffixEditable = fresh.suffixEditable;
  form.directoryBox = fresh.directoryBox;
  form.deviceGroups = fresh.deviceGroups;
  form.userGroups = fresh.userGroups;
}

std::string ApplyDomainSettings(const DomainSettingsForm& form, DomainWorkGroup& domain) {
  if (!AuditIntervalAccepted(form.serverInterval, domain.serverAuditInterval) ||
      !AuditIntervalAccepted(form.interval, domain.auditInterval)) {
    return kAuditIntervalRangeText;
  }
  domain.loginId = static_cast<uint32_t>(form.login);
  if (form.suffixEditable && domain.IsUserDefined()) domain.SetCustomSuffix(form.suffix);
  uint32_t flags = domain.flags;
  SetBit(flags, kDwgIgnore, form.ignoreState == 1);
  SetBit(flags, kDwgIgnoreUsers, form.ignoreState == 2);
  domain.scanInterval = form.scanEveryCycle ? 0 : std::max<uint16_t>(form.scanInterval, 1);
  SetBit(flags, kDwgPingWhenNotScanned, form.pingWhenNotScanned);
  if (!domain.IsUserDefined() && domain.id >= 0) {
    SetBit(flags, kDwgDirectoryEnabled, form.directoryEnabled);
    domain.syncInterval = form.syncInterval;
    SetBit(flags, kDwgUsersObsoleteWhenNotInDirectory, form.autoObsolete);
    SetBit(flags, kDwgSyncNextCycle, form.forceSync);
  }
  domain.obsoleteDays = std::clamp<uint16_t>(form.obsoleteDays, 1, 30000);
  uint32_t a = domain.optionsA;
  uint32_t b = domain.optionsB;
  if (domain.id != kDefaultDeviceDomainId) {
    domain.logins = form.logins;
    SetBit(a, kDwgOptionUserInformation, form.userInformation);
    SetBit(flags, kDwgNotifyNewUsers, form.notifyNewUser);
    SetBit(flags, kDwgNotifyLocalUser, form.warnLocalUserLogin);
  }
  if (domain.id != kDefaultUserDomainId) {
    SetBit(a, kDwgOptionInheritMonitors, form.inheritMonitors);
    SetBit(b, kDwgOptionBInheritResponses, form.inheritResponses);
    SetBit(a, kDwgOptionWmi, form.wmi);
    SetBit(a, kDwgOptionSnmp, form.snmp);
    SetBit(a, kDwgOptionDirectory, form.ldap);
    SetBit(flags, kDwgNewServersWatchOffline, form.warnServerOffline);
    SetBit(flags, kDwgNotifyNewDevices, form.notifyNewDevice);
  }
  SetBit(a, kDwgOptionAudit, form.auditEnabled);
  domain.spreadMinutes = std::min<uint16_t>(form.spread, 30);
  domain.serverAuditInterval = form.serverInterval;
  domain.auditInterval = form.interval;
  // Each item bit set or cleared; bits above the nine items keep their value.
  domain.serverAuditSelection =
      static_cast<uint16_t>((domain.serverAuditSelection & ~kAuditItemMask) | (form.serverItems & kAuditItemMask));
  domain.auditSelection =
      static_cast<uint16_t>((domain.auditSelection & ~kAuditItemMask) | (form.items & kAuditItemMask));
  domain.flags = flags;
  domain.optionsA = a;
  domain.optionsB = b;
  return {};
}

}  // namespace qv
