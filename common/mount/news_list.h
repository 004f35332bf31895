// The console's event feed: NewsEntry is one news item (information, errors,
// scan issues, events, notifications) of a scan cycle; NewsList holds the
// items of the last days with three graphs ("Users", "Devices", "Scan time
// (sec)", one point per scan cycle). LoadHistory fills a list from the scan
// history records of a database (ScanHistoryRecord, docs/database_format.md),
// newest first, a few records per call, until the list's window (the week
// before the database's last scan) is covered.
//
// Thread-safety: the mount thread writes a list only inside the list's lock
// (LoadHistory, SetLatestScan, Clear); the user-interface thread reads it
// between Lock and Unlock. The lock ranks after the mount thread's own
// locks (lock_order.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lock_order.h"
#include "common/mount/mount_codes.h"
#include "common/presentation/graph_engine.h"
#include "platform/status.h"

namespace qv {

class YDB_DataBaseEngine;

// News kinds.
inline constexpr int32_t kNewsInformation = 1;
inline constexpr int32_t kNewsError = 2;
inline constexpr int32_t kNewsScanIssue = 3;
inline constexpr int32_t kNewsDomainInformation = 5;
inline constexpr int32_t kNewsDomainError = 6;
inline constexpr int32_t kNewsUserInformation = 7;
inline constexpr int32_t kNewsUserError = 8;
inline constexpr int32_t kNewsDeviceInformation = 9;
inline constexpr int32_t kNewsDeviceError = 10;
inline constexpr int32_t kNewsEvent = 20;
inline constexpr int32_t kNewsNotification = 30;

// The history window: a week.
inline constexpr double kHistoryWindowDays = 7.0;
// Points older than the cutoff are added only while "Devices" has fewer.
inline constexpr std::size_t kHistoryPointFloor = 1000;
// The head of a scan history record, in words.
inline constexpr uint32_t kHistoryHeadWords = 13;
// A scan history record is never read larger than this.
inline constexpr uint64_t kHistoryMaxRecordBytes = 16ull << 20;

class NewsEntry {
 public:
  // Events (kind 20) and notifications (kind 30) take the stored line as
  // `text` and build their texts from its fields; other kinds keep `text`.
  NewsEntry(std::string_view text, uint32_t time, int32_t number, int32_t kind);

  std::string KindText() const;
  int32_t ImageIndex() const;
  // The text and image index of a kind; false (and "N/A", -1) for an
  // unknown kind.
  static bool KindInfo(int32_t kind, std::string& text, int32_t& image);

  std::string text;     // what the main window shows
  std::string name;     // the device or user of an event or notification
  std::string rawLine;  // the stored line of an event or notification
  int32_t number = 0;   // running number within the list
  int32_t kind = 0;
  uint32_t time = 0;  // TimeTag of the scan cycle
};

// Splits a stored event line at ";"; a field may be enclosed in double
// quotes (a doubled quote inside stands for one).
std::vector<std::string> SplitNewsFields(std::string_view line);

class NewsList {
 public:
  NewsList();
  ~NewsList();
  NewsList(const NewsList&) = delete;
  NewsList& operator=(const NewsList&) = delete;

  // For a reader on another thread: false when the list is already held
  // through Lock; otherwise takes the lock and answers true.
  bool Lock();
  void Unlock();
  // The list's lock itself, for the loader.
  OrderedMutex& Mutex() { return mutex_; }

  // Whether more history should be loaded (lock held).
  bool NeedsLoad() const;
  // The TimeTag a week before the newest loaded scan, or a week before now.
  uint32_t LoadCutoff() const;
  // Sorts each graph's points, views all of them and keeps each graph's
  // last value as the latest value.
  void FinishGraphs();
  // Under the lock: frees entries and graphs, zeroes locators, values,
  // counter and times, sets the changed mark.
  void Clear();
  // Under the lock: the database's last scan, and the window start a week
  // before it. A newer last scan lets loading go on.
  void SetLatestScan(uint32_t latestScan);

  // Reads the changed mark and clears it (lock held).
  bool TakeChanged() {
    const bool was = changed;
    changed = false;
    return was;
  }

  // ---- the list (guarded by the lock) ----
  uint64_t oldestLocator = 0;
  uint64_t continuationLocator = 0;  // the record before the oldest loaded; 0 none
  uint64_t newestLocator = 0;
  bool changed = false;
  int32_t latestDevices = 0;
  int32_t latestUsers = 0;
  int32_t latestScanSeconds = 0;
  int32_t entryCounter = 0;
  uint32_t continuationSize = 0;  // in words
  uint32_t oldestScan = 0;        // TimeTags
  uint32_t newestScan = 0;
  uint32_t windowStart = 0;
  uint32_t latestScan = 0;
  // Set when the history cannot grow any more (everything wanted is loaded,
  // or a record could not be read): loading pauses until the window moves,
  // so that a damaged record is not read again on every pass.
  bool complete = false;
  // Why the last load failed (an error raised while loading); ok otherwise.
  Status lastFailure;
  std::unique_ptr<GraphEngine> usersGraph;
  std::unique_ptr<GraphEngine> devicesGraph;
  std::unique_ptr<GraphEngine> scanTimeGraph;
  std::vector<NewsEntry> entries;

 private:
  void ClearUnlocked();

  OrderedMutex mutex_{LockRank::kFeed};
  bool held_ = false;
};

// Loads up to `most` history records into the list, starting at the newest
// record (its locator and size in words, as the settings block keeps them).
// Answers kHistoryComplete, kHistoryNothingToLoad, kHistoryError (the
// error's text is kept in the list's lastFailure) or kHistoryStopped (the
// record limit, a failed read, or the window start; mount_codes.h). Takes
// the list's lock. `recordsRead`, when given, receives how many
// records were read.
int32_t LoadHistory(NewsList& list, YDB_DataBaseEngine& engine, uint64_t newestLocator, uint32_t newestSizeWords,
                    int most, int* recordsRead = nullptr);

// The TimeTag `days` before a TimeTag (0 when the tag is not set).
uint32_t TimeTagDaysBefore(uint32_t tag, double days);
// Whether TimeTag a lies before b; an unset tag lies before every set one.
bool TimeTagBefore(uint32_t a, uint32_t b);

}  // namespace qv
