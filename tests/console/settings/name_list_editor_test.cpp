#include "console/settings/name_list_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <span>

#include "common/model/commit_applier.h"
#include "common/model/commit_payload_decoder.h"
#include "common/model/commit_record.h"
#include "console/framework/send_check.h"
#include "console/settings/name_list_controls.h"
#include "tests/support/faulty_file_system.h"
#include "tests/console/settings/security_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/sent_commits.h"

namespace qv::test {
namespace {

// A "PortMap_<n>" payload: the entry word, then the name's 32 bytes.
PortMappingEntry EntryOf(const CommitSeen& commit) {
  PortMappingEntry entry;
  EXPECT_EQ(commit.payload.size(), kPortMappingPayloadSize);
  std::uint32_t word = 0;
  std::memcpy(&word, commit.payload.data(), sizeof word);
  entry.key = word & kPortEntryKeyMask;
  entry.locked = (word & kPortEntryLocked) != 0;
  entry.definedOnline = (word & kPortEntryDefinedOnline) != 0;
  const char* name = reinterpret_cast<const char*>(commit.payload.data() + 4);
  entry.name.assign(name, strnlen(name, kPortMappingsNameSize));
  return entry;
}

std::vector<std::string> Names(const NameListEditor& list) {
  std::vector<std::string> names;
  for (const NameListItem& item : list.Items()) names.push_back(item.name);
  return names;
}

class NameListTest : public SecurityFixture {
 protected:
  void AddAccessEntries(std::initializer_list<std::pair<std::uint32_t, const char*>> entries) {
    PortMappings block(kPortMapWriteAccess);
    for (const auto& [key, name] : entries) block.Add({key, name, false, false}, false);
    builder.AddPortBlock(block);
  }
  RecordingMessages messages;
};

TEST(NameListEditor, AddRefusesCharactersDuplicatesInAnyCaseAndNamesTooLongForTheTable) {
  NameListEditor list(kPortMapIgnoredDevices);
  struct Case {
    std::string text;
    NameAddVerdict verdict;
  };
  const Case cases[] = {
      {"", NameAddVerdict::kEmpty},
      {"pc;02", NameAddVerdict::kRefusedCharacter},
      {"a,b", NameAddVerdict::kRefusedCharacter},
      {"dom\\pc", NameAddVerdict::kRefusedCharacter},
      {"a/b", NameAddVerdict::kRefusedCharacter},
      {"50%", NameAddVerdict::kRefusedCharacter},
      {"r&d", NameAddVerdict::kRefusedCharacter},
      {"Srv01", NameAddVerdict::kAdded},
      {"srv01", NameAddVerdict::kDuplicate},
      {"SRV01", NameAddVerdict::kDuplicate},
      {std::string(32, 'n'), NameAddVerdict::kAdded},
      {std::string(33, 'n'), NameAddVerdict::kTooLong},
      {"alpha", NameAddVerdict::kAdded},
  };
  for (const Case& c : cases) EXPECT_EQ(list.Add(c.text), c.verdict) << c.text;
  EXPECT_EQ(Names(list), (std::vector<std::string>{"alpha", std::string(32, 'n'), "Srv01"}));
  EXPECT_EQ(NameAddStatusText(NameAddVerdict::kTooLong, "x"), "Not added: 'x' is longer than 32 bytes");
  EXPECT_EQ(NameAddStatusText(NameAddVerdict::kDuplicate, "x"), "Not added: 'x' is already in the list");
  EXPECT_EQ(NameAddStatusText(NameAddVerdict::kRefusedCharacter, "a;b,c"),
            "Not added: 'a;b,c' holds ';'; a computer name holds none of , ; \\ / % &");
  EXPECT_EQ(NameAddStatusText(NameAddVerdict::kAdded, "x"), "");
  // A long name is quoted in part: the reason stays in the status bar.
  const struct {
    std::string text;
    std::string quoted;
  } longNames[] = {{std::string(300, 'n'), "'" + std::string(32, 'n') + "...'"},
                   {std::string(31, 'n') + "\xC3\xA9" + std::string(40, 'n'), "'" + std::string(31, 'n') + "...'"},
                   {std::string(32, 'n'), "'" + std::string(32, 'n') + "'"}};
  for (const auto& c : longNames) {
    EXPECT_EQ(NameAddStatusText(NameAddVerdict::kTooLong, c.text), "Not added: " + c.quoted + " is longer than 32 bytes");
  }
}

TEST_F(NameListTest, NewComputersInAnEmptyTableAreNumberedOneAndTwo) {
  MountWritable();
  NameListEditor list(kPortMapWriteAccess);
  list.Load(Model());
  EXPECT_FALSE(list.HadTable());
  ASSERT_EQ(list.Add("pc-b"), NameAddVerdict::kAdded);
  ASSERT_EQ(list.Add("pc-a"), NameAddVerdict::kAdded);
  AccessForm form = AccessFormOf(Model());
  form.deny = false;
  const AccessApply applied = ApplyAccessPage(*settings, list, form, messages);
  EXPECT_FALSE(applied.asked);
  EXPECT_EQ(applied.list.records, 2);
  EXPECT_EQ(applied.list.failures, 0);
  const auto records = CommitsOf("PortMap_2");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(EntryOf(records[0]), (PortMappingEntry{1, "pc-a", false, false}));
  EXPECT_EQ(EntryOf(records[1]), (PortMappingEntry{2, "pc-b", false, false}));
  ASSERT_NE(Model().PortTable(kPortMapWriteAccess), nullptr);
  EXPECT_EQ(Model().PortTable(kPortMapWriteAccess)->Count(), 2);
  // The list now knows the numbers: a second Apply sends nothing more.
  EXPECT_EQ(list.Items()[0].number, 1u);
  EXPECT_EQ(ApplyAccessPage(*settings, list, form, messages).list.records, 0);
  EXPECT_EQ(CommitsOf(kCommitEngine).size(), 2u);
}

// What an Apply would change is what the page asks about before it is left.
TEST_F(NameListTest, AnAddedOrARemovedNameIsAnEditAndAnAddedOneTakenBackIsNone) {
  AddAccessEntries({{1, "pc1"}, {2, "pc2"}});
  MountWritable();
  const struct {
    const char* what;
    std::function<void(NameListEditor&)> change;
    bool edited;
  } cases[] = {
      {"nothing", [](NameListEditor&) {}, false},
      {"a name added", [](NameListEditor& list) { list.Add("pc3"); }, true},
      {"a name of the table removed", [](NameListEditor& list) { list.Remove({1}); }, true},
      {"a name added and removed again",
       [](NameListEditor& list) {
         list.Add("pc0");  // sorts first
         list.Remove({0});
       },
       false},
  };
  for (const auto& c : cases) {
    NameListEditor list(kPortMapWriteAccess);
    list.Load(Model());
    c.change(list);
    EXPECT_EQ(list.Edited(), c.edited) << c.what;
  }
}

// After removals the entry count plus one names a kept entry; a new name
// must not replace it.
TEST_F(NameListTest, ANewEntryAfterRemovalsNeverTakesAKeptNumber) {
  AddAccessEntries({{1, "pc1"}, {2, "pc2"}, {3, "pc3"}});
  MountWritable();
  NameListEditor list(kPortMapWriteAccess);
  list.Load(Model());
  ASSERT_EQ(Names(list), (std::vector<std::string>{"pc1", "pc2", "pc3"}));
  list.Remove({0, 1});  // both selected entries at once
  ASSERT_EQ(list.Add("pc4"), NameAddVerdict::kAdded);
  AccessForm form = AccessFormOf(Model());
  form.deny = false;
  ApplyAccessPage(*settings, list, form, messages);
  const auto records = CommitsOf("PortMap_2");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(EntryOf(records[0]), (PortMappingEntry{1, "", false, false}));
  EXPECT_EQ(EntryOf(records[1]), (PortMappingEntry{2, "", false, false}));
  EXPECT_EQ(EntryOf(records[2]), (PortMappingEntry{4, "pc4", false, false}));
  const PortMappings& table = *Model().PortTable(kPortMapWriteAccess);
  EXPECT_EQ(table.FindKey(3).name, "pc3");
  EXPECT_EQ(table.FindKey(4).name, "pc4");
  EXPECT_TRUE(list.Removed().empty());
}

TEST_F(NameListTest, TheIgnoreListRemovesByDeleteAndSendsAnEmptyName) {
  PortMappings block(kPortMapIgnoredDevices);
  block.Add({1, "printer", false, false}, false);
  block.Add({2, "scanner", false, false}, false);
  builder.AddPortBlock(block);
  MountWritable();
  NameListEditor list(kPortMapIgnoredDevices);
  list.Load(Model());
  list.Remove({1});
  EXPECT_TRUE(list.Edited());
  // A new show of the page (the window asked before it was left) drops the
  // removal: nothing waits unseen behind a list that shows "scanner" again.
  list.Load(Model());
  EXPECT_TRUE(list.Removed().empty());
  EXPECT_FALSE(list.Edited());
  list.Remove({1});
  const NameListEditor::Applied applied = ApplyIgnoreList(Model(), list);
  EXPECT_EQ(applied.records, 1);
  const auto records = CommitsOf("PortMap_1");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(EntryOf(records[0]), (PortMappingEntry{2, "", false, false}));
  EXPECT_EQ(Model().PortTable(kPortMapIgnoredDevices)->Count(), 1);
  EXPECT_EQ(IgnoreCountText(1), "1 devices in the ignore list");
}

// A change that shuts this console out is asked for, and then sent whole:
// every record, "_Engine" too, before the model changes.
TEST_F(NameListTest, AnAccessChangeThatShutsThisConsoleOutIsAskedForAndSentWhole) {
  MountWritable();
  Model().store.restrictionWord = kKioskOptionMask;
  const std::string me = Model().senderName;
  ASSERT_FALSE(me.empty());
  NameListEditor list(kPortMapWriteAccess);
  list.Load(Model());
  ASSERT_EQ(list.Add("other-a"), NameAddVerdict::kAdded);
  ASSERT_EQ(list.Add("other-b"), NameAddVerdict::kAdded);
  AccessForm form = AccessFormOf(Model());
  form.deny = true;  // only the listed consoles, and this one is not listed

  messages.answers = {MessageResult::kNo};
  const AccessApply refused = ApplyAccessPage(*settings, list, form, messages);
  EXPECT_TRUE(refused.asked);
  EXPECT_TRUE(refused.cancelled);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, kAccessShutOutQuestion);
  EXPECT_EQ(messages.shown[0].buttons, MessageButtons::kYesNo);
  EXPECT_TRUE(Commits().empty());
  EXPECT_EQ(Model().store.engineOptions & kEngineOptionWriteAccessDeny, 0u);
  EXPECT_EQ(list.Items().size(), 2u) << "the page keeps what was typed";

