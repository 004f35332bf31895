// The result codes of the WMI layer: 32-bit HRESULTs as the WMI interfaces
// answer them (0 success, 1 the end of an enumeration, negative failure).
// The providers, the object model and the query evaluator answer these codes
// so that the requests above them log and store them as the library's
// callers expect them. Constants only; safe to use from any thread.
#pragma once

#include <cstdint>

namespace qv {

using HResult = std::int32_t;

inline constexpr HResult kWbemSNoError = 0;
// The end of an enumeration: Next has no object left.
inline constexpr HResult kWbemSFalse = 1;

inline constexpr HResult kWbemEFailed = static_cast<HResult>(0x80041001u);
inline constexpr HResult kWbemENotFound = static_cast<HResult>(0x80041002u);
inline constexpr HResult kWbemEAccessDenied = static_cast<HResult>(0x80041003u);
inline constexpr HResult kWbemETypeMismatch = static_cast<HResult>(0x80041005u);
inline constexpr HResult kWbemEOutOfMemory = static_cast<HResult>(0x80041006u);
inline constexpr HResult kWbemEInvalidParameter = static_cast<HResult>(0x80041008u);
inline constexpr HResult kWbemENotSupported = static_cast<HResult>(0x8004100Cu);
inline constexpr HResult kWbemEInvalidNamespace = static_cast<HResult>(0x8004100Eu);
inline constexpr HResult kWbemEInvalidClass = static_cast<HResult>(0x80041010u);
inline constexpr HResult kWbemETransportFailure = static_cast<HResult>(0x80041015u);
inline constexpr HResult kWbemEInvalidQuery = static_cast<HResult>(0x80041017u);
inline constexpr HResult kWbemEInvalidQueryType = static_cast<HResult>(0x80041018u);
inline constexpr HResult kWbemEInvalidMethod = static_cast<HResult>(0x8004102Eu);
inline constexpr HResult kWbemEInvalidMethodParameters = static_cast<HResult>(0x8004102Fu);
inline constexpr HResult kWbemEInvalidObjectPath = static_cast<HResult>(0x8004103Au);
inline constexpr HResult kWbemELocalCredentials = static_cast<HResult>(0x80041064u);
// The RPC server is unavailable: the machine cannot be reached.
inline constexpr HResult kRpcEServerUnavailable = static_cast<HResult>(0x800706BAu);

}  // namespace qv
