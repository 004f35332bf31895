// Whole-file reads and writes for tests that prepare files on disk or check
// what the code under test left there. Stateless.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

// The file's bytes; an empty text when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// The file's bytes, read in one call (the tests that snapshot files at every
// flush read many of them); empty when it cannot be read.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

// Creates or replaces the file with exactly `bytes`.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace qv::test
