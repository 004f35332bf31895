// Merging a search job's results into the device rows: each device once,
// the login suffix once, "Nothing found" for a failed device, nothing for a
// device still running or without objects, counts over the whole search and
// the file total; and what a poll makes of the job's status.
#include "console/tools/network_search_results.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/connectors/batch_query.h"

namespace qv {
namespace {

std::string ObjectText(const std::vector<std::string>& properties) {
  std::string text = "\ninstance of Thing\n{\n";
  for (const std::string& property : properties) text += "\t" + property + ";\n";
  return text + "};\n";
}

class SearchMergeTest : public ::testing::Test {
 protected:
  void AddDevices(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      TreeRowRecord row;
      row.caption = name;
      row.imageIndex = kDeviceIcon;
      row.flags = 0x2001;
      tree.AppendRow(TreeRowTree::kNoRow, row);
    }
  }
  // Puts a result in front of the chain (the engine's order: last first).
  WMIBrowseObject& Result(const std::string& target, int32_t state, std::vector<std::string> lines = {},
                          const std::string& login = "") {
    auto object = std::make_unique<WMIBrowseObject>();
    object->TargetName = target;
    object->State = state;
    object->ResultLines = std::move(lines);
    object->LoginUser = login;
    object->next = std::move(job.BrowseResults);
    job.BrowseResults = std::move(object);
    return *job.BrowseResults;
  }
  const TreeRowRecord& Top(std::size_t i) { return *tree.Row(tree.Children(TreeRowTree::kNoRow).at(i)); }
  std::vector<const TreeRowRecord*> ChildrenOf(std::size_t i) {
    std::vector<const TreeRowRecord*> rows;
    for (auto id : tree.Children(tree.Children(TreeRowTree::kNoRow).at(i))) rows.push_back(tree.Row(id));
    return rows;
  }