  messages.answers = {MessageResult::kYes};
  const AccessApply applied = ApplyAccessPage(*settings, list, form, messages);
  EXPECT_FALSE(applied.cancelled);
  EXPECT_EQ(applied.list.failures, 0);
  EXPECT_GT(applied.engineCommit, 0);
  EXPECT_EQ(CommitsOf("PortMap_2").size(), 2u);
  const auto engine = CommitsOf(kCommitEngine);
  ASSERT_EQ(engine.size(), 1u);
  std::uint32_t options = 0;
  std::memcpy(&options, engine[0].payload.data(), sizeof options);
  EXPECT_NE(options & kEngineOptionWriteAccessDeny, 0u);
  EXPECT_TRUE(Model().IsRestrictedClient());
  EXPECT_TRUE(settings->IsChangeDenied());
}

// The records of the commit file applied one at a time, each judged by the
// list and mode the records before it left: the strictest engine.
void JudgeOneByOne(EngineData& engine, const std::string& commitFile) {
  std::vector<std::uint8_t> image;
  ASSERT_TRUE(ReadCommitFile(commitFile, image));
  for (const CommitRecordView& view : SentRecords(image)) {
    const auto record = std::span<const std::uint8_t>(image).subspan(
        view.offset, kCommitHeadSize + static_cast<std::size_t>(view.head.payloadLength));
    CommitApplier applier(engine);
    ASSERT_EQ(applier.ApplyImage(record), kCommitApplyComplete);
  }
}

std::vector<std::string> TableNames(const PortMappings* table) {
  std::vector<std::pair<std::string, std::uint32_t>> entries;
  if (table != nullptr) table->FillStrings(entries);
  std::vector<std::string> names;
  for (const auto& [name, number] : entries) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// Only the listed consoles may commit, {console2, this one}: this console's
// own name deleted and the Apply answered No; the name added again and
// console2 deleted, Apply. What the page shows is what an engine that
// judges every record by the list its earlier records left stores, and
// this console may still send changes.
TEST_F(NameListTest, AnAccessChangeLandsAsShownWhereItTouchesThisConsolesOwnName) {
  MountWritable();
  const std::string me = Model().senderName;
  Model().store.engineOptions |= kEngineOptionWriteAccessDeny;
  PortMappings& stored = Model().EnsurePortTable(kPortMapWriteAccess);
  stored.Add({1, "console2", false, false}, false);
  stored.Add({2, me, false, false}, false);
  EngineData engine;
  engine.location = Model().location;
  engine.store.engineOptions = Model().store.engineOptions;
  engine.SetPortTable(kPortMapWriteAccess, stored.CloneChain());

  NameListEditor list(kPortMapWriteAccess);
  list.Load(Model());
  const AccessForm form = AccessFormOf(Model());
  list.Remove({FindName(list, me)});
  messages.answers = {MessageResult::kNo};
  const AccessApply declined = ApplyAccessPage(*settings, list, form, messages);
  ASSERT_TRUE(declined.asked);
  ASSERT_TRUE(declined.cancelled);

  ASSERT_EQ(list.Add(me), NameAddVerdict::kAdded);
  list.Remove({FindName(list, "console2")});
  messages.answers = {};
  const AccessApply applied = ApplyAccessPage(*settings, list, form, messages);
  EXPECT_FALSE(applied.asked);
  EXPECT_EQ(applied.list.failures, 0);
  EXPECT_GT(applied.engineCommit, 0);
  EXPECT_EQ(Names(list), std::vector<std::string>{me});

  JudgeOneByOne(engine, Model().location.commitFile);
  EXPECT_EQ(TableNames(engine.PortTable(kPortMapWriteAccess)), std::vector<std::string>{me});
  EXPECT_TRUE(engine.IsCommitAllowed(me));
  EXPECT_EQ(TableNames(Model().PortTable(kPortMapWriteAccess)), std::vector<std::string>{me});
  EXPECT_FALSE(settings->IsChangeDenied());
}

// Where the mode and this console's own entry change together, no order of
// the records keeps it admitted record by record; the order keeps it
// admitted as long as any does, so an engine that judges the change by the
// access its sender had before it (this one) takes it whole.
TEST_F(NameListTest, AnAccessChangeOfModeAndOwnNameLandsWhole) {
  MountWritable();
  const std::string me = Model().senderName;
  NameListEditor list(kPortMapWriteAccess);
  list.Load(Model());
  ASSERT_EQ(list.Add("console2"), NameAddVerdict::kAdded);
  ASSERT_EQ(list.Add(me), NameAddVerdict::kAdded);
  AccessForm form = AccessFormOf(Model());
  ASSERT_FALSE(form.deny);
  form.deny = true;
  EngineData engine;
  engine.location = Model().location;
  engine.store.engineOptions = Model().store.engineOptions;
  const AccessApply applied = ApplyAccessPage(*settings, list, form, messages);
  EXPECT_FALSE(applied.asked) << "this console stays admitted";
  ASSERT_EQ(applied.list.failures, 0);
  // The other name first: it never shuts this console out.
  const auto records = CommitsOf("PortMap_2");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(EntryOf(records[0]).name, "console2");
  ASSERT_EQ(ApplyCommitFile(engine, false, nullptr), kCommitApplyComplete);
  EXPECT_NE(engine.store.engineOptions & kEngineOptionWriteAccessDeny, 0u);
  EXPECT_EQ(TableNames(engine.PortTable(kPortMapWriteAccess)), (std::vector<std::string>{"console2", me}));
  EXPECT_TRUE(engine.IsCommitAllowed(me));
  EXPECT_FALSE(settings->IsChangeDenied());
}

TEST_F(NameListTest, ACaseVariantOfThisConsoleInTheDenyListAdmitsIt) {
  MountWritable();
  const std::string me = Model().senderName;
  NameListEditor list(kPortMapWriteAccess);
  list.Load(Model());
  std::string shouted = me;
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_EQ(list.Add(shouted), NameAddVerdict::kAdded);
  AccessForm form;
  form.deny = true;
  form.kiosk = kKioskOptionMask;
  const AccessApply applied = ApplyAccessPage(*settings, list, form, messages);
  EXPECT_FALSE(applied.asked);
  EXPECT_TRUE(Model().IsCommitAllowed(me));
  EXPECT_FALSE(settings->IsChangeDenied());

  // "Deny" with an empty list refuses every console.
  EXPECT_FALSE(IsCommitAllowedBy(nullptr, kEngineOptionWriteAccessDeny, me));
  PortMappings empty(kPortMapWriteAccess);
  EXPECT_FALSE(IsCommitAllowedBy(&empty, kEngineOptionWriteAccessDeny, me));
}

TEST_F(NameListTest, KioskBoxesChangeOnlyTheirBits) {
  builder.settings.restrictionWord = 0xFFFF0000u | kRestrictNotes;
  MountWritable();
  NameListEditor list(kPortMapWriteAccess);
  list.Load(Model());
  AccessForm form = AccessFormOf(Model());
  EXPECT_EQ(form.kiosk, kRestrictNotes);
  form.kiosk = kRestrictAdvancedOptions | kRestrictSecurityPage;
  form.deny = false;
  ApplyAccessPage(*settings, list, form, messages);
  EXPECT_EQ(Model().store.restrictionWord, 0xFFFF0000u | kRestrictAdvancedOptions | kRestrictSecurityPage);
}

// A record as qvdiag commit-list --decode shows it: "key=<n> name=<text>".
std::string NameListDecoded(const CommitSeen& commit) {
  std::string text;
  for (const CommitPayloadField& field : DecodeCommitPayload(commit.kind, commit.payload)) {
    if (field.name == "key" || field.name == "name") text += (text.empty() ? "" : " ") + field.name + "=" + field.value;
  }
  return text;
}

int NameListSyncs(const FaultyFileSystem& faulty) {
  const std::vector<std::string> log = faulty.Log();
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.starts_with("sync "); }));
}

