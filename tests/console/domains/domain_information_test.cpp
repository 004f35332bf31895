#include "console/domains/domain_information.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "common/base/id_list.h"
#include "common/model/commit_applier.h"
#include "common/model/commit_id_delta.h"
#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/presentation/graph_engine.h"
#include "common/records/pairings.h"
#include "tests/console/domains/domain_model.h"
#include "tests/console/domains/domain_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/sent_commits.h"

namespace qv {
namespace {

using Committed = test::SentCommit;

class DomainInformationTest : public test::DomainDatabaseFixture {
 protected:
  DomainInformationTest() {
    DomainWorkGroup lab("lab", 3, nullptr);
    lab.flags |= kDwgUserDefined;
    lab.SetCustomSuffix("lab.example");
    builder.AddDomain(lab);
    DomainWorkGroup home("home", 5, nullptr);
    home.SetDnsSuffix("home.example");
    home.userStats.hourlyMin[3] = 4;
    home.userStats.hourlyMax[3] = 9;
    builder.AddDomain(home);
    for (auto& node : {test::MakeNode(1, 100, "pc1", 5), test::MakeNode(0, 101, "bob", 5),
                       test::MakeNode(3, 102, "srv", 3)}) {
      node->basic.pingResult = 1;
      builder.AddNode(*node);
    }
  }

  // The records appended to the commit file since the mount.
  std::vector<Committed> Commits() {
    return test::SentCommits(settings->Model()->location.commitFile);
  }

  DomainInformation& Open() {
    WriteDatabase();
    Mount();
    information = std::make_unique<DomainInformation>(*settings);
    return *information;
  }

  std::unique_ptr<DomainInformation> information;
};

TEST_F(DomainInformationTest, StartsOnTheDefaultDeviceDomainAndSelectsById) {
  DomainInformation& info = Open();
  EXPECT_EQ(info.CurrentId(), -1);
  EXPECT_TRUE(info.Select(5));
  EXPECT_EQ(info.Current().Name(), "home");
  EXPECT_FALSE(info.Select(42));
  EXPECT_EQ(info.CurrentId(), 5);
  EXPECT_EQ(info.FillMembers(), 2);
}

TEST_F(DomainInformationTest, ApplyCommitsBothPayloadsByteExactAndTheApplierTakesThem) {
  DomainInformation& info = Open();
  ASSERT_TRUE(info.Select(3));
  DomainSettingsForm form = info.LoadForm(nullptr);
  EXPECT_EQ(form.suffix, "lab.example");
  form.suffix = "new.example";
  form.scanEveryCycle = false;
  form.scanInterval = 15;
  form.items = 0x0007;
  const DomainChange change = info.Apply(form);
  ASSERT_TRUE(change.Done()) << change.message;

  const DomainWorkGroup& model = *settings->Model()->FindDomain(3);
  EXPECT_EQ(model.scanInterval, 15);
  EXPECT_EQ(model.CustomSuffix(), "new.example");
  const std::vector<Committed> commits = Commits();
  ASSERT_EQ(commits.size(), 2u);
  EXPECT_EQ(commits[0].kind, "DWG_Values");
  const auto bytes = model.ToBytes();
  ASSERT_EQ(commits[0].payload.size(), 80u);
  EXPECT_EQ(0, std::memcmp(commits[0].payload.data(), bytes.data() + 8, 80));
  EXPECT_EQ(commits[1].kind, "DWG_Suffix");
  ASSERT_EQ(commits[1].payload.size(), 68u);
  EXPECT_EQ(0, std::memcmp(commits[1].payload.data(), bytes.data() + 8, 4));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(commits[1].payload.data() + 4)), "new.example");
  EXPECT_EQ(commits[1].payload[67], 0);

  // The engine's applier brings a model holding the old record to the same
  // bytes 8-87 and suffix.
  EngineData engine;
  engine.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  auto old = std::make_unique<DomainWorkGroup>("lab", 3, nullptr);
  old->flags |= kDwgUserDefined;
  engine.AppendDomain(std::move(old));
  CommitApplier applier(engine);
  for (const Committed& c : commits) {
    std::vector<uint8_t> sent = c.payload;
    sent.insert(sent.end(), c.mark.begin(), c.mark.end());
    const std::vector<uint8_t> record = BuildCommitRecord(c.kind, "test", sent);
    EXPECT_GT(applier.ApplyImage(record), 0) << c.kind;
  }
  const auto applied = engine.FindDomain(3)->ToBytes();
  EXPECT_EQ(0, std::memcmp(applied.data() + 8, bytes.data() + 8, 80));
  EXPECT_EQ(engine.FindDomain(3)->CustomSuffix(), "new.example");
}

