#include "interface_library/requests/hresult_text.h"

#include <fmt/format.h>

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

// The other codes the library and its providers answer.
constexpr CodeText kStatusTexts[] = {
    {0x80004001u, "Not implemented"},
    {0x80004005u, "Unspecified error"},
    {0x80070005u, "Access is denied."},
    {0x80070057u, "The parameter is incorrect."},
    {0x800705B4u, "This operation returned because the timeout period expired."},
    {0x800706BAu, "The RPC server is unavailable."},
    {0x80010106u, "Cannot change thread mode after it is set."},
    {0x80010119u, "Security must be initialized before any interfaces are marshalled or unmarshalled. It cannot be "
                  "changed once initialized."},
    {0x80041002u, "Not found"},
    {0x80041004u, "Provider failure"},
    {0x80041005u, "Type mismatch"},
    {0x8004100Cu, "Not supported"},
    {0x8004100Eu, "Invalid namespace"},
    {0x80041010u, "Invalid class"},
    {0x80041013u, "Access denied"},
    {0x80041017u, "Invalid query"},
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
  const auto code = static_cast<uint32_t>(hr);
  for (const CodeText& entry : kStatusTexts) {
    if (entry.code == code) return entry.text;
  }
  return kNoErrorDescription;
}

std::string WmiErrorLine(int32_t hr, WmiLogKind kind) {
  if (const auto text = WmiTableText(hr, kind)) {
    return kind == WmiLogKind::kRequest ? fmt::format("{}\r\n", *text) : fmt::format("{}.\n", *text);
  }
  const std::string_view text = WmiStatusText(hr);
  return kind == WmiLogKind::kRequest ? fmt::format("{}: {}\r\n", text, hr) : fmt::format("{} ({}).\n", text, hr);
}

}  // namespace qv