class NameListBurstTest : public NameListTest {
 protected:
  // The ignore list "printer" (1), "scanner" (2) mounted; the commit file
  // written through the faulty double.
  void MountIgnoreList() {
    PortMappings block(kPortMapIgnoredDevices);
    block.Add({1, "printer", false, false}, false);
    block.Add({2, "scanner", false, false}, false);
    builder.AddPortBlock(block);
    MountWritable();
    Model().commitAccess = CommitFileAccess{faulty};
  }
  // "printer" removed, three names added.
  void Edit(NameListEditor& list) {
    list.Load(Model());
    list.Remove({0});
    for (const char* name : {"pc-c", "pc-a", "pc-b"}) ASSERT_EQ(list.Add(name), NameAddVerdict::kAdded);
  }
  std::shared_ptr<FaultyFileSystem> faulty = std::make_shared<FaultyFileSystem>();
};

// An Apply of many entries goes out as one burst: one flush of the commit
// file for all its records, which decode in the list's order (the removal
// first, then the new names by name).
TEST_F(NameListBurstTest, AnApplyFlushesAllItsRecordsOnceAndTheyDecodeInOrder) {
  MountIgnoreList();
  NameListEditor list(kPortMapIgnoredDevices);
  Edit(list);
  faulty->Reset();
  const NameListEditor::Applied applied = ApplyIgnoreList(Model(), list);
  EXPECT_EQ(applied.records, 4);
  EXPECT_EQ(applied.failures, 0);
  EXPECT_EQ(NameListSyncs(*faulty), 1) << "one flush for the whole list";
  std::vector<std::string> decoded;
  for (const CommitSeen& commit : CommitsOf("PortMap_1")) decoded.push_back(NameListDecoded(commit));
  EXPECT_EQ(decoded, (std::vector<std::string>{"key=1 name=", "key=3 name=pc-a", "key=4 name=pc-b",
                                               "key=5 name=pc-c"}));
  EXPECT_EQ(Model().PortTable(kPortMapIgnoredDevices)->Count(), 4);
}

