#include "console/domains/domain_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/base/choice_list.h"
#include "common/records/audit_interval.h"
#include "common/records/security_object.h"
#include "tests/console/domains/domain_model.h"

namespace qv {
namespace {

// A form with every check box on and every number set.
DomainSettingsForm AllOn(const DomainWorkGroup& domain) {
  DomainSettingsForm form = LoadDomainSettings(domain, nullptr, nullptr);
  form.login = 7;
  form.suffix = "typed.example";
  form.ignoreState = 2;
  form.scanEveryCycle = false;
  form.scanInterval = 45;
  form.pingWhenNotScanned = true;
  form.directoryEnabled = form.autoObsolete = form.forceSync = true;
  form.syncInterval = 12;
  form.obsoleteDays = 90;
  form.inheritMonitors = form.inheritResponses = form.wmi = form.snmp = form.ldap = true;
  form.warnServerOffline = form.notifyNewDevice = true;
  form.logins = 3;
  form.userInformation = form.notifyNewUser = form.warnLocalUserLogin = true;
  form.auditEnabled = true;
  form.spread = 20;
  form.serverInterval = 48;
  form.interval = 96;
  form.serverItems = 0x1FF;
  form.items = 0x005;
  return form;
}

// A record whose settings are all cleared.
DomainWorkGroup Cleared(const char* name, int16_t id, uint32_t kindFlags) {
  DomainWorkGroup d(name, id, nullptr);
  d.flags = kindFlags;
  d.optionsA = d.optionsB = 0;
  d.logins = d.syncInterval = d.scanInterval = 0;
  d.auditSelection = d.serverAuditSelection = 0;
  d.loginId = 0;
  return d;
}

TEST(DomainSettingsApply, FieldMapOverDomainKinds) {
  constexpr uint32_t kDirectoryBits = kDwgDirectoryEnabled | kDwgUsersObsoleteWhenNotInDirectory | kDwgSyncNextCycle;
  constexpr uint32_t kUserFlagBits = kDwgNotifyNewUsers | kDwgNotifyLocalUser;
  constexpr uint32_t kDeviceFlagBits = kDwgNewServersWatchOffline | kDwgNotifyNewDevices;
  constexpr uint32_t kDeviceOptionBits = kDwgOptionInheritMonitors | kDwgOptionWmi | kDwgOptionSnmp | kDwgOptionDirectory;
  struct Case {
    const char* name;
    int16_t id;
    uint32_t kind;
    bool directory, users, devices, customSuffix;
  };
  const Case cases[] = {
      {"default device domain", -1, 0, false, false, true, false},
      {"default user domain", -2, 0, false, true, false, false},
      {"user-defined", 3, kDwgUserDefined, false, true, true, true},
      {"workgroup", 5, 0, true, true, true, false},
      {"directory domain", 4, kDwgDirectoryEnabled, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DomainWorkGroup d = Cleared("x", c.id, c.kind);
    d.SetDnsSuffix("found.example");
    ApplyDomainSettings(AllOn(d), d);
    EXPECT_EQ(d.loginId, 7u);
    EXPECT_EQ(d.flags & (kDwgIgnore | kDwgIgnoreUsers), kDwgIgnoreUsers);
    EXPECT_EQ(d.scanInterval, 45);
    EXPECT_NE(d.flags & kDwgPingWhenNotScanned, 0u);
    EXPECT_EQ((d.flags & kDirectoryBits) == kDirectoryBits, c.directory);
    EXPECT_EQ(d.syncInterval, c.directory ? 12 : 0);
    EXPECT_EQ(d.obsoleteDays, 90);
    EXPECT_EQ(d.logins, c.users ? 3 : 0);
    EXPECT_EQ((d.optionsA & kDwgOptionUserInformation) != 0, c.users);
    EXPECT_EQ((d.flags & kUserFlagBits) == kUserFlagBits, c.users);
    EXPECT_EQ((d.flags & kUserFlagBits) == 0, !c.users);
    EXPECT_EQ((d.optionsA & kDeviceOptionBits) == kDeviceOptionBits, c.devices);
    EXPECT_EQ((d.optionsB & kDwgOptionBInheritResponses) != 0, c.devices);
    EXPECT_EQ((d.flags & kDeviceFlagBits) == kDeviceFlagBits, c.devices);
    EXPECT_NE(d.optionsA & kDwgOptionAudit, 0u);
    EXPECT_EQ(d.spreadMinutes, 20);
    EXPECT_EQ(d.serverAuditInterval, 48);
    EXPECT_EQ(d.auditInterval, 96);
    EXPECT_EQ(d.serverAuditSelection, 0x1FF);
    EXPECT_EQ(d.auditSelection, 0x005);
    // The typed suffix reaches only a user-defined domain's custom suffix.
    EXPECT_EQ(d.CustomSuffix(), c.customSuffix ? "typed.example" : "");
    if (!c.customSuffix) {
      EXPECT_EQ(d.DnsSuffix(), "found.example");
    }
  }
}

TEST(DomainSettingsApply, EveryCycleStoresZeroAndClearsKeepUnlistedBits) {
  DomainWorkGroup d = Cleared("x", 5, 0);
  d.scanInterval = 30;
  d.auditSelection = 0x8000;  // not one of the nine items: kept
  DomainSettingsForm form = LoadDomainSettings(d, nullptr, nullptr);
  EXPECT_FALSE(form.scanEveryCycle);
  form.scanEveryCycle = true;
  form.scanInterval = 99;
  form.items = 0;
  ApplyDomainSettings(form, d);
  EXPECT_EQ(d.scanInterval, 0);
  EXPECT_EQ(d.auditSelection, 0x8000);
}

// The fault: a value outside 1 to 744 was clamped silently. Now it is
// refused with the sentence the device window gives too, the record left
// as it was; the ends of the range are stored, and a stored value outside
// it that the form leaves alone stays.
TEST(DomainSettingsApply, AnAuditIntervalOutsideTheOneRangeIsRefusedNotClamped) {
  DomainWorkGroup d = Cleared("office", 5, 0);
  d.serverAuditInterval = d.auditInterval = 24;
  const struct {
    uint16_t server, other;
  } refused[] = {{0, 24}, {24, 0}, {745, 24}, {24, 9999}};
  for (const auto& c : refused) {
    SCOPED_TRACE(std::to_string(c.server) + "/" + std::to_string(c.other));
    DomainSettingsForm form = AllOn(d);
    form.serverInterval = c.server;
    form.interval = c.other;
    const DomainWorkGroup before = d;
    EXPECT_EQ(ApplyDomainSettings(form, d), kAuditIntervalRangeText);
    EXPECT_EQ(std::memcmp(&d.Image(), &before.Image(), kDomainWorkGroupSize), 0) << "nothing of the form stored";
  }
  DomainSettingsForm form = AllOn(d);
  form.serverInterval = kAuditIntervalMinHours;
  form.interval = kAuditIntervalMaxHours;
  EXPECT_EQ(ApplyDomainSettings(form, d), "");
  EXPECT_EQ(d.serverAuditInterval, 1);
  EXPECT_EQ(d.auditInterval, 744);

  d.auditInterval = 9999;  // written by someone else
  form = LoadDomainSettings(d, nullptr, nullptr);
  form.spread = 5;
  EXPECT_EQ(ApplyDomainSettings(form, d), "");
  EXPECT_EQ(d.auditInterval, 9999);
  EXPECT_EQ(d.spreadMinutes, 5);
}

TEST(DomainSettingsLoad, AuditWordWithoutBaseLoadsWithBaseAndStoresIt) {
  DomainWorkGroup d = Cleared("x", 5, 0);
  d.serverAuditSelection = 0x0002;  // "Server" only
  const DomainSettingsForm form = LoadDomainSettings(d, nullptr, nullptr);
  EXPECT_EQ(form.serverItems, 0x0003);
  ApplyDomainSettings(form, d);
  EXPECT_EQ(d.serverAuditSelection, 0x0003);
  EXPECT_EQ(WithBaseAudit(1u << 6), (1u << 6) | 1u);  // Hotfix checks Base
  EXPECT_EQ(WithBaseAudit(0), 0);
}

TEST(DomainSettingsLoad, IgnoreStateAndDirectoryBox) {
  DomainWorkGroup d = Cleared("x", 5, kDwgIgnore | kDwgIgnoreUsers);
  EXPECT_EQ(LoadDomainSettings(d, nullptr, nullptr).ignoreState, 1);
  d.flags = kDwgIgnoreUsers;
  EXPECT_EQ(LoadDomainSettings(d, nullptr, nullptr).ignoreState, 2);
  d.flags = kDwgDeleted;
  EXPECT_EQ(LoadDomainSettings(d, nullptr, nullptr).ignoreState, 1);
  d.flags = kDwgDirectoryEnabled | kDwgSyncNextCycle;
  d.syncInterval = 24;
  DomainSettingsForm form = LoadDomainSettings(d, nullptr, nullptr);
  EXPECT_TRUE(form.directoryBox && form.directoryEnabled && form.forceSync);
  EXPECT_EQ(form.syncInterval, 24);
  DomainWorkGroup custom = Cleared("x", 3, kDwgUserDefined | kDwgDirectoryEnabled);
  form = LoadDomainSettings(custom, nullptr, nullptr);
  EXPECT_FALSE(form.directoryBox || form.directoryEnabled);
  EXPECT_TRUE(form.suffixEditable);
  EXPECT_FALSE(LoadDomainSettings(Cleared("x", 5, 0), nullptr, nullptr).suffixEditable);
}

// A stored 0 is the inherited default login: it loads as "Default" and an
// untouched Apply stores 0 again, never "None (Run as)".
TEST(DomainSettingsLogin, StoredDefaultSurvivesApply) {
  EngineData model;
  DomainWorkGroup d = Cleared("x", 5, 0);
  VectorChoiceList logins;
  DomainSettingsForm form = LoadDomainSettings(d, &model, &logins);
  ASSERT_GE(logins.Count(), 2);
  EXPECT_EQ(logins.TextAt(0), "Default");
  EXPECT_EQ(logins.SelectedIndex(), 0);
  EXPECT_EQ(logins.ValueAt(logins.SelectedIndex()), 0);
  form.login = static_cast<int32_t>(logins.ValueAt(logins.SelectedIndex()));
  ApplyDomainSettings(form, d);
  EXPECT_EQ(d.loginId, 0u);
  d.loginId = static_cast<uint32_t>(kLoginNoneChoice);
  LoadDomainSettings(d, &model, &logins);
  EXPECT_EQ(logins.TextAt(logins.SelectedIndex()), "None (Run as)");
}

TEST(DomainSettingsNames, FullDomainName) {
  const DomainWorkGroup d("corp", 4, nullptr);
  EXPECT_EQ(FullDomainName(d, ""), "corp");
  EXPECT_EQ(FullDomainName(d, "example.com"), "corp.example.com");
}

}  // namespace
}  // namespace qv
