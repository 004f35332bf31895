#include "console/framework/control_tag.h"

namespace qv {

ControlTag DecodeControlTag(int32_t tag) { return ControlTag{tag >> 16, tag & 0xFFFF}; }

int32_t EncodeControlTag(int32_t group, int32_t command) {
  const uint32_t bits = (static_cast<uint32_t>(group) << 16) | (static_cast<uint32_t>(command) & 0xFFFFu);
  return static_cast<int32_t>(bits);
}

}  // namespace qv