// Whichever write or flush of the Apply fails, the list goes out whole or
// not at all: nothing of it is in the commit file, the failure is
// answered, and the model and the page keep what they had, to apply again.
TEST_F(NameListBurstTest, AFailedWriteOrFlushSendsNothingOfTheList) {
  MountIgnoreList();
  const std::string commitFile = Model().location.commitFile;
  int operations = 0;
  {
    // Counted on a Send alone, which leaves the model as it is.
    NameListEditor list(kPortMapIgnoredDevices);
    Edit(list);
    faulty->Reset();
    ASSERT_EQ(list.Send(Model(), list.PlanApply(Model())).failures, 0);
    operations = faulty->Operations();
    std::filesystem::remove(commitFile);
  }
  ASSERT_GE(operations, 5) << "four writes and a flush";
  for (int failing = 0; failing < operations; ++failing) {
    NameListEditor list(kPortMapIgnoredDevices);
    Edit(list);
    faulty->Reset();
    faulty->FailAt(failing);
    const NameListEditor::Applied applied = ApplyIgnoreList(Model(), list);
    faulty->FailAt(-1);
    const std::string failed = faulty->Log().at(static_cast<std::size_t>(failing));
    EXPECT_EQ(applied.failures, 4) << failed;
    EXPECT_EQ(applied.firstFailure, kCommitWriteFailed) << failed;
    EXPECT_TRUE(Commits().empty()) << failed;
    EXPECT_EQ(Model().PortTable(kPortMapIgnoredDevices)->Count(), 2) << failed;
    EXPECT_EQ(list.Items().size(), 4u) << "the page keeps the edit; " << failed;
    EXPECT_EQ(list.Removed().size(), 1u) << failed;
    std::filesystem::remove(commitFile);
  }
}

