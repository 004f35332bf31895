#include "console/main_window/selection_details.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/base/time_tag.h"
#include "common/presentation/tree_rows.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "tests/console/lists/list_fixture.h"
#include "tests/support/recording_rich_text.h"

namespace qv {
namespace {

using test::RecordedRichLine;
using test::RecordingRichTextSink;

// A domain "corp" (id 3) and the head the device list puts over it.
class GroupHeadTest : public ::testing::Test {
 protected:
  GroupHeadTest() {
    domain = settings.AddDomain("corp", 3, kDwgUserDefined);
    domain->SetCustomSuffix("lab");
    head.basic.deviceType = 99;
    head.basic.domainId = 3;
    head.SetName("corp");
  }
  test::FakeListSettings settings;
  DomainWorkGroup* domain = nullptr;
  DynamicData head;
  RecordingRichTextSink edit;
};

TEST_F(GroupHeadTest, ADomainHeadCountsEachKindOfMemberWithItsOnlineCount) {
  settings.AddNode(0, 10, "anna", 3, false);   // one user, not online
  settings.AddNode(1, 1, "pc1", 3, true);      // two computers, one online
  settings.AddNode(2, 2, "pc2", 3, false);
  settings.AddNode(12, 3, "switch", 3, true);  // a network device
  settings.AddNode(1, 4, "elsewhere", 5, true);
  WriteGroupHeadDetails(edit, settings.model, head, 0, 4, "ignored");
  // The plural "s" follows every count, one included; servers have no line.
  EXPECT_EQ(edit.Texts(), (std::vector<std::string>{"corp", "User defined domain\n", "lab", "1 users. 0 online",
                                                   "2 computers. 1 online", "1 network devices. 1 online", "\nTip",
                                                   "Press F4 for domain information"}));
  const std::vector<RecordedRichLine>& lines = edit.Lines();
  EXPECT_TRUE(lines[0].style.bold);
  EXPECT_EQ(lines[0].pointSize, 12);
  EXPECT_TRUE(lines[1].style.italic);
  EXPECT_EQ(lines[1].pointSize, 10);
  EXPECT_EQ(lines[3].firstIndent, 10);  // the tab indents
  EXPECT_EQ(lines[3].fontName, "Arial");
  EXPECT_EQ(lines[6].fontName, "Arial Narrow");
  EXPECT_TRUE(lines[6].style.bold);
  EXPECT_EQ(lines[7].colour, RichColour::Gray());
}

TEST_F(GroupHeadTest, AnEmptyOrPlainDomainWritesNoMemberLinesAndNoSuffix) {
  WriteGroupHeadDetails(edit, settings.model, head, 0, 0, "");
  EXPECT_EQ(edit.Texts(), (std::vector<std::string>{"corp", "User defined domain\n", "lab", "\nTip",
                                                   "Press F4 for domain information"}));
  // The suffix line belongs to user-defined domains only.
  RecordingRichTextSink plain;
  domain->flags &= ~kDwgUserDefined;
  WriteGroupHeadDetails(plain, settings.model, head, 0, 0, "");
  EXPECT_EQ(plain.Texts().size(), 4u);
  EXPECT_EQ(plain.Texts()[1], "Workgroup\n");
  EXPECT_NE(plain.Texts()[2], "lab");
}

TEST_F(GroupHeadTest, OtherGroupingsShowTheHeadWithItsEntriesAndTheGroupingCaption) {
  head.SetName("Servers");
  WriteGroupHeadDetails(edit, settings.model, head, 1, 7, GroupingCaption(false, 1));
  EXPECT_EQ(edit.Texts(), (std::vector<std::string>{"Servers\n", "7 entries\n", "Grouped by 'Device types'"}));
  EXPECT_TRUE(edit.Lines()[2].style.italic);
  EXPECT_EQ(edit.Lines()[2].colour, RichColour::Gray());

  // Grouped by domain, but the domain is gone: the head and its entries.
  RecordingRichTextSink lost;
  head.basic.domainId = 77;
  WriteGroupHeadDetails(lost, settings.model, head, 0, 2, "Domain");
  EXPECT_EQ(lost.Texts(), (std::vector<std::string>{"Servers\n", "2 entries\n"}));
}

TEST(GroupingCaptionTest, NamesTheBoxItemOfEachMode) {
  EXPECT_EQ(GroupingCaption(false, 0), "Domain");
  EXPECT_EQ(GroupingCaption(false, 3), "Online status");
  EXPECT_EQ(GroupingCaption(false, 2), "Operating System");
  EXPECT_EQ(GroupingCaption(true, 99), "No grouping");
  EXPECT_EQ(GroupingCaption(true, 1), "");  // users are not grouped by type
}

TEST(EventRowDetailsTest, DeviceTextDecidesTheHeadlineAndAGroupAddsItsCaption) {
  RecordingRichTextSink plain;
  WriteEventRowDetails(plain, "Scan finished", "", "All devices scanned", std::nullopt);
  EXPECT_EQ(plain.Texts(), (std::vector<std::string>{"Scan finished\n", "\nAll devices scanned",
                                                    "\n\n(Right click for more options)", ""}));
  EXPECT_EQ(plain.Lines()[0].colour, RichColour::Blue());
  EXPECT_EQ(plain.Lines()[0].pointSize, 12);
  EXPECT_EQ(plain.Lines()[2].colour, RichColour::Gray());

  // A grouped row read from its tree row's three column texts.
  TreeRowRecord row;
  row.caption = "Ping failed";
  row.secondText = "pc1";
  row.strings = std::vector<std::string>{"Ping failed", "pc1", "No answer in 3 attempts"};
  TreeRowRecord head;
  head.caption = "2026-12-14";
  RecordingRichTextSink grouped;
  WriteEventRowDetails(grouped, row, &head);
  EXPECT_EQ(grouped.Texts(), (std::vector<std::string>{"pc1", "\nPing failed", "2026-12-14", "\nNo answer in 3 attempts",
                                                      "\n\n(Right click for more options)", ""}));
  EXPECT_EQ(grouped.Lines()[0].colour, RichColour::Blue());
  EXPECT_TRUE(grouped.Lines()[0].style.bold);
  EXPECT_EQ(grouped.Lines()[1].colour, RichColour::Green());
  EXPECT_EQ(grouped.Lines()[2].colour, RichColour::Green());
  EXPECT_EQ(grouped.Lines()[3].colour, RichColour::Black());
}

TEST(SelectionBackgroundTest, OnlineAndHeadsOnTheWindowObsoleteGreyOthersButtonFace) {
  DynamicData record(1);
  record.basic.pingResult = test::kOnlinePing;
  EXPECT_EQ(SelectionBackground(record).role, RichBackgroundRole::kWindow);
  record.basic.pingResult = test::kOfflinePing;
  EXPECT_EQ(SelectionBackground(record).role, RichBackgroundRole::kButtonFace);
  record.basic.pingResult = 0;
  EXPECT_EQ(SelectionBackground(record).role, RichBackgroundRole::kButtonFace);
  record.obsoleteDays = 10;
  record.lastSeen.Set(*DateTime::FromDate(2020, 1, 1));
  EXPECT_EQ(SelectionBackground(record), (RichBackground{RichBackgroundRole::kColour, RichColour::Gray()}));
  record.basic.deviceType = 99;  // a group head, whatever its words say
  EXPECT_EQ(SelectionBackground(record).role, RichBackgroundRole::kWindow);
}

TEST(HintTextTest, TabsBecomeFourSpaces) {
  EXPECT_EQ(HintText("\tpc1\t2 users"), "    pc1    2 users");
  EXPECT_EQ(HintText("plain"), "plain");
}

}  // namespace
}  // namespace qv
