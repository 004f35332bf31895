#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/base/time_tag.h"
#include "console/lists/v_list_view_handler.h"
#include "tests/console/lists/list_fixture.h"
#include "tests/console/lists/ordering_check.h"

namespace qv {
namespace {

using test::FakeListSettings;
using test::RecordRow;

class RecordColumns : public ::testing::Test {
 protected:
  RecordColumns() : handler(nullptr, &settings) { corp = settings.AddDomain("corp", 1); }

  std::string Cell(const DynamicData* record, int code) { return handler.RecordCellText(RecordRow(record), code); }

  FakeListSettings settings;
  VListViewHandler handler;
  DomainWorkGroup* corp;
};

TEST_F(RecordColumns, RowsWithoutRecordAndGroupHeads) {
  TreeRowRecord empty;
  DynamicData* head = handler.CreateHead();
  head->SetName("corp.example");
  for (int code = 0; code <= 60; ++code) {
    EXPECT_EQ(handler.RecordCellText(empty, code), "---") << code;
    EXPECT_EQ(Cell(head, code), code == 0 ? "corp.example" : "") << code;
  }
}

TEST_F(RecordColumns, CellTexts) {
  DynamicData* pc = settings.AddNode(1, 10, "pc-10", 1);
  DynamicData* user = settings.AddNode(0, 500, "jdoe", 1);
  pc->basic.loggedOnUserId = 500;
  pc->plus.identity.ipv4 = 0x0A000005;
  pc->plus.identity.ieVersion = 0x60;
  pc->devicesInUse = 3;
  pc->warrantyMonths = 24;
  pc->basic.hardwareBits = (1u << 1) | (1u << 6);

  struct Case {
    int code;
    std::string text;
  } cases[] = {
      {0, "pc-10"},   {2, "10.0.0.5"},  {3, "jdoe"},  // a user without full name: its name
      {4, ""},        {5, ""},          {8, ""},       {9, "(Run as)"},
      {14, ""},       {19, "Yes (3)"},  {20, "0"},     {21, "0"},
      {36, "No"},     {37, "Yes"},      {42, "corp"},  {43, "No"},
      {48, ""},       {50, "24 months"},                // no purchase date: the warranty months
      {51, "24 months"},
      {52, ""},  // no purchase value: no current value (not the browser version)
      {53, "6.0"},    {54, "Yes"},      {55, ""},      {57, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Cell(pc, c.code), c.text) << "code " << c.code;

  pc->devicesInUse = 1;
  EXPECT_EQ(Cell(pc, 19), "Yes");
  pc->plus.identity.osVersion = 0x6012;
  EXPECT_EQ(Cell(pc, 5), "2");
  user->SetDescription("John Doe");
  EXPECT_EQ(Cell(pc, 3), "John Doe");
  pc->purchaseValue = 1200;
  EXPECT_EQ(Cell(pc, 48), "1,200.00 EUR");
  EXPECT_NE(Cell(pc, 52), "");
  EXPECT_NE(Cell(pc, 52).find(" EUR"), std::string::npos);
  pc->purchaseDate = TimeTag::FromRaw(TimeTag::Pack(DateTime::Now()));
  EXPECT_EQ(Cell(pc, 50), "Yes");
  pc->plus.identity.objectId.Set(0x001C420ABB01ull);
  EXPECT_EQ(Cell(pc, 12), "00-1C-42-0A-BB-01");
}

TEST_F(RecordColumns, AuditCodesReadTheStoredAudit) {
  DynamicData* pc = settings.AddNode(1, 10, "pc-10", 1);
  EXPECT_EQ(Cell(pc, 41), "");
  EXPECT_EQ(Cell(pc, 30), "");
  EXPECT_EQ(settings.auditLoads, 0);  // no locator: nothing is loaded

  RecordAuditFacts facts;
  facts.logicalProcessors = 4;
  facts.multicore = true;
  facts.processorName = "Xeon";
  facts.securityTexts[0] = "Up to date";
  settings.SetAudit(pc, facts);
  EXPECT_EQ(Cell(pc, 30), "Xeon");
  EXPECT_TRUE(settings.lastKnownLength);
  EXPECT_EQ(Cell(pc, 54), "Up to date");
  EXPECT_EQ(Cell(pc, 41), "4 (Multicore)");
  EXPECT_EQ(settings.marked.count(10), 0u);
  // The record's multicore option is handed to the cached audit.
  pc->basic.hardwareBits |= 1u << 14;
  Cell(pc, 41);
  EXPECT_EQ(settings.marked[10], 1u << 14);
}

TEST_F(RecordColumns, StatusWordsAndCaption) {
  DynamicData* pc = settings.AddNode(1, 10, "pc-10", 1, false);
  pc->basic.openEvents = 2;
  pc->basic.serverTypes = 0x4000000 | 0x8;
  std::string status;
  int image = -1;
  handler.NodeStatusText(*pc, &status, &image, nullptr);
  EXPECT_EQ(status, "Offline. ");
  EXPECT_EQ(image, pc->ImageIndex(false));

  pc->basic.pingResult = test::kOnlinePing;
  handler.NodeStatusText(*pc, &status, nullptr, nullptr);
  EXPECT_EQ(status, "2 events. Virtual server. Domain controller. ");

  pc->flags |= kDdIgnore;
  pc->taskDeadline = TimeTag::FromRaw(TimeTag::Pack(*DateTime::FromCivil({2030, 5, 6, 0, 0, 0})));
  handler.NodeStatusText(*pc, &status, nullptr, nullptr);
  EXPECT_EQ(status, "2 events. Virtual server. Domain controller. Ignored. Deadline (2030-05-06)");

  DynamicData* local = settings.AddNode(0, 600, "admin", -2);
  local->notificationCount = 1;
  pc->flags = 0;
  pc->taskDeadline = TimeTag::FromRaw(0);
  pc->basic.loggedOnUserId = 600;
  std::string caption = "pc-10";
  handler.NodeStatusText(*pc, &status, nullptr, &caption);
  EXPECT_EQ(caption, "admin");
  EXPECT_EQ(status, "Local user. 2 events. Virtual server. Domain controller. ");
  handler.NodeStatusText(*local, &status, nullptr, &caption);
  EXPECT_EQ(status, "Local user. 1 notifications. ");
}

TEST_F(RecordColumns, AddressesSortAsNumbers) {
  // A signed difference of these addresses overflows.
  const std::uint32_t addresses[] = {0xC0A80101, 0x0A000005, 0xAC100001};
  std::vector<TreeRowRecord> rows;
  for (std::uint32_t i = 0; i < 3; ++i) {
    DynamicData* pc = settings.AddNode(1, 10 + i, ("pc" + std::to_string(i)).c_str(), 1);
    pc->plus.identity.ipv4 = addresses[i];
    rows.push_back(RecordRow(pc));
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const TreeRowRecord& a, const TreeRowRecord& b) {
    return handler.CompareRecords(a, b, 2, SortDirection::kAscending) < 0;
  });
  std::vector<std::string> order;
  for (const TreeRowRecord& row : rows) order.push_back(handler.RecordCellText(row, 2));
  EXPECT_EQ(order, (std::vector<std::string>{"10.0.0.5", "172.16.0.1", "192.168.1.1"}));
}

TEST_F(RecordColumns, ComparisonsByCode) {
  DynamicData* a = settings.AddNode(1, 10, "alpha", 1);
  DynamicData* b = settings.AddNode(1, 11, "Beta", 1);
  const auto compare = [&](int code) {
    return handler.CompareRecords(RecordRow(a), RecordRow(b), code, SortDirection::kAscending);
  };
  EXPECT_LT(compare(0), 0);  // case ignored
  // Raw time tags with the top bit set are still ordered by their words.
  a->firstSeen = TimeTag::FromRaw(0x80001000);
  b->firstSeen = TimeTag::FromRaw(0x00001000);
  EXPECT_GT(compare(10), 0);
  a->trackingCount = 0xF0000000;
  b->trackingCount = 1;
  EXPECT_GT(compare(8), 0);
  a->purchaseValue = 0xF0000000;
  b->purchaseValue = 5;
  EXPECT_GT(compare(48), 0);
  // Devices without an audit come first; two without are equal.
  EXPECT_EQ(compare(25), 0);
  RecordAuditFacts facts;
  facts.partitions = 1;
  settings.SetAudit(a, facts);
  EXPECT_GT(compare(25), 0);
  settings.SetAudit(b, facts);
  EXPECT_EQ(compare(25), 0);
  // One audit load per row for a key.
  settings.auditLoads = 0;
  handler.RecordKey(RecordRow(a), 30);
  EXPECT_EQ(settings.auditLoads, 1);
}

TEST_F(RecordColumns, TextKeysCompareAsTheirBytes) {
  // Texts alike in their first eight bytes, one a prefix of the other, and
  // bytes above 0x7F (after every letter, as the byte comparison has them).
  const DynamicData* pc = settings.AddNode(1, 10, "pc", 1);
  const std::pair<std::string, std::string> pairs[] = {
      {"", "a"},
      {"a", "ab"},
      {"abcdefgh", "abcdefgh"},
      {"abcdefgh", "abcdefghi"},
      {"abcdefghz", "abcdefgha"},
      {"abcdefgh-2", "abcdefgh-10"},
      {"z", "\xc3\xa9"},
      {"abc\xff", "abc~"},
      {std::string("a\0b", 3), "a"},
      {std::string("a\0b", 3), std::string("a\0a", 3)},
  };
  const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
  for (const auto& [first, second] : pairs) {
    TreeRowRecord a = RecordRow(pc);
    TreeRowRecord b = RecordRow(pc);
    a.secondText = first;
    b.secondText = second;
    const int expected = sign(first.compare(second));
    EXPECT_EQ(sign(handler.CompareRecords(a, b, 1, SortDirection::kAscending)), expected) << first << " " << second;
    EXPECT_EQ(sign(handler.CompareRecords(b, a, 1, SortDirection::kAscending)), -expected) << first << " " << second;
  }
}

TEST_F(RecordColumns, GroupHeadsKeepTheirNameOrder) {
  DynamicData* h1 = handler.CreateHead();
  h1->SetName("alpha");
  DynamicData* h2 = handler.CreateHead();
  h2->SetName("beta");
  EXPECT_LT(handler.CompareRecords(RecordRow(h1), RecordRow(h2), 0, SortDirection::kAscending), 0);
  // Negated for a descending sort: the view's negation gives ascending again.
  EXPECT_GT(handler.CompareRecords(RecordRow(h1), RecordRow(h2), 0, SortDirection::kDescending), 0);
  DynamicData* pc1 = settings.AddNode(1, 10, "alpha", 1);
  DynamicData* pc2 = settings.AddNode(1, 11, "beta", 1);
  EXPECT_LT(handler.CompareRecords(RecordRow(pc1), RecordRow(pc2), 0, SortDirection::kDescending), 0);
}

TEST_F(RecordColumns, EveryCodeOrdersRandomRowsStrictly) {
  std::mt19937 random(29);
  std::vector<TreeRowRecord> rows;
  rows.push_back(TreeRowRecord{});  // a row without record
  for (std::uint32_t i = 0; i < 24; ++i) {
    DynamicData* r = settings.AddNode(static_cast<std::uint8_t>(1 + random() % 12), 100 + i,
                                      ("n" + std::to_string(random() % 5)).c_str(), 1, random() % 2 == 0);
    r->plus.identity.ipv4 = random() % 3 == 0 ? 0 : static_cast<std::uint32_t>(random());
    r->firstSeen = TimeTag::FromRaw(static_cast<std::uint32_t>(random()));
    r->trackingCount = static_cast<std::uint32_t>(random());
    r->purchaseValue = random() % 2 == 0 ? 0 : static_cast<std::uint32_t>(random());
    r->purchaseDate = TimeTag::FromRaw(random() % 2 == 0 ? 0 : TimeTag::Pack(DateTime::Now()) - 4096u * (random() % 900));
    r->devaluation = static_cast<std::uint32_t>(random() % 40);
    r->basic.openEvents = static_cast<std::uint8_t>(random() % 3);
    r->plus.identity.osVersion = static_cast<std::uint16_t>(random() % 3 == 0 ? 0 : 0x6010 + random() % 4);
    r->secondsOnline = static_cast<std::uint32_t>(random() % 5000);
    r->secondsOffline = static_cast<std::uint32_t>(random() % 5000);
    if (random() % 2 == 0) {
      RecordAuditFacts facts;
      facts.partitions = static_cast<std::int8_t>(random() % 4);
      facts.processorName = random() % 2 == 0 ? "Xeon" : "core";
      settings.SetAudit(r, facts);
    }
    TreeRowRecord row = RecordRow(r);
    row.caption = "c" + std::to_string(random() % 4);
    row.secondText = random() % 2 == 0 ? "Offline. " : "offline. ";
    rows.push_back(row);
  }
  for (int i = 0; i < 3; ++i) {
    DynamicData* head = handler.CreateHead();
    head->SetName(("head" + std::to_string(random() % 2)).c_str());
    rows.push_back(RecordRow(head));
  }
  for (int code = 0; code <= 57; ++code) {
    for (SortDirection direction : {SortDirection::kAscending, SortDirection::kDescending}) {
      std::vector<RecordSortKey> keys;
      for (const TreeRowRecord& row : rows) keys.push_back(handler.RecordKey(row, code));
      const std::string fault = test::StrictWeakOrderingFault(keys.size(), [&](std::size_t i, std::size_t j) {
        return VListViewHandler::CompareRecordKeys(keys[i], keys[j], code, direction);
      });
      EXPECT_EQ(fault, "") << "code " << code;
    }
  }
}

TEST_F(RecordColumns, CurrentValuesCloserThanOneCompareByWholeParts) {
  // 1.2 = 1.9 and 1.9 = 2.5 once made 1.2 < 2.5 with both equal to 1.9.
  RecordSortKey k12, k19, k25;
  for (auto [key, value] : {std::pair{&k12, 1}, std::pair{&k19, 1}, std::pair{&k25, 2}}) {
    key->hasRecord = true;
    key->number = value;
  }
  EXPECT_EQ(VListViewHandler::CompareRecordKeys(k12, k19, 52, SortDirection::kAscending), 0);
  EXPECT_LT(VListViewHandler::CompareRecordKeys(k19, k25, 52, SortDirection::kAscending), 0);
}

TEST_F(RecordColumns, RecordFonts) {
  DynamicData* server = settings.AddNode(3, 10, "srv", 1);
  const RowPaintState plain;
  const RowPaintState focusedSelected{false, true, true};
  EXPECT_TRUE(handler.PaintRecordText(RecordRow(server), 0, plain)->bold);
  EXPECT_TRUE(handler.PaintRecordText(RecordRow(server), 1, plain)->keepTreeStyle);
  settings.highlightServers = false;
  EXPECT_FALSE(handler.PaintRecordText(RecordRow(server), 0, plain)->bold);
  EXPECT_EQ(handler.PaintRecordText(RecordRow(server), 1, focusedSelected)->colour, CellColour::White());

  DynamicData* pc = settings.AddNode(1, 11, "pc", 1);
  pc->basic.openEvents = 1;
  const CellFont events = *handler.PaintRecordText(RecordRow(pc), 0, focusedSelected);
  EXPECT_TRUE(events.bold);
  EXPECT_EQ(events.colour, CellColour::Group(4));
  EXPECT_FALSE(handler.PaintRecordText(RecordRow(pc), 1, plain)->bold);

  DynamicData* old = settings.AddNode(2, 12, "old", 1, false);
  old->obsoleteDays = 1;
  old->lastSeen = TimeTag::FromRaw(TimeTag::Pack(*DateTime::FromCivil({2001, 1, 1, 0, 0, 0})));
  old->basic.openEvents = 1;
  const CellFont struck = *handler.PaintRecordText(RecordRow(old), 0, plain);
  EXPECT_EQ(struck, (CellFont{.strikeOut = true, .colour = CellColour::Group(4)}));

  DynamicData* watched = settings.AddNode(1, 13, "watched", 1, false);
  watched->basic.watchCode = kWatchOffline;
  EXPECT_EQ(handler.PaintRecordText(RecordRow(watched), 0, plain)->colour, CellColour::Highlight());

  DynamicData* head = handler.CreateHead();
  EXPECT_TRUE(handler.PaintRecordText(RecordRow(head), 2, plain)->bold);
  EXPECT_FALSE(handler.PaintRecordText(TreeRowRecord{}, 0, plain).has_value());
}

}  // namespace
}  // namespace qv