// The shut-out question is a modal box: while it is up the console may
// mount the database again, read-only. The Yes that follows sends nothing
// (the list's records would go straight to the model's writer), and the
// Apply says why.
TEST_F(NameListTest, AMountThatTurnedReadOnlyDuringTheQuestionSendsNothing) {
  MountWritable();
  NameListEditor list(kPortMapWriteAccess);
  list.Load(Model());
  ASSERT_EQ(list.Add("other-a"), NameAddVerdict::kAdded);
  AccessForm form = AccessFormOf(Model());
  form.deny = true;  // shuts this console out: the question is put
  messages.answers = {MessageResult::kYes};
  messages.whileShown = [this] {
    RewriteAndMountAgain(true);
    ASSERT_TRUE(settings->IsChangeDenied());
  };
  const AccessApply applied = ApplyAccessPage(*settings, list, form, messages);
  EXPECT_TRUE(applied.asked);
  EXPECT_EQ(applied.refused, kSendRefusedDenied);
  EXPECT_EQ(applied.list.records, 0);
  EXPECT_TRUE(Commits().empty());
  EXPECT_EQ(list.Items().size(), 1u) << "the page keeps what was typed";
  EXPECT_EQ(list.Items()[0].number, 0u);
}

}  // namespace
}  // namespace qv::test
