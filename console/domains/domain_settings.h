// The "Settings", "New members" and "Audit" pages of the domains window as
// plain values: what the controls show for a domain (LoadDomainSettings)
// and what Apply writes back into the window's copy (ApplyDomainSettings).
//
// The field map depends on the kind of domain: the default device domain
// (-1) keeps its user defaults, the default user domain (-2) its device
// defaults; a user-defined or default domain keeps its directory settings.
// The suffix field edits the custom suffix of a user-defined domain (the
// one "DWG_Suffix" carries to the engine); for a workgroup or a directory
// domain it shows the discovered DNS suffix read-only, since no commit
// carries that one and an edit would be lost at the next mount.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class DomainWorkGroup;
class EngineData;
class VectorChoiceList;

// Audit item bits (offsets 52 and 58), "Base audit" first.
inline constexpr uint16_t kAuditItemBase = 1u << 0;
inline constexpr uint16_t kAuditItemServer = 1u << 1;
inline constexpr uint16_t kAuditItemNetwork = 1u << 2;
inline constexpr uint16_t kAuditItemShares = 1u << 3;
inline constexpr int kAuditItemCount = 9;
// The captions of the nine audit items, bit 0 first.
extern const char* const kAuditItemCaptions[kAuditItemCount];

struct DomainSettingsForm {
  // ---- Settings ----
  int32_t login = 0;               // the object of the SecLogin choice
  std::string suffix;              // DomSuffix
  bool suffixEditable = false;     // a user-defined domain's custom suffix
  int ignoreState = 0;             // 0 don't, 1 devices and users, 2 users
  bool scanEveryCycle = true;      // ScanTime_Global
  uint16_t scanInterval = 0;       // LocalScanInterval (1-65535)
  bool pingWhenNotScanned = false; // LocalScanPing
  bool directoryBox = false;       // DomainBox enabled
  bool directoryEnabled = false;   // DomLDAP
  uint16_t syncInterval = 0;       // LDAP_SyncInterval
  bool autoObsolete = false;       // DomAutoObselete
  bool forceSync = false;          // ForceSync
  // ---- New members ----
  bool deviceGroups = true;  // GroupDevices and its groups enabled
  bool userGroups = true;    // GroupUsers and its group enabled
  uint16_t obsoleteDays = 1;
  bool inheritMonitors = false, inheritResponses = false;
  bool wmi = false, snmp = false, ldap = false;
  bool warnServerOffline = false, notifyNewDevice = false;
  uint16_t logins = 0;
  bool userInformation = false;
  bool notifyNewUser = false, warnLocalUserLogin = false;
  // ---- Audit ----
  bool auditEnabled = false;
  uint16_t spread = 0;  // 0-30
  uint16_t serverInterval = 1, interval = 1;  // kAuditIntervalMinHours to kAuditIntervalMaxHours
  uint16_t serverItems = 0, items = 0;        // "Servers" and "Non-servers"

  bool operator==(const DomainSettingsForm&) const = default;
};

// The controls for `domain`; `logins` (when given) is refilled with the
// run-as choices, "Default" (object 0) first, and its selection set.
DomainSettingsForm LoadDomainSettings(const DomainWorkGroup& domain, const EngineData* model,
                                      VectorChoiceList* logins);
// Writes the form into `domain` by the field map (see the file notes) and
// answers "". A changed audit interval outside the range of
// common/records/audit_interval.h is refused: its sentence is answered and
// `domain` stays as it was.
std::string ApplyDomainSettings(const DomainSettingsForm& form, DomainWorkGroup& domain);
// After the domain was read again: each control of `form` still as
// `filled` takes its value in `fresh`, one the user changed keeps his
// (console/framework/followed_controls.h); each audit item box is a control
// of its own. What the record alone decides (suffixEditable, directoryBox,
// deviceGroups, userGroups) is taken from `fresh`.
void FollowDomainSettings(DomainSettingsForm& form, const DomainSettingsForm& filled, const DomainSettingsForm& fresh);
// "Complete domain name": the name, or name + "." + suffix.
std::string FullDomainName(const DomainWorkGroup& domain, const std::string& suffixText);
// The base rule of an audit column: any other item checks "Base audit".
uint16_t WithBaseAudit(uint16_t items);

}  // namespace qv
