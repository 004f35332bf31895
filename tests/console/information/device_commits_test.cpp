// The device window's commits and its settings pages without widgets, over
// a mounted database and its real commit file: what Apply and the menu
// commands send, byte for byte, what the model shows afterwards, and what
// holds when a commit is not written.
#include "console/information/node_commits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/records/audit_interval.h"
#include "common/records/domain_work_group.h"
#include "common/records/monitor_object.h"
#include "console/information/device_information.h"
#include "console/information/device_note.h"
#include "console/information/device_settings.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/sent_commits.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

// The window's copy of one device with its commits and its pages' form,
// loaded.
struct Editor {
  Editor(ClientSetupData& settings, test::RecordingMessages& messages, uint32_t id)
      : window(settings), commits(window, &messages), pages(window, commits) {
    loaded = window.Load(id);
    pages.Load(form);
  }
  std::tuple<DeviceInformation&, NodeCommits&, DeviceSettings&, DeviceSettingsForm&> Parts() {
    return {window, commits, pages, form};
  }
  DeviceInformation window;
  NodeCommits commits;
  DeviceSettings pages;
  DeviceSettingsForm form;
  bool loaded = false;
};

using SentRecord = test::SentCommit;

class DeviceCommitsTest : public test::DeviceDatabaseFixture {
 protected:
  DeviceCommitsTest() {
    builder.AddDomain(DomainWorkGroup("office", 5, nullptr));
    DynamicData pc = test::MakeNode(1, "pc-01", 1, 0xFFFF);
    pc.basic.watchCode = kWatchOffline;
    pc.lastSeen = test::Day(10);
    pc.ownerUserId = 51;
    builder.AddNode(pc);
    builder.AddNode(test::MakeNode(2, "pc-02", 1, 0xFFFF));
    builder.AddNode(test::MakeNode(50, "anna", 0, 0xFFFE));
    WriteDatabase();
    Mount();
    LoadServiceSettings();
  }

  std::string CommitFile() const { return (home.Path() / "net_commit.bdat").string(); }
  std::vector<SentRecord> Sent() const {
    return test::SentCommits(CommitFile());
  }
  std::vector<std::string> SentKinds() const {
    std::vector<std::string> kinds;
    for (const SentRecord& record : Sent()) kinds.push_back(record.kind);
    return kinds;
  }
  DynamicData& Stored(uint32_t id) { return *settings->Model()->FindNode(nullptr, id, true); }
  // Another console's change of device 1: its window sets the controls
  // (by their form names) and applies.
  void ChangeElsewhere(std::initializer_list<std::pair<const char*, const char*>> controls) {
    Editor other(*settings, messages, 1);
    ASSERT_TRUE(other.loaded);
    for (const auto& [control, value] : controls) {
      ASSERT_TRUE(SetDeviceFormControl(other.form, control, value)) << control;
    }
    ASSERT_TRUE(other.pages.Apply(other.form).written);
  }

  test::RecordingMessages messages;
};

// "Yearly devaluation (%)" is a percentage of the purchase value; the
// amount beside it takes the record's 31 bits.
TEST_F(DeviceCommitsTest, TheDevaluationPercentageTakesZeroToAHundred) {
  Editor editor(*settings, messages, 1);
  ASSERT_TRUE(editor.loaded);
  auto [window, commits, pages, form] = editor.Parts();
  EXPECT_TRUE(SetDeviceFormControl(form, "YearlyWriteOffPercentage", "100"));
  EXPECT_FALSE(SetDeviceFormControl(form, "YearlyWriteOffPercentage", "101"));
  EXPECT_EQ(form.writeOffPercentage, 100);
  EXPECT_TRUE(SetDeviceFormControl(form, "YearlyWriteOffValue", "2147483647"));
  EXPECT_FALSE(SetDeviceFormControl(form, "YearlyWriteOffValue", "2147483648"));
}

