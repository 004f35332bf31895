// The user window's settings, commands, deadline and monitor assignment
// without widgets, over a database from the engine's writer and its real
// commit file: what Apply and the menu commands send, byte for byte, what
// the model shows afterwards, and what holds when a commit is not written.
#include "console/information/user_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/pairings.h"
#include "console/information/device_monitor_choice.h"
#include "console/information/merge_candidates.h"
#include "console/information/node_commits.h"
#include "console/information/user_information.h"
#include "console/editors/select_list.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/sent_commits.h"

namespace qv {
namespace {

constexpr uint32_t kAnna = 50;
constexpr uint32_t kBert = 51;
constexpr uint32_t kGone = 52;  // obsolete: the user box does not list it

using SentRecord = test::SentCommit;

// The window's copy of one user with its commits and its pages' form.
struct UserEditor {
  UserEditor(ClientSetupData& settings, test::RecordingMessages& messages, uint32_t id)
      : window(settings), commits(window, &messages), pages(window, commits) {
    loaded = window.Load(id);
    pages.Load(form);
  }
  UserInformation window;
  NodeCommits commits;
  UserSettings pages;
  UserSettingsForm form;
  bool loaded = false;
};

class UserSettingsTest : public test::DeviceDatabaseFixture {
 protected:
  UserSettingsTest() {
    DomainWorkGroup corp("corp", 5, nullptr);
    corp.flags |= kDwgDirectoryEnabled;
    builder.AddDomain(corp);
    builder.AddDomain(DomainWorkGroup("office", 6, nullptr));
    DynamicData anna = test::MakeNode(kAnna, "anna", 0, 5);
    anna.basic.watchCode = 2;  // logins allowed
    anna.lastSeen = test::Day(10);
    anna.firstSeen = test::Day(2);
    anna.taskUserId = kGone;
    builder.AddNode(anna);
    DynamicData bert = test::MakeNode(kBert, "bert", 0, 5);
    bert.firstSeen = test::Day(12);
    bert.lastSeen = test::Day(14);
    builder.AddNode(bert);
    DynamicData gone = test::MakeNode(kGone, "gone", 0, 6);
    gone.obsoleteDays = 1;
    gone.lastSeen = test::Day(3);
    builder.AddNode(gone);
    builder.AddNode(test::MakeNode(1, "pc-01", 1, 5));
    WriteDatabase();
    Mount();
    LoadServiceSettings();
    EngineData& model = settings->ModelRef();
    if (model.AddressTable() == nullptr) model.SetAddressTable(std::make_unique<Pairings>(kPairingsKindTexts));
  }

  std::string CommitFile() const { return (home.Path() / "net_commit.bdat").string(); }
  std::vector<SentRecord> Sent() const {
    return test::SentCommits(CommitFile());
  }
  // The model's record, deleted ones included.
  DynamicData& Stored(uint32_t id) {
    EngineData& model = settings->ModelRef();
    for (DynamicData* chain : {model.FirstDevice(), model.FirstUser()}) {
      for (DynamicData* node = chain; node != nullptr; node = node->Next()) {
        if (node->recordId == id) return *node;
      }
    }
    ADD_FAILURE() << "no record " << id;
    return *model.FirstUser();
  }

