// The notes' RTF reader over any bytes; what it reads is written and read
// again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/base/rtf_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qv::RtfDocument doc = qv::ReadRtf(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)qv::ReadRtf(qv::WriteRtf(doc));
  return 0;
}