TEST_F(DeviceCommitsTest, ApplySendsTheThreeRecordsAsTheCopyHoldsThemAndShowsTheChangeAtOnce) {
  Editor editor(*settings, messages, 1);
  ASSERT_TRUE(editor.loaded);
  auto [window, commits, pages, form] = editor.Parts();
  ASSERT_TRUE(SetDeviceFormControl(form, "IgnoreDevice", "1"));
  ASSERT_TRUE(SetDeviceFormControl(form, "GuaranteePeriod", "12"));
  ASSERT_TRUE(SetDeviceFormControl(form, "SLANumber", "SLA-0123456789-ABCDEF"));
  EXPECT_FALSE(SetDeviceFormControl(form, "GuaranteePeriod", "256"));
  EXPECT_FALSE(SetDeviceFormControl(form, "NoSuchControl", "1"));

  DynamicData* const stored = &Stored(1);
  DynamicData* const next = stored->Next();
  const DeviceApplyOutcome outcome = pages.Apply(form);
  ASSERT_TRUE(outcome.written);
  EXPECT_EQ(outcome.status, kDeviceSettingsUpdated);
  const std::vector<SentRecord> sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  const DynamicData& copy = window.Device();
  const auto values = NodeValuesPayload(copy);
  const auto values2 = NodeValues2Payload(copy);
  const auto sla = NodeSlaPayload(copy);
  EXPECT_EQ(sent[0].kind, "DD_Values");
  EXPECT_EQ(sent[0].payload, std::vector<uint8_t>(values.begin(), values.end()));
  EXPECT_EQ(sent[1].kind, "DD_Values2");
  EXPECT_EQ(sent[1].payload, std::vector<uint8_t>(values2.begin(), values2.end()));
  EXPECT_EQ(sent[2].kind, "DD_SLA");
  EXPECT_EQ(sent[2].payload, std::vector<uint8_t>(sla.begin(), sla.end()));
  EXPECT_EQ(copy.SlaNumber(), "SLA-0123456789-A") << "cut to 16";
  // The model shows the change and keeps its chain.
  EXPECT_NE(Stored(1).flags & kDdIgnore, 0u);
  EXPECT_EQ(Stored(1).warrantyMonths, 12);
  EXPECT_EQ(&Stored(1), stored);
  EXPECT_EQ(stored->Next(), next);
  // The owner no box names (an obsolete or missing user) stays.
  EXPECT_EQ(Stored(1).ownerUserId, 51u);
  // "[None]" clears it; a user of the box sets it.
  pages.Load(form);
  EXPECT_EQ(form.systemOwner.SelectedIndex(), -1);
  ASSERT_TRUE(SetDeviceFormControl(form, "AssignTo", "50"));
  ASSERT_TRUE(SetDeviceFormControl(form, "SystemOwner", "0"));
  ASSERT_TRUE(pages.Apply(form).written);
  EXPECT_EQ(Stored(1).ownerUserId, 0u);
  EXPECT_EQ(Stored(1).taskUserId, 50u);
}

// The dates of _Management as a script sets them (qvdiag device-edit): none
// while unset, a date given stores that date, an empty value clears it.
TEST_F(DeviceCommitsTest, ManagementDatesAreNoneUntilGivenAndClearedByAnEmptyValue) {
  Editor editor(*settings, messages, 1);
  ASSERT_TRUE(editor.loaded);
  auto [window, commits, pages, form] = editor.Parts();
  ASSERT_FALSE(Stored(1).purchaseDate.IsSet());
  EXPECT_FALSE(form.purchaseDate.has_value());
  EXPECT_FALSE(form.slaEnd.has_value());
  ASSERT_TRUE(SetDeviceFormControl(form, "GuaranteePeriod", "12"));
  ASSERT_TRUE(pages.Apply(form).written);
  EXPECT_FALSE(Stored(1).purchaseDate.IsSet());
  EXPECT_FALSE(Stored(1).slaEnd.IsSet());

  ASSERT_TRUE(SetDeviceFormControl(form, "PurchaseDate", "2026-12-16"));
  EXPECT_FALSE(SetDeviceFormControl(form, "SLAEndOfService", "16.12.2026"));
  ASSERT_TRUE(pages.Apply(form).written);
  EXPECT_EQ(Stored(1).purchaseDate.DateText(), "2026-12-16");
  EXPECT_FALSE(Stored(1).slaEnd.IsSet());
  pages.Load(form);
  ASSERT_TRUE(SetDeviceFormControl(form, "PurchaseDate", ""));
  ASSERT_TRUE(pages.Apply(form).written);
  EXPECT_FALSE(Stored(1).purchaseDate.IsSet());
}

