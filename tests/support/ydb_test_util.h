// Helpers shared by the database tests: raw byte access to a file, a
// fault-injecting file system, and records with recognisable contents.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_file.h"

namespace qv::test {

inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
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

// Wraps the real file system; writes fail once a budget of writes is spent
// (the failing write stores only half of its bytes), and flushes can fail.
class FaultyFileSystem final : public DatabaseFileSystem {
 public:
  int writesLeft = -1;  // -1: no fault
  bool failSync = false;
  int syncs = 0;
  int writes = 0;

  std::unique_ptr<DatabaseFile> Open(const std::string& path, DatabaseOpenMode mode, int& error) override {
    auto inner = PosixDatabaseFileSystem()->Open(path, mode, error);
    if (!inner) return nullptr;
    return std::make_unique<File>(std::move(inner), this);
  }
  bool Remove(const std::string& path) override { return PosixDatabaseFileSystem()->Remove(path); }

 private:
  class File final : public DatabaseFile {
   public:
    File(std::unique_ptr<DatabaseFile> inner, FaultyFileSystem* owner) : inner_(std::move(inner)), owner_(owner) {}
    ssize_t ReadAt(void* d, size_t s, uint64_t o) override { return inner_->ReadAt(d, s, o); }
    ssize_t WriteAt(const void* d, size_t s, uint64_t o) override {
      ++owner_->writes;
      if (owner_->writesLeft == 0) return inner_->WriteAt(d, s / 2, o);
      if (owner_->writesLeft > 0) --owner_->writesLeft;
      return inner_->WriteAt(d, s, o);
    }
    bool Sync() override {
      ++owner_->syncs;
      return !owner_->failSync && inner_->Sync();
    }
    int64_t Size() override { return inner_->Size(); }

   private:
    std::unique_ptr<DatabaseFile> inner_;
    FaultyFileSystem* owner_;
  };
};

}  // namespace qv::test
