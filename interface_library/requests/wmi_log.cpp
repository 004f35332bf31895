#include "interface_library/requests/wmi_log.h"

#include <fmt/format.h>

#include "interface_library/requests/hresult_text.h"

namespace qv {

void WmiLog::Note(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text).append(".\n");
  text_ += line;
}

void WmiLog::NoteCode(std::string_view text, int32_t code) { text_ += fmt::format("{} ({}).\n", text, code); }

void WmiLog::NoteError(int32_t hr) { text_ += WmiErrorLine(hr, WmiLogKind::kConnection); }

}  // namespace qv