  test::RecordingMessages messages;
};

TEST_F(UserSettingsTest, LoginsAloneSendOneValuesRecordWithTheRequestWord) {
  UserEditor editor(*settings, messages, kAnna);
  ASSERT_TRUE(editor.loaded);
  EXPECT_EQ(editor.form.loginCount, 2);
  ASSERT_TRUE(SetUserFormControl(editor.form, "Login_Count", "7"));
  const UserApplyOutcome outcome = editor.pages.Apply(editor.form);
  ASSERT_TRUE(outcome.written);
  EXPECT_TRUE(outcome.loginsChanged) << "the window posts {0, 19}";
  EXPECT_FALSE(outcome.assigneeChanged);
  EXPECT_EQ(outcome.status, kUserSettingsUpdated);
  const std::vector<SentRecord> sent = Sent();
  ASSERT_EQ(sent.size(), 1u) << "no Email, no DD_Values2, no DD_SLA";
  EXPECT_EQ(sent[0].kind, "DD_Values");
  EXPECT_EQ(sent[0].Word(20), 0x20007u);
  const auto expected = NodeValuesPayload(editor.window.User());
  EXPECT_EQ(sent[0].payload, std::vector<uint8_t>(expected.begin(), expected.end()));
  EXPECT_EQ(Stored(kAnna).basic.watchCode, 7);
  EXPECT_EQ(Stored(kAnna).taskUserId, kGone) << "an assignee the box does not list is kept";
  EXPECT_TRUE(settings->refreshNodes);
}

// Another console changes the user's allowed logins and address while this
// window is open. After the data change the window's Apply writes back only
// what its own user changed: no request word with the old logins, no
// "Email" record with the old address; both survive in the model and a
// mount that applies the pending records. The pages then follow the user
// read again where their user changed nothing.
TEST_F(UserSettingsTest, AReloadedWindowKeepsAnotherConsolesLoginsAndAddress) {
  UserEditor first(*settings, messages, kAnna);
  UserEditor second(*settings, messages, kAnna);
  ASSERT_TRUE(first.loaded && second.loaded);
  ASSERT_TRUE(SetUserFormControl(second.form, "Login_Count", "9"));
  ASSERT_TRUE(SetUserFormControl(second.form, "MailAddress", "anna@corp.example"));
  ASSERT_TRUE(second.pages.Apply(second.form).written);
  const std::size_t before = Sent().size();

  ASSERT_TRUE(first.window.Reload());
  ASSERT_TRUE(SetUserFormControl(first.form, "IgnoreDevice", "1"));
  const UserApplyOutcome outcome = first.pages.Apply(first.form);
  ASSERT_TRUE(outcome.written);
  EXPECT_FALSE(outcome.loginsChanged);
  EXPECT_EQ(outcome.mail, 0) << "no address sent";
  const std::vector<SentRecord> sent = Sent();
  ASSERT_EQ(sent.size(), before + 1);
  EXPECT_EQ(sent.back().kind, "DD_Values");
  EXPECT_EQ(sent.back().Changed(), "flags&0x00000001");
  const auto bothChanges = [&](const char* where) {
    EXPECT_EQ(Stored(kAnna).basic.watchCode, 9) << where;
    EXPECT_EQ(settings->Model()->NodeMailAddress(&Stored(kAnna), false), "anna@corp.example") << where;
    EXPECT_NE(Stored(kAnna).flags & kDdIgnore, 0u) << where;
  };
  bothChanges("in the model");
  MountAgain();
  bothChanges("after a mount that applied the commit file");

  // The pages follow the user as read again; a value typed stays.
  LoadServiceSettings();
  ASSERT_TRUE(first.window.Reload());
  first.pages.Load(first.form);
  ASSERT_TRUE(SetUserFormControl(first.form, "MailAddress", "typed@corp.example"));
  UserEditor third(*settings, messages, kAnna);
  ASSERT_TRUE(third.loaded);
  ASSERT_TRUE(SetUserFormControl(third.form, "Login_Count", "5"));
  ASSERT_TRUE(third.pages.Apply(third.form).written);
  ASSERT_TRUE(first.window.Reload());
  EXPECT_TRUE(first.pages.Follow(first.form));
  EXPECT_EQ(first.form.loginCount, 5);
  EXPECT_EQ(first.form.mailAddress, "typed@corp.example");
  ASSERT_NE(first.pages.Filled(), nullptr);
  EXPECT_EQ(first.pages.Filled()->mailAddress, "anna@corp.example");
}

TEST_F(UserSettingsTest, ADomainChangeToLocalUsersCarriesTheIdsSixteenBitPattern) {
  UserEditor editor(*settings, messages, kAnna);
  messages.answers = {MessageResult::kNo};
  EXPECT_EQ(editor.pages.ChangeDomain(-2), NodeEditResult::kNothing);
  EXPECT_FALSE(std::filesystem::exists(CommitFile()));
  messages.answers = {MessageResult::kYes};
  EXPECT_EQ(editor.pages.ChangeDomain(-2), NodeEditResult::kCommitted);
  EXPECT_EQ(messages.shown.back().caption, "Really change domain");
  const std::vector<SentRecord> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].kind, "DD_Values");
  EXPECT_EQ(sent[1].Word(20), 0x3FFFEu) << "0x2FFFE would read as allowed logins 65534";
  EXPECT_EQ(static_cast<int16_t>(Stored(kAnna).basic.domainId), -2);
  EXPECT_EQ(Stored(kAnna).basic.watchCode, 2);
  // A domain that does not exist asks nothing.
  messages.shown.clear();
  EXPECT_EQ(editor.pages.ChangeDomain(99), NodeEditResult::kNothing);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(UserSettingsTest, MailAddressesStoreOnlyWhatDiffersFromTheDomains) {
  UserEditor editor(*settings, messages, kAnna);
  EXPECT_EQ(editor.form.mailAddress, "anna@corp");
  EngineData& model = settings->ModelRef();
  // Equal to the domain's: nothing stored, nothing sent.
  ASSERT_TRUE(editor.pages.Apply(editor.form).written);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Pairings::FindText(model.AddressTable(), kAnna, false), nullptr);
  // Its own address: an "Email" record, and the table has it.
  editor.form.mailAddress = "anna.berg@example.org";
  UserApplyOutcome outcome = editor.pages.Apply(editor.form);
  ASSERT_GT(outcome.mail, 0);
  std::vector<SentRecord> sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].kind, "Email");
  ASSERT_EQ(sent[1].payload.size(), kEmailPayloadSize);
  EXPECT_EQ(sent[1].Word(0), kAnna);
  EXPECT_STREQ(reinterpret_cast<const char*>(sent[1].payload.data() + 4), "anna.berg@example.org");
  ASSERT_NE(Pairings::FindText(model.AddressTable(), kAnna, false), nullptr);
  // Cleared: an empty "Email", and the entry is freed.
  editor.pages.ShowSettings(editor.form);
  EXPECT_EQ(editor.form.mailAddress, "anna.berg@example.org");
  editor.form.mailAddress.clear();
  outcome = editor.pages.Apply(editor.form);
  sent = Sent();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[3].kind, "Email");
  EXPECT_EQ(sent[3].Word(0), kAnna);
  EXPECT_EQ(sent[3].payload[4], 0);
  EXPECT_EQ(Pairings::FindText(model.AddressTable(), kAnna, false), nullptr);
  // Longer than the entry holds: refused by the control.
  EXPECT_FALSE(SetUserFormControl(editor.form, "MailAddress", std::string(320, 'a')));
  EXPECT_TRUE(SetUserFormControl(editor.form, "MailAddress", std::string(319, 'a')));
}

