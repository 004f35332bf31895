#include "console/framework/cell_text_order.h"

#include <algorithm>

namespace qv {

int CompareTextIgnoringCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::optional<std::uint32_t> DottedIPv4(std::string_view text) {
  std::uint32_t address = 0;
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
    const std::size_t start = at;
    std::uint32_t value = 0;
    while (at < text.size() && at - start < 3 && text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
      ++at;
    }
    if (at == start || value > 255) return std::nullopt;
    address = (address << 8) | value;
  }
  if (at != text.size()) return std::nullopt;
  return address;
}

int CompareCellTexts(std::string_view a, std::string_view b) {
  // Only a text that begins with a digit can be an address: names compare
  // without the parse.
  const bool aDigit = !a.empty() && a[0] >= '0' && a[0] <= '9';
  const bool bDigit = !b.empty() && b[0] >= '0' && b[0] <= '9';
  if (aDigit && bDigit) {
    const std::optional<std::uint32_t> aAddress = DottedIPv4(a);
    const std::optional<std::uint32_t> bAddress = DottedIPv4(b);
    if (aAddress && bAddress) return *aAddress < *bAddress ? -1 : *aAddress > *bAddress ? 1 : 0;
    if (aAddress.has_value() != bAddress.has_value()) return aAddress ? -1 : 1;
  }
  return CompareTextIgnoringCase(a, b);
}

}  // namespace qv
