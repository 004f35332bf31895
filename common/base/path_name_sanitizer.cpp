#include "common/base/path_name_sanitizer.h"

namespace qv {

std::string SanitizePathName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) c = '_';
  }
  for (std::size_t i = 0; i < out.size();) {
    if (out[i] != '.') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < out.size() && out[end] == '.') ++end;
    if (end - i >= 2) {
      for (std::size_t k = i; k < end; ++k) out[k] = '_';
    }
    i = end;
  }
  if (out == ".") out = "_";
  return out;
}

}  // namespace qv
