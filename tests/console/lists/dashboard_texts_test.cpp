#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/lists/domain_statistics.h"
#include "console/lists/v_list_view_handler.h"
#include "tests/console/lists/list_fixture.h"
#include "tests/support/memory_tree_rows.h"
#include "tests/support/recording_rich_text.h"

namespace qv {
namespace {

using console::DomainStatistics;
using test::RecordedRichLine;
using test::RecordingRichTextSink;

const RecordedRichLine* Find(const RecordingRichTextSink& sink, const std::string& text) {
  for (const RecordedRichLine& line : sink.Lines()) {
    if (line.text == text) return &line;
  }
  return nullptr;
}

class DashboardTexts : public ::testing::Test {
 protected:
  DashboardTexts() : handler(nullptr, &settings) {}
  test::FakeListSettings settings;
  VListViewHandler handler;
  RecordingRichTextSink edit;
};

TEST_F(DashboardTexts, DeviceSummary) {
  DomainStatistics s;
  s[5] = 5;
  s[7] = 2;
  s[9] = 3;
  s[11] = 4;
  s[14] = 6;
  s[20] = 1;
  s[25] = 2;
  s[1] = 7;
  s[3] = 9;
  handler.ShowDeviceSummary(edit, s);
  EXPECT_EQ(edit.Texts(), (std::vector<std::string>{"5 monitoring events on 2 devices", "", "3 notifications", "",
                                                   "4 new devices found", "", "Details", "6 computers online",
                                                   "1 computers offline", "", "2 obsolete devices", "", "Monitoring",
                                                   "7 devices is being monitored by 9 Quorvantis monitors", ""}));
  const RecordedRichLine* events = Find(edit, "5 monitoring events on 2 devices");
  EXPECT_EQ(events->colour, RichColour::Red());
  EXPECT_TRUE(events->style.bold);
  EXPECT_EQ(events->pointSize, 12);
  EXPECT_EQ(Find(edit, "4 new devices found")->colour, RichColour::Green());
  EXPECT_EQ(Find(edit, "6 computers online")->firstIndent, 5);
  EXPECT_TRUE(Find(edit, "6 computers online")->bullet);
  EXPECT_EQ(Find(edit, "2 obsolete devices")->colour, RichColour::Gray());
  EXPECT_EQ(Find(edit, "")->pointSize, 8);
}

TEST_F(DashboardTexts, NoOnlineDeviceWarnsFirstAndDetailsFollowTheSetting) {
  DomainStatistics s;
  s[20] = 3;
  s[25] = 1;
  settings.showDetails = false;
  handler.ShowDeviceSummary(edit, s);
  const std::vector<std::string> texts = edit.Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Warning");
  EXPECT_EQ(texts[1], "Quorvantis did not find any devices during the last scan.");
  EXPECT_EQ(texts[2],
            "This indicates an error, and can be caused by Quorvantis not running with proper security privileges.");
  EXPECT_EQ(Find(edit, "Warning")->pointSize, 12);

  RecordingRichTextSink users;
  s[17] = 4;
  s[16] = 3;
  s[22] = 2;
  s[24] = 1;
  s[6] = 1;
  s[8] = 1;
  handler.ShowUserSummary(users, s);
  EXPECT_EQ(users.Texts(), (std::vector<std::string>{"1 monitoring events on 1 users", ""}));
  settings.showDetails = true;
  RecordingRichTextSink details;
  handler.ShowUserSummary(details, s);
  EXPECT_EQ(details.Texts(), (std::vector<std::string>{"1 monitoring events on 1 users", "", "Details",
                                                      "4 users online on 3 devices", "2 users offline", "",
                                                      "1 obsolete users", ""}));
}

TEST_F(DashboardTexts, DeviceDetails) {
  EXPECT_EQ(handler.ShowRecordDetails(edit, nullptr), -1);
  DynamicData* lost = settings.AddNode(1, 1, "lost", 9);
  EXPECT_EQ(handler.ShowRecordDetails(edit, lost), -2);
  EXPECT_TRUE(edit.Lines().empty());

  settings.AddDomain("corp", 1);
  DynamicData* pc = settings.AddNode(1, 2, "pc", 1, false);
  pc->notificationCount = 2;
  EXPECT_EQ(handler.ShowRecordDetails(edit, pc), 1);
  std::vector<std::string> texts = edit.Texts();
  // No frequency, load, memory or disk: no such lines and no empty line
  // after them; no address anywhere.
  EXPECT_EQ(texts, (std::vector<std::string>{"pc", "corp\n", "Notifications: 2", "", "Offline\n", "\nInformation",
                                             "IPv4: N/A", "", "Tips", "Press Enter for more information",
                                             "Right click your mouse for more options", ""}));
  EXPECT_EQ(Find(edit, "Notifications: 2")->colour, (RichColour{204, 204, 0}));

  RecordAuditFacts facts;
  facts.ipv4 = 0xC0A80001;
  facts.identifier = " 42 ";
  facts.vendor = "Acme";
  facts.model = " T1 ";
  settings.SetAudit(pc, facts);
  pc->processorMhz = 2400;
  pc->plus.identity.memoryMb = 4096;
  pc->memoryInUseMb = 1024;
  RecordingRichTextSink second;
  handler.ShowRecordDetails(second, pc);
  texts = second.Texts();
  EXPECT_NE(Find(second, "IPv4: 192.168.0.1"), nullptr);
  EXPECT_NE(Find(second, "ID: 42"), nullptr);
  EXPECT_EQ(Find(second, "ID: 42")->firstIndent, 10);
  EXPECT_NE(Find(second, "Vender: Acme"), nullptr);
  EXPECT_NE(Find(second, "Model: T1"), nullptr);
  EXPECT_FALSE(settings.lastKnownLength);
  bool cpu = false, ram = false;
  for (const std::string& t : texts) {
    cpu = cpu || t.rfind("CPU: ", 0) == 0;
    ram = ram || (t.rfind("RAM: ", 0) == 0 && t.find(". (25 % used)") != std::string::npos);
  }
  EXPECT_TRUE(cpu);
  EXPECT_TRUE(ram);
}

TEST_F(DashboardTexts, UserDetailsWarnAboutTooManyDevices) {
  settings.AddDomain("corp", 1);
  DynamicData* user = settings.AddNode(0, 5, "anna", 1);
  user->basic.watchCode = 2;
  user->devicesInUse = 3;
  handler.ShowRecordDetails(edit, user);
  EXPECT_NE(Find(edit, "Settings"), nullptr);
  EXPECT_NE(Find(edit, "2 logins allowed"), nullptr);
  EXPECT_EQ(Find(edit, "\nUsing 3 devices")->colour, RichColour::Red());
  user->basic.watchCode = 3;
  RecordingRichTextSink again;
  handler.ShowRecordDetails(again, user);
  EXPECT_EQ(Find(again, "\nUsing 3 devices")->colour, RichColour::Green());
  user->basic.watchCode = 0;
  user->devicesInUse = 0;
  RecordingRichTextSink warn;
  handler.ShowRecordDetails(warn, user);
  EXPECT_NE(Find(warn, "Warn if online"), nullptr);
  EXPECT_EQ(Find(warn, "\nUsing 0 devices"), nullptr);
}

TEST_F(DashboardTexts, ColumnStatistics) {
  settings.columns.push_back({true, ListColumnElement{13, "Memory", "Installed memory"}});
  test::MemoryTreeRows tree;
  DynamicData* head = handler.CreateHead();
  tree.AppendRow(TreeRowTree::kNoRow, test::RecordRow(head));
  edit.AddLine("before");
  EXPECT_EQ(handler.ShowColumnStatistics(edit, tree, "Title", false, true, 99), -1);
  EXPECT_EQ(handler.ShowColumnStatistics(edit, tree, "Title", false, true, 13), 0);
  EXPECT_EQ(edit.Texts(), std::vector<std::string>{"before"});
  EXPECT_EQ(handler.ShowColumnStatistics(edit, tree, "Title", true, true, 13), 0);
  EXPECT_EQ(edit.Texts(), (std::vector<std::string>{"Title", "", "Memory", "Installed memory", ""}));
  EXPECT_EQ(Find(edit, "Title")->colour, RichColour::Blue());
  EXPECT_TRUE(Find(edit, "Title")->style.italic);

  DynamicData* pc = settings.AddNode(1, 1, "pc", -1);
  pc->plus.identity.memoryMb = 2048;
  tree.AppendRow(0, test::RecordRow(pc));
  RecordingRichTextSink filled;
  EXPECT_EQ(handler.ShowColumnStatistics(filled, tree, "", false, true, 13), 1);
  EXPECT_EQ(filled.Clears(), 1);
  EXPECT_GT(filled.Lines().size(), 3u);
  EXPECT_EQ(filled.Lines()[0].text, "Memory");
}

TEST_F(DashboardTexts, StatisticsTree) {
  DomainStatistics s;
  s[14] = 4;
  s[20] = 0;
  s[13] = 1;
  s[19] = 1;
  s[25] = 2;
  s[22] = 3;
  test::MemoryTreeRows tree;
  VListViewHandler::FillStatisticsTree(tree, s, true, true, 5);
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < tree.Size(); ++i) {
    const TreeRowRecord* row = tree.Row(static_cast<TreeRowTree::RowId>(i));
    rows.push_back(row->caption + "=" + row->secondText + "/" + std::to_string(row->flags));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Devices=5/4097", "Computers online=4/256", "Computers offline=0/1024",
                                            "Servers online=1/256", "Servers offline=1/1024",
                                            "Obsolete devices=2/2048", "Users=5 online/4097", "Offline=3/1024"}));
}

}  // namespace
}  // namespace qv