TEST_F(DeviceCommitsTest, NotificationChoicesMeanWhatTheirItemsSay) {
  EXPECT_EQ(NotificationItemOfCode(kWatchNone), 0);
  EXPECT_EQ(NotificationItemOfCode(kWatchOnline), 1);
  EXPECT_EQ(NotificationItemOfCode(kWatchOffline), 2);
  EXPECT_EQ(NotificationItemOfCode(kWatchUserLoggedOn), -1);
  Editor editor(*settings, messages, 1);
  ASSERT_TRUE(editor.loaded);
  auto [window, commits, pages, form] = editor.Parts();
  EXPECT_EQ(form.notificationGroup, 2) << "an offline watch shows the offline item";
  // Choosing "…if the device is online" sends the online code as the marker.
  ASSERT_TRUE(SetDeviceFormControl(form, "NotificationGroup", "1"));
  ASSERT_TRUE(pages.Apply(form).written);
  EXPECT_EQ(window.Device().changeRequest, 0x20000u + kWatchOnline);
  EXPECT_EQ(Stored(1).basic.watchCode, kWatchOnline);
  // A second Apply sends the marker again.
  pages.Load(form);
  ASSERT_TRUE(pages.Apply(form).written);
  const std::vector<SentRecord> sent = Sent();
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[3].payload, sent[0].payload);

  // A code without an item checks none and sends no marker.
  DeviceInformation other(*settings);
  Stored(2).basic.watchCode = kWatchUserLoggedOn;
  ASSERT_TRUE(other.Load(2));
  NodeCommits otherCommits(other, &messages);
  DeviceSettings otherPages(other, otherCommits);
  DeviceSettingsForm otherForm;
  otherPages.Load(otherForm);
  EXPECT_EQ(otherForm.notificationGroup, -1);
  ASSERT_TRUE(otherPages.Apply(otherForm).written);
  EXPECT_EQ(other.Device().changeRequest, 0u);
  EXPECT_EQ(other.Device().basic.deviceType, 1);
  EXPECT_EQ(Stored(2).basic.watchCode, kWatchUserLoggedOn);
}

TEST_F(DeviceCommitsTest, LoginsAndTheHighestDriveRoundTrip) {
  Editor editor(*settings, messages, 1);
  ASSERT_TRUE(editor.loaded);
  auto [window, commits, pages, form] = editor.Parts();
  // A device never edited: inherit the domain's login, SNMP unchecked.
  EXPECT_EQ(DeviceSettingsForm::Selected(form.logins), 0);
  EXPECT_FALSE(form.snmpUseDiffLogin);
  EXPECT_TRUE(form.maxdriveLock) << "a byte of 0 is found automatically";
  EXPECT_EQ(form.maxDriveIndex, 23);
  ASSERT_TRUE(SetDeviceFormControl(form, "SNMPUseDiffLogin", "1"));
  ASSERT_TRUE(SetDeviceFormControl(form, "SecLoginSNMP", "0"));  // "Public"
  ASSERT_TRUE(SetDeviceFormControl(form, "MaxdriveLock", "0"));
  ASSERT_TRUE(SetDeviceFormControl(form, "MaxDriveValue", "2"));  // "E"
  ASSERT_TRUE(pages.Apply(form).written);
  EXPECT_EQ(Stored(1).loginId, 0u) << "inheriting stays inheriting";
  EXPECT_NE(Stored(1).flags & kDdSnmpWithoutLogin, 0u);
  EXPECT_EQ(Stored(1).maxDrive, 5) << "a fixed letter: bit 7 clear";
  pages.Load(form);
  EXPECT_TRUE(form.snmpUseDiffLogin);
  EXPECT_FALSE(form.maxdriveLock);
  EXPECT_EQ(form.maxDriveIndex, 2);
  const std::string login = pages.ConnectLoginText(form);
  EXPECT_EQ(login.substr(login.size() - 17), " (SNMP: 'public')") << login;
}

TEST_F(DeviceCommitsTest, AuditRulesAndTheObsoleteProposal) {
  Editor editor(*settings, messages, 1);
  ASSERT_TRUE(editor.loaded);
  auto [window, commits, pages, form] = editor.Parts();
  form.inheritDomainAudit = false;
  form.enableAudit = true;
  DeviceSettings::CheckSection(form, 0, false);
  DeviceSettings::CheckSection(form, 5, true);
  EXPECT_TRUE(form.sections[0]) << "a section checks the base";
  form.sections[1] = false;
  settings->ModelRef().store.engineOptions &= ~kEngineOptionNoInstalledSoftware;
  DeviceSettingsEnabling on = pages.Enabling(form);
  EXPECT_TRUE(on.auditPanel);
  EXPECT_FALSE(on.auditServerPanel);
  EXPECT_TRUE(on.auditSoftware);
  settings->ModelRef().store.engineOptions |= kEngineOptionNoInstalledSoftware;
  EXPECT_FALSE(pages.Enabling(form).auditSoftware) << "the engine audits no software";
  form.enableAudit = false;
  EXPECT_FALSE(pages.Enabling(form).auditPanel);
  form.inheritDomainAudit = true;
  EXPECT_FALSE(pages.Enabling(form).enableAudit);

  // Last seen ten days ago: nine days are proposed; never seen: one.
  pages.ObsoleteNow(form, DateTime(test::Day(20).Decode().Value()));
  EXPECT_EQ(form.obsoleteDays, 9);
  window.EditDevice().lastSeen = TimeTag();
  pages.ObsoleteNow(form, DateTime(test::Day(20).Decode().Value()));
  EXPECT_EQ(form.obsoleteDays, 1);
}

