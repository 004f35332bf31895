// The result codes of the interface library: 32-bit HRESULTs as COM and the
// WMI interfaces answer them (0 success, 1 "false" or the end of an
// enumeration, negative failure). The COM emulation, the providers, the
// object model, the query evaluator and the requests answer these codes, so
// that the requests log and store them as the library's callers expect them.
// Every code the library uses is defined here and nowhere else. Constants
// only; safe to use from any thread.
#pragma once

#include <cstdint>

namespace qv {

using HResult = std::int32_t;

// COM's success codes: S_OK, and S_FALSE (a call that succeeded without
// doing its work, such as initialising a thread that is initialised already).
inline constexpr HResult kSOk = 0;
inline constexpr HResult kSFalse = 1;

// COM's general failures.
inline constexpr HResult kENotImpl = static_cast<HResult>(0x80004001u);
inline constexpr HResult kEFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kEInvalidArg = static_cast<HResult>(0x80070057u);
// A thread initialised in one apartment model asks for the other.
inline constexpr HResult kRpcEChangedMode = static_cast<HResult>(0x80010106u);
// The process's call security is set already.
inline constexpr HResult kRpcETooLate = static_cast<HResult>(0x80010119u);

// WMI's names for the two success codes.
inline constexpr HResult kWbemSNoError = kSOk;
// The end of an enumeration: Next has no object left.
inline constexpr HResult kWbemSFalse = kSFalse;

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
// Access denied (HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)): a login the
// machine refuses over WS-Management.
inline constexpr HResult kEAccessDenied = static_cast<HResult>(0x80070005u);
// A secure channel could not be set up (HRESULT_FROM_WIN32 of WinHTTP's
// ERROR_WINHTTP_SECURE_FAILURE): a certificate or pinned key refused.
inline constexpr HResult kWinHttpSecureFailure = static_cast<HResult>(0x80072F8Fu);
// The RPC server is unavailable: the machine cannot be reached.
inline constexpr HResult kRpcEServerUnavailable = static_cast<HResult>(0x800706BAu);

}  // namespace qv
