#include "console/settings/login_choices.h"

#include <charconv>

#include "common/base/choice_list.h"
#include "common/model/engine_data.h"

namespace qv {
namespace {

// A page's drop-down control as the list the model fills: an item is one
// of the control's choices with its value as the item's id, the selected
// index the control's value ("" for none).
class ControlChoiceList : public ChoiceList {
 public:
  explicit ControlChoiceList(SettingsControl& control) : control_(control) {}

  void Clear() override {
    control_.choices.clear();
    control_.choiceIds.clear();
    control_.value.clear();
  }
  void AddItem(const std::string& text, std::int64_t value) override {
    control_.choices.push_back(text);
    control_.choiceIds.push_back(value);
  }
  int Count() const override { return static_cast<int>(control_.choices.size()); }
  std::int64_t ValueAt(int index) const override { return control_.choiceIds.at(static_cast<size_t>(index)); }
  void SetSelectedIndex(int index) override { control_.value = index < 0 ? std::string() : std::to_string(index); }

 private:
  SettingsControl& control_;
};

}  // namespace

bool FillLoginChoices(SettingsControl& control, const EngineData& model, int64_t id, const std::string& firstText) {
  ControlChoiceList list(control);
  model.FillRunAsComboBox(list, static_cast<int32_t>(id), true, true, true, firstText);
  return ChosenId(control).has_value();
}

std::optional<int64_t> ChosenId(const SettingsControl& control) {
  size_t index = 0;
  const char* end = control.value.data() + control.value.size();
  const auto [at, error] = std::from_chars(control.value.data(), end, index);
  if (control.value.empty() || error != std::errc() || at != end || index >= control.choiceIds.size()) {
    return std::nullopt;
  }
  return control.choiceIds[index];
}

std::string MissingLoginText(std::string_view caption, int64_t id) {
  return "The login stored for '" + std::string(caption) + "' (id " + std::to_string(id) +
         ") no longer exists: choose another (Apply keeps the stored id)";
}

}  // namespace qv
