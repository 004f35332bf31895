// The TCP port editor's rules: the list from the model's table, the
// dialog's checks, the lock and online rules and a save that commits
// "PortMap_0" and names the port in the process-wide table at once.
#include "console/tools/port_name_editor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/records/port_name_table.h"
#include "tests/console/tools/tools_fixture.h"

namespace qv {
namespace {

class PortNameEditorTest : public test::ToolsFixture {
 protected:
  void AddPorts(std::initializer_list<PortMappingEntry> entries) {
    PortMappings block(kPortMapTcpPorts);
    for (const PortMappingEntry& entry : entries) block.Add(entry, false);
    builder.AddPortBlock(block);
  }
  // (key, name) of a "PortMap_0" payload.
  static std::pair<uint32_t, std::string> Payload(const test::CommitSeen& commit) {
    uint32_t word = 0;
    std::memcpy(&word, commit.payload.data(), 4);
    const char* name = reinterpret_cast<const char*>(commit.payload.data() + 4);
    return {word, std::string(name, strnlen(name, 32))};
  }
};

TEST_F(PortNameEditorTest, ListShowsTheTableInOrderAndFindsTheRememberedRow) {
  MountDatabase();
  RowTree tree;
  PortNameList list;
  int count = -1;
  EXPECT_EQ(list.Fill(Model(), tree, "", &count), TreeRowTree::kNoRow);
  EXPECT_EQ(count, 0) << "an empty table";
  EXPECT_EQ(PortNameList::CountText(count), "0 ports");

  PortMappings& table = Model().EnsurePortTable(0);
  table.Add({8080, "http-alt", false, false}, false);
  table.Add({22, "ssh\r\nsecure shell", true, true}, false);
  const TreeRowTree::RowId row = list.Fill(Model(), tree, "22", &count);
  EXPECT_EQ(count, 2);
  ASSERT_NE(row, TreeRowTree::kNoRow);
  EXPECT_EQ(tree.Row(row)->caption, "22");
  EXPECT_EQ(tree.Row(row)->secondText, "ssh...");
  const PortMappingEntry* entry = list.EntryOfRow(tree.Row(row));
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->locked);
  EXPECT_TRUE(entry->definedOnline);
}

// The fault: the dialog took what the table refuses and closed as saved.
TEST(PortDialogChecks, RefusalsInOrder) {
  const PortMappingEntry existing{80, "http", false, false};
  const PortMappingEntry fresh{};
  const std::vector<uint32_t> listed = {80, 443};
  const struct {
    const PortMappingEntry& entry;
    PortDialogInput input;
    PortDialogVerdict verdict;
  } cases[] = {
      {fresh, {443, "https", false}, PortDialogVerdict::kDuplicate},
      {existing, {80, "web", false}, PortDialogVerdict::kOk},  // its own port
      {fresh, {0, "zero", false}, PortDialogVerdict::kPortOutOfRange},
      {fresh, {65535, "high", false}, PortDialogVerdict::kPortOutOfRange},
      {fresh, {65534, "", false}, PortDialogVerdict::kNoName},
      {fresh, {65534, "top", false}, PortDialogVerdict::kOk},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckPortSave(c.entry, c.input, listed), c.verdict) << c.input.port;
  EXPECT_EQ(PortDialogText(PortDialogVerdict::kDuplicate),
            "The port number is already defined. Please select another port number");
  EXPECT_EQ(PortDialogText(PortDialogVerdict::kNoName), "Please set a name for the port");
  EXPECT_EQ(PortDialogWord(PortDialogVerdict::kNoName), "no-name");
}

TEST(PortDialogChecks, NamesAreCutOnACharacterBoundary) {
  EXPECT_EQ(CutUtf8("short", 31), "short");
  const std::string thirty(30, 'a');
  EXPECT_EQ(CutUtf8(thirty + "\xC3\xA9", 31), thirty) << "a two-byte character across the limit goes whole";
  EXPECT_EQ(CutUtf8(std::string(40, 'b'), 31), std::string(31, 'b'));
  const PortMappingEntry saved = SavedPortEntry({}, {25, thirty + "\xE2\x82\xAC", false});
  EXPECT_EQ(saved.name, thirty);
}

TEST(PortDialogChecks, LockedRenameClearsTheOnlineMarkUnlockedKeepsIt) {
  const PortMappingEntry online{3389, "rdp", true, false};
  EXPECT_FALSE(SavedPortEntry(online, {3389, "RDP", true}).definedOnline) << "locked and renamed (case counts)";
  EXPECT_TRUE(SavedPortEntry(online, {3389, "rdp", true}).definedOnline) << "locked, same name";
  EXPECT_TRUE(SavedPortEntry(online, {3389, "remote desktop", false}).definedOnline) << "unlocked rename";
  EXPECT_TRUE(SavedPortEntry(online, {3389, "remote desktop", true}).locked);
}

TEST_F(PortNameEditorTest, SaveCommitsOnlyChangesAndNamesThePortAtOnce) {
  AddPorts({{22, "ssh", false, false}});
  MountDatabase();
  PortChange change = SavePortEntry(Model(), {8081, "proxy", false, true});
  EXPECT_EQ(change.add, 2);
  EXPECT_TRUE(change.committed);
  EXPECT_EQ(change.refusal, "");
  EXPECT_EQ(GlobalPortText(8081, false), "proxy") << "texts name the port at once";

  change = SavePortEntry(Model(), {8081, "proxy", false, true});
  EXPECT_EQ(change.add, 0);
  EXPECT_FALSE(change.committed) << "an unchanged save writes nothing";

  // The table's refusals are said; nothing is committed.
  change = SavePortEntry(Model(), {0, "zero", false, false});
  EXPECT_FALSE(change.committed);
  EXPECT_EQ(change.refusal, "The port number 0 is not allowed");
  change = SavePortEntry(Model(), {7, std::string(33, 'n'), false, false});
  EXPECT_EQ(change.refusal, "The port name is longer than 32 bytes");

  // Deleting the last ports writes empty names.
  SavePortEntry(Model(), {8081, "", false, false});
  SavePortEntry(Model(), {22, "", false, false});
  int count = -1;
  RowTree tree;
  PortNameList().Fill(Model(), tree, "", &count);
  EXPECT_EQ(count, 0);
  const auto commits = Commits();
  ASSERT_EQ(commits.size(), 3u);
  for (const auto& commit : commits) EXPECT_EQ(commit.kind, "PortMap_0");
  EXPECT_EQ(Payload(commits[0]), (std::pair<uint32_t, std::string>{8081u | (1u << 16), "proxy"}));
  EXPECT_EQ(Payload(commits[2]), (std::pair<uint32_t, std::string>{22u, ""}));
}

TEST_F(PortNameEditorTest, RefusedCommitIsSaidAndTheModelKeepsTheChange) {
  builder.settings.engineOptions |= kEngineOptionWriteAccessDeny;
  MountDatabase();
  const PortChange change = SavePortEntry(Model(), {8081, "proxy", false, false});
  EXPECT_TRUE(change.committed);
  EXPECT_LT(change.commit, 0);
  EXPECT_NE(change.refusal.find("Not committed"), std::string::npos) << change.refusal;
  EXPECT_EQ(Model().PortTable(0)->FindKey(8081).name, "proxy");
}

}  // namespace
}  // namespace qv
