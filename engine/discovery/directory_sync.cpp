#include "engine/discovery/directory_sync.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "common/base/fixed_text.h"
#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"
#include "engine/discovery/directory_connection.h"
#include "interface_library/directory/directory_filter.h"

namespace qv {
namespace {

std::atomic<int> runningThreads{0};

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// The thread and what the service thread waits on.
struct LDAPSync::Thread {
  std::thread thread;
  std::mutex lock;
  std::condition_variable done;
};

LDAPSync::LDAPSync(int16_t domainId, std::string domainName)
    : domainId_(domainId), domainName_(std::move(domainName)), thread_(std::make_unique<Thread>()) {}

LDAPSync::~LDAPSync() {
  if (thread_ && thread_->thread.joinable()) {
    // Only the thread itself can hold the last reference of an abandoned
    // object: it may not join itself.
    if (thread_->thread.get_id() == std::this_thread::get_id()) {
      thread_->thread.detach();
    } else {
      thread_->thread.join();
    }
  }
}

void LDAPSync::SetLogin(std::string userName, std::string password) {
  userName_ = std::move(userName);
  password_ = std::move(password);
}

void LDAPSync::Start() {
  running_.store(true, std::memory_order_release);
  ++runningThreads;
  thread_->thread = std::thread([this] {
    result_ = Synchronise();
    {
      std::lock_guard<std::mutex> hold(thread_->lock);
      running_.store(false, std::memory_order_release);
    }
    thread_->done.notify_all();
    --runningThreads;
  });
}

bool LDAPSync::WaitDone(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> hold(thread_->lock);
  return thread_->done.wait_for(hold, limit, [this] { return !running_.load(std::memory_order_acquire); });
}

void LDAPSync::Join() {
  if (thread_->thread.joinable()) thread_->thread.join();
}

void LDAPSync::Abandon(std::shared_ptr<LDAPSync> sync) {
  // The thread takes over a reference, so the object lives until the work
  // ends; the thread is detached and frees it then.
  LDAPSync* raw = sync.get();
  std::thread& thread = raw->thread_->thread;
  if (!thread.joinable()) return;
  ++runningThreads;
  std::thread keeper([owned = std::move(sync)]() mutable {
    {
      std::unique_lock<std::mutex> hold(owned->thread_->lock);
      owned->thread_->done.wait(hold, [&] { return !owned->Running(); });
    }
    owned->Join();
    owned.reset();
    --runningThreads;
  });
  keeper.detach();
}

int LDAPSync::RunningThreads() { return runningThreads.load(); }

int32_t LDAPSync::Synchronise() {
  try {
    return Work();
  } catch (const std::exception& e) {
    failed_ = true;
    logText_ += "Scanning failure. ";
    failureReason_ = e.what();
    return -2;
  }
}

int32_t LDAPSync::Work() {
  logText_ += "LDAP Connector loaded. ";
  auto directory = ConnectDomainDirectory(domainName_, userName_, password_);
  password_.clear();
  if (!directory) {
    logText_ += domainName_ + ": Could not connect to a directory server. ";
    failureReason_ = directory.GetStatus().Text();
    return kDirectorySyncFailed;
  }
  const auto search = [&](int kind, const std::vector<std::string>& attributes, std::u16string& rows,
                          int32_t& count) -> bool {
    auto filter = SearchFilterOfKind(kind, "", "");
    if (!filter) {
      failureReason_ = filter.GetStatus().Text();
      return false;
    }
    std::u16string found;
    auto rowCount = SearchDirectoryRows(*directory->connection, directory->base, *filter, attributes, found);
    if (!rowCount) {
      failureReason_ = rowCount.GetStatus().Text();
      return false;
    }
    if (*rowCount > 0) {
      count = *rowCount;
      rows = std::move(found);
    }
    return true;
  };
  // The user search runs whatever the computer search found: a directory
  // without computer objects still syncs its users.
  if (!search(1, {"cn", "memberOf"}, computerRows_, computerCount_) ||
      !search(0, {"cn", "userPrincipalName"}, userRows_, userCount_)) {
    computerRows_.clear();
    userRows_.clear();
    computerCount_ = 0;
    userCount_ = 0;
    return kDirectorySyncFailed;
  }
  logText_ += "Closing LDAP connector. ";
  return 1;
}

int32_t SplitBracketRows(std::u16string_view rows, std::vector<std::string>& list) {
  std::size_t at = 1;  // past the opening bracket
  while (at < rows.size()) {
    const std::size_t close = rows.find(u']', at);
    if (close == std::u16string_view::npos) {
      list.push_back(Utf16ToUtf8(rows.substr(at)));
      break;
    }
    list.push_back(Utf16ToUtf8(rows.substr(at, close - at)));
    at = close + 2;  // past "]" and the next "["
  }
  return 1;
}

int32_t SplitBarFields(std::string_view row, std::vector<std::string>& list) {
  int32_t count = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = row.find('|', start);
    list.emplace_back(row.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    ++count;
    if (bar == std::string_view::npos) return count;
    start = bar + 1;
  }
}

int32_t ApplyDirectoryRows(EngineData& model, std::u16string_view rows, bool users, int16_t domainId, TimeTag stamp) {
  std::vector<std::string> list;
  SplitBracketRows(rows, list);
  for (const std::string& row : list) {
    std::vector<std::string> fields;
    if (SplitBarFields(row, fields) != 2) continue;
    std::string key;
    if (users) {
      const std::size_t at = fields[1].find('@');
      if (at != std::string::npos) key = LowerAscii(fields[1].substr(0, at));
    } else {
      key = LowerAscii(fields[0]);
    }
    if (key.empty()) continue;
    DynamicData* match = nullptr;
    for (DynamicData* node = users ? model.FirstUser() : model.FirstDevice(); node != nullptr; node = node->Next()) {
      if (node->IsDeleted() || (node->optionsA & kDdOptionDirectoryLookup) == 0 ||
          static_cast<int16_t>(node->basic.domainId) != domainId || !EqualsIgnoringCase(node->Name(), key)) {
        continue;
      }
      match = node;
      break;
    }
    if (match == nullptr) continue;
    if (users) {
      match->SetDescription(fields[0]);
    } else {
      if (fields[1].find(kMailServerRoleMarker) != std::string::npos) match->basic.hardwareBits |= kDdRoleMailServer;
      if (fields[1].find(kLicenceServerRoleMarker) != std::string::npos) {
        match->basic.hardwareBits |= kDdRoleLicenceServer;
      }
    }
    match->flags |= kDdUserInDirectory;
    match->lastInDirectory = stamp;
  }
  return 0;
}

int32_t SyncDirectoryDomain(ScanningEngine& engine, DomainWorkGroup* domain, const DirectorySyncTiming& timing) {
  if (domain == nullptr) return -1;
  const std::string name = domain->Name();
  if ((domain->optionsA & kDwgOptionDirectory) == 0) {
    WriteEngineLog(engine, 9, 0, nullptr, false, name + ": LDAP sync disabled.");
    return -3;
  }
  const TimeTag stamp = engine.StartStamp();
  const bool enabled = (domain->flags & kDwgDirectoryEnabled) != 0;
  if (!enabled) {
    domain->lastSync = stamp;
    WriteEngineLog(engine, 4, 0, nullptr, false, name + ": Not known as a LDAP directory.");
  }
  // The directory is reached by the domain's full name; the log names it short.
  auto sync = std::make_shared<LDAPSync>(domain->id, domain->FullName());
  std::u16string password;
  std::u16string userName;
  engine.Model().ResolveSecurityObject(static_cast<int32_t>(domain->loginId), kLoginKindDomainDefault, false, false,
                                       true, &password, &userName, nullptr);
  sync->SetLogin(Utf16ToUtf8(userName), Utf16ToUtf8(password));

  Clock& clock = timing.clock != nullptr ? *timing.clock : SystemClock();
  WriteEngineLog(engine, 5, 0, nullptr, false, "LDAP scan (" + name + "): Start");
  const Clock::TimePoint start = clock.Steady();
  sync->Start();
  bool completed = false;
  for (int poll = 1;; ++poll) {
    const Clock::TimePoint pollStart = clock.Steady();
    if (sync->WaitDone(timing.realWait)) {
      completed = true;
      break;
    }
    const Clock::Duration spent = clock.Steady() - pollStart;
    if (spent < timing.poll) clock.SleepFor(timing.poll - spent);
    if (!sync->Running()) {
      completed = true;
      break;
    }
    if (std::chrono::duration_cast<std::chrono::seconds>(clock.Steady() - start) > timing.timeout) {
      WriteEngineLog(engine, 5, 0, nullptr, false, "LDAP scan (" + name + "): Timeout!");
      break;
    }
    if (poll % 5 == 0) engine.Message("LDAP - " + name + " " + std::to_string(poll));
  }

  if (!completed) {
    LDAPSync::Abandon(std::move(sync));
    if (enabled) {
      WriteEngineLog(engine, 2, 2, nullptr, false, "Error: Directory sync error");
    } else {
      WriteEngineLog(engine, 2, 2, nullptr, false,
                     "Error: Directory sync error. Sync will be disabled for this domain (" + name + ")");
      domain->optionsA &= ~kDwgOptionDirectory;
    }
    return -4;
  }
  sync->Join();
  if (sync->Result() < 0) {
    // Nothing is applied: the records keep their dates, and the obsolete
    // marking does not run on them.
    domain->lastSync = stamp;
    const std::string reason = sync->FailureReason().empty() ? "failure " + std::to_string(sync->Result())
                                                             : sync->FailureReason();
    WriteEngineLog(engine, 2, 2, nullptr, false, "Error: Directory sync error (" + reason + ")");
    return kDirectorySyncFailed;
  }
  WriteEngineLog(engine, 5, 0, nullptr, false, "LDAP scan (" + name + "): Complete");
  domain->directoryComputers = static_cast<uint16_t>(std::min<int32_t>(sync->ComputerCount(), 0xFFFF));
  domain->directoryUsers = static_cast<uint16_t>(std::min<int32_t>(sync->UserCount(), 0xFFFF));
  if (!sync->ComputerRows().empty()) {
    ApplyDirectoryRows(engine.Model(), sync->ComputerRows(), false, domain->id, stamp);
    if ((domain->flags & kDwgDirectoryEnabled) == 0) {
      WriteEngineLog(engine, 4, 5, nullptr, false, name + ": LDAP domain");
      domain->flags |= kDwgDirectoryEnabled;
    }
  }
  if (!sync->UserRows().empty()) ApplyDirectoryRows(engine.Model(), sync->UserRows(), true, domain->id, stamp);
  domain->lastSync = stamp;
  return 1;
}

}  // namespace qv
