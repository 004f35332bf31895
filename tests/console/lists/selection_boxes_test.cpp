#include "console/lists/selection_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/console/lists/list_fixture.h"

namespace qv {
namespace {

std::vector<std::string> Texts(const VectorChoiceList& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.Count(); ++i) texts.push_back(list.TextAt(i));
  return texts;
}

DomainWorkGroup* MakeObsolete(DomainWorkGroup* domain) {
  domain->obsoleteDays = 1;
  domain->lastSeen = TimeTag::FromRaw(TimeTag::Pack(*DateTime::FromCivil({2001, 1, 1, 0, 0, 0})));
  return domain;
}

TEST(SelectionBoxes, GroupingBoxByPageKind) {
  VectorChoiceList combo;
  FillGroupingCombo(1, combo, 2);
  EXPECT_EQ(Texts(combo),
            (std::vector<std::string>{"Domain", "Device types", "Online status", "Operating System", "No grouping"}));
  EXPECT_EQ(combo.SelectedIndex(), 3);
  EXPECT_EQ(combo.ValueAt(4), 99);
  FillGroupingCombo(2, combo, 5);
  EXPECT_EQ(Texts(combo), (std::vector<std::string>{"Domain", "No grouping"}));
  EXPECT_EQ(combo.SelectedIndex(), -1);
  FillGroupingCombo(4, combo, 0);
  EXPECT_EQ(Texts(combo), (std::vector<std::string>{"Sort by date", "Sort by type", "Sort by device", "Unsorted"}));
  EXPECT_EQ(combo.SelectedIndex(), 3);
  FillGroupingCombo(3, combo, 0);
  EXPECT_EQ(combo.Count(), 0);
}

TEST(SelectionBoxes, DomainMenu) {
  test::FakeListSettings settings;
  settings.AddDomain("zulu", 1);
  MakeObsolete(settings.AddDomain("gone", 2));
  MakeObsolete(settings.AddDomain("mine", 3));
  settings.AddDomain("Alpha", 4);
  settings.AddDomain("alpha", 5);
  DomainWorkGroup* deleted = settings.AddDomain("deleted", 6);
  deleted->flags |= kDwgDeleted;

  // The device window: the device default and the device's obsolete domain.
  std::vector<DomainMenuItem> items = DomainMenuItems(settings.model.FirstDomain(), true, false, 3);
  std::vector<std::string> captions;
  for (const DomainMenuItem& item : items) captions.push_back(item.caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"[default] ([Default device domain])", "alpha (Workgroup)",
                                                "alpha (Workgroup)", "mine (Workgroup)", "zulu (Workgroup)"}));
  EXPECT_EQ(items[0].tag, 65535);
  EXPECT_EQ(items[1].domainId, 4);  // equal captions keep chain order
  EXPECT_EQ(items[2].domainId, 5);
  EXPECT_TRUE(items[3].checked);
  EXPECT_FALSE(items[4].checked);

  // The user window: the user default only.
  items = DomainMenuItems(settings.model.FirstDomain(), false, true, 0);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].caption, "[local users] ([Default user domain])");
  EXPECT_EQ(items[0].tag, 65534);
  for (const DomainMenuItem& item : items) {
    EXPECT_NE(item.tag, 65535);
    EXPECT_NE(item.domainId, 3);
    EXPECT_FALSE(item.checked);
  }
}

TEST(SelectionBoxes, UserBoxKeepsItsSelectionForAMissingId) {
  test::FakeListSettings settings;
  settings.AddDomain("corp", 1);
  // The chain out of order: the box lists "[None]" first, then the names
  // ascending whatever their case.
  settings.AddNode(0, 13, "Carl", 1);
  settings.AddNode(0, 10, "anna", 1);
  settings.AddNode(0, 11, "bert", 1);
  DynamicData* hidden = settings.AddNode(0, 12, "hidden", 1);
  hidden->flags |= kDdDeleted;
  VectorChoiceList combo;
  EXPECT_EQ(FillNodeCombo(combo, settings.model, settings.model.FirstUser(), std::string("None"), 11, -1), 1);
  EXPECT_EQ(Texts(combo), (std::vector<std::string>{"[None]", "anna (corp)", "bert (corp)", "Carl (corp)"}));
  EXPECT_EQ(combo.SelectedIndex(), 2);
  FillNodeCombo(combo, settings.model, settings.model.FirstUser(), std::string("None"), 99, 11);
  EXPECT_EQ(combo.SelectedIndex(), 2);
  FillNodeCombo(combo, settings.model, settings.model.FirstUser(), std::string("None"), 0, -1);
  EXPECT_EQ(combo.SelectedIndex(), 0);
  FillNodeCombo(combo, settings.model, settings.model.FirstUser(), std::nullopt, 0, -1);
  EXPECT_EQ(combo.Count(), 3);
  EXPECT_EQ(combo.SelectedIndex(), -1);
}

TEST(SelectionBoxes, DeviceTypes) {
  const std::vector<DeviceTypeChoice> types = DeviceTypeChoices();
  ASSERT_EQ(types.size(), 16u);
  EXPECT_EQ(types.front().name, "Computer");
  EXPECT_EQ(types.front().type, 1);
  EXPECT_EQ(types.back().name, "Web server");
  EXPECT_EQ(types.back().type, 20);
  VectorChoiceList combo;
  for (const DeviceTypeChoice& t : types) combo.AddItem(t.name, t.type);
  EXPECT_EQ(DeviceTypeIndex(combo, 3), 2);
  EXPECT_EQ(DeviceTypeIndex(combo, 99), -1);
}

}  // namespace
}  // namespace qv
