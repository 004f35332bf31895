#include "tests/support/ber_encoding.h"

namespace qv::test {
namespace {

void PutLength(std::string& out, size_t length) {
  if (length < 0x80) {
    out += static_cast<char>(length);
  } else if (length < 0x100) {
    out += '\x81';
    out += static_cast<char>(length);
  } else {
    out += '\x82';
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(length & 0xFF);
  }
}

}  // namespace

std::string BerTlv(std::uint8_t tag, const std::string& contents) {
  std::string out(1, static_cast<char>(tag));
  PutLength(out, contents.size());
  return out + contents;
}

}  // namespace qv::test
