// Directory synchronisation: for a domain with directory synchronisation on,
// the engine asks the domain's directory for its computers and users and
// matches them with the domain's records: users get their directory name as
// description, computers their mail-server and licence-server roles, and
// every match is stamped with the cycle's time as last found in the
// directory. A domain whose computers are found becomes directory-enabled.
//
// The directory work runs on an LDAPSync thread with a connection of its
// own (LdapConnection: the domain's address from the "\Interface" settings,
// StartTLS and the certificate check, paged searches), so that it never
// shares the interface library's one session with anything else. The
// service thread polls the thread's running flag every 2 seconds and
// abandons it after 120 seconds: an abandoned thread keeps (shared) all it
// uses, nothing of the engine's, and its results are never read.
//
// A directory that cannot be reached, bound or searched is a failure (-5):
// nothing is applied, so the obsolete marking that follows a positive
// result does not run on stale dates while the directory is down.
//
// SyncDirectoryDomain runs on the service thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace qv {

class DomainWorkGroup;
class EngineData;
class ScanningEngine;
class TimeTag;

// Texts in a computer's "memberOf" that give it a role (matched with case).
inline constexpr std::string_view kMailServerRoleMarker = "Exchange";
inline constexpr std::string_view kLicenceServerRoleMarker = "Terminal Server License";
// The role bits of a device record's hardware and role word.
inline constexpr uint32_t kDdRoleMailServer = 1u << 8;
inline constexpr uint32_t kDdRoleLicenceServer = 1u << 9;

inline constexpr int32_t kDirectorySyncFailed = -5;

// The directory work of one domain. Constructed on the service thread,
// filled (login) and started; the thread's results are read only after
// Running() turned false.
class LDAPSync {
 public:
  LDAPSync(int16_t domainId, std::string domainName);
  ~LDAPSync();
  LDAPSync(const LDAPSync&) = delete;
  LDAPSync& operator=(const LDAPSync&) = delete;

  // The login of the directory (the domain's, resolved for Windows use).
  void SetLogin(std::string userName, std::string password);
  // Starts the work on its own thread; the running flag is set before it
  // returns.
  void Start();
  bool Running() const { return running_.load(std::memory_order_acquire); }
  // Waits up to `limit` (real time) for the work to end; true when it has.
  bool WaitDone(std::chrono::milliseconds limit);
  // Joins the finished thread.
  void Join();
  // Leaves the thread to end by itself; it keeps this object alive (shared)
  // until then.
  static void Abandon(std::shared_ptr<LDAPSync> sync);

  // The work itself, on the calling thread: 1 searched, kDirectorySyncFailed
  // when the directory could not be reached, bound or searched (see
  // FailureReason), -2 when an error was raised.
  int32_t Synchronise();

  int32_t Result() const { return result_; }
  int32_t ComputerCount() const { return computerCount_; }
  int32_t UserCount() const { return userCount_; }
  const std::u16string& ComputerRows() const { return computerRows_; }
  const std::u16string& UserRows() const { return userRows_; }
  const std::string& FailureReason() const { return failureReason_; }
  const std::string& LogText() const { return logText_; }
  int16_t DomainId() const { return domainId_; }

  // Directory threads of the process still running (abandoned ones too).
  static int RunningThreads();

 private:
  int32_t Work();

  int32_t result_ = -2;
  int32_t computerCount_ = 0;
  int32_t userCount_ = 0;
  int16_t domainId_;
  std::atomic<bool> running_{false};
  std::atomic<bool> failed_{false};
  std::string domainName_;
  std::string logText_;
  std::string userName_;
  std::string password_;
  std::u16string computerRows_;
  std::u16string userRows_;
  std::string failureReason_;
  struct Thread;
  std::unique_ptr<Thread> thread_;
};

// Splits "[a|b][c|d]" into "a|b" and "c|d" (UTF-8); text after the last "["
// without its "]" is the last row. Answers 1.
int32_t SplitBracketRows(std::u16string_view rows, std::vector<std::string>& list);
// Splits a row at every "|"; answers the number of fields.
int32_t SplitBarFields(std::string_view row, std::vector<std::string>& list);
// Matches the rows with the live records of the domain that take part in
// directory synchronisation (users by the principal name before its "@",
// computers by "cn", without case): users get "cn" as description,
// computers the role bits their groups name; each match gets its
// directory-member bit and `stamp` as last found in the directory. Rows
// without exactly two fields are skipped. Answers 0.
int32_t ApplyDirectoryRows(EngineData& model, std::u16string_view rows, bool users, int16_t domainId, TimeTag stamp);

struct DirectorySyncTiming {
  Clock* clock = nullptr;  // null: the system clock
  std::chrono::milliseconds poll{2000};
  std::chrono::seconds timeout{120};
  // How long one poll waits in real time for the work before the clock is
  // moved on by the rest of the poll (a manual clock's tests wait briefly).
  std::chrono::milliseconds realWait{2000};
};

// Synchronises one domain: 1 completed; -1 no domain; -3 directory
// synchronisation off; -4 timed out (a domain that was never
// directory-enabled then loses its synchronisation option); -5 the
// directory could not be reached, bound or searched (nothing applied, the
// synchronisation time moves on, "Error: Directory sync error (reason)").
int32_t SyncDirectoryDomain(ScanningEngine& engine, DomainWorkGroup* domain, const DirectorySyncTiming& timing = {});

}  // namespace qv