// Two windows on one device, each filled before the other applied (two
// consoles, or one console's two windows): each record carries the mark of
// the fields its window changed, so the model, and a mount that applies
// the pending records as the engine does, keep both changes.
TEST_F(DeviceCommitsTest, TwoWindowsChangingDifferentFieldsKeepBothChanges) {
  Editor first(*settings, messages, 1);
  Editor second(*settings, messages, 1);
  ASSERT_TRUE(first.loaded && second.loaded);
  const int warranty = Stored(1).warrantyMonths;
  ASSERT_NE(warranty, 12);
  ASSERT_TRUE(SetDeviceFormControl(first.form, "GuaranteePeriod", "12"));
  ASSERT_TRUE(SetDeviceFormControl(first.form, "IgnoreDevice", "1"));
  ASSERT_TRUE(first.pages.Apply(first.form).written);
  ASSERT_TRUE(SetDeviceFormControl(second.form, "CustomerNumber", "CUST-9"));
  ASSERT_TRUE(second.pages.Apply(second.form).written);

  const std::vector<SentRecord> sent = Sent();
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[0].Changed(), "flags&0x00000001");
  EXPECT_EQ(sent[2].Changed(), "warrantyMonths");
  EXPECT_EQ(sent[3].Changed(), "none");
  EXPECT_EQ(sent[5].Changed(), "customerNumber");

  const auto bothChanges = [&](const char* where) {
    EXPECT_EQ(Stored(1).warrantyMonths, 12) << where;
    EXPECT_EQ(Stored(1).CustomerNumber(), "CUST-9") << where;
    EXPECT_NE(Stored(1).flags & kDdIgnore, 0u) << where;
  };
  bothChanges("in the model");
  EXPECT_EQ(second.window.Device().warrantyMonths, 12) << "the window shows the model's record";
  MountAgain();
  bothChanges("after a mount that applied the commit file");
}

// Another console changes the device while this window is open: the data
// change reads the window's copy again, but its pages still show what they
// were filled with. Apply writes back only the controls this window's user
// changed, so none of the other console's values is undone, in the model
// nor by a mount that applies the pending records as the engine does.
TEST_F(DeviceCommitsTest, AReloadedWindowWritesBackOnlyWhatItsUserChanged) {
  Editor first(*settings, messages, 1);
  ASSERT_TRUE(first.loaded);
  ASSERT_EQ(Stored(1).basic.watchCode, kWatchOffline);
  ChangeElsewhere({{"NotificationGroup", "1"},
                   {"Enable_WMI", "0"},
                   {"Des_Auto", "0"},
                   {"Des_Text", "Rack 7"},
                   {"GuaranteePeriod", "24"},
                   {"CustomerNumber", "CUST-2"}});

  ASSERT_EQ(first.window.Reload(), std::optional<bool>(true));
  ASSERT_TRUE(SetDeviceFormControl(first.form, "IgnoreDevice", "1"));
  ASSERT_TRUE(first.pages.Apply(first.form).written);
  EXPECT_EQ(Sent()[3].Changed(), "flags&0x00000001") << "the ignore bit alone";

  const auto bothChanges = [&](const char* where) {
    const DynamicData& pc = Stored(1);
    EXPECT_EQ(pc.basic.watchCode, kWatchOnline) << where;
    EXPECT_EQ(pc.optionsA & kDdOptionWmi, 0u) << where;
    EXPECT_EQ(pc.Description(), "Rack 7") << where;
    EXPECT_EQ(pc.warrantyMonths, 24) << where;
    EXPECT_EQ(pc.CustomerNumber(), "CUST-2") << where;
    EXPECT_NE(pc.flags & kDdIgnore, 0u) << where;
  };
  bothChanges("in the model");
  MountAgain();
  bothChanges("after a mount that applied the commit file");
}