TEST_F(UserSettingsTest, OnlyAnAssigneeChangeSendsTheTaskBlock) {
  UserEditor editor(*settings, messages, kAnna);
  EXPECT_LT(editor.form.assignTo.SelectedIndex(), 0) << "the obsolete assignee is not listed";
  ASSERT_TRUE(SetUserFormControl(editor.form, "AssignTo", std::to_string(kBert)));
  UserApplyOutcome outcome = editor.pages.Apply(editor.form);
  ASSERT_TRUE(outcome.assigneeChanged);
  std::vector<SentRecord> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].kind, "DD_Values2");
  EXPECT_EQ(sent[1].Word(0), kAnna);
  EXPECT_EQ(sent[1].Word(4), kBert);
  EXPECT_EQ(Stored(kAnna).taskUserId, kBert);
  // "None" clears it.
  ASSERT_TRUE(SetUserFormControl(editor.form, "AssignTo", "0"));
  ASSERT_TRUE(editor.pages.Apply(editor.form).assigneeChanged);
  sent = Sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[3].Word(4), 0u);
  EXPECT_EQ(Stored(kAnna).taskUserId, 0u);
}

TEST_F(UserSettingsTest, DeadlineImageFollowsThePageAndApplyStoresIt) {
  UserEditor editor(*settings, messages, kAnna);
  const DateTime now = DateTime::Now();
  ASSERT_TRUE(SetUserFormControl(editor.form, "IsDeadline", "1"));
  editor.form.deadline = DateTime(now.Value() - 1.0);
  EXPECT_EQ(editor.pages.DeadlineChange(editor.form, now), 17);
  EXPECT_TRUE(editor.window.User().DeadlinePassed()) << "the copy follows at once";
  editor.form.deadline = now;
  EXPECT_EQ(editor.pages.DeadlineChange(editor.form, now), 15);
  editor.form.deadline = DateTime(now.Value() - 1.0);
  ASSERT_TRUE(editor.pages.Apply(editor.form).written);
  EXPECT_TRUE(Stored(kAnna).taskDeadline.IsSet());
  EXPECT_EQ(Sent()[0].Word(8), Stored(kAnna).taskDeadline.Raw());
  ASSERT_TRUE(SetUserFormControl(editor.form, "IsDeadline", "0"));
  EXPECT_EQ(editor.pages.DeadlineChange(editor.form, now), 0);
  EXPECT_FALSE(editor.window.User().taskDeadline.IsSet());
  EXPECT_TRUE(Stored(kAnna).taskDeadline.IsSet()) << "the engine learns it with the next Apply";
}

