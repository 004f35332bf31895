#include "common/database/scan_history_entry.h"

#include <charconv>
#include <cstring>

namespace qv {

uint64_t ScanHistoryTextWords(uint64_t length) {
  if ((length + 1) % 4 == 0) return length;
  return (length + 5) / 4;
}

uint64_t ScanHistoryEntryWords(uint64_t length) { return ScanHistoryTextWords(length) + 2; }

int32_t ScanHistoryNoticeCode(std::string_view codeText) {
  std::string_view digits = codeText;
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '-' || digits.front() == '+') return -1;
  }
  int32_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [at, error] = std::from_chars(digits.data(), end, value, 10);
  if (error != std::errc() || at != end) return -1;
  return value;
}

void AppendScanHistoryEntry(std::vector<uint8_t>& record, int32_t code, std::string_view text) {
  const uint64_t textWords = ScanHistoryTextWords(text.size());
  const size_t at = record.size();
  record.resize(at + 8 + textWords * 4, 0);
  const uint32_t head[2] = {static_cast<uint32_t>(textWords), static_cast<uint32_t>(code)};
  std::memcpy(record.data() + at, head, sizeof head);
  if (!text.empty()) std::memcpy(record.data() + at + 8, text.data(), text.size());
}

}  // namespace qv
