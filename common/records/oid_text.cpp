#include "common/records/oid_text.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdint>

#include "common/records/snmp_library.h"

namespace qv::SystemTools {
namespace {

constexpr uint64_t kLargestSubIdentifier = 0xFFFFFFFFu;  // 32 bits on the wire

}  // namespace

std::string NormalizeOid(std::string_view text, bool emptyOnFailure) {
  const auto failure = [&] { return emptyOnFailure ? std::string() : std::string(text); };
  // An embedded NUL would let the parser accept a prefix of the text.
  if (text.find('\0') != std::string_view::npos) return failure();
  const std::string full = !text.empty() && text.front() == '.' ? std::string(text)
                                                                 : std::string(kMib2Prefix) + std::string(text);
  EnsureSnmpLibrary();
  oid parsed[MAX_OID_LEN];
  size_t length = MAX_OID_LEN;
  {
    std::lock_guard lock(SnmpLibraryLock());
    if (!read_objid(full.c_str(), parsed, &length)) return failure();
  }
  if (length == 0) return failure();
  std::string normal;
  for (size_t i = 0; i < length; ++i) {
    const auto part = static_cast<uint64_t>(parsed[i]);
    if (part > kLargestSubIdentifier) return failure();
    normal += '.';
    normal += std::to_string(part);
  }
  return normal;
}

}  // namespace qv::SystemTools
