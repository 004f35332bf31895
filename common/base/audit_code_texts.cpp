#include "common/base/audit_code_texts.h"

#include "platform/ascii_chars.h"

namespace qv {
namespace {

struct TextCode {
  std::string_view text;
  uint8_t code;
};

constexpr TextCode kStartModes[] = {{"Boot", 1}, {"System", 2}, {"Auto", 3}, {"Manual", 4}, {"Disabled", 5}};

constexpr TextCode kStates[] = {{"Not installed", 0},    {"Stopped", 1},          {"Stop Pending", 2},
                                {"Paused", 3},           {"Pause Pending", 4},    {"Continue Pending", 5},
                                {"Start Pending", 6},    {"Running", 7}};

template <size_t N>
uint8_t CodeOf(const TextCode (&table)[N], std::string_view text) {
  for (const TextCode& row : table) {
    if (AsciiEqualsIgnoringCase(row.text, text)) return row.code;
  }
  return 255;
}

}  // namespace

uint8_t ServiceStartModeCode(std::string_view text) { return CodeOf(kStartModes, text); }

uint8_t ServiceStateCode(std::string_view text) { return CodeOf(kStates, text); }

}  // namespace qv
