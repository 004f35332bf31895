// NameExchange: a group member racing the system's check of a name against
// its use. A thread of its own exchanges two names of one folder with
// renameat2(RENAME_EXCHANGE) over and over (a folder or file of the system's
// and the member's symbolic link to something outside), so whatever looks at
// one name and then uses it again by its path meets the other thing now and
// then. Nothing here depends on time: a test runs its code a fixed number of
// times, calling WaitForExchange() between runs so that the names changed
// places at least once since the last run, and the thread stops when the
// object goes, putting the names back as they were.
//
// One object per race; its methods are for the thread that made it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

namespace qv::test {

class NameExchange {
 public:
  // Starts exchanging `a` and `b`, two names in `folder`.
  NameExchange(const std::filesystem::path& folder, std::string a, std::string b);
  ~NameExchange();
  NameExchange(const NameExchange&) = delete;
  NameExchange& operator=(const NameExchange&) = delete;

  // Whether the file system refused the exchange (the thread then stopped;
  // errno in Error()).
  bool Refused() const { return error_.load() != 0; }
  int Error() const { return error_.load(); }
  // Returns once the names changed places at least once more since the last
  // call (at once when the exchange was refused).
  void WaitForExchange();
  std::uint64_t Exchanges() const { return exchanges_.load(); }

 private:
  int folder_ = -1;
  std::string a_;
  std::string b_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> exchanges_{0};
  std::atomic<int> error_{0};
  std::uint64_t seen_ = 0;
  std::thread thread_;
};

}  // namespace qv::test
