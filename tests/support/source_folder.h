// SourceFolder: the root of the source tree the tests were built from, where
// their fixture files live. QV_SOURCE_DIR overrides it (a tree moved after
// the build); otherwise the build names it, since a path taken from the
// compiler's file name may be relative (compiler caches rewrite it).
#pragma once

#include <cstdlib>
#include <filesystem>

namespace qv::test {

inline std::filesystem::path SourceFolder() {
  const char* dir = std::getenv("QV_SOURCE_DIR");
  if (dir != nullptr && *dir != '\0') return std::filesystem::path(dir);
  return std::filesystem::path(QV_TEST_SOURCE_DIR);
}

}  // namespace qv::test