// Two windows on one domain, each filled before the other applied: each
// record marks what its form changed, so the model and a mount that applies
// the pending records keep both changes.
TEST_F(DomainInformationTest, TwoWindowsChangingDifferentSettingsKeepBoth) {
  Open();
  DomainInformation first(*settings);
  DomainInformation second(*settings);
  ASSERT_TRUE(first.Select(3));
  ASSERT_TRUE(second.Select(3));
  DomainSettingsForm one = first.LoadForm(nullptr);
  DomainSettingsForm two = second.LoadForm(nullptr);
  one.scanEveryCycle = false;
  one.scanInterval = 15;
  two.suffix = "new.example";
  ASSERT_TRUE(first.Apply(one).Done());
  ASSERT_TRUE(second.Apply(two).Done());
  const std::vector<Committed> commits = Commits();
  ASSERT_EQ(commits.size(), 4u);
  EXPECT_EQ(commits[2].Changed(), "none");
  EXPECT_EQ(commits[3].Changed(), "suffix");
  const auto both = [&](const char* where) {
    const DomainWorkGroup& lab = *settings->Model()->FindDomain(3);
    EXPECT_EQ(lab.scanInterval, 15) << where;
    EXPECT_EQ(lab.CustomSuffix(), "new.example") << where;
  };
  both("in the model");
  EXPECT_EQ(second.Current().scanInterval, 15) << "the window shows the model's record";
  MountAgain();
  both("after a mount that applied the commit file");
}

// The values and the suffix of an Apply are one change: whichever write
// or flush fails, neither record is in the commit file (none reaches the
// engine), the failure is answered, and the model keeps what it had.
TEST_F(DomainInformationTest, ApplySendsTheValuesAndTheSuffixTogetherOrNeither) {
  DomainInformation& info = Open();
  auto faulty = std::make_shared<test::FaultyFileSystem>();
  settings->ModelRef().commitAccess = CommitFileAccess{faulty};
  const std::string commitFile = settings->Model()->location.commitFile;
  DomainWorkGroup& lab = *settings->ModelRef().FindDomain(3);
  const DomainWorkGroup stored(lab);
  const auto apply = [&] {
    EXPECT_TRUE(info.Select(3));
    DomainSettingsForm form = info.LoadForm(nullptr);
    form.obsoleteDays = 77;
    form.suffix = "new.example";
    faulty->Reset();
    return info.Apply(form);
  };
  ASSERT_TRUE(apply().Done());
  const int operations = faulty->Operations();
  int flushes = 0;
  for (const std::string& line : faulty->Log()) flushes += line.starts_with("sync ") ? 1 : 0;
  EXPECT_EQ(flushes, 1) << "one flush for both records";
  ASSERT_GE(operations, 3) << "two writes and a flush";
  for (int failing = 0; failing < operations; ++failing) {
    std::filesystem::remove(commitFile);
    lab = stored;
    faulty->FailAt(failing);
    const DomainChange change = apply();
    faulty->FailAt(-1);
    const std::string failed = faulty->Log().at(static_cast<std::size_t>(failing));
    EXPECT_FALSE(change.Done()) << failed;
    EXPECT_EQ(change.message, DomainInformation::FailureText(change.result)) << failed;
    EXPECT_TRUE(Commits().empty()) << failed;
    EXPECT_EQ(lab.obsoleteDays, stored.obsoleteDays) << failed;
    EXPECT_EQ(lab.CustomSuffix(), "lab.example") << failed;
  }
}

