// The combo boxes' model over a form's choice list: texts and values as the
// box reads them, a refill seen only after Reset, and a list that shrank
// before its Reset read as empty rather than out of range.
#include "console/framework/qt/choice_list_model.h"

#include <gtest/gtest.h>

#include <QComboBox>

namespace qv {
namespace {

TEST(ChoiceListModel, TheBoxReadsTheListAndSurvivesARefillBeforeItsReset) {
  VectorChoiceList list;
  list.AddItem("anna (office)", 50);
  list.AddItem("bert (office)", 51);
  list.AddItem("[None]", 0);
  QComboBox box;
  auto* items = new ChoiceListModel(&box);
  box.setModel(items);
  items->Reset(&list);
  box.setCurrentIndex(1);
  ASSERT_EQ(box.count(), 3);
  EXPECT_EQ(box.currentText().toStdString(), "bert (office)");
  EXPECT_EQ(box.itemData(1).toLongLong(), 51);
  EXPECT_EQ(box.findData(QVariant::fromValue(0LL)), 2);

  list.Clear();
  list.AddItem("carl", 52);
  EXPECT_EQ(box.count(), 3) << "the box keeps its rows until the reset";
  EXPECT_TRUE(box.itemText(2).isEmpty());
  EXPECT_FALSE(box.itemData(2).isValid());
  items->Reset(&list);
  EXPECT_EQ(box.count(), 1);
  EXPECT_EQ(box.itemText(0).toStdString(), "carl");
  items->Reset(nullptr);
  EXPECT_EQ(box.count(), 0);
}

}  // namespace
}  // namespace qv
