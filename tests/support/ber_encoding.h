// BER encoding for the tests' SNMP packets: a tag, its definite length and
// the contents, as SNMP messages nest them. Lengths up to 65535 bytes.
// Stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace qv::test {

std::string BerTlv(std::uint8_t tag, const std::string& contents);

}  // namespace qv::test
