#include "console/main_window/qt/main_window_popup.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "console/framework/tova_order.h"
#include "console/main_window/qt/main_window_lists.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

class MainWindowPopUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint32_t id = 1; id <= 3; ++id) {
      nodes_.push_back(model_.AppendNode(test::MakeNode(1, id, ("PC" + std::to_string(id)).c_str(), 1)));
    }
    popUp_.onCommand = [this](int32_t tag, const std::string& caption) {
      PostPopUpOrders(record_, PopUpCommandOrders(tag, caption, state_.selectedIds, model_));
    };
  }
  void Prepare(std::vector<const DynamicData*> rows) {
    PopUpContext context;
    context.page = MainPage::kDevices;
    context.hasList = true;
    std::vector<PopUpRow> selected;
    for (const DynamicData* r : rows) selected.push_back({r});
    state_ = PreparePopUp(context, selected, model_);
    popUp_.Apply(state_);
  }
  QAction* Find(QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions()) {
      if (a->iconText() == text) return a;
    }
    return nullptr;
  }

  EngineData model_;
  std::vector<DynamicData*> nodes_;
  TovaOrder record_;
  PopUpState state_;
  MainWindowPopUp popUp_;
};

TEST_F(MainWindowPopUpTest, TheMenuShowsNoLeadingOrDoubledSeparators) {
  Prepare({nodes_[0]});
  bool previousSeparator = true;  // nothing before the first item
  int shown = 0;
  for (QAction* a : popUp_.Menu().actions()) {
    if (!a->isVisible()) continue;
    ++shown;
    if (a->isSeparator()) {
      EXPECT_FALSE(previousSeparator) << shown;
    }
    previousSeparator = a->isSeparator();
  }
  EXPECT_GT(shown, 10);
  EXPECT_TRUE(popUp_.Item(kPopPing)->isVisible());
  EXPECT_FALSE(popUp_.Item(kPopSendMail)->isVisible());
}

TEST_F(MainWindowPopUpTest, ADriveItemPostsOneOrderPerSelectedDevice) {
  nodes_[2]->maxDrive = 0x83;
  Prepare({nodes_[0], nodes_[1], nodes_[2]});
  QAction* name = Find(popUp_.Explore(), "Name");
  ASSERT_NE(name, nullptr);
  std::vector<QString> drives;
  for (QAction* a : name->menu()->actions()) drives.push_back(a->isSeparator() ? "-" : a->iconText());
  EXPECT_EQ(drives, (std::vector<QString>{"A$", "B$", "-", "C$"}));
  name->menu()->actions()[3]->trigger();
  const auto orders = record_.TakeOrders();
  ASSERT_EQ(orders.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(orders[i], (TovaOrderItem{0, 51, static_cast<OrderValue>(i + 1), 'C'}));
}

TEST_F(MainWindowPopUpTest, EachNetworkToolOrderOwnsItsNames) {
  Prepare({nodes_[0], nodes_[1]});
  popUp_.Item(kPopSendMessage)->trigger();
  Prepare({nodes_[2]});
  popUp_.Item(kPopShutdown)->trigger();
  const auto orders = record_.TakeOrders();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].group, 15);
  EXPECT_EQ(orders[0].command, 12);
  ASSERT_NE(orders[0].Payload<std::string>(), nullptr);
  EXPECT_EQ(*orders[0].Payload<std::string>(), "PC1;PC2");
  EXPECT_EQ(orders[0].data, reinterpret_cast<OrderValue>(orders[0].Payload<std::string>()));
  EXPECT_EQ(*orders[1].Payload<std::string>(), "PC3");

  // A dropped order frees its names.
  Prepare({nodes_[0]});
  popUp_.Item(kPopPing)->trigger();
  std::weak_ptr<void> names = record_.Inline().payload;
  EXPECT_FALSE(names.expired());
  record_.Replace(0, 1);
  EXPECT_TRUE(names.expired());
}

TEST(MainWindowListsTest, TheMatrixMarksErrorCellsAndTheButtonSwitchesViews) {
  EngineData model;
  auto m = std::make_unique<MonitorObject>();
  m->Image().id = 1;
  m->Image().kind = kMonitorKindDiskMemory;
  m->SetName("Disk C");
  model.InsertMonitorAtHead(std::move(m));
  auto node = test::MakeNode(1, 1, "pc1", 1);
  node->optionsA |= kDdOptionMonitors;
  node->flags &= ~kDdInheritMonitors;
  node->monitorIds[0] = 1;
  node->basic.openEvents = 2;
  model.AppendNode(std::move(node));
  for (int i = 0; i < 2; ++i) model.Events().push_back(std::make_unique<EventObject>(1, 1, false, 5));

  MainWindowLists lists;
  EXPECT_TRUE(lists.MatrixView());
  EXPECT_EQ(lists.ViewButtonCaption(), "List view");
  lists.FillMonitors(model, {}, 600);
  RowTreeModel& rows = lists.MonitorModel();
  ASSERT_EQ(rows.columnCount(), 4);
  EXPECT_EQ(rows.headerData(3, Qt::Horizontal).toString(), "Disk C");
  const QModelIndex error = rows.index(0, 0);
  ASSERT_EQ(rows.data(error).toString(), "Error. 1 devices and users");
  const QModelIndex cell = rows.index(0, 3, error);
  EXPECT_EQ(rows.data(cell).toString(), "Error (2)");
  EXPECT_EQ(rows.data(cell, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
  EXPECT_TRUE(rows.data(cell, Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(rows.data(rows.index(0, 1, error), Qt::ForegroundRole).isValid());

  lists.ToggleView(model, {}, 600);
  EXPECT_FALSE(lists.MatrixView());
  EXPECT_EQ(lists.ViewButtonCaption(), "Matrix view");
  EXPECT_EQ(rows.headerData(0, Qt::Horizontal).toString(), "Monitor");
  EXPECT_EQ(lists.LastMonitorFill().activeMonitors, 1);
}

}  // namespace
}  // namespace qv
