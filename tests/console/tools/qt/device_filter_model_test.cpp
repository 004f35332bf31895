// The tool windows' device filter model: the lead item and the names with
// their ids, checked by Qt's model tester, and a box whose size asks for
// the same room whatever names it lists (the default policy measured every
// name and widened the window to the longest).
#include "console/tools/qt/device_filter_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QStringListModel>
#include <string>

#include "common/model/engine_data.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

TEST(DeviceFilterModelTest, LeadThenNamesWithTheirIds) {
  EngineData model;
  model.AppendNode(test::MakeNode(1, 9, "srv", -1));
  model.AppendNode(test::MakeNode(1, 4, "pc", -1));
  QComboBox box;
  box.setEditable(true);
  DeviceFilterModel& items =
      FillDeviceFilter(box, DeviceNameList(&model, DeviceNameList::Order::kBytes), QStringLiteral("."));
  QAbstractItemModelTester tester(&items, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(box.count(), 3);
  EXPECT_EQ(box.itemText(0), QStringLiteral("."));
  EXPECT_EQ(box.itemText(1), QStringLiteral("pc"));
  EXPECT_EQ(box.itemText(2), QStringLiteral("srv"));
  EXPECT_EQ(box.itemData(0).toLongLong(), 0);
  EXPECT_EQ(box.itemData(2).toLongLong(), 9);
  EXPECT_EQ(items.RowOf(0), 0);
  EXPECT_EQ(items.RowOf(4), 1);
  EXPECT_EQ(items.RowOf(77), -1);

  QComboBox plain;
  DeviceFilterModel& bare = FillDeviceFilter(plain, DeviceNameList(&model, DeviceNameList::Order::kIgnoringCase));
  EXPECT_EQ(plain.count(), 2);
  EXPECT_EQ(plain.itemText(0), QStringLiteral("pc"));
  EXPECT_EQ(bare.RowOf(0), -1);
  EXPECT_EQ(bare.RowOf(9), 1);
}

TEST(DeviceFilterModelTest, BoxSizeDoesNotFollowTheNames) {
  EngineData shortNames;
  shortNames.AppendNode(test::MakeNode(1, 1, "a", -1));
  EngineData longNames;
  longNames.AppendNode(test::MakeNode(1, 1, std::string(120, 'W').c_str(), -1));
  QComboBox one;
  QComboBox other;
  for (QComboBox* box : {&one, &other}) box->setEditable(true);
  FillDeviceFilter(one, DeviceNameList(&shortNames, DeviceNameList::Order::kBytes));
  FillDeviceFilter(other, DeviceNameList(&longNames, DeviceNameList::Order::kBytes));
  EXPECT_EQ(one.sizeHint(), other.sizeHint());
  EXPECT_EQ(one.minimumSizeHint(), other.minimumSizeHint());
  // As tall as a box of plain items: no room kept for icons.
  QComboBox items;
  items.setEditable(true);
  items.setModel(new QStringListModel({QStringLiteral("a")}, &items));
  EXPECT_EQ(one.sizeHint().height(), items.sizeHint().height());
}

}  // namespace
}  // namespace qv