// After its copy was read again, the controls the user has not changed
// show the record read again (a choice box by its chosen value); what he
// typed stays his, is still unapplied, and is what the next Apply sends.
TEST_F(DeviceCommitsTest, ControlsFollowTheReloadedRecordButWhatTheUserTypedStays) {
  Editor first(*settings, messages, 1);
  ASSERT_TRUE(first.loaded);
  ASSERT_EQ(first.form.systemOwner.SelectedIndex(), -1) << "an owner no item names";
  ASSERT_TRUE(SetDeviceFormControl(first.form, "CustomerNumber", "MINE-1"));
  ChangeElsewhere({{"Des_Auto", "0"},
                   {"Des_Text", "Rack 7"},
                   {"GuaranteePeriod", "24"},
                   {"SystemOwner", "50"},
                   {"InheritDomainAudit", "0"},
                   {"Audit_Net", "1"},
                   {"CustomerNumber", "CUST-2"}});

  ASSERT_TRUE(first.window.Reload().has_value());
  EXPECT_TRUE(first.pages.Follow(first.form));
  EXPECT_FALSE(first.form.desAuto);
  EXPECT_EQ(first.form.desText, "Rack 7");
  EXPECT_EQ(first.form.guaranteePeriod, 24);
  EXPECT_EQ(DeviceSettingsForm::Selected(first.form.systemOwner), std::optional<int64_t>(50));
  EXPECT_FALSE(first.form.inheritDomainAudit);
  EXPECT_TRUE(first.form.sections[2]);
  EXPECT_EQ(first.form.customerNumber, "MINE-1") << "typed, not applied";
  ASSERT_NE(first.pages.Filled(), nullptr);
  EXPECT_EQ(first.pages.Filled()->customerNumber, "CUST-2");
  EXPECT_FALSE(first.pages.Follow(first.form)) << "nothing new to follow";

  ASSERT_TRUE(first.pages.Apply(first.form).written);
  EXPECT_EQ(Sent().back().Changed(), "customerNumber");
  EXPECT_EQ(Stored(1).CustomerNumber(), "MINE-1");
  EXPECT_EQ(Stored(1).Description(), "Rack 7");
  EXPECT_EQ(Stored(1).warrantyMonths, 24);
  EXPECT_EQ(Stored(1).ownerUserId, 50u);
}

// A choice made, changed by another console, then made again in the same
// window once its copy was read again is a change: it is marked, reaches
// the model, and a mount that applies the pending records keeps it.
TEST_F(DeviceCommitsTest, AChoiceMadeAgainAfterAnotherConsoleChangedItIsSent) {
  DeviceInformation firstWindow(*settings);
  DeviceInformation secondWindow(*settings);
  ASSERT_TRUE(firstWindow.Load(1) && secondWindow.Load(1));
  NodeCommits first(firstWindow, &messages);
  NodeCommits second(secondWindow, &messages);
  struct Choice {
    const char* what;
    MessageResult confirm;
    std::function<NodeEditResult(NodeCommits&)> mine, others;
    std::function<int(const DynamicData&)> stored;
    int expected;
  };
  const Choice choices[] = {
      {"device type", MessageResult::kOk, [](NodeCommits& c) { return c.ChangeDeviceType(3, "Server"); },
       [](NodeCommits& c) { return c.ChangeDeviceType(5, "Other"); },
       [](const DynamicData& d) { return static_cast<int>(d.basic.deviceType); }, 3},
      {"domain", MessageResult::kYes, [](NodeCommits& c) { return c.ChangeDomain(5); },
       [](NodeCommits& c) { return c.ChangeDomain(kDefaultDeviceDomainId); },
       [](const DynamicData& d) { return static_cast<int>(d.basic.domainId); }, 5},
  };
  for (const Choice& choice : choices) {
    messages.answers = {choice.confirm, choice.confirm, choice.confirm};
    ASSERT_EQ(choice.mine(first), NodeEditResult::kCommitted) << choice.what;
    ASSERT_TRUE(secondWindow.Reload().has_value());
    ASSERT_EQ(choice.others(second), NodeEditResult::kCommitted) << choice.what;
    ASSERT_NE(choice.stored(Stored(1)), choice.expected) << choice.what;
    ASSERT_TRUE(firstWindow.Reload().has_value());
    EXPECT_EQ(choice.mine(first), NodeEditResult::kCommitted) << choice.what;
    EXPECT_EQ(first.StatusText(), kDeviceSettingsUpdated) << choice.what;
    EXPECT_EQ(choice.stored(Stored(1)), choice.expected) << choice.what << " in the model";
    MountAgain();
    EXPECT_EQ(choice.stored(Stored(1)), choice.expected) << choice.what << " after a mount";
    LoadServiceSettings();
    ASSERT_TRUE(firstWindow.Reload().has_value());
    ASSERT_TRUE(secondWindow.Reload().has_value());
  }
}

