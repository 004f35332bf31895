#include "console/main_window/event_list_fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/text_tools.h"
#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/mount/news_list.h"
#include "platform/date_time.h"
#include "tests/support/memory_tree_rows.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

uint32_t At(int day, int hour) { return TimeTag::Pack(*DateTime::FromCivil({2026, 5, day, hour, 30})); }

// A feed over 2026-05-01 to 2026-05-08 with entries of the kinds the engine
// writes, an unknown kind 4, and one entry after the window.
class EventListFillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.AppendNode(test::MakeNode(1, 1, "PC1", 1));
    model_.AppendNode(test::MakeNode(3, 2, "SRV-02", 1));
    model_.AppendNode(test::MakeNode(0, 3, "anna", 2));
    feed_.SetLatestScan(At(8, 0));
    feed_.windowStart = At(1, 0);
    feed_.complete = true;  // nothing more to load
    Add("scan done", At(2, 1), 1, "");
    Add("disk low", At(3, 1), 10, "PC1");
    Add("login", At(3, 1), 7, "anna");
    Add("cpu", At(2, 1), 10, "SRV-01");  // a device the model lacks
    Add("odd", At(4, 1), 4, "PC1");      // no kind text
    Add("late", At(9, 1), 9, "PC1");     // after the window
    Add("ping", At(5, 1), 9, "SRV-02");
  }
  void Add(const char* text, uint32_t time, int32_t kind, const char* name) {
    NewsEntry e(text, time, ++counter_, kind);
    e.name = name;
    feed_.entries.push_back(e);
  }
  EventListFill Fill(EventListFilter filter) { return FillEventList(tree_, feed_, &model_, filter); }
  std::vector<std::string> TopCaptions() const {
    std::vector<std::string> out;
    for (auto row : tree_.Children(TreeRowTree::kNoRow)) out.push_back(tree_.Row(row)->caption);
    return out;
  }
  std::vector<std::string> Texts(TreeRowTree::RowId parent) const {
    std::vector<std::string> out;
    for (auto row : tree_.Children(parent)) out.push_back((*tree_.Row(row)->strings)[2]);
    return out;
  }

  EngineData model_;
  NewsList feed_;
  test::MemoryTreeRows tree_;
  int32_t counter_ = 0;
};

TEST_F(EventListFillTest, ArrivalOrderListsEntriesAtTheTopWithKindAndDate) {
  const EventListFill fill = Fill({kEventOrderArrival});
  EXPECT_TRUE(fill.filled);
  // The late entry is neither shown nor counted; kind 4 counts but is hidden.
  EXPECT_EQ(fill.total, 6);
  EXPECT_EQ(fill.shown, 5);
  EXPECT_EQ(fill.status, "6 items. 5 shown (1 not shown)");
  EXPECT_EQ(TopCaptions(), (std::vector<std::string>{"Information, 2026-05-02, 01:30",
                                                     "Device error, 2026-05-03, 01:30",
                                                     "User information, 2026-05-03, 01:30",
                                                     "Device error, 2026-05-02, 01:30",
                                                     "Device information, 2026-05-05, 01:30"}));
  const TreeRowRecord& row = *tree_.Row(tree_.Children(TreeRowTree::kNoRow)[1]);
  EXPECT_EQ(row.flags, 0x0020);
  EXPECT_EQ(row.imageIndex, 61);
  EXPECT_EQ(row.caption, "Device error, 2026-05-03, 01:30");
  EXPECT_EQ(row.secondText, "PC1");
  // The three column texts the list shows: type, device, event text.
  EXPECT_EQ(*row.strings, (std::vector<std::string>{"Device error, 2026-05-03, 01:30", "PC1", "disk low"}));
  EXPECT_NE(row.record, nullptr);
  EXPECT_EQ(fill.columnOneCaption, "Device");
  EXPECT_FALSE(feed_.changed);
}

TEST_F(EventListFillTest, AnEventsRowShowsItsReasonOnOneLine) {
  feed_.entries.clear();
  // The engine's event line: time, first time, source, monitor id, name,
  // kind, description, severity, user event, notification, reason.
  feed_.entries.emplace_back(
      "\"2026-05-03 01:30\";\"2026-05-03 01:30\";\"PC1\";1;\"Disk C\";\"Disk\";\"\";3;0;0;\"disk low\";\"\";\"\"",
      At(3, 1), 1, kNewsEvent);
  Fill({kEventOrderArrival});
  ASSERT_EQ(tree_.Children(TreeRowTree::kNoRow).size(), 1u);
  const TreeRowRecord& row = *tree_.Row(tree_.Children(TreeRowTree::kNoRow)[0]);
  const std::string shown = (*row.strings)[2];
  EXPECT_EQ(shown, "'Disk C (Disk)' failed at 2026-05-03 01:30 on 'PC1'. Severity level: 3 Event reason: disk low");
  // The information pane still gets the text with its lines.
  ASSERT_EQ(row.strings->size(), 4u);
  EXPECT_EQ((*row.strings)[3], feed_.entries[0].text);
  EXPECT_NE((*row.strings)[3].find("\r\n"), std::string::npos);
}

