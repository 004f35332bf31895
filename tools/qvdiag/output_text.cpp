#include "tools/qvdiag/output_text.h"

#include "common/base/fixed_text.h"

namespace qvdiag {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%'; }

// The C1 control range: a C1 control's code point, and as a byte of its
// own what a terminal in 8-bit mode takes for one (0x9B opens a control
// sequence as ESC [ does).
bool IsC1(unsigned char c) { return c >= 0x80 && c <= 0x9F; }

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
    if (c < 0x80) {
      if (IsControl(c)) {
        AppendEscaped(out, c);
      } else {
        out += text[i];
      }
      continue;
    }
    const size_t length = qv::Utf8SequenceLengthAt(text, i);
    if (length == 0) {
      // A byte outside any well-formed sequence stands for itself.
      if (IsC1(c)) {
        AppendEscaped(out, c);
      } else {
        out += text[i];
      }
      continue;
    }
    if (length == 2 && c == 0xC2 && IsC1(static_cast<unsigned char>(text[i + 1]))) {
      AppendEscaped(out, c);
      AppendEscaped(out, static_cast<unsigned char>(text[i + 1]));
    } else {
      out.append(text.substr(i, length));
    }
    i += length - 1;
  }
  return out;
}

}  // namespace qvdiag