TEST_F(UserSettingsTest, ControlsKeepToWhatTheRecordHolds) {
  UserEditor editor(*settings, messages, kAnna);
  const struct {
    const char* control;
    const char* value;
    bool taken;
  } cases[] = {{"Login_Count", "65535", true}, {"Login_Count", "65536", false}, {"Login_Count", "-1", false},
               {"ObsoleteDays", "1", true},    {"ObsoleteDays", "0", false},    {"ObsoleteDays", "30001", false},
               {"ObsoleteDays", "30000", true}, {"AutoObsolete", "2", false},   {"Unknown", "1", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(SetUserFormControl(editor.form, c.control, c.value), c.taken) << c.control << "=" << c.value;
  }
  // "Now": days since the last sighting less one, clamped to the spin box.
  DynamicData& copy = editor.window.EditUser();
  copy.lastSeen = TimeTag();
  editor.pages.ObsoleteNow(editor.form, DateTime::Now());
  EXPECT_EQ(editor.form.obsoleteDays, 1);
  copy.lastSeen.Set(DateTime(DateTime::Now().Value() - 10.5));
  editor.pages.ObsoleteNow(editor.form, DateTime::Now());
  EXPECT_EQ(editor.form.obsoleteDays, 9);
  copy.lastSeen.Set(DateTime(DateTime::Now().Value() - 40000));
  editor.pages.ObsoleteNow(editor.form, DateTime::Now());
  EXPECT_EQ(editor.form.obsoleteDays, kObsoleteDaysMax);
  // The description has what the field keeps after its head.
  StoreFixedWideText(copy.description, u"Head|Anna");
  EXPECT_EQ(editor.pages.DescriptionRoom(), 155u);
}

TEST_F(UserSettingsTest, DirectoryControlsFollowTheDomain) {
  UserEditor anna(*settings, messages, kAnna);  // a directory domain
  EXPECT_TRUE(anna.form.directoryAccountVisible);
  EXPECT_FALSE(anna.form.localAccountVisible);
  UserEditor gone(*settings, messages, kGone);  // a workgroup
  EXPECT_FALSE(gone.form.directoryAccountVisible);
  EXPECT_TRUE(gone.form.localAccountVisible);
}

TEST_F(UserSettingsTest, DeleteAndMergeCloseOnlyAfterTheirRecordWasWritten) {
  UserEditor editor(*settings, messages, kAnna);
  messages.answers = {MessageResult::kNo};
  EXPECT_EQ(editor.pages.Delete(), NodeEditResult::kNothing);
  EXPECT_EQ(messages.shown.back().text,
            "anna\n\nDo you really want to delete this user?\n\nAll records and references to the user will be lost "
            "permanently.");
  EXPECT_EQ(editor.pages.Merge([](uint32_t) { return std::optional<uint32_t>(); }), NodeEditResult::kNothing);
  EXPECT_FALSE(std::filesystem::exists(CommitFile()));

  // Not written (-2): the window stays and the user is not deleted.
  std::filesystem::create_directory(CommitFile());
  messages.answers = {MessageResult::kYes};
  EXPECT_EQ(editor.pages.Delete(), NodeEditResult::kFailed);
  EXPECT_EQ(editor.commits.StatusText(), "Write failure!: -2");
  EXPECT_EQ(editor.pages.Merge([](uint32_t) { return std::optional<uint32_t>(kBert); }), NodeEditResult::kFailed);
  EXPECT_EQ(Stored(kAnna).flags & kDdDeleted, 0u);
  std::filesystem::remove(CommitFile());

  EXPECT_EQ(editor.pages.Merge([](uint32_t) { return std::optional<uint32_t>(kBert); }), NodeEditResult::kClose);
  messages.answers = {MessageResult::kYes};
  EXPECT_EQ(editor.pages.Delete(), NodeEditResult::kClose);
  const std::vector<SentRecord> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  const auto merge = MergePayload(0, kAnna, kBert);
  EXPECT_EQ(sent[0].payload, std::vector<uint8_t>(merge.begin(), merge.end()));
  EXPECT_NE(sent[1].Word(4) & kDdDeleted, 0u);
  EXPECT_NE(Stored(kAnna).flags & kDdDeleted, 0u) << "shown as delete pending until the engine's cycle";
}

TEST_F(UserSettingsTest, AFailedApplyKeepsTheCopyAndTheModelApart) {
  UserEditor editor(*settings, messages, kAnna);
  ASSERT_TRUE(SetUserFormControl(editor.form, "IgnoreDevice", "1"));
  ASSERT_TRUE(SetUserFormControl(editor.form, "Login_Count", "9"));
  // A folder in place of the commit file: not opened (-2); the model's
  // error reporter tells why, the status bar shows the code.
  std::filesystem::create_directory(CommitFile());
  const UserApplyOutcome outcome = editor.pages.Apply(editor.form);
  EXPECT_TRUE(outcome.applied);
  EXPECT_FALSE(outcome.written);
  EXPECT_FALSE(outcome.loginsChanged) << "no {0, 19} for a change never stored";
  EXPECT_EQ(outcome.status, "Write failure!: -2");
  EXPECT_FALSE(settings->TakeCommitErrors().empty());
  EXPECT_EQ(Stored(kAnna).flags & kDdIgnore, 0u);
  EXPECT_EQ(Stored(kAnna).basic.watchCode, 2);
  EXPECT_NE(editor.window.User().flags & kDdIgnore, 0u) << "Apply can repeat";
  std::filesystem::remove(CommitFile());
  // The same Apply stores it, the request word still set.
  ASSERT_TRUE(editor.pages.Apply(editor.form).written);
  EXPECT_EQ(Sent()[0].Word(20), 0x20009u);
  EXPECT_EQ(Stored(kAnna).basic.watchCode, 9);
  // Refused by the write-access list (-4): a box says so, with the reason,
  // the lock stays off.
  settings->ModelRef().store.engineOptions |= kEngineOptionWriteAccessDeny;
  EXPECT_EQ(editor.pages.LockToDomain(true), NodeEditResult::kFailed);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, "Write failure!: -4: the write-access list of the database does not let '" +
                                            settings->ModelRef().senderName + "' commit");
  EXPECT_TRUE(settings->TakeCommitErrors().empty());
  EXPECT_EQ(Stored(kAnna).flags & kDdLockedToDomain, 0u);
  EXPECT_EQ(editor.window.User().flags & kDdLockedToDomain, 0u);
}

