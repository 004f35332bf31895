#include "console/lists/list_columns.h"

#include "console/framework/field_chooser.h"

namespace qv {

std::vector<ListColumn> ChooserColumns(const FieldChooserControl& chooser,
                                       const std::function<int(const std::string&)>& textWidth) {
  std::vector<ListColumn> columns;
  for (const std::unique_ptr<FieldChooserElement>& element : chooser.Elements()) {
    if (element->sort == FieldChooserElement::kNotShown) break;
    const int width = element->width != 0 ? element->width : (textWidth ? textWidth(element->name) : 0) + 40;
    columns.push_back({element->name, width, static_cast<std::uint32_t>(element->id)});
  }
  return columns;
}

std::vector<ListColumn> TableColumns(std::span<const std::uint32_t> entries, std::span<const int> widths,
                                     std::span<const std::string> captions) {
  std::vector<ListColumn> columns;
  for (std::uint32_t entry : entries) {
    if ((entry & 0x80000000u) == 0) continue;
    const std::size_t index = entry & 0xFFFF;
    if (index >= widths.size() || index >= captions.size()) continue;
    columns.push_back({captions[index], widths[index], entry & 0x7FFFFFFFu});
  }
  return columns;
}

int FindColumn(const std::vector<ListColumn>& columns, const std::string& text) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].caption == text) return static_cast<int>(i);
  }
  return -1;
}

int FindColumnByTag(const std::vector<ListColumn>& columns, std::uint32_t tag) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].tag == tag) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace qv
