#include "console/settings/field_chooser_page.h"

#include <algorithm>
#include <charconv>

#include "console/framework/client_setup_data.h"
#include "console/framework/field_chooser.h"
#include "console/settings/settings_channels.h"

namespace qv {
namespace {

constexpr const char* kAvailable = "FieldListAvailable";
constexpr const char* kSelected = "FieldListSelected";

// The locators of comma text ("3,1,2"); a part that is not a number is left
// out.
std::vector<int32_t> ParseIds(const std::string& text) {
  std::vector<int32_t> ids;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    int32_t id = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + end;
    auto [at, error] = std::from_chars(first, last, id);
    if (first != last && error == std::errc() && at == last) ids.push_back(id);
    start = end + 1;
  }
  return ids;
}

std::string IdText(const std::vector<int32_t>& ids) {
  std::string text;
  for (int32_t id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

// A set's shown columns by position, as the lists would show them.
std::vector<int32_t> ShownIds(const FieldChooserControl& set) {
  std::vector<const FieldChooserElement*> shown;
  for (const auto& element : set.Elements()) {
    if (element->sort >= 0 && element->Shown()) shown.push_back(element.get());
  }
  std::stable_sort(shown.begin(), shown.end(),
                   [](const FieldChooserElement* a, const FieldChooserElement* b) { return a->sort < b->sort; });
  std::vector<int32_t> ids;
  for (const FieldChooserElement* element : shown) ids.push_back(element->id);
  return ids;
}

}  // namespace

FieldChooserPage::FieldChooserPage()
    : SettingsPage(kTag, "Field chooser", "Select fields to be shown in the main window", SettingsPageKind::kConsole) {
  Add({.name = "FieldDevices", .caption = "Devices", .kind = SettingsControlKind::kButton});
  Add({.name = "FieldUsers", .caption = "Users", .kind = SettingsControlKind::kButton});
  Add({.name = "FieldsAvail", .caption = "", .kind = SettingsControlKind::kLabel});
  Add({.name = kAvailable, .caption = "", .kind = SettingsControlKind::kList});
  Add({.name = "FieldAdd", .caption = "+", .kind = SettingsControlKind::kButton});
  Add({.name = "FieldsSelected", .caption = "", .kind = SettingsControlKind::kLabel});
  Add({.name = kSelected, .caption = "", .kind = SettingsControlKind::kList});
  Add({.name = "FieldRemove", .caption = "-", .kind = SettingsControlKind::kButton});
  Add({.name = "FieldUp", .caption = "Up", .kind = SettingsControlKind::kButton});
  Add({.name = "FieldDown", .caption = "Down", .kind = SettingsControlKind::kButton});
  availableTree_ = std::make_shared<RowTree>();
  selectedTree_ = std::make_shared<RowTree>();
  At(kAvailable).tree = availableTree_;
  At(kAvailable).columns = {"Column", "Description"};
  At(kSelected).tree = selectedTree_;
  At(kSelected).columns = {"Column", "Category"};
  Add({.name = "Devices", .caption = "Device columns", .kind = SettingsControlKind::kText, .visible = false});
  Add({.name = "Users", .caption = "User columns", .kind = SettingsControlKind::kText, .visible = false});
}

void FieldChooserPage::Select(int64_t parameter) {
  current_ = parameter == 1 ? ColumnSet::kDevices : parameter == 2 ? ColumnSet::kUsers : ColumnSet::kNone;
}

FieldChooserControl* FieldChooserPage::Columns() const {
  if (choosers_ == nullptr) return nullptr;
  if (shown_ == ColumnSet::kDevices) return &choosers_->devices;
  if (shown_ == ColumnSet::kUsers) return &choosers_->users;
  return nullptr;
}

const FieldChooserElement* FieldChooserPage::Element(int32_t id) const {
  FieldChooserControl* set = Columns();
  return set != nullptr ? set->FindElement(id) : nullptr;
}

void FieldChooserPage::DoLoad(SettingsChannels& channels) {
  choosers_ = &channels.Settings().Choosers();
  ShowSet(false, current_);
}

void FieldChooserPage::ShowSet(bool click, ColumnSet wanted) {
  // A click always refills; showing the page refills only when nothing is
  // shown or the set changed.
  if (click) current_ = ColumnSet::kNone;
  const ColumnSet before = available_.empty() && selected_.empty() ? ColumnSet::kNone : shown_;
  if (wanted == ColumnSet::kUsers || current_ == ColumnSet::kUsers) {
    current_ = ColumnSet::kUsers;
  } else {
    current_ = ColumnSet::kDevices;
  }
  if (current_ != before || click) {
    shown_ = current_;
    Fill();
  }
  Publish();
}

void FieldChooserPage::Fill() {
  available_.clear();
  selected_.clear();
  At(kAvailable).value.clear();
  At(kSelected).value.clear();
  FieldChooserControl* set = Columns();
  if (set == nullptr) return;
  std::vector<const FieldChooserElement*> chosen;
  for (const FieldChooserElement* element : set->ByCategory()) {
    if (element->sort == FieldChooserElement::kNotShown || element->sort < 0) {
      if (available_.empty() ||
          FieldChooserElement::CategoryName(available_.back().group) != element->CategoryName()) {
        available_.push_back({true, element->group, 0});
      }
      available_.push_back({false, element->group, element->id});
    } else {
      chosen.push_back(element);
    }
  }
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const FieldChooserElement* a, const FieldChooserElement* b) { return a->sort < b->sort; });
  for (const FieldChooserElement* element : chosen) selected_.push_back(element->id);
}

