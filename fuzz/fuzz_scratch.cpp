#include "fuzz/fuzz_scratch.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/file_system.h"

namespace qv::fuzz {
namespace {

[[noreturn]] void Fail(const std::string& text) {
  std::fprintf(stderr, "fuzz scratch folder: %s\n", text.c_str());
  std::abort();
}

std::string MakeFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qv-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot create " + pattern);
  return pattern;
}

// Never destroyed, so that the exit handler that removes the folder still
// finds its name.
const std::string& Folder() {
  static const std::string* folder = [] {
    auto* path = new std::string(MakeFolder());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return path;
  }();
  return *folder;
}

}  // namespace

const std::string& ScratchFolder() { return Folder(); }

std::string WriteScratchFile(std::string_view name, const uint8_t* data, size_t size) {
  const std::string path = ScratchFolder() + "/" + std::string(name);
  FileOpenOptions options;
  options.mode = FileOpenMode::kCreateOrOpen;
  auto file = PosixFileSystem()->Open(path, options);
  if (!file) Fail(file.GetStatus().Text());
  Status status = (*file)->Truncate(0);
  if (status.IsOk() && size > 0) status = (*file)->WriteAt(data, size, 0);
  if (!status.IsOk()) Fail(status.Text());
  return path;
}

}  // namespace qv::fuzz
