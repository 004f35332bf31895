// Helpers shared by the database tests: raw byte access to a file, records
// with recognisable contents, and counting what the fault-injecting file
// system (tests/support/faulty_file_system.h) saw.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/database/ydb_database_engine.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/file_contents.h"

namespace qv::test {

inline void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void PatchFile(const std::filesystem::path& path, uint64_t offset, const void* data, size_t size) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

template <typename T>
void PatchValue(const std::filesystem::path& path, uint64_t offset, T value) {
  PatchFile(path, offset, &value, sizeof value);
}

template <typename T>
T ReadValue(const std::filesystem::path& path, uint64_t offset) {
  T value{};
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(&value), sizeof value);
  return value;
}

inline YDB_FileHeader ReadHeader(const std::filesystem::path& path) { return ReadValue<YDB_FileHeader>(path, 0); }

inline YDB_TableDescriptor ReadDescriptor(const std::filesystem::path& path, uint64_t offset) {
  return ReadValue<YDB_TableDescriptor>(path, offset);
}

// A record of `size` bytes whose contents follow from `seed`; compressible
// when `compressible` (runs of text), else close to random.
inline std::vector<uint8_t> MakeRecord(uint64_t size, uint32_t seed, bool compressible = true) {
  std::vector<uint8_t> r(size);
  uint32_t x = seed * 2654435761u + 1;
  for (uint64_t i = 0; i < size; ++i) {
    if (compressible) {
      r[i] = static_cast<uint8_t>("record-"[i % 7] + (i / 97 + seed) % 3);
    } else {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      r[i] = static_cast<uint8_t>(x);
    }
  }
  if (size >= 12) std::memcpy(r.data() + 8, &seed, 4);
  return r;
}

// How many of the operations in a fault-injecting file system's log begin
// with `kind` ("write ", "sync ", "rename ").
inline int CountOperations(const FaultyFileSystem& fs, std::string_view kind) {
  int count = 0;
  for (const auto& line : fs.Log()) count += line.starts_with(kind) ? 1 : 0;
  return count;
}

}  // namespace qv::test