// Another console changes the domain while this window shows it. After the
// data change the pages follow the domain read again where their user
// changed nothing and keep what he typed (FollowDomainSettings); a value
// this window set, the other console changed back and this window's user
// sets again is sent as a change.
TEST_F(DomainInformationTest, AChoiceMadeAgainAfterADataChangeIsSent) {
  Open();
  DomainInformation first(*settings);
  DomainInformation second(*settings);
  ASSERT_TRUE(first.Select(5));
  ASSERT_TRUE(second.Select(5));
  const bool wmiAtFirst = (settings->Model()->FindDomain(5)->optionsA & kDwgOptionWmi) != 0;
  DomainSettingsForm shown = first.LoadForm(nullptr);
  DomainSettingsForm typed = shown;
  typed.wmi = !wmiAtFirst;
  ASSERT_TRUE(first.Apply(typed, &shown).Done());
  // The other console sees that change and undoes it, with more.
  ASSERT_TRUE(second.DataChanged());
  DomainSettingsForm other = second.LoadForm(nullptr);
  const DomainSettingsForm otherShown = other;
  other.wmi = wmiAtFirst;
  other.items = WithBaseAudit(static_cast<uint16_t>(other.items | kAuditItemShares));
  other.logins = 9;
  ASSERT_TRUE(second.Apply(other, &otherShown).Done());

  // A value typed in this window before the data change stays; the rest
  // shows the domain read again.
  shown = typed;
  typed.obsoleteDays = 40;
  ASSERT_TRUE(first.DataChanged());
  DomainSettingsForm followed = typed;
  FollowDomainSettings(followed, shown, first.LoadForm(nullptr));
  EXPECT_EQ(followed.wmi, wmiAtFirst);
  EXPECT_NE(followed.items & kAuditItemShares, 0);
  EXPECT_EQ(followed.logins, 9);
  EXPECT_EQ(followed.obsoleteDays, 40);
  // The user sets WMI as he had set it before.
  shown = first.LoadForm(nullptr);
  followed.wmi = !wmiAtFirst;
  ASSERT_TRUE(first.Apply(followed, &shown).Done());
  const auto applied = [&](const char* where) {
    const DomainWorkGroup& home = *settings->Model()->FindDomain(5);
    EXPECT_EQ((home.optionsA & kDwgOptionWmi) != 0, !wmiAtFirst) << where;
    EXPECT_NE(home.auditSelection & kAuditItemShares, 0) << where;
    EXPECT_EQ(home.logins, 9) << where;
    EXPECT_EQ(home.obsoleteDays, 40) << where;
  };
  applied("in the model");
  MountAgain();
  applied("after a mount that applied the commit file");
}

// Apply with the controls as they showed the domain writes back only those
// the user changed: a window that did not follow a data change undoes none
// of the other console's values.
TEST_F(DomainInformationTest, ApplyWritesOnlyTheControlsChangedSinceTheyShowedTheDomain) {
  Open();
  DomainInformation first(*settings);
  DomainInformation second(*settings);
  ASSERT_TRUE(first.Select(5));
  ASSERT_TRUE(second.Select(5));
  const DomainSettingsForm shown = first.LoadForm(nullptr);
  DomainSettingsForm typed = shown;
  typed.spread = 7;
  DomainSettingsForm other = second.LoadForm(nullptr);
  const DomainSettingsForm otherShown = other;
  other.logins = 11;
  other.wmi = !other.wmi;
  other.items = WithBaseAudit(static_cast<uint16_t>(other.items ^ kAuditItemShares));
  ASSERT_TRUE(second.Apply(other, &otherShown).Done());
  ASSERT_TRUE(first.DataChanged());
  ASSERT_TRUE(first.Apply(typed, &shown).Done());
  EXPECT_EQ(Commits()[2].Changed(), "spreadMinutes");
  const DomainWorkGroup& home = *settings->Model()->FindDomain(5);
  EXPECT_EQ(home.logins, 11);
  EXPECT_EQ((home.optionsA & kDwgOptionWmi) != 0, other.wmi);
  EXPECT_EQ(home.auditSelection & kAuditItemShares, other.items & kAuditItemShares);
  EXPECT_EQ(home.spreadMinutes, 7);
}

