#include "console/information/qt/device_selection_dialog.h"

#include "console/editors/qt/select_form.h"

namespace qv {

SelectionChooser SelectionDialogChooser(QWidget* owner, EngineData* model, DynamicData* device) {
  return [owner, model, device](const SelectionRequest& request) -> std::optional<SelectionAnswer> {
    TSelectForm form(owner, model, request.mode, static_cast<std::uint32_t>(request.capacity), {.node = device});
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    SelectionAnswer answer;
    for (const std::int16_t id : form.Result().Ids()) answer.ids.push_back(static_cast<std::uint16_t>(id));
    for (const auto& [monitor, response] : form.Result().Pairs()) {
      answer.pairs.push_back(static_cast<std::uint16_t>(monitor));
      answer.pairs.push_back(static_cast<std::uint16_t>(response));
    }
    return answer;
  };
}

}  // namespace qv
