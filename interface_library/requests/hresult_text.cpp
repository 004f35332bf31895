#include "interface_library/requests/hresult_text.h"

#include <fmt/format.h>

#include "common/base/system_texts.h"

namespace qv {

namespace {

struct CodeText {
  uint32_t code;
  std::string_view text;
};

constexpr uint32_t kChangedMode = 0x80010106u;

constexpr CodeText kTableTexts[] = {
    {0x00000000u, "The call succeeded."},
    {0x00040005u, "No more properties are left in the enumeration."},
    {0x80041001u, "This indicates other unspecified errors."},
    {0x80041003u, "The current or specified user name and password were not valid or authorized to make the "
                  "connection."},
    {0x80041006u, "There was not enough memory to complete the operation."},
    {0x80041008u, "An invalid parameter was specified"},
    {0x8004100Eu, "The specified namespace did not exist on the server."},
    {0x80041015u, "RPC link failure between current process and Windows Management."},
    {0x8004101Du, "Missing call to IWbemClassObject::BeginEnumeration."},
    {0x80041064u, "WMI is passing the user credential on local connection"},
    {kChangedMode, "A previous call to CoInitializeEx specified a different concurrency model for the calling "
                   "thread, or the thread that called CoInitializeEx currently belongs to the neutral threaded "
                   "apartment."},
};

}  // namespace

std::optional<std::string_view> WmiTableText(int32_t hr, WmiLogKind kind) {
  const auto code = static_cast<uint32_t>(hr);
  if (code == kChangedMode && kind != WmiLogKind::kConnection) return std::nullopt;
  for (const CodeText& entry : kTableTexts) {
    if (entry.code == code) return entry.text;
  }
  return std::nullopt;
}

std::string_view WmiStatusText(int32_t hr) {
  // One table of words serves these logs and the console's texts.
  const std::string_view words = SystemTools::WmiCodeText(static_cast<uint32_t>(hr));
  return words.empty() ? std::string_view(kNoErrorDescription) : words;
}

std::string WmiErrorLine(int32_t hr, WmiLogKind kind) {
  if (const auto text = WmiTableText(hr, kind)) {
    return kind == WmiLogKind::kRequest ? fmt::format("{}\r\n", *text) : fmt::format("{}.\n", *text);
  }
  const std::string_view text = WmiStatusText(hr);
  return kind == WmiLogKind::kRequest ? fmt::format("{}: {}\r\n", text, hr) : fmt::format("{} ({}).\n", text, hr);
}

}  // namespace qv