TEST_F(DomainInformationTest, SuffixOfAWorkgroupTravelsAsZeros) {
  DomainInformation& info = Open();
  ASSERT_TRUE(info.Select(5));
  DomainSettingsForm form = info.LoadForm(nullptr);
  EXPECT_EQ(form.suffix, "home.example");
  EXPECT_FALSE(form.suffixEditable);
  form.suffix = "typed";
  ASSERT_TRUE(info.Apply(form).Done());
  const std::vector<Committed> commits = Commits();
  ASSERT_EQ(commits.size(), 2u);
  for (std::size_t i = 4; i < 68; ++i) EXPECT_EQ(commits[1].payload[i], 0) << i;
  EXPECT_EQ(settings->Model()->FindDomain(5)->DnsSuffix(), "home.example");
}

TEST_F(DomainInformationTest, RefusedCommitLeavesTheModelAndReportsTheCode) {
  builder.settings.engineOptions |= kEngineOptionWriteAccessDeny;
  DomainInformation& info = Open();
  ASSERT_TRUE(info.Select(5));
  DomainSettingsForm form = info.LoadForm(nullptr);
  form.obsoleteDays = 77;
  const DomainChange change = info.Apply(form);
  EXPECT_FALSE(change.Done());
  EXPECT_EQ(change.message, DomainInformation::FailureText(change.result));
  EXPECT_EQ(change.message.rfind("Write failure!: ", 0), 0u);
  EXPECT_NE(settings->Model()->FindDomain(5)->obsoleteDays, 77);
  EXPECT_EQ(info.Current().obsoleteDays, 77);  // the typed value stays in the copy

  const DomainChange deleted = info.Delete();
  EXPECT_FALSE(deleted.Done());
  EXPECT_NE(settings->Model()->FindDomain(5), nullptr);
  EXPECT_FALSE(info.Merge(3).Done());
  EXPECT_TRUE(Commits().empty());
}

TEST_F(DomainInformationTest, DeleteRefusesDefaultsThenCommitsBit31AndMovesMembers) {
  DomainInformation& info = Open();
  for (const int16_t id : {kDefaultDeviceDomainId, kDefaultUserDomainId}) {
    ASSERT_TRUE(info.Select(id));
    const DomainChange refused = info.Delete();
    EXPECT_FALSE(refused.Done());
    EXPECT_EQ(refused.message, info.DeleteRefusal());
    EXPECT_EQ(refused.message.rfind("The domain could not be deleted\n\nThe default domains hold", 0), 0u);
  }
  EXPECT_TRUE(Commits().empty());
  ASSERT_TRUE(info.Select(5));
  settings->refreshNodes = false;
  ASSERT_TRUE(info.Delete().Done());
  EXPECT_EQ(settings->Model()->FindDomain(5), nullptr);
  EXPECT_TRUE(settings->refreshNodes);
  const DynamicData* pc = settings->Model()->FindNode(nullptr, 100, true);
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->basic.domainId, 0xFFFF);
  const std::vector<Committed> commits = Commits();
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_EQ(commits[0].kind, "DWG_Values");
  uint32_t flags = 0;
  std::memcpy(&flags, commits[0].payload.data() + 4, 4);
  EXPECT_NE(flags & kDwgDeleted, 0u);
  // A domain the model no longer has.
  EXPECT_FALSE(info.Delete().Done());
}

// The ids chosen in the selection dialog become the domain's own lists: the
// commit, the window's copy and the model's record hold them, and every
// window's monitor lists are marked stale.
TEST_F(DomainInformationTest, AssignedMonitorsBecomeTheDomainsOwnList) {
  DomainInformation& info = Open();
  ASSERT_TRUE(info.Select(5));
  settings->refreshMonitors = false;
  const DomainChange change = info.Assign(false, {{7, 9, 7, 0}, {}});
  ASSERT_TRUE(change.Done()) << change.message;
  EXPECT_TRUE(settings->refreshMonitors);
  const DomainWorkGroup& model = *settings->Model()->FindDomain(5);
  EXPECT_EQ(model.monitorIds[0], 7);
  EXPECT_EQ(model.monitorIds[1], 9);
  EXPECT_EQ(model.monitorIds[2], 0);
  EXPECT_EQ(info.Current().monitorIds[1], 9);
  const std::vector<Committed> commits = Commits();
  ASSERT_FALSE(commits.empty());
  EXPECT_EQ(commits[0].kind, "DWG_Monitor");
  const auto payload = DomainMonitorsPayload(model);
  ASSERT_EQ(commits[0].payload.size(), payload.size());
  EXPECT_EQ(0, std::memcmp(commits[0].payload.data(), payload.data(), payload.size()));
}