int FieldChooserPage::SelectedRow() const {
  const std::string value = Value(kSelected);
  return value.empty() ? -1 : std::stoi(value);
}

int FieldChooserPage::AvailableRowIndex() const {
  const std::string value = Value(kAvailable);
  return value.empty() ? -1 : std::stoi(value);
}

void FieldChooserPage::AddColumn() {
  const int row = AvailableRowIndex();
  if (row < 0 || row >= static_cast<int>(available_.size()) || available_[static_cast<size_t>(row)].category) return;
  const int32_t id = available_[static_cast<size_t>(row)].id;
  if (Element(id) == nullptr) return;
  const int after = SelectedRow();
  const auto at = after < 0 ? selected_.end() : selected_.begin() + after + 1;
  selected_.insert(at, id);
  // The category row stays, also when it is left empty.
  available_.erase(available_.begin() + row);
  At(kAvailable).value.clear();
}

void FieldChooserPage::RemoveColumn() {
  const int row = SelectedRow();
  if (row < 0 || row >= static_cast<int>(selected_.size())) return;
  const FieldChooserElement* element = Element(selected_[static_cast<size_t>(row)]);
  if (element == nullptr) return;
  const std::string category = element->CategoryName();
  auto header = std::find_if(available_.begin(), available_.end(), [&category](const AvailableRow& r) {
    return r.category && FieldChooserElement::CategoryName(r.group) == category;
  });
  if (header == available_.end()) {
    available_.push_back({true, element->group, 0});
    header = available_.end() - 1;
  }
  // Under its category, after the category's last column.
  auto end = std::find_if(header + 1, available_.end(), [](const AvailableRow& r) { return r.category; });
  available_.insert(end, {false, element->group, element->id});
  selected_.erase(selected_.begin() + row);
  At(kSelected).value.clear();
}

void FieldChooserPage::Move(int by) {
  const int row = SelectedRow();
  const int to = row + by;
  if (row < 0 || to < 0 || to >= static_cast<int>(selected_.size())) return;
  std::swap(selected_[static_cast<size_t>(row)], selected_[static_cast<size_t>(to)]);
  At(kSelected).value = std::to_string(to);
}

void FieldChooserPage::Choose(const std::vector<int32_t>& ids) {
  FieldChooserControl* set = Columns();
  if (set == nullptr) return;
  for (size_t n = selected_.size(); n > 0; --n) {
    At(kSelected).value = "0";
    RemoveColumn();
  }
  for (int32_t id : ids) {
    auto found = std::find_if(available_.begin(), available_.end(),
                              [id](const AvailableRow& r) { return !r.category && r.id == id; });
    if (found == available_.end()) continue;  // not in this set, or named twice
    At(kAvailable).value = std::to_string(found - available_.begin());
    At(kSelected).value = selected_.empty() ? "" : std::to_string(selected_.size() - 1);
    AddColumn();
  }
  At(kSelected).value.clear();
}

void FieldChooserPage::Publish() {
  SettingsControl& available = At(kAvailable);
  available.choices.clear();
  int columns = 0;
  for (const AvailableRow& row : available_) {
    if (row.category) {
      available.choices.push_back(FieldChooserElement::CategoryName(row.group));
    } else {
      const FieldChooserElement* element = Element(row.id);
      available.choices.push_back("    " + (element != nullptr ? element->name : std::to_string(row.id)));
      ++columns;
    }
  }
  SettingsControl& selected = At(kSelected);
  selected.choices.clear();
  for (int32_t id : selected_) {
    const FieldChooserElement* element = Element(id);
    selected.choices.push_back(element != nullptr ? element->name + " (" + element->CategoryName() + ")"
                                                  : std::to_string(id));
  }
  // Each column row's hint: its category, name and description.
  available.hints.clear();
  for (int row = 0; row < static_cast<int>(available_.size()); ++row) {
    available.hints.push_back(RowHint(kAvailable, row));
  }
  selected.hints.clear();
  for (int row = 0; row < static_cast<int>(selected_.size()); ++row) selected.hints.push_back(RowHint(kSelected, row));
  FillTrees();
  SetText("FieldsAvail", "Available (" + std::to_string(columns) + ")");
  SetText("FieldsSelected", "Selected (" + std::to_string(selected_.size()) + ")");
  // The button of the current set is marked.
  At("FieldDevices").caption = shown_ == ColumnSet::kDevices ? "Devices *" : "Devices";
  At("FieldUsers").caption = shown_ == ColumnSet::kUsers ? "Users *" : "Users";
  if (choosers_ != nullptr) {
    SetText("Devices", shown_ == ColumnSet::kDevices ? IdText(selected_) : IdText(ShownIds(choosers_->devices)));
    SetText("Users", shown_ == ColumnSet::kUsers ? IdText(selected_) : IdText(ShownIds(choosers_->users)));
  }
}

