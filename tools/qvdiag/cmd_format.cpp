// qvdiag osname, format, mac, oid: the name and number texts that windows,
// reports and event texts show.
#include <cstdio>
#include <iostream>

#include "common/base/format_tools.h"
#include "common/base/mac_address.h"
#include "common/base/oid_text.h"
#include "common/base/os_tools.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

namespace FT = qv::FormatTools;

int IntegerIn(const std::string& text, const std::string& what, long long low, long long high) {
  const long long value = qvdiag::ParseInteger(text, what);
  if (value < low || value > high) {
    throw qvdiag::UsageError{what + " must lie in " + std::to_string(low) + " to " + std::to_string(high)};
  }
  return static_cast<int>(value);
}

int OsNameCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool sp = reader.TakeFlag("--sp");
  const bool arch = reader.TakeFlag("--arch");
  const int version = IntegerIn(reader.Positional("VERSION"), "VERSION", 0, 0xFFFF);
  const int flags = IntegerIn(reader.Positional("FLAGS"), "FLAGS", 0, 0xFFFF);
  const int form = IntegerIn(reader.Positional("FORM"), "FORM", 0, 255);
  reader.Done();
  qvdiag::FieldLine()
      .Add("text", qv::OsTools::OsName(static_cast<uint16_t>(version), static_cast<uint16_t>(flags),
                                       static_cast<uint8_t>(form), sp, arch))
      .Print();
  return 0;
}

int FormatCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string unitText, decimalsText, wholeText, separator;
  const bool hasUnit = reader.TakeOption("--unit", unitText);
  const bool hasDecimals = reader.TakeOption("--decimals", decimalsText);
  const bool hasWhole = reader.TakeOption("--whole", wholeText);
  const bool hasSeparator = reader.TakeOption("--separator", separator);
  const std::string kind = reader.Positional("KIND");
  const std::string valueText = reader.Positional("VALUE");
  reader.Done();
  const int decimals = hasDecimals ? IntegerIn(decimalsText, "--decimals", 0, 20) : 0;
  const auto unit = [&](int fallback) { return hasUnit ? IntegerIn(unitText, "--unit", -100, 100) : fallback; };

  std::string text;
  if (kind == "bytes") {
    text = FT::ByteSizeText(unit(4), decimals, qvdiag::ParseDouble(valueText, "VALUE"));
  } else if (kind == "frequency") {
    text = FT::FrequencyText(unit(2), decimals, qvdiag::ParseDouble(valueText, "VALUE"));
  } else if (kind == "bitrate") {
    text = FT::BitRateText(unit(3), decimals, qvdiag::ParseDouble(valueText, "VALUE"));
  } else if (kind == "duration") {
    text = FT::DurationText(IntegerIn(valueText, "VALUE", INT32_MIN, INT32_MAX));
  } else if (kind == "elapsed") {
    text = FT::ElapsedTimeText(decimals, qvdiag::ParseInteger(valueText, "VALUE"));
  } else if (kind == "percent") {
    const double whole = hasWhole ? qvdiag::ParseDouble(wholeText, "--whole") : 100.0;
    text = FT::PercentText(qvdiag::ParseDouble(valueText, "VALUE"), whole, decimals);
  } else if (kind == "grouped") {
    auto separators = FT::InitLocaleSeparators();
    if (hasSeparator) {
      if (separator.empty()) throw qvdiag::UsageError{"--separator needs a character"};
      separators.thousands = separator;
      if (separators.decimal == separator) separators.decimal = separator == "." ? ',' : '.';
      FT::SetLocaleSeparators(separators);
    }
    text = FT::GroupedNumberText(qvdiag::ParseDouble(valueText, "VALUE"));
  } else {
    throw qvdiag::UsageError{"unknown KIND '" + kind +
                             "' (bytes, frequency, bitrate, duration, elapsed, percent, grouped)"};
  }
  qvdiag::FieldLine().Add("text", text).Print();
  return 0;
}

int MacCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string text = reader.Positional("TEXT");
  reader.Done();
  qv::SystemTools::MacMask mask = 0;
  const int64_t value = qv::SystemTools::ParseMac(text, &mask);
  if (value < 0) {
    qvdiag::FieldLine().Add("result", value).Print();
    std::cerr << "qvdiag mac: "
              << (value == qv::SystemTools::kMacWrongLength ? "a MAC address has twelve hexadecimal digits"
                                                            : "a MAC address has only hexadecimal digits and * or ?")
              << ": " << text << "\n";
    return 1;
  }
  qvdiag::FieldLine()
      .Add("value", qvdiag::HexText(static_cast<unsigned long long>(value), 12))
      .Add("mask", qvdiag::HexText(static_cast<unsigned long long>(mask), 12))
      .Add("text", qv::SystemTools::MacText(value))
      .Print();
  return 0;
}

int OidCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string text = reader.Positional("TEXT");
  reader.Done();
  const std::string normal = qv::SystemTools::NormalizeOid(text, true);
  if (normal.empty()) {
    std::cerr << "qvdiag oid: not an object identifier: " << text << ": "
              << qv::SystemTools::OidTextProblem(text) << "\n";
    return 1;
  }
  qvdiag::FieldLine().Add("oid", normal).Print();
  return 0;
}

QVDIAG_COMMAND("osname", "VERSION FLAGS FORM [--sp] [--arch]", OsNameCommand);
QVDIAG_COMMAND("format",
               "bytes|frequency|bitrate|duration|elapsed|percent|grouped VALUE [--unit N] [--decimals N] "
               "[--whole N] [--separator C]",
               FormatCommand);
QVDIAG_COMMAND("mac", "TEXT", MacCommand);
QVDIAG_COMMAND("oid", "TEXT (relative to mib-2 without a leading \".\")", OidCommand);

}  // namespace
