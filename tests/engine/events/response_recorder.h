// Reading what the response_recorder program wrote: one record per start,
// found in the folder it ran in.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

inline const char* ResponseRecorderPath() { return QV_RESPONSE_RECORDER; }

struct RecorderRecord {
  std::string folder;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  std::vector<std::string> descriptors;
  std::string session;
};

// The records in `folder`, waiting up to `wait` until at least `expected`
// exist.
inline std::vector<RecorderRecord> RecorderRecords(const std::filesystem::path& folder, size_t expected = 1,
                                                   std::chrono::milliseconds wait = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::vector<RecorderRecord> records;
  for (;;) {
    records.clear();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with("record-")) continue;
      RecorderRecord record;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        const auto take = [&](const char* key, auto& into) {
          const std::string prefix = std::string(key) + "=";
          if (!line.starts_with(prefix)) return false;
          if constexpr (std::is_same_v<std::decay_t<decltype(into)>, std::string>) {
            into = line.substr(prefix.size());
          } else {
            into.push_back(line.substr(prefix.size()));
          }
          return true;
        };
        take("folder", record.folder) || take("arg", record.arguments) || take("env", record.environment) ||
            take("fd", record.descriptors) || take("session", record.session);
      }
      records.push_back(std::move(record));
    }
    if (records.size() >= expected || std::chrono::steady_clock::now() >= deadline) return records;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace qv::test
