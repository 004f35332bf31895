#include "console/framework/cell_text_order.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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

std::optional<double> CellNumber(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Digits, a sign and a point only: no exponent, "inf" or "nan".
  if (text.empty() || text.find_first_not_of("+-.0123456789") != std::string_view::npos) return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

int CompareCellValues(std::string_view a, std::string_view b) {
  const std::optional<double> aNumber = CellNumber(a);
  const std::optional<double> bNumber = CellNumber(b);
  if (aNumber && bNumber) return *aNumber < *bNumber ? -1 : *aNumber > *bNumber ? 1 : 0;
  if (aNumber.has_value() != bNumber.has_value()) return aNumber ? -1 : 1;
  return CompareCellTexts(a, b);
}

}  // namespace qv
