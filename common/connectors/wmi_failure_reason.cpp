#include "common/connectors/wmi_failure_reason.h"

#include <vector>

#include "common/base/system_texts.h"

namespace qv {

std::string WmiFailureReason(std::string_view log, int32_t result) {
  constexpr std::string_view kClosingNote = "Could not create WMI connection";
  std::vector<std::string_view> notes;
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = log.size();
    if (end > start) notes.push_back(log.substr(start, end - start));
    start = end + 1;
  }
  for (auto note = notes.rbegin(); note != notes.rend(); ++note) {
    if (*note != kClosingNote) return std::string(*note);
  }
  return SystemTools::HResultText(static_cast<uint32_t>(result));
}

std::string WmiFailureLine(std::string_view log, int32_t result) {
  std::string line = "Error: " + WmiFailureReason(log, result);
  for (char& c : line) {
    if (c == '{') c = '(';
    if (c == '}') c = ')';
  }
  return line;
}

}  // namespace qv