TEST_F(UserSettingsTest, ChangesDeniedDisableEveryControlAndApplyDoesNothing) {
  Mount();  // without the service settings: changes are denied
  UserEditor editor(*settings, messages, kAnna);
  ASSERT_TRUE(editor.loaded);
  const UserSettingsEnabling on = editor.pages.Enabling(editor.form);
  EXPECT_FALSE(on.pages);
  EXPECT_FALSE(on.desText);
  EXPECT_FALSE(on.deadlineDate);
  EXPECT_FALSE(editor.pages.Apply(editor.form).applied);
  EXPECT_EQ(EditMonitors(editor.commits, false, [](const SelectionRequest&) { return std::optional<SelectionAnswer>(SelectionAnswer{}); }),
            NodeEditResult::kNothing);
  EXPECT_FALSE(std::filesystem::exists(CommitFile()));
}

TEST_F(UserSettingsTest, AssigningMonitorsToAnInheritingUserSendsTheChosenIds) {
  DynamicData& stored = Stored(kAnna);
  stored.flags |= kDdInheritMonitors;
  stored.flags &= ~kDdInheritResponses;
  stored.optionsA |= kDdOptionMonitors;
  UserEditor editor(*settings, messages, kAnna);
  std::vector<SelectionRequest> asked;
  // Cancelled: nothing sent.
  EXPECT_EQ(EditMonitors(editor.commits, false,
                         [&](const SelectionRequest& request) {
                           asked.push_back(request);
                           return std::optional<SelectionAnswer>();
                         }),
            NodeEditResult::kNothing);
  EXPECT_FALSE(std::filesystem::exists(CommitFile()));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].mode, 0x20001u | 0x40000u);
  EXPECT_EQ(asked[0].capacity, 64);
  settings->refreshNodes = false;
  EXPECT_EQ(EditMonitors(editor.commits, false,
                         [](const SelectionRequest&) { return std::optional<SelectionAnswer>(SelectionAnswer{{8, 9}, {}}); }),
            NodeEditResult::kCommitted);
  const std::vector<SentRecord> sent = Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].kind, "DD_Monitor");
  ASSERT_EQ(sent[0].payload.size(), kNodeMonitorsPayloadSize);
  EXPECT_EQ(sent[0].Word(0), kAnna);
  uint16_t first[2] = {};
  std::memcpy(first, sent[0].payload.data() + 4, sizeof(first));
  EXPECT_EQ(first[0], 8);
  EXPECT_EQ(first[1], 9);
  EXPECT_EQ(Stored(kAnna).monitorIds[0], 8) << "shown at once";
  EXPECT_TRUE(settings->refreshNodes) << "the main lists rebuild with the new counts";
  // The responses button asks for user responses, 32 of them (its own:
  // the user takes no domain responses).
  asked.clear();
  EditMonitors(editor.commits, true, [&](const SelectionRequest& request) {
    asked.push_back(request);
    return std::optional<SelectionAnswer>();
  });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].mode, 0x20002u);
  EXPECT_EQ(asked[0].capacity, 32);
}

