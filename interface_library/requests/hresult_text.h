// The texts that the interface library's WMI logs give a failing HRESULT.
//
// A fixed table comes first (the codes callers meet most); the 0x80010106 row
// of that table serves the connection logs only. Any other code takes its
// text from a second table of our own (SystemTools::WmiCodeText, which the
// console's texts share), in place of the system's WMI status-text object, and is logged with the code in signed decimal; a code in
// neither table reads "Failure: Could not get error description".
//
// Two log formats use the texts: the request log of a WMI_Interface record
// (lines end in "\r\n"; a table text alone, any other as "text: code") and
// the logs of the WMI connection classes (a table text followed by ".\n", any
// other as "text (code).\n").
//
// Thread-safety: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

inline constexpr char kNoErrorDescription[] = "Failure: Could not get error description";

// Where a text is logged: the request log of a WMI_Interface record, or the
// log of a WMI session or namespace connection.
enum class WmiLogKind { kRequest, kConnection };

// The fixed table's text of `hr`; nullopt when the code is not in it for
// that log (0x80010106 is in it for the connection logs only).
std::optional<std::string_view> WmiTableText(int32_t hr, WmiLogKind kind);

// The text our own table gives `hr` (standing in for the system's status-text
// object), else kNoErrorDescription.
std::string_view WmiStatusText(int32_t hr);

// The whole line that a log of `kind` gets for `hr`, line end included:
// kRequest: "<table text>\r\n" or "<status text>: <signed code>\r\n";
// kConnection: "<table text>.\n" or "<status text> (<signed code>).\n".
std::string WmiErrorLine(int32_t hr, WmiLogKind kind);

}  // namespace qv
