#include "console/domains/domain_tree.h"

#include <gtest/gtest.h>

#include "tests/console/domains/domain_model.h"

namespace qv {
namespace {

// "caption (data)" of every row, depth first, children indented.
std::vector<std::string> Rows(const RowTree& tree) {
  std::vector<std::string> rows;
  for (const auto row : tree.AllRows()) {
    rows.push_back(std::string(static_cast<std::size_t>(tree.Level(row)) * 2, ' ') + tree.Row(row)->caption);
  }
  return rows;
}

class DomainTreeTest : public ::testing::Test {
 protected:
  DomainTreeTest() { test::FillDomainModel(model); }
  EngineData model;
  RowTree tree;
};

TEST_F(DomainTreeTest, InitialFilterHidesObsoleteAndGroupsByKind) {
  const DomainTreeFill fill = FillDomainTree(tree, model, kDomainFilterInitial, 0);
  EXPECT_EQ(Rows(tree), (std::vector<std::string>{"Custom domains (1)", "  lab", "Default domains (2)",
                                                  "  [default]", "  [local users]", "Directory domains (1)",
                                                  "  corp", "Workgroups (2)", "  home", "  shop"}));
  EXPECT_EQ(fill.caption, "Domains (6)") << "the list as it opens has no filter set";
  EXPECT_TRUE(fill.selected);
  EXPECT_EQ(fill.selectedId, -1);
  EXPECT_EQ(tree.Row(fill.selectedRow)->id, 0xFFFF);
  EXPECT_EQ(DomainIdOfNode(tree.Row(fill.selectedRow)->id), -1);
  // Obsolete domains shown widen the list; anything else hidden is a filter.
  EXPECT_EQ(FillDomainTree(tree, model, 0xFFFFFFFFu, 0).caption.find("Filter"), std::string::npos);
  EXPECT_NE(FillDomainTree(tree, model, kDomainFilterInitial & ~kDomainFilterWorkgroups, 0).caption.find(
                " - Filter active"),
            std::string::npos);
}

TEST_F(DomainTreeTest, RowsCarryIdsFlagsAndImagesNeverRecords) {
  const DomainTreeFill fill = FillDomainTree(tree, model, 0xFFFFFFFFu, 6);
  EXPECT_EQ(fill.caption, "Domains (7)");
  ASSERT_TRUE(fill.selected);
  const TreeRowRecord* old = tree.Row(fill.selectedRow);
  EXPECT_EQ(old->caption, "old");
  EXPECT_EQ(old->flags, 8);
  EXPECT_EQ(old->imageIndex, 135);
  for (const auto row : tree.AllRows()) {
    const TreeRowRecord* r = tree.Row(row);
    EXPECT_EQ(r->record, nullptr);
    if (tree.Level(row) == 0) {
      EXPECT_TRUE(IsDomainGroupNode(r->id));
      EXPECT_EQ(r->flags, 0x1011);
    }
    if (r->caption == "lab") {  // online members
      EXPECT_EQ(r->imageIndex, 15);
    }
    if (r->caption == "shop") {  // a type-99 device is no member
      EXPECT_EQ(r->imageIndex, 17);
    }
  }
}

TEST_F(DomainTreeTest, CandidateRules) {
  struct Case {
    const char* name;
    uint32_t mask;
    int16_t asked;
    bool selected;
    int16_t expected;
  };
  const Case cases[] = {
      // The group of the first live domain unticked: it stays the candidate
      // though hidden, so nothing is selected.
      {"default group off", kDomainFilterInitial & ~kDomainFilterDefault, 0, false, 0},
      // The asked domain hidden by the online filter: the next shown one.
      {"online hidden", kDomainFilterInitial & ~kDomainFilterOnline, 3, true, 4},
      {"offline hidden", kDomainFilterInitial & ~kDomainFilterOffline, 4, true, 5},
      {"obsolete hidden", kDomainFilterInitial, 6, true, 7},
      {"asked shown", kDomainFilterInitial, 5, true, 5},
      {"unknown id", kDomainFilterInitial, 42, false, 0},
  };
  for (const Case& c : cases) {
    const DomainTreeFill fill = FillDomainTree(tree, model, c.mask, c.asked);
    EXPECT_EQ(fill.selected, c.selected) << c.name;
    if (c.selected) {
      EXPECT_EQ(fill.selectedId, c.expected) << c.name;
    }
  }
}

TEST_F(DomainTreeTest, DeletedDomainsAndEmptyGroupsGo) {
  model.FindDomain(3)->flags |= kDwgDeleted;
  const DomainTreeFill fill = FillDomainTree(tree, model, kDomainFilterInitial, 3);
  for (const std::string& row : Rows(tree)) {
    EXPECT_EQ(row.find("lab"), std::string::npos);
    EXPECT_EQ(row.find("Custom"), std::string::npos);
  }
  EXPECT_FALSE(fill.selected);  // a deleted domain is not in the chain's walk
  EXPECT_EQ(fill.caption, "Domains (5)");
}

TEST(DomainOnlineCount, OneWalkAgreesWithSelectNodesPerDomain) {
  EngineData model;
  test::FillDomainModel(model);
  const auto counts = model.CountSelectedByDomain(kOnlineMemberFilter);
  for (const DomainWorkGroup* d = model.FirstDomain(); d != nullptr; d = d->Next()) {
    const auto id = static_cast<uint16_t>(d->id);
    const auto found = counts.find(id);
    EXPECT_EQ(found == counts.end() ? 0 : found->second, model.SelectNodes(nullptr, id, kOnlineMemberFilter))
        << d->Name();
  }
}

}  // namespace
}  // namespace qv
