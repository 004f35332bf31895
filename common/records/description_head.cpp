#include "common/records/description_head.h"

#include "common/base/fixed_text.h"
#include "common/records/dynamic_data.h"

namespace qv {

namespace {

// The stored head and its "|"; empty without a head.
std::u16string StoredHead(const DynamicData& record) {
  const std::u16string stored = ReadFixedWideText(record.description);
  const auto bar = stored.find(u'|');
  return bar == std::u16string::npos ? std::u16string() : stored.substr(0, bar + 1);
}

}  // namespace

std::u16string DescriptionPrefix(const DynamicData& record, std::u16string_view text) {
  std::u16string head = StoredHead(record);
  if (head.empty() && text.find(u'|') != std::u16string_view::npos) head = u"|";
  return head;
}

void SetHeadAndDescription(DynamicData& record, const std::string& text) {
  if (text.empty()) return record.SetDescription(text);
  StoreFixedWideText(record.description, StoredHead(record) + Utf8ToUtf16(text));
}

}  // namespace qv
