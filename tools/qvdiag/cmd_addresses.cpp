// qvdiag ipv4-pattern and qvdiag ipv6: how the address parsers read a text,
// for checking what an address or wildcard pattern typed by an administrator
// will match. A text that does not parse is a normal answer (negative result).
#include <fmt/format.h>

#include <iostream>

#include "common/base/ipv4_pattern.h"
#include "common/base/ipv6_address.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

int IPv4Pattern(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string text = reader.Positional("TEXT");
  reader.Done();
  std::uint32_t address = 0;
  std::uint32_t mask = 0;
  const std::int32_t result = qv::ParseIPv4Pattern(text, address, &mask);
  qvdiag::FieldLine()
      .Add("result", result)
      .Add("address", qv::FormatIPv4(address))
      .Add("mask", qv::FormatIPv4(mask))
      .Print();
  return 0;
}

int IPv6Text(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool wildcards = reader.TakeFlag("--wildcards");
  const std::string text = reader.Positional("TEXT");
  reader.Done();
  qv::IPv6 v6;
  v6.text = text;
  v6.wildcardsAllowed = wildcards;
  const int result = v6.Parse();
  v6.Format();
  qvdiag::FieldLine()
      .Add("result", result)
      .Add("text", v6.text)
      .Add("mask", fmt::format("{:08x},{:08x},{:08x},{:08x}", v6.mask[0], v6.mask[1], v6.mask[2], v6.mask[3]))
      .Print();
  return 0;
}

QVDIAG_COMMAND("ipv4-pattern", "TEXT", IPv4Pattern);
QVDIAG_COMMAND("ipv6", "TEXT [--wildcards]", IPv6Text);

}  // namespace
