#include "console/domains/qt/domain_selection_dialog.h"

#include "console/editors/qt/select_form.h"

namespace qv {

TDomainGUI::MonitorChooser DomainSelectionChooser(QWidget* owner, EngineData* model) {
  return [owner, model](int32_t mode, int limit, const DomainWorkGroup& domain) -> std::optional<MonitorChoice> {
    TSelectForm form(owner, model, static_cast<std::uint32_t>(mode), static_cast<std::uint32_t>(limit),
                     {.domain = &domain});
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    MonitorChoice choice;
    choice.ids = form.Result().Ids();
    for (const auto& [monitor, response] : form.Result().Pairs()) {
      choice.pairs.emplace_back(static_cast<uint16_t>(monitor), static_cast<uint16_t>(response));
    }
    return choice;
  };
}

}  // namespace qv
