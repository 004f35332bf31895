#include "console/framework/followed_controls.h"

#include <cstdint>
#include <optional>

namespace qv {

namespace {

std::optional<std::int64_t> SelectedValue(const VectorChoiceList& box) {
  const int index = box.SelectedIndex();
  if (index < 0 || index >= box.Count()) return std::nullopt;
  return box.ValueAt(index);
}

}  // namespace

void FollowControl(VectorChoiceList& control, const VectorChoiceList& filled, const VectorChoiceList& fresh) {
  const std::optional<std::int64_t> chosen = SelectedValue(control);
  if (chosen == SelectedValue(filled)) {
    control = fresh;
    return;
  }
  // The user's choice, on the new items when one of them still has it.
  VectorChoiceList followed = fresh;
  for (int i = 0; i < followed.Count(); ++i) {
    if (chosen && followed.ValueAt(i) == *chosen) {
      followed.SetSelectedIndex(i);
      control = followed;
      return;
    }
  }
}

}  // namespace qv
