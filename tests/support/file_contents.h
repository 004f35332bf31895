// Whole-file reads and writes for tests that prepare files on disk or check
// what the code under test left there. Stateless.
#pragma once

#include <filesystem>
#include <string>

namespace qv::test {

// The file's bytes; an empty text when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Creates or replaces the file with exactly `bytes`.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace qv::test