// An assignment whose record did not reach the commit file (a write or the
// flush failed) is answered as failed and changes nothing: the model, the
// window's copy and the pairings show the lists as they were, so no list is
// shown that the engine never gets.
TEST_F(DomainInformationTest, AnAssignmentNotWrittenLeavesTheModelAsItWas) {
  DomainInformation& info = Open();
  auto faulty = std::make_shared<test::FaultyFileSystem>();
  settings->ModelRef().commitAccess = CommitFileAccess{faulty};
  const std::string commitFile = settings->Model()->location.commitFile;
  DomainWorkGroup& domain = *settings->ModelRef().FindDomain(5);
  const DomainWorkGroup stored(domain);
  const auto assign = [&] {
    std::filesystem::remove(commitFile);
    domain = stored;
    EXPECT_TRUE(info.Select(5));
    faulty->Reset();
    return info.Assign(false, {{7, 9}, {}});
  };
  ASSERT_TRUE(assign().Done());
  const int operations = faulty->Operations();
  ASSERT_GE(operations, 2) << "a write and a flush";
  int refused = 0;
  for (int failing = 0; failing < operations; ++failing) {
    faulty->FailAt(failing);
    const DomainChange change = assign();
    faulty->FailAt(-1);
    const std::string failed = faulty->Log().at(static_cast<std::size_t>(failing));
    bool listsSent = false;
    for (const Committed& c : Commits()) listsSent = listsSent || c.kind == "DWG_Monitor";
    if (listsSent) continue;  // a later record failed: the lists are the engine's
    ++refused;
    EXPECT_FALSE(change.Done()) << failed;
    EXPECT_FALSE(IdListContains(domain.monitorIds, kDomainIdCapacity, 7)) << failed;
    EXPECT_FALSE(IdListContains(info.Current().monitorIds, kDomainIdCapacity, 7)) << failed;
  }
  EXPECT_GT(refused, 0);
}

// Beside the lists, a choice takes the domain's ids off the members that
// take the domain's list, and the pairings follow it (the domain's pairing
// with a dropped monitor goes): one burst after the lists, which the model
// takes only once it was flushed. Whichever write or flush of that burst
// fails, the answer is a failure and the members and the pairings stay as
// the engine has them.
TEST_F(DomainInformationTest, TakeOffsAndPairingsChangeTheModelOnlyOnceWritten) {
  DomainInformation& info = Open();
  EngineData& model = settings->ModelRef();
  auto faulty = std::make_shared<test::FaultyFileSystem>();
  model.commitAccess = CommitFileAccess{faulty};
  const std::string commitFile = model.location.commitFile;
  DynamicData& pc1 = *model.FindNode(nullptr, 100, true);
  pc1.flags |= kDdInheritMonitors;
  ASSERT_TRUE(pc1.AddMonitorId(7));
  DomainWorkGroup& domain = *model.FindDomain(5);
  ASSERT_TRUE(domain.AddMonitorId(9));
  ASSERT_TRUE(domain.AddResponseId(3));
  const DomainWorkGroup storedDomain(domain);
  const DynamicData storedPc1(pc1);
  const auto assign = [&] {
    std::filesystem::remove(commitFile);
    domain = storedDomain;
    pc1 = storedPc1;
    model.SetPairingChain(std::make_unique<Pairings>(kPairingsKindPairs));
    Pairings::Add(model.PairingChain(), 5, true, 3, 9);
    EXPECT_TRUE(info.Select(5));
    faulty->Reset();
    return info.Assign(false, {{7}, {}});
  };
  const auto kinds = [&] {
    std::vector<std::string> sent;
    for (const Committed& c : Commits()) sent.push_back(c.kind);
    return sent;
  };

  ASSERT_TRUE(assign().Done());
  EXPECT_EQ(kinds(), (std::vector<std::string>{"DWG_Monitor", "DD_Monitor", "MonResPair"}));
  EXPECT_FALSE(IdListContains(pc1.monitorIds, kNodeMonitorListSize, 7)) << "taken off: the domain gives it";
  EXPECT_FALSE(Pairings::Contains(model.PairingChain(), 5, true, 3, 9)) << "monitor 9 was dropped";
  const int operations = faulty->Operations();

  int lateFailures = 0;
  for (int failing = 0; failing < operations; ++failing) {
    faulty->FailAt(failing);
    const DomainChange change = assign();
    faulty->FailAt(-1);
    const std::string failed = faulty->Log().at(static_cast<std::size_t>(failing));
    EXPECT_FALSE(change.Done()) << failed;
    if (kinds().empty()) continue;  // the lists failed: the test above
    ++lateFailures;
    EXPECT_EQ(kinds(), std::vector<std::string>{"DWG_Monitor"}) << failed;
    EXPECT_TRUE(IdListContains(domain.monitorIds, kDomainIdCapacity, 7)) << "the lists are stored; " << failed;
    EXPECT_TRUE(IdListContains(pc1.monitorIds, kNodeMonitorListSize, 7)) << failed;
    EXPECT_TRUE(Pairings::Contains(model.PairingChain(), 5, true, 3, 9)) << failed;
  }
  EXPECT_GT(lateFailures, 0);
  settings->TakeCommitErrors();
}

