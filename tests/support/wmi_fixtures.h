// Where the recorded machines of the tests live (tests/data/wmi: "pc1",
// "pc2" with a single login, "pc3" with a row delay), and a copy of them in
// a temporary folder for tests that change or damage files. Header-only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/source_folder.h"

namespace qv::test {

// The recorded machines of the source tree.
inline std::filesystem::path RecordedMachinesFixture() { return SourceFolder() / "tests" / "data" / "wmi"; }

// Copies the fixture machines into `folder`.
inline void CopyRecordedMachines(const std::filesystem::path& folder) {
  std::filesystem::copy(RecordedMachinesFixture(), folder, std::filesystem::copy_options::recursive);
}

// Sets an environment variable for the object's life (nullopt: unsets it),
// then puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    Set(value);
  }
  ~ScopedVariable() { Set(previous_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> previous_;
};

}  // namespace qv::test