TEST_F(DeviceCommitsTest, MenuCommandsSendWhatTheyChange) {
  DeviceInformation window(*settings);
  ASSERT_TRUE(window.Load(1));
  NodeCommits commits(window, &messages);

  // A domain change: once as edited, then with the domain marker.
  messages.answers = {MessageResult::kYes};
  EXPECT_EQ(commits.ChangeDomain(5), NodeEditResult::kCommitted);
  std::vector<SentRecord> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].kind, "DD_Values");
  EXPECT_EQ(sent[1].kind, "DD_Values");
  uint32_t marker = 0;
  std::memcpy(&marker, sent[1].payload.data() + 20, 4);
  EXPECT_EQ(marker, 0x30005u);
  EXPECT_EQ(Stored(1).basic.domainId, 5);
  EXPECT_EQ(messages.shown.back().caption, "Really change domain");

  // A type change cancelled puts the old type back and sends nothing.
  messages.answers = {MessageResult::kCancel};
  EXPECT_EQ(commits.ChangeDeviceType(3, "Server"), NodeEditResult::kNothing);
  EXPECT_EQ(window.Device().basic.deviceType, 1);
  EXPECT_EQ(Sent().size(), 2u);

  // A merge the dialog cancels commits nothing; a chosen one sends "Merge".
  EXPECT_EQ(commits.Merge([](uint32_t) { return std::optional<uint32_t>(); }), NodeEditResult::kNothing);
  EXPECT_EQ(Sent().size(), 2u);
  EXPECT_EQ(commits.Merge([](uint32_t) { return std::optional<uint32_t>(2); }), NodeEditResult::kClose);
  sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  const auto merge = MergePayload(0, 1, 2);
  EXPECT_EQ(sent[2].payload, std::vector<uint8_t>(merge.begin(), merge.end()));

  // Delete sends only "DD_Values" with bit 31 and closes the window.
  messages.answers = {MessageResult::kYes};
  EXPECT_EQ(commits.Delete(), NodeEditResult::kClose);
  sent = Sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[3].kind, "DD_Values");
  uint32_t flags = 0;
  std::memcpy(&flags, sent[3].payload.data() + 4, 4);
  EXPECT_NE(flags & kDdDeleted, 0u);
}

// A commit that was not written is reported and changes nothing the
// console shows: the model, the pairings and the window stay.
TEST_F(DeviceCommitsTest, AFailedCommitIsNeverShownAsDone) {
  Editor editor(*settings, messages, 1);
  ASSERT_TRUE(editor.loaded);
  auto [window, commits, pages, form] = editor.Parts();
  ASSERT_TRUE(SetDeviceFormControl(form, "IgnoreDevice", "1"));

  // A folder in place of the commit file: not opened (-2), reported by the
  // model's error reporter.
  std::filesystem::create_directory(CommitFile());
  DeviceApplyOutcome outcome = pages.Apply(form);
  EXPECT_TRUE(outcome.applied);
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(outcome.status, "Write failure!: -2");
  EXPECT_EQ(Stored(1).flags & kDdIgnore, 0u) << "the model did not take it";
  EXPECT_NE(window.Device().flags & kDdIgnore, 0u) << "the copy keeps the edit";
  EXPECT_FALSE(settings->TakeCommitErrors().empty());
  messages.answers = {MessageResult::kYes};
  EXPECT_EQ(commits.Delete(), NodeEditResult::kFailed) << "the window stays open";
  EXPECT_EQ(window.Device().flags & kDdDeleted, 0u);
  EXPECT_EQ(commits.Merge([](uint32_t) { return std::optional<uint32_t>(2); }), NodeEditResult::kFailed);
  window.EditDevice().monitorIds[0] = 7;
  EXPECT_EQ(commits.CommitMonitorLists(), -2);
  EXPECT_EQ(Stored(1).monitorIds[0], 0);
  std::filesystem::remove(CommitFile());

  // Refused by the write-access list (-4): the box says so, with the
  // reason, and is the only place it is said (the main window shows what
  // the console's collected errors still hold).
  settings->TakeCommitErrors();
  settings->ModelRef().store.engineOptions |= kEngineOptionWriteAccessDeny;
  messages.shown.clear();
  EXPECT_EQ(commits.LockToDomain(true), NodeEditResult::kFailed);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Write failure!: -4: the write-access list of the database does not let '" +
                                        settings->ModelRef().senderName + "' commit");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kError);
  EXPECT_EQ(commits.StatusText(), messages.shown[0].text);
  EXPECT_TRUE(settings->TakeCommitErrors().empty());
  EXPECT_EQ(window.Device().flags & kDdLockedToDomain, 0u);
  EXPECT_FALSE(std::filesystem::exists(CommitFile()));
}