// A monitor another console gave the domain after the window read it (a
// mount applied it to the model) stays when the user chooses another: the
// commit carries the id the user added, not the window's list.
TEST_F(DomainInformationTest, ChosenMonitorsKeepWhatAnotherConsoleAddedMeanwhile) {
  DomainInformation& info = Open();
  ASSERT_TRUE(info.Select(5));
  DomainWorkGroup& model = *settings->Model()->FindDomain(5);
  ASSERT_TRUE(model.AddMonitorId(11));
  ASSERT_TRUE(info.Assign(false, {{7}, {}}).Done());
  EXPECT_TRUE(IdListContains(model.monitorIds, kDomainIdCapacity, 7));
  EXPECT_TRUE(IdListContains(model.monitorIds, kDomainIdCapacity, 11));
  EXPECT_TRUE(IdListContains(info.Current().monitorIds, kDomainIdCapacity, 11)) << "the window shows the model's lists";
  const std::vector<Committed> commits = Commits();
  ASSERT_FALSE(commits.empty());
  ASSERT_EQ(commits[0].kind, "DWG_Monitor");
  const IdDeltaRead delta = ReadIdDelta(commits[0].kind, commits[0].mark);
  ASSERT_TRUE(delta.valid) << delta.reason;
  ASSERT_EQ(delta.delta.size(), 1u);
  EXPECT_TRUE(delta.delta[0].added);
  EXPECT_EQ(delta.delta[0].id, 7);
}

// Responses with the pairings chosen beside them, over a database written
// without a pairing table: a pairing whose monitor and response both remain
// is kept and committed with the pairing table; one whose response was not
// chosen is not.
TEST_F(DomainInformationTest, ChosenPairingsAreCommittedWithTheResponses) {
  DomainInformation& info = Open();
  ASSERT_TRUE(info.Select(5));
  ASSERT_TRUE(info.Assign(false, {{7, 9}, {}}).Done());
  const std::size_t before = Commits().size();
  settings->refreshMonitors = false;
  const DomainChange change = info.Assign(true, {{3}, {{7, 3}, {9, 4}}});
  ASSERT_TRUE(change.Done()) << change.message;
  EXPECT_TRUE(settings->refreshMonitors);
  const DomainWorkGroup& model = *settings->Model()->FindDomain(5);
  EXPECT_EQ(model.responseIds[0], 3);
  EXPECT_EQ(model.responseIds[1], 0);
  EXPECT_EQ(model.monitorIds[0], 7);  // the monitors stay
  const Pairings* chain = settings->Model()->PairingChain();
  EXPECT_TRUE(Pairings::Contains(chain, 5, true, 3, 7));
  EXPECT_FALSE(Pairings::Contains(chain, 5, true, 4, 9));
  const std::vector<Committed> commits = Commits();
  ASSERT_GT(commits.size(), before + 1);
  EXPECT_EQ(commits[before].kind, "DWG_Monitor");
  EXPECT_EQ(commits.back().kind, kCommitPairings);
  const auto bytes = chain->ToBytes();
  ASSERT_EQ(commits.back().payload.size(), bytes.size());
  EXPECT_EQ(0, std::memcmp(commits.back().payload.data(), bytes.data(), bytes.size()));
}

