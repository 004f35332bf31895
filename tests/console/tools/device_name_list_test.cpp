// The device filters' name lists: the browsers' byte order (then the id),
// and the order ignoring case that must answer as Qt's case-insensitive
// comparison does, checked against Qt itself over names where lower-case
// and upper-case folding differ, prefixes, and names beyond ASCII.
#include "console/tools/device_name_list.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/model/engine_data.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

using Names = std::vector<std::pair<std::string, std::uint32_t>>;

Names Listed(const DeviceNameList& list) {
  Names out;
  for (int row = 0; row < list.Count(); ++row) out.emplace_back(std::string(list.NameAt(row)), list.IdAt(row));
  return out;
}

int Sign(int value) { return (value > 0) - (value < 0); }

// Names whose order differs with the folding direction ("_" and "[" lie
// between the capitals and the small letters), prefixes, equal names of
// several ids, letters beyond ASCII with and without case, and a byte that
// is no UTF-8.
const std::vector<std::string> kMixed = {
    "apple", "_x",    "Zeta",   "[b",  "Apple", "pc-10", "pc-9", "pc",  "",      "zeta",
    "ärger", "Ärger", "arger",  "Éclair", "eclair", "éclair", "a\xff", "A",  "ß", "ss", "apple"};

TEST(DeviceNameListTest, BytesOrderSortsByNameThenId) {
  EngineData model;
  model.AppendNode(test::MakeNode(1, 7, "beta", -1));
  model.AppendNode(test::MakeNode(1, 2, "alpha", -1));
  model.AppendNode(test::MakeNode(1, 3, "Zeta", -1));
  model.AppendNode(test::MakeNode(1, 4, "beta", -1));
  model.AppendNode(test::MakeNode(1, 5, "Beta", -1));
  model.AppendNode(test::MakeNode(0, 50, "anna", -2));  // a user: never listed
  const DeviceNameList list(&model, DeviceNameList::Order::kBytes);
  EXPECT_EQ(Listed(list), (Names{{"Beta", 5}, {"Zeta", 3}, {"alpha", 2}, {"beta", 4}, {"beta", 7}}));
  EXPECT_EQ(list.RowOf(7), 4);
  EXPECT_EQ(list.RowOf(3), 1);
  EXPECT_EQ(list.RowOf(50), -1);
  EXPECT_EQ(DeviceNameList(nullptr, DeviceNameList::Order::kBytes).Count(), 0);
}

TEST(DeviceNameListTest, CompareIgnoringCaseAnswersAsQt) {
  for (const std::string& a : kMixed) {
    for (const std::string& b : kMixed) {
      const int qt = QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive);
      EXPECT_EQ(Sign(DeviceNameList::CompareIgnoringCase(a, b)), Sign(qt)) << a << " / " << b;
    }
  }
}

TEST(DeviceNameListTest, IgnoringCaseOrderIsQtsThenBytesThenId) {
  EngineData model;
  std::uint32_t id = 100;
  for (const std::string& name : kMixed) model.AppendNode(test::MakeNode(1, id--, name.c_str(), -1));
  const Names listed = Listed(DeviceNameList(&model, DeviceNameList::Order::kIgnoringCase));

  Names expected;
  id = 100;
  for (const std::string& name : kMixed) expected.emplace_back(name, id--);
  std::sort(expected.begin(), expected.end(), [](const auto& x, const auto& y) {
    const int qt =
        QString::compare(QString::fromStdString(x.first), QString::fromStdString(y.first), Qt::CaseInsensitive);
    if (qt != 0) return qt < 0;
    return x < y;
  });
  EXPECT_EQ(listed, expected);
  // Lower-case folding puts "[" and "_" before the letters.
  const auto at = [&listed](const std::string& name) {
    return std::find_if(listed.begin(), listed.end(), [&name](const auto& e) { return e.first == name; }) -
           listed.begin();
  };
  EXPECT_LT(at("[b"), at("A"));
  EXPECT_LT(at("_x"), at("apple"));
  EXPECT_LT(at("Apple"), at("apple"));
  EXPECT_LT(at("pc-10"), at("pc-9"));
}

}  // namespace
}  // namespace qv
