// The English texts of the audit's coded values: one function per coded
// property of the audit records (audit_records.h) and the Windows language
// names. Each takes the signed 32-bit code and answers a new text; a code
// the table does not list answers the function's fallback ("Unknown" unless
// its comment says otherwise). The console shows audits with them.
//
// Pure functions without state, safe from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qv {

// Windows language codes (locale identifiers), each an exact code: no
// fall-back from a full code to its primary language. Fallback "Undefined".
std::string LanguageName(int32_t code);
// Bus codes of Plug and Play identifiers and disk interfaces (-1: none
// answered). Fallback "Unknown (<code>)"; 20 (ROOT\MS_ identifiers) has no
// entry of its own.
std::string DeviceBusTypeName(int32_t code);
// Logical disk drive types.
std::string DriveTypeName(int32_t code);
// Service error-control codes.
std::string ServiceErrorControlName(int32_t code);
// Service start-mode codes.
std::string ServiceStartModeName(int32_t code);
// System slot usage.
std::string SlotUsageName(int32_t code);
// System slot data widths. Fallback "Undefined (<code>)".
std::string SlotDataWidthName(int32_t code);
// Memory module form factors.
std::string MemoryFormFactorName(int32_t code);
// Cache associativity.
std::string CacheAssociativityName(int32_t code);
// Cache types.
std::string CacheTypeName(int32_t code);
// Cache levels.
std::string CacheLevelName(int32_t code);
// Cache write policies.
std::string CacheWritePolicyName(int32_t code);
// Processor upgrade methods (sockets).
std::string ProcessorUpgradeMethodName(int32_t code);
// Network adapter types.
std::string NetworkAdapterTypeName(int32_t code);
// Network connection states.
std::string NetConnectionStatusName(int32_t code);
// Share types (the code read as unsigned).
std::string ShareTypeName(int32_t code);
// Port connector types.
std::string PortConnectorTypeName(int32_t code);

// The functions by name, for diagnostics (LanguageName first).
struct AuditTextFunction {
  const char* name;
  std::string (*text)(int32_t code);
};
std::span<const AuditTextFunction> AuditTextFunctions();

}  // namespace qv