// Choosing monitors again keeps the pairings the domain has while both
// sides remain, and commits nothing for the pairings when none changed.
TEST_F(DomainInformationTest, MonitorsWithoutPairingsCommitNoPairingTable) {
  DomainInformation& info = Open();
  ASSERT_TRUE(info.Select(5));
  ASSERT_TRUE(info.Assign(false, {{7}, {}}).Done());
  for (const Committed& c : Commits()) EXPECT_NE(c.kind, kCommitPairings);
}

TEST_F(DomainInformationTest, MergeWritesTheTwelveBytes) {
  DomainInformation& info = Open();
  ASSERT_TRUE(info.Select(5));
  EXPECT_FALSE(info.Merge(0).Done());
  ASSERT_TRUE(info.Merge(3).Done());
  const std::vector<Committed> commits = Commits();
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_EQ(commits[0].kind, "Merge");
  const auto expected = MergePayload(1, 5, 3);
  EXPECT_EQ(commits[0].payload, std::vector<uint8_t>(expected.begin(), expected.end()));
}

TEST_F(DomainInformationTest, DataChangedDropsMembersAndTakesTheCopyAgain) {
  DomainInformation& info = Open();
  ASSERT_TRUE(info.Select(5));
  info.FillMembers();
  ASSERT_EQ(info.Members().Count(), 2u);
  info.Current().obsoleteDays = 1234;  // a stale copy
  Remount();  // a take-over: every record of the old model is gone
  EXPECT_TRUE(info.DataChanged());
  EXPECT_EQ(info.Members().Count(), 0u);
  EXPECT_EQ(info.Current().obsoleteDays, settings->Model()->FindDomain(5)->obsoleteDays);
}

TEST_F(DomainInformationTest, MemberTreeFiltersAndGroups) {
  DomainInformation& info = Open();
  ASSERT_TRUE(info.Select(5));
  info.FillMembers();
  RowTree tree;
  info.FillMemberTree(tree, MemberFilter::kAll);
  std::vector<std::string> rows;
  for (const auto row : tree.AllRows()) rows.push_back(tree.Row(row)->caption);
  EXPECT_EQ(rows, (std::vector<std::string>{"Computers (1)", "pc1", "Users (1)", "bob"}));
  info.FillMemberTree(tree, MemberFilter::kOffline);
  EXPECT_EQ(tree.Size(), 0u);
  info.FillMemberTree(tree, MemberFilter::kObsolete);
  EXPECT_EQ(tree.Size(), 0u);
  EXPECT_EQ(info.MemberOrder(100)->group, 1);
  EXPECT_EQ(info.MemberOrder(101)->group, 2);
  EXPECT_FALSE(info.MemberOrder(999).has_value());
}

TEST_F(DomainInformationTest, HourlyGraphsAndTexts) {
  DomainInformation& info = Open();
  ASSERT_TRUE(info.Select(5));
  const DomainMemberTexts texts = info.MemberTexts(3);
  ASSERT_EQ(texts.hours[2].size(), 24u);
  EXPECT_EQ(texts.hours[2][3], "(3 -> 4): 4 -> 9");
  auto [maximum, minimum] = info.HourlyGraphs(DomainStatBlock::kUsers);
  EXPECT_EQ(maximum->Name(), "home.home.example: Max. Users");
  EXPECT_EQ(minimum->Name(), "home.home.example: Min. Users");
  ASSERT_EQ(maximum->Points().size(), 24u);
  ASSERT_NE(maximum->TimeLabels(), nullptr);
  EXPECT_EQ(maximum->TimeLabels()->at(4), "3 -> 4");
  // The X texts come from the labels, the counts are plain numbers.
  EXPECT_EQ(maximum->FormatXValue(true, 4), "3 -> 4");
  EXPECT_EQ(minimum->FormatXValue(false, 24), "23 -> 24");
  EXPECT_EQ(maximum->FormatYValue(false, false, 9), "9");
  EXPECT_EQ(maximum->XCaption(), "Hour");
}

}  // namespace
}  // namespace qv