TEST_F(EventListFillTest, EachOrderGroupsUnderItsHeads) {
  struct Case {
    int32_t order;
    std::vector<std::string> heads;
    std::string firstRowCaption;
    std::string firstRowSecond;
  };
  const Case cases[] = {
      {kEventOrderDate,
       {"2026-05-02, 01:30", "2026-05-03, 01:30", "2026-05-05, 01:30"},
       "Information",
       ""},
      {kEventOrderKind,
       {"Device error", "Device information", "Information", "User information"},
       "2026-05-03, 01:30",
       "PC1"},
      {kEventOrderDevice, {"[None]", "anna", "PC1", "SRV-01", "SRV-02"}, "Information", "2026-05-02, 01:30"},
  };
  for (const Case& c : cases) {
    const EventListFill fill = Fill({c.order});
    EXPECT_EQ(TopCaptions(), c.heads) << c.order;
    const auto top = tree_.Children(TreeRowTree::kNoRow);
    const TreeRowRecord& head = *tree_.Row(top[0]);
    EXPECT_EQ(head.flags, 0x1001) << c.order;
    EXPECT_EQ(head.imageIndex, c.order == kEventOrderDate ? 41 : 24) << c.order;
    const TreeRowRecord& first = *tree_.Row(tree_.Children(top[0])[0]);
    EXPECT_EQ(first.caption, c.firstRowCaption) << c.order;
    EXPECT_EQ(first.secondText, c.firstRowSecond) << c.order;
    EXPECT_EQ(fill.columnOneCaption, c.order == kEventOrderDevice ? "Time" : "Device");
    // The first head's first entry is brought into view.
    ASSERT_FALSE(tree_.visible.empty());
    EXPECT_EQ(tree_.visible.back(), tree_.Children(top[0])[0]);
  }
  // Counts of the heads.
  Fill({kEventOrderDate});
  const auto top = tree_.Children(TreeRowTree::kNoRow);
  EXPECT_EQ(tree_.Row(top[0])->secondText, "2 items");
  EXPECT_EQ(tree_.Row(top[0])->id, static_cast<int32_t>(At(2, 1)));
}

TEST_F(EventListFillTest, DevicesWithEqualNameChecksumsKeepTheirOwnHeads) {
  // "AC" and "CB" share a checksum (65x2 + 67x4 = 67x2 + 66x4).
  ASSERT_EQ(TextTools::TextChecksum("AC"), TextTools::TextChecksum("CB"));
  feed_.entries.clear();
  Add("first", At(2, 1), 10, "AC");
  Add("second", At(2, 2), 10, "CB");
  Add("third", At(2, 3), 10, "AC");
  Fill({kEventOrderDevice});
  const auto top = tree_.Children(TreeRowTree::kNoRow);
  ASSERT_EQ(TopCaptions(), (std::vector<std::string>{"AC", "CB"}));
  EXPECT_EQ(Texts(top[0]), (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(Texts(top[1]), (std::vector<std::string>{"second"}));
  EXPECT_EQ(tree_.Row(top[1])->id, static_cast<int32_t>(TextTools::TextChecksum("CB")));
}

TEST_F(EventListFillTest, FiltersHideEntriesAndMarkTheStatus) {
  struct Case {
    const char* name;
    EventListFilter filter;
    std::vector<std::string> texts;
    std::string status;
  };
  auto filter = [](int32_t mask, const char* text, const char* device, const char* user) {
    EventListFilter f;
    f.order = kEventOrderArrival;
    f.mask = mask;
    f.text = text;
    f.device = device;
    f.user = user;
    return f;
  };
  const Case cases[] = {
      {"kind mask", filter(1 << 10, "", "", ""), {"disk low", "cpu"}, "6 items. 2 shown (4 not shown). Filter applied"},
      {"text", filter(-1, "DISK", "", ""), {"disk low"}, "6 items. 1 shown (5 not shown)"},
      // A device the model lacks is matched by its name, ignoring case.
      // The model's users are filtered by the user text only.
      {"device absent from the model", filter(-1, "", "srv", ""), {"login", "cpu", "ping"},
       "6 items. 3 shown (3 not shown)"},
      // A user filter keeps devices of the model unfiltered by it, hides the
      // model's users that miss it, and matches absent names.
      {"user", filter(-1, "", "", "bob"), {"disk low", "ping"}, "6 items. 2 shown (4 not shown)"},
  };
  for (const Case& c : cases) {
    const EventListFill fill = Fill(c.filter);
    EXPECT_EQ(Texts(TreeRowTree::kNoRow), c.texts) << c.name;
    EXPECT_EQ(fill.status, c.status) << c.name;
  }
}

TEST_F(EventListFillTest, ABusyFeedPostponesTheFill) {
  Fill({kEventOrderArrival});
  const std::size_t rows = tree_.Size();
  ASSERT_TRUE(feed_.Lock());
  const EventListFill fill = Fill({kEventOrderDate});
  feed_.Unlock();
  EXPECT_FALSE(fill.filled);
  EXPECT_EQ(tree_.Size(), rows);
}

TEST_F(EventListFillTest, WithoutAModelTheListStaysEmpty) {
  const EventListFill fill = FillEventList(tree_, feed_, nullptr, {});
  EXPECT_EQ(tree_.Size(), 0u);
  EXPECT_EQ(fill.status, "0 items. 0 shown");
}

TEST_F(EventListFillTest, AFeedStillLoadingSaysSo) {
  feed_.complete = false;
  EXPECT_EQ(Fill({kEventOrderArrival}).status.rfind("[Fetching] | 6 items. 5 shown", 0), 0u);
}

}  // namespace
}  // namespace qv
