#include "console/settings/name_list_controls.h"

#include <charconv>
#include <system_error>

#include "common/base/text_tools.h"
#include "console/settings/security_page.h"
#include "console/settings/settings_channels.h"
#include "console/settings/settings_page.h"

namespace qv {

std::vector<int> SelectedRows(std::string_view text) {
  std::vector<int> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    int row = 0;
    const std::string_view field = text.substr(start, comma - start);
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), row);
    if (error == std::errc() && end == field.data() + field.size() && row >= 0) rows.push_back(row);
    start = comma + 1;
  }
  return rows;
}

void FillDeviceNames(const EngineData& model, SettingsControl& nameBox) {
  nameBox.choices.clear();
  for (auto& [name, id] : LoginTestTargets(model)) nameBox.choices.push_back(std::move(name));
}

NameAddVerdict AddName(NameListEditor& list, const std::string& text, SettingsChannels& channels) {
  const NameAddVerdict verdict = list.Add(text);
  const std::string status = NameAddStatusText(verdict, text);
  if (!status.empty()) channels.ShowStatus(status, true);
  return verdict;
}

int FindName(const NameListEditor& list, std::string_view name) {
  for (size_t i = 0; i < list.Items().size(); ++i) {
    if (TextTools::EqualsIgnoringCaseAscii(list.Items()[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace qv
