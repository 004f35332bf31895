#include "common/database/zlib_binder.h"

#include <dlfcn.h>

#include <climits>
#include <mutex>
#include <shared_mutex>

namespace qv {

namespace {

template <typename Fn>
bool Bind(void* handle, const char* name, Fn* out) {
  void* symbol = ::dlsym(handle, name);
  *out = reinterpret_cast<Fn>(symbol);
  return symbol != nullptr;
}

using Compress2Fn = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long, int);
using UncompressFn = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long);

struct ZlibBinding {
  std::shared_mutex lock;  // shared while a call runs, exclusive to load or unload
  std::string name = "libz.so.1";
  void* handle = nullptr;
  Compress2Fn compress2 = nullptr;
  UncompressFn uncompress = nullptr;

  void UnloadLocked() {
    if (handle != nullptr) ::dlclose(handle);
    handle = nullptr;
    compress2 = nullptr;
    uncompress = nullptr;
  }
};

ZlibBinding& Zlib() {
  static ZlibBinding binding;
  return binding;
}

}  // namespace

void SetZlibLibraryName(const std::string& name) {
  auto& z = Zlib();
  std::unique_lock guard(z.lock);
  z.UnloadLocked();
  z.name = name;
}

std::string ZlibLibraryName() {
  auto& z = Zlib();
  std::shared_lock guard(z.lock);
  return z.name;
}

int32_t ZlibCall(bool compress, uint64_t sourceLength, const void* source, void* destination,
                 uint64_t& destinationLength) {
  auto& z = Zlib();
  if (sourceLength > ULONG_MAX || destinationLength > ULONG_MAX) return -1;
  {
    std::shared_lock guard(z.lock);
    if (z.handle != nullptr && (compress ? z.compress2 != nullptr : z.uncompress != nullptr)) {
      unsigned long length = destinationLength;
      const int rc = compress ? z.compress2(static_cast<unsigned char*>(destination), &length,
                                            static_cast<const unsigned char*>(source), sourceLength, 9)
                              : z.uncompress(static_cast<unsigned char*>(destination), &length,
                                             static_cast<const unsigned char*>(source), sourceLength);
      destinationLength = length;
      return rc;
    }
  }
  {
    std::unique_lock guard(z.lock);
    if (z.handle == nullptr) z.handle = ::dlopen(z.name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (z.handle == nullptr) return -1;
    const bool bound = compress ? (z.compress2 != nullptr || Bind(z.handle, "compress2", &z.compress2))
                                : (z.uncompress != nullptr || Bind(z.handle, "uncompress", &z.uncompress));
    if (!bound) {
      z.UnloadLocked();
      return -1;
    }
  }
  return ZlibCall(compress, sourceLength, source, destination, destinationLength);
}

int32_t UnloadZlib() {
  auto& z = Zlib();
  std::unique_lock guard(z.lock);
  z.UnloadLocked();
  return 0;
}

}  // namespace qv
