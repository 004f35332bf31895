// The detail list's items: replacement by title, trimming, the entries'
// texts, and the item's life with the order that carries it.
#include "console/information/detail_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/framework/tova_order.h"

namespace qv {
namespace {

DetailList::Item Item(const std::string& title, double when = 46000.5, std::optional<std::string> html = "<b>x</b>") {
  return std::make_shared<const DetailedInformation>(DetailedInformation{std::move(html), DateTime(when), title});
}

std::vector<std::string> Titles(const DetailList& list) {
  std::vector<std::string> titles;
  for (const DetailList::Item& item : list.Items()) titles.push_back(item->title);
  return titles;
}

TEST(DetailList, ATitleReplacesItsOlderItemsAndTheCacheKeepsTheNewest) {
  DetailList list;
  list.Take(Item("a"), 3);
  list.Take(Item("b"), 3);
  list.Take(Item("A"), 3);  // titles compare case-sensitively
  list.Take(Item("a", 46001), 3);
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"b", "A", "a"}));
  EXPECT_EQ(list.Newest()->when, DateTime(46001));
  list.Take(Item("c"), 3);
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"A", "a", "c"})) << "a fourth item drops the oldest";
  EXPECT_EQ(list.EntryTexts().front().substr(0, 3), "c (");
  EXPECT_TRUE(list.TrimToCacheSize(1));
  EXPECT_FALSE(list.TrimToCacheSize(1));
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"c"}));
  EXPECT_EQ(list.CountText(), "1 items");
  // A cache of 0 keeps nothing: each new item goes right after it is taken.
  list.Take(Item("d"), 0);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.CountText(), "0 items");
  EXPECT_EQ(list.Newest(), nullptr);
}

TEST(DetailList, EntryTextCarriesDateAndTimeToTheSecond) {
  const auto when = DateTime::FromCivil({2026, 3, 15, 8, 5, 9, 0});
  ASSERT_TRUE(when);
  EXPECT_EQ(DetailList::EntryText(*Item("Ping log", when->Value())), "Ping log (2026-03-15, 08:05:09)");
}

TEST(DetailList, AnOrderOwnsItsItemUntilTakenOrDropped) {
  TovaOrder record;
  PostDetailedInformation(record, "Scan", std::string("<p>done</p>"), DateTime(46000));
  std::vector<TovaOrderItem> orders = record.TakeOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].group, kDetailsGroup);
  EXPECT_EQ(orders[0].command, kDetailsTake);
  const auto* item = orders[0].Payload<DetailedInformation>();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(reinterpret_cast<const void*>(orders[0].data), item);
  EXPECT_EQ(item->title, "Scan");
  EXPECT_EQ(*item->content, "<p>done</p>");
  std::weak_ptr<void> alive = orders[0].payload;
  DetailList list;
  list.Take(std::static_pointer_cast<const DetailedInformation>(orders[0].payload), 5);
  orders.clear();
  EXPECT_FALSE(alive.expired()) << "the list holds the item";
  EXPECT_TRUE(list.Holds(item));
  list.RemoveByTitle("Scan");
  EXPECT_TRUE(alive.expired()) << "dropped with its last holder";
}

}  // namespace
}  // namespace qv
