#include "tools/qvdiag/output_text.h"

namespace qvdiag {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%'; }

// The second byte of a UTF-8 encoded C1 control character after a 0xC2.
bool IsC1Tail(unsigned char c) { return c >= 0x80 && c <= 0x9F; }

void AppendEscaped(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

}  // namespace

std::string EscapedValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsControl(c)) {
      AppendEscaped(out, c);
    } else if (c == 0xC2 && i + 1 < text.size() && IsC1Tail(static_cast<unsigned char>(text[i + 1]))) {
      AppendEscaped(out, c);
      AppendEscaped(out, static_cast<unsigned char>(text[++i]));
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace qvdiag