TEST_F(UserSettingsTest, MergeCandidatesAreTheMastersKindAndNeverItself) {
  EngineData& model = settings->ModelRef();
  MergeChoices choices = MergeCandidates(model, kAnna, false);
  ASSERT_TRUE(choices.hasMaster);
  EXPECT_EQ(choices.dialogCaption, "Merge Users");
  ASSERT_EQ(choices.candidates.size(), 1u) << "bert only: not anna herself, not gone (another domain), no device";
  EXPECT_EQ(choices.candidates[0].id, static_cast<int32_t>(kBert));
  EXPECT_EQ(choices.candidates[0].flags, kMergeRowRecord);
  EXPECT_EQ(choices.BoxCaption(), "Merge with (1 possible items)");
  EXPECT_EQ(choices.candidates[0].text.rfind("Created: 2026-03-12", 0), 0u) << choices.candidates[0].text;
  EXPECT_EQ(MergeQuestion(model, choices, choices.candidates[0]),
            "Please confirm that you want to merge:\n\n'bert' into 'anna'");
  // A never-seen user may merge with anything by its dates, but not with itself.
  Stored(kBert).firstSeen = TimeTag();
  Stored(kBert).lastSeen = TimeTag();
  choices = MergeCandidates(model, kBert, false);
  for (const MergeCandidate& candidate : choices.candidates) EXPECT_NE(candidate.id, static_cast<int32_t>(kBert));
  // A device master lists devices only; a lone one lists none.
  choices = MergeCandidates(model, 1, false);
  EXPECT_EQ(choices.dialogCaption, "Merge Devices");
  EXPECT_TRUE(choices.candidates.empty());
  EXPECT_FALSE(choices.MergeEnabled());
  EXPECT_EQ(choices.BoxCaption(), "Merge with");
  // No master: nothing.
  EXPECT_FALSE(MergeCandidates(model, 999, false).hasMaster);
}

TEST_F(UserSettingsTest, DomainCandidatesLeaveOutTheDefaultDomainsAndTheMaster) {
  EngineData& model = settings->ModelRef();
  for (const int16_t id : {int16_t{-1}, int16_t{-2}, int16_t{5}, int16_t{6}}) {
    const MergeChoices choices = MergeCandidates(model, id, true);
    ASSERT_TRUE(choices.hasMaster) << id;
    EXPECT_EQ(choices.dialogCaption, "Merge domains");
    for (const MergeCandidate& candidate : choices.candidates) {
      EXPECT_NE(candidate.id, id);
      EXPECT_NE(candidate.id, -1);
      EXPECT_NE(candidate.id, -2);
      EXPECT_EQ(candidate.flags, kMergeRowDomain);
    }
  }
}

}  // namespace
}  // namespace qv
