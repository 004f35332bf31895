// The page "Field chooser" (tag 6): which columns the main window's device
// list and user list show, and in which order. One column set is edited at
// a time ("Devices" or "Users"): the set's columns not shown stand in
// "Available" under their category, the shown ones in "Selected" in their
// order. Moves between the lists change nothing in the set until Apply,
// which numbers the Selected rows 1..n from the top, writes both sets to
// "FieldChooser.xml" and has the main window apply them again ({0, 18}).
// Showing the other set or clicking a set's button refills the lists and
// discards unapplied moves.
//
// Controls: the buttons "FieldDevices" and "FieldUsers"; the lists
// "FieldListAvailable" (a tree: bold category rows, each column under its
// category with its description, every category expanded) and
// "FieldListSelected" (the chosen columns with their category, in order);
// a list's value is the selected row counted depth first, a press is a
// double click. The buttons "FieldAdd", "FieldRemove",
// "FieldUp", "FieldDown", the counts "FieldsAvail" and "FieldsSelected";
// and "Devices" / "Users", the locators of a set's Selected rows as
// comma text: setting one shows that set with exactly those columns
// selected, in that order (locators the set lacks are left out).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/row_tree.h"
#include "console/settings/settings_page.h"

namespace qv {

class FieldChooserControl;
class FieldChooserElement;
class FieldChooserMainControl;

class FieldChooserPage : public SettingsPage {
 public:
  static constexpr int32_t kTag = 6;
  // The order parameter that picks the set.
  enum class ColumnSet { kNone = 0, kDevices = 1, kUsers = 2 };

  FieldChooserPage();

  void Select(int64_t parameter) override;
  bool Press(std::string_view button, SettingsChannels& channels) override;

  ColumnSet Current() const { return current_; }
  // The hint of a row of either list: category + "\" + name + two line
  // feeds + description; empty for a category row.
  std::string RowHint(std::string_view list, int row) const;
  // The lists' rows as they show them.
  const RowTree& AvailableTree() const { return *availableTree_; }
  const RowTree& SelectedTree() const { return *selectedTree_; }

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override;
  void Changed(const SettingsControl& control, SettingsChannels* channels) override;

 private:
  struct AvailableRow {
    bool category = false;
    int32_t group = 0;
    int32_t id = 0;
  };

  // Shows `wanted` (a button click, or the page shown): refills when it
  // differs from the set the lists show.
  void ShowSet(bool click, ColumnSet wanted);
  void Fill();
  void AddColumn();
  void RemoveColumn();
  void Move(int by);
  // Puts exactly `ids` into Selected, in that order.
  void Choose(const std::vector<int32_t>& ids);
  void Publish();
  // The set the lists show; null for none.
  FieldChooserControl* Columns() const;
  const FieldChooserElement* Element(int32_t id) const;
  int SelectedRow() const;
  int AvailableRowIndex() const;
  // Fills both trees from available_ and selected_.
  void FillTrees();

  FieldChooserMainControl* choosers_ = nullptr;
  ColumnSet current_ = ColumnSet::kNone;
  // The set the lists show (kNone before the first fill).
  ColumnSet shown_ = ColumnSet::kNone;
  std::vector<AvailableRow> available_;
  std::vector<int32_t> selected_;
  std::shared_ptr<RowTree> availableTree_;
  std::shared_ptr<RowTree> selectedTree_;
};

std::unique_ptr<SettingsPage> MakeFieldChooserPage();

}  // namespace qv