  RowTree tree;
  BatchQuery job;
};

TEST_F(SearchMergeTest, ServicesMergeOnceWithLoginAndCounts) {
  AddDevices({"finder", "pc2", "ghost", "pc3"});
  SearchResultMerge merge(SearchKind::kService, tree);
  merge.IndexDeviceRows();

  WMIBrowseObject& running = Result("PC3", -2, {}, "not-yet-read");
  Result("ghost", -1);
  Result("PC2", 1, {ObjectText({"Name = \"Spooler\"", "State = \"Paused\""})}, "CORP\\bo");
  Result("finder", 1,
         {ObjectText({"Caption = \"Print Spooler\"", "Name = \"Spooler\"", "State = \"Running\"",
                      "AcceptPause = TRUE", "TagId = 0"}),
          ObjectText({"Name = \"W32Time\"", "State = \"Stopped\""}),
          ObjectText({"Name = \"BITS\"", "State = \"Start Pending\""})});
  Result("unknown-host", 1, {ObjectText({"Name = \"x\""})});

  EXPECT_EQ(merge.Merge(job.BrowseResults.get()), 3);
  EXPECT_EQ(Top(0).caption, "finder (3 items)");
  EXPECT_EQ(Top(0).imageIndex, kDeviceDataIcon);
  const auto services = ChildrenOf(0);
  ASSERT_EQ(services.size(), 3u);
  EXPECT_EQ(services[0]->caption, "finder");
  EXPECT_EQ(services[0]->imageIndex, 15);
  EXPECT_EQ(services[1]->imageIndex, 17);
  EXPECT_EQ(services[2]->imageIndex, 16);
  ASSERT_TRUE(services[0]->strings.has_value());
  EXPECT_EQ((*services[0]->strings)[0], "Print Spooler");
  EXPECT_EQ((*services[0]->strings)[6], "True");
  EXPECT_EQ(services[0]->strings->size(), 11u);

  EXPECT_EQ(Top(1).caption, "pc2 (Login as 'CORP\\bo') (1 items)");
  EXPECT_EQ(ChildrenOf(1)[0]->caption, "pc2");

  EXPECT_EQ(Top(2).imageIndex, kDeviceFailedIcon);
  ASSERT_EQ(ChildrenOf(2).size(), 1u);
  EXPECT_EQ(ChildrenOf(2)[0]->caption, "Nothing found: the device could not be queried");
  EXPECT_EQ(ChildrenOf(2)[0]->imageIndex, kDeviceFailedIcon);

  EXPECT_EQ(Top(3).caption, "pc3") << "a running device's login is not read yet";
  EXPECT_TRUE(ChildrenOf(3).empty());
  EXPECT_EQ(merge.DevicesWithData(), 2);

  // The next polls: nothing merged twice, the login noted once, and the
  // count covers the devices of every poll.
  running.ResultLines = {ObjectText({"Name = \"x\""})};
  running.LoginUser = "CORP\\anna";
  running.State = 1;
  EXPECT_EQ(merge.Merge(job.BrowseResults.get()), 1);
  EXPECT_EQ(merge.Merge(job.BrowseResults.get()), 0);
  EXPECT_EQ(Top(3).caption, "pc3 (Login as 'CORP\\anna') (1 items)");
  EXPECT_EQ(Top(1).caption, "pc2 (Login as 'CORP\\bo') (1 items)");
  EXPECT_EQ(ChildrenOf(0).size(), 3u);
  EXPECT_EQ(merge.DevicesWithData(), 3);
  EXPECT_EQ(SearchReadyText(merge.DevicesWithData()), "Ready. 3 computers returned with data");
}

TEST_F(SearchMergeTest, NothingMatchedLeavesTheRowAlone) {
  AddDevices({"pc1", "pc2"});
  SearchResultMerge merge(SearchKind::kProcess, tree);
  merge.IndexDeviceRows();
  Result("pc1", 0);
  Result("pc2", 3);  // ran, answered no object
  EXPECT_EQ(merge.Merge(job.BrowseResults.get()), 1);
  EXPECT_EQ(Top(0).caption, "pc1");
  EXPECT_EQ(Top(0).imageIndex, kDeviceIcon);
  EXPECT_TRUE(ChildrenOf(0).empty());
  EXPECT_EQ(Top(1).caption, "pc2");
  EXPECT_TRUE(ChildrenOf(1).empty());
  EXPECT_EQ(merge.DevicesWithData(), 0);
}

TEST_F(SearchMergeTest, FilesShowCountAndTotalInTheDeviceRowsColumns) {
  AddDevices({"finder"});
  SearchResultMerge merge(SearchKind::kFile, tree);
  merge.IndexDeviceRows();
  Result("finder", 1,
         {ObjectText({R"(Caption = "c:\\windows\\notepad.exe")", "FileSize = \"1048576\"", "Extension = \"exe\""}),
          ObjectText({R"(Caption = "c:\\windows")", "FileSize = \"\"", "Extension = \"\""}),
          ObjectText({R"(Caption = "c:\\windows\\x.dll")", "FileSize = \"1048576\"", "Extension = \"dll\""})},
         "CORP\\anna");
  merge.Merge(job.BrowseResults.get());
  ASSERT_TRUE(Top(0).strings.has_value());
  EXPECT_EQ(*Top(0).strings,
            (std::vector<std::string>{"finder (Login as 'CORP\\anna') (3 items)", "(2048.00 KB)"}));
  const auto files = ChildrenOf(0);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ((*files[0]->strings)[0], "c:\\windows\\notepad.exe");
  EXPECT_EQ((*files[0]->strings)[1], "1024 KB");
  EXPECT_EQ(files[0]->imageIndex, 13);
  EXPECT_EQ(files[1]->imageIndex, 11);
  EXPECT_EQ(files[2]->imageIndex, 12);
}

TEST(SearchPoll, StatusTexts) {
  BatchQuery job;
  const DateTime start = *DateTime::Parse("2026-12-15 19:30:00");
  job.TargetsDone = 2;
  job.TargetCount = 5;
  job.ThreadsRunning = 3;
  const struct {
    int32_t status;
    bool abort;
    SearchPollState state;
    std::string text;
  } cases[] = {
      {20, false, SearchPollState::kRunning,
       "Processing | 2 of 5. 3 threads running. Search started at 2026-12-15 19:30:00"},
      {20, true, SearchPollState::kRunning,
       "[Aborting] Processing | 2 of 5. 3 threads running. Search started at 2026-12-15 19:30:00"},
      {99, false, SearchPollState::kFinished, ""},
      {-1, false, SearchPollState::kDropped, "Rejected"},
      {-10, false, SearchPollState::kDropped, "Unknown error in Batch Engine"},
      {-11, false, SearchPollState::kRunning, "Unknown error in Batch Engine"},
      {100, false, SearchPollState::kRunning, "Unknown error in Batch Engine"},
  };
  for (const auto& c : cases) {
    job.JobStatus = c.status;
    job.JobFlags = c.abort ? kJobAbortRequested : 0;
    const SearchPoll poll = PollSearchJob(job, start);
    EXPECT_EQ(poll.state, c.state) << c.status;
    EXPECT_EQ(poll.statusText, c.text);
  }
}

TEST(SearchPoll, ResultsCaptionTurns) {
  std::string caption = "Results";
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) seen.push_back(caption = TurnResultsCaption(caption));
  EXPECT_EQ(seen, (std::vector<std::string>{"\\ Results", "/ Results", "\\ Results"}));
}

// A failed device's row says why: the text of its result code, or for a
// query that never ran that it could not be queried.
TEST(SearchFailureTextTest, AFailedSearchSaysWhy) {
  const struct {
    int32_t state;
    const char* text;
  } cases[] = {
      {-1, "Nothing found: the device could not be queried"},
      {static_cast<int32_t>(0x80070005), "Nothing found: Access denied"},
      {static_cast<int32_t>(0x800706BA), "Nothing found: RPC unavailable"},
      {static_cast<int32_t>(0x8004100E), "Nothing found: Invalid namespace (the target does not support this query)"},
      {-7, "Nothing found: (#-7)"},
  };
  for (const auto& c : cases) EXPECT_EQ(FailedSearchText(c.state), c.text) << c.state;
}

}  // namespace
}  // namespace qv
