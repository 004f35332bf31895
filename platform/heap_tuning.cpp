#include "platform/heap_tuning.h"

#include <malloc.h>

namespace qv {

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  constexpr int kMappingThreshold = 32 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, kMappingThreshold);
  mallopt(M_TRIM_THRESHOLD, 2 * kMappingThreshold);
#endif
}

}  // namespace qv