void FieldChooserPage::FillTrees() {
  RowTree& available = *availableTree_;
  available.HoldUpdates(true);
  if (available.Size() > 0) available.Clear();
  RowTree::RowId category = RowTree::kNoRow;
  for (const AvailableRow& row : available_) {
    if (row.category) {
      category = AddTreeNode(available, RowTree::kNoRow, RowTree::kNoRow, FieldChooserElement::CategoryName(row.group),
                             "", kTreeRowBold, -1, nullptr);
      continue;
    }
    const FieldChooserElement* element = Element(row.id);
    TreeRowRecord record;
    record.id = row.id;
    record.imageIndex = -1;
    record.record = element;
    record.caption = element != nullptr ? element->name : std::to_string(row.id);
    record.secondText = element != nullptr ? element->description : std::string();
    available.AppendRow(category, std::move(record));
  }
  available.HoldUpdates(false);

  RowTree& selected = *selectedTree_;
  selected.HoldUpdates(true);
  if (selected.Size() > 0) selected.Clear();
  for (int32_t id : selected_) {
    const FieldChooserElement* element = Element(id);
    TreeRowRecord record;
    record.id = id;
    record.imageIndex = -1;
    record.record = element;
    record.caption = element != nullptr ? element->name : std::to_string(id);
    record.secondText = element != nullptr ? element->CategoryName() : std::string();
    selected.AppendRow(RowTree::kNoRow, std::move(record));
  }
  selected.HoldUpdates(false);
}

std::string FieldChooserPage::RowHint(std::string_view list, int row) const {
  int32_t id = 0;
  if (list == kAvailable && row >= 0 && row < static_cast<int>(available_.size()) &&
      !available_[static_cast<size_t>(row)].category) {
    id = available_[static_cast<size_t>(row)].id;
  } else if (list == kSelected && row >= 0 && row < static_cast<int>(selected_.size())) {
    id = selected_[static_cast<size_t>(row)];
  } else {
    return {};
  }
  const FieldChooserElement* element = Element(id);
  if (element == nullptr) return {};
  return element->CategoryName() + "\\" + element->name + "\n\n" + element->description;
}

bool FieldChooserPage::Press(std::string_view button, SettingsChannels&) {
  if (button == "FieldDevices") {
    ShowSet(true, ColumnSet::kDevices);
  } else if (button == "FieldUsers") {
    ShowSet(true, ColumnSet::kUsers);
  } else if (button == "FieldAdd" || button == kAvailable) {
    AddColumn();
  } else if (button == "FieldRemove" || button == kSelected) {
    RemoveColumn();
  } else if (button == "FieldUp") {
    Move(-1);
  } else if (button == "FieldDown") {
    Move(1);
  } else {
    return false;
  }
  Publish();
  return true;
}

void FieldChooserPage::Changed(const SettingsControl& control, SettingsChannels*) {
  if (control.name != "Devices" && control.name != "Users") return;
  const std::vector<int32_t> ids = ParseIds(control.value);
  ShowSet(true, control.name == "Users" ? ColumnSet::kUsers : ColumnSet::kDevices);
  Choose(ids);
  Publish();
}

void FieldChooserPage::DoApply(SettingsChannels& channels) {
  if (FieldChooserControl* set = Columns()) {
    set->ClearSortPositions();
    int32_t position = 1;
    for (int32_t id : selected_) {
      if (FieldChooserElement* element = set->FindElement(id)) element->sort = position++;
    }
  }
  // Both sets, also the one not shown, which is written unchanged.
  channels.WriteFile(channels.Settings().ChoiceFolder() / FieldChooserMainControl::kChoiceFile,
                     choosers_->ChoiceDocument());
  if (channels.Posts()) channels.Post(0, 18);
  Publish();
}

std::unique_ptr<SettingsPage> MakeFieldChooserPage() { return std::make_unique<FieldChooserPage>(); }

}  // namespace qv