// A database moved away, replaced or cut short while a device window is
// open: its change is refused in one box that says which, never as a bare
// code beside a second box of the main window's.
TEST_F(DeviceCommitsTest, ARefusalForAGoneDatabaseIsSaidOnceWithItsReason) {
  Editor editor(*settings, messages, 1);
  ASSERT_TRUE(editor.loaded);
  auto [window, commits, pages, form] = editor.Parts();
  settings->TakeCommitErrors();
  const struct {
    const char* reason;
    std::function<void()> change;
    std::function<void()> undo;
  } cases[] = {
      {"The database was moved away",
       [&] { std::filesystem::rename(Db(), home.Path() / "moved.ydb"); },
       [&] { std::filesystem::rename(home.Path() / "moved.ydb", Db()); }},
      {"The database is damaged",
       [&] {
         std::filesystem::copy_file(Db(), home.Path() / "whole.ydb");
         std::filesystem::resize_file(Db(), 1000);
       },
       [&] { std::filesystem::rename(home.Path() / "whole.ydb", Db()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    c.change();
    messages.shown.clear();
    EXPECT_EQ(commits.LockToDomain(true), NodeEditResult::kFailed);
    ASSERT_EQ(messages.shown.size(), 1u);
    const std::string& text = messages.shown[0].text;
    EXPECT_EQ(text.rfind(std::string("Write failure!: -5: ") + c.reason + ": '" + Db() + "'", 0), 0u) << text;
    EXPECT_TRUE(settings->TakeCommitErrors().empty()) << "said a second time by the main window";
    EXPECT_EQ(window.Device().flags & kDdLockedToDomain, 0u);
    EXPECT_FALSE(std::filesystem::exists(CommitFile()));
    c.undo();
  }
}

// Turning monitors on for a device of a domain with monitors applies the
// domain's monitors again, and commits the members' lists.
TEST_F(DeviceCommitsTest, TurningMonitorsOnReappliesTheDomainsMonitors) {
  EngineData& model = settings->ModelRef();
  DynamicData& stored = Stored(1);
  stored.optionsA &= ~kDdOptionMonitors;
  stored.flags &= ~kDdInheritMonitors;
  stored.basic.domainId = 5;
  stored.monitorIds[0] = 7;  // its own copy of the domain's monitor
  DomainWorkGroup* office = model.FindDomain(5);
  ASSERT_NE(office, nullptr);
  auto monitor = std::make_unique<MonitorObject>();
  monitor->Image().id = 7;
  model.InsertMonitorAtHead(std::move(monitor));
  office->monitorIds[0] = 7;
  Editor editor(*settings, messages, 1);
  ASSERT_TRUE(editor.loaded);
  auto [window, commits, pages, form] = editor.Parts();
  ASSERT_TRUE(SetDeviceFormControl(form, "Monitor_Enable", "1"));
  ASSERT_TRUE(SetDeviceFormControl(form, "Monitor_IsDomain", "1"));
  const DeviceApplyOutcome outcome = pages.Apply(form);
  ASSERT_TRUE(outcome.written);
  EXPECT_TRUE(outcome.reapplied);
  const std::vector<std::string> kinds = SentKinds();
  ASSERT_GE(kinds.size(), 4u);
  EXPECT_EQ(kinds[3], "DD_Monitor") << "the member's list is committed, not only changed here";
  EXPECT_EQ(Stored(1).monitorIds[0], 0) << "the domain's monitor is no longer its own";
  EXPECT_EQ(window.Device().monitorIds[0], 0) << "the window shows the model's record";
}

// The note is replaced as a whole below the per-device root, never
// through a link; a note that was not written keeps its changed flag and
// says why.
TEST_F(DeviceCommitsTest, TheNoteIsSavedWholeBelowTheRootOnly) {
  settings->ModelRef().store.engineOptions |= kEngineOptionPerNodeFolders;
  DeviceInformation window(*settings);
  ASSERT_TRUE(window.Load(1));
  const std::string root = settings->DatabaseScriptPathOrDefault();
  std::filesystem::path folderPath(settings->NodeFolder(&window.Device()));
  if (folderPath.filename().empty()) folderPath = folderPath.parent_path();  // "…/pc-01/"
  const std::string folder = folderPath.string();
  ASSERT_FALSE(root.empty());
  ASSERT_FALSE(folder.empty());
  NodeCommits commits(window, &messages);
  DeviceSettings pages(window, commits);
  DeviceSettingsForm form;
  pages.Load(form);
  EXPECT_TRUE(form.notesEnabled);
  EXPECT_TRUE(form.note.paragraphs.empty());
  form.note = RtfDocument::FromLines({"Rack 4", "Caf\u00e9"});
  form.noteChanged = true;
  DeviceApplyOutcome outcome = pages.Apply(form);
  EXPECT_TRUE(outcome.noteSaved) << outcome.noteError;
  pages.Load(form);
  EXPECT_EQ(form.note.Lines(), (std::vector<std::string>{"Rack 4", "Caf\u00e9"}));
  EXPECT_FALSE(form.noteChanged);

  // The device folder replaced by a link to elsewhere: nothing is written
  // there, and the reason is shown.
  test::TempFolder elsewhere;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory_symlink(elsewhere.Path(), folder);
  form.note = RtfDocument::FromLines({"new"});
  form.noteChanged = true;
  outcome = pages.Apply(form);
  EXPECT_FALSE(outcome.noteSaved);
  EXPECT_NE(outcome.status.find("The note was not saved: "), std::string::npos) << outcome.status;
  EXPECT_FALSE(std::filesystem::exists(elsewhere.Path() / "Notes.rtf"));
  EXPECT_TRUE(SaveNote(root, root + "/../outside", form.note).Text().find("not below") != std::string::npos);
  std::filesystem::remove(folder);

  // A note with a picture opens read-only and is never saved over.
  std::filesystem::create_directories(folder);
  const std::string picture = "{\\rtf1 Plan{\\pict\\pngblip 89504e47}\\par}";
  std::ofstream(std::filesystem::path(folder) / "Notes.rtf") << picture;
  pages.Load(form);
  EXPECT_TRUE(form.noteReadOnly);
  form.noteChanged = true;
  EXPECT_FALSE(pages.Apply(form).noteSaved);
  std::ifstream in(std::filesystem::path(folder) / "Notes.rtf");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), picture);
}

// The fault: the device window stored 9999 hours where the domains window
// stops at 744. Outside the one range Apply refuses with the sentence and
// changes and sends nothing; the ends of the range are stored; a stored
// value outside it that the user left alone stays.
TEST_F(DeviceCommitsTest, AnAuditIntervalOutsideTheOneRangeIsRefusedAndNothingSent) {
  for (const int hours : {0, kAuditIntervalMaxHours + 1, 9999}) {
    SCOPED_TRACE(hours);
    Editor editor(*settings, messages, 1);
    ASSERT_TRUE(editor.loaded);
    auto [window, commits, pages, form] = editor.Parts();
    form.inheritDomainAudit = false;
    form.auditInterval = hours;
    form.forceAudit = !form.forceAudit;
    const DynamicData before = window.EditDevice();
    const DeviceApplyOutcome outcome = pages.Apply(form);
    EXPECT_TRUE(outcome.applied);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.refusal, "The audit interval must lie between 1 and 744 hours");
    EXPECT_EQ(outcome.status, outcome.refusal);
    EXPECT_EQ(std::memcmp(&window.EditDevice().Image(), &before.Image(), kDynamicDataSize), 0) << "the copy as read";
    EXPECT_FALSE(std::filesystem::exists(CommitFile())) << "nothing sent";
  }
  for (const int hours : {kAuditIntervalMinHours, kAuditIntervalMaxHours}) {
    Editor editor(*settings, messages, 1);
    auto [window, commits, pages, form] = editor.Parts();
    form.inheritDomainAudit = false;
    form.auditInterval = hours;
    const DeviceApplyOutcome outcome = pages.Apply(form);
    EXPECT_TRUE(outcome.written) << hours;
    EXPECT_EQ(outcome.refusal, "");
    EXPECT_EQ(Stored(1).auditInterval, hours);
  }
  Stored(2).auditInterval = 9999;  // written by someone else
  Stored(2).flags &= ~kDdInheritAudit;
  Editor other(*settings, messages, 2);
  auto [window, commits, pages, form] = other.Parts();
  EXPECT_EQ(form.auditInterval, 9999);
  form.forceAudit = !form.forceAudit;
  EXPECT_TRUE(pages.Apply(form).written);
  EXPECT_EQ(Stored(2).auditInterval, 9999) << "left alone, it stays";
}

TEST_F(DeviceCommitsTest, ApplyDoesNothingWhenChangesAreDenied) {
  Editor editor(*settings, messages, 1);
  ASSERT_TRUE(editor.loaded);
  auto [window, commits, pages, form] = editor.Parts();
  settings->ModelRef().store.engineOptions |= kEngineOptionWriteAccessDeny;
  settings->ModelRef().store.restrictionWord = 1;
  EXPECT_FALSE(pages.Apply(form).applied);
  EXPECT_FALSE(pages.Enabling(form).pages);
  EXPECT_FALSE(std::filesystem::exists(CommitFile()));
}

}  // namespace
}  // namespace qv
