#include "common/mount/news_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "common/base/time_tag.h"
#include "common/database/ydb_database_engine.h"
#include "platform/date_time.h"

namespace qv {

namespace {

struct KindRow {
  int32_t kind;
  const char* text;
  int32_t image;
};

constexpr KindRow kKinds[] = {
    {kNewsInformation, "Information", 6},
    {kNewsError, "Error", 5},
    {kNewsScanIssue, "Scan issue", 9},
    {kNewsDomainInformation, "Domain information", 29},
    {kNewsDomainError, "Domain error", 17},
    {kNewsUserInformation, "User information", 115},
    {kNewsUserError, "User error", 118},
    {kNewsDeviceInformation, "Device information", 59},
    {kNewsDeviceError, "Device error", 61},
    {kNewsEvent, "Event", 7},
    {kNewsNotification, "Notification", 40},
};

// A TimeTag as a date-time for comparisons; unset tags come first.
double TagValue(uint32_t tag) {
  const TimeTag t = TimeTag::FromRaw(tag);
  if (!t.IsSet()) return -1e300;
  return t.Decode().Value();
}

bool Before(uint32_t a, uint32_t b) { return TagValue(a) < TagValue(b); }

std::string RemoveAll(std::string text, std::string_view what) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

uint32_t Word(const std::vector<uint8_t>& buffer, size_t index) {
  uint32_t w;
  std::memcpy(&w, buffer.data() + index * 4, 4);
  return w;
}

}  // namespace

bool TimeTagBefore(uint32_t a, uint32_t b) { return Before(a, b); }

uint32_t TimeTagDaysBefore(uint32_t tag, double days) {
  const TimeTag t = TimeTag::FromRaw(tag);
  if (!t.IsSet()) return 0;
  return TimeTag::Pack(DateTime(t.Decode().Value() - days));
}

// ---- NewsEntry ----

std::vector<std::string> SplitNewsFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    std::string field;
    if (at < line.size() && line[at] == '"') {
      ++at;
      while (at < line.size()) {
        if (line[at] == '"') {
          if (at + 1 < line.size() && line[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field += line[at++];
      }
      // Anything between the closing quote and the separator belongs to the field.
      while (at < line.size() && line[at] != ';') field += line[at++];
    } else {
      while (at < line.size() && line[at] != ';') field += line[at++];
    }
    fields.push_back(std::move(field));
    if (at >= line.size()) break;
    ++at;  // the ";"
  }
  return fields;
}

NewsEntry::NewsEntry(std::string_view given, uint32_t time_, int32_t number_, int32_t kind_)
    : number(number_), kind(kind_), time(time_) {
  if (kind != kNewsEvent && kind != kNewsNotification) {
    text = std::string(given);
    return;
  }
  rawLine = std::string(given);
  // The engine's event log line: 0 time, 1 first time, 2 source, 3 monitor id,
  // 4 monitor name, 5 monitor kind, 6 description, 7 severity, 8 user event,
  // 9 notification, 10 subject, 11 response name, 12 response kind, ...
  const std::vector<std::string> f = SplitNewsFields(given);
  if (!given.empty() && given[0] == '"' && f.size() > 10) {
    const bool notification = f[9] == "1";
    const std::string word = notification ? "Notification" : "Event";
    name = f[2];
    if (notification) {
      text = f[10];
      return;
    }
    text = "'" + f[4] + " (" + f[5] + ")' failed at " + f[0] + " on '" + f[2] + "'.\r\nSeverity level: " + f[7] +
           "\r\n";
    if (f[0] != f[1]) text += "\r\nThe first time the " + Lower(word) + " occurred was at " + f[1] + "\r\n";
    text += "\r\n" + word + " reason:\r\n" + f[10] + "\r\n";
    if (f.size() > 13 && !f[11].empty()) text += "\r\nResponse triggered:\r\n'" + f[11] + " (" + f[12] + ")'";
    return;
  }
  text = kind == kNewsNotification ? RemoveAll(std::string(given), "Notification:\r\n") : std::string(given);
}

bool NewsEntry::KindInfo(int32_t kind, std::string& text, int32_t& image) {
  for (const KindRow& row : kKinds) {
    if (row.kind == kind) {
      text = row.text;
      image = row.image;
      return true;
    }
  }
  text = "N/A";
  image = -1;
  return false;
}

std::string NewsEntry::KindText() const {
  std::string text_;
  int32_t image = 0;
  KindInfo(kind, text_, image);
  return text_;
}

int32_t NewsEntry::ImageIndex() const {
  std::string text_;
  int32_t image = 0;
  KindInfo(kind, text_, image);
  return image;
}

// ---- NewsList ----

NewsList::NewsList() = default;

NewsList::~NewsList() {
  std::lock_guard<OrderedMutex> guard(mutex_);
  ClearUnlocked();
}

bool NewsList::Lock() {
  if (held_) return false;
  mutex_.lock();
  held_ = true;
  return true;
}

void NewsList::Unlock() {
  if (!held_) return;
  held_ = false;
  mutex_.unlock();
}

bool NewsList::NeedsLoad() const {
  if (!TimeTag::FromRaw(latestScan).IsSet()) return false;
  if (complete) return false;
  const bool loaded = newestLocator != 0;
  if (loaded && TagValue(newestScan) - TagValue(oldestScan) > kHistoryWindowDays) {
    return Before(windowStart, oldestScan) || Before(newestScan, latestScan);
  }
  return !loaded || continuationLocator != 0 || Before(newestScan, latestScan);
}

uint32_t NewsList::LoadCutoff() const {
  if (newestLocator != 0 && TimeTag::FromRaw(newestScan).IsSet()) {
    return TimeTagDaysBefore(newestScan, kHistoryWindowDays);
  }
  return TimeTag::Pack(DateTime(DateTime::Now().Value() - kHistoryWindowDays));
}

void NewsList::FinishGraphs() {
  const auto finish = [](GraphEngine* graph, int32_t& latest) {
    if (!graph) return;
    graph->SortPoints();
    graph->SetPointRange(0, 0);
    const double last = graph->LastValue();
    latest = std::isfinite(last) && std::fabs(last) < 2e9 ? static_cast<int32_t>(std::trunc(last)) : 0;
  };
  finish(usersGraph.get(), latestUsers);
  finish(devicesGraph.get(), latestDevices);
  finish(scanTimeGraph.get(), latestScanSeconds);
}

void NewsList::ClearUnlocked() {
  entries.clear();
  usersGraph.reset();
  devicesGraph.reset();
  scanTimeGraph.reset();
  oldestLocator = continuationLocator = newestLocator = 0;
  latestDevices = latestUsers = latestScanSeconds = 0;
  entryCounter = 0;
  continuationSize = 0;
  oldestScan = newestScan = windowStart = latestScan = 0;
  complete = false;
  lastFailure = Status();
  changed = true;
}

void NewsList::Clear() {
  std::lock_guard<OrderedMutex> guard(mutex_);
  ClearUnlocked();
}

void NewsList::SetLatestScan(uint32_t scan) {
  std::lock_guard<OrderedMutex> guard(mutex_);
  latestScan = scan;
  windowStart = TimeTagDaysBefore(scan, kHistoryWindowDays);
  complete = false;
}

// ---- history load ----

int32_t LoadHistory(NewsList& list, YDB_DataBaseEngine& engine, uint64_t newestLocator, uint32_t newestSizeWords,
                    int most, int* recordsRead) {
  if (recordsRead) *recordsRead = 0;
  std::lock_guard<OrderedMutex> guard(list.Mutex());
  list.lastFailure = Status();
  try {
    if (!list.usersGraph) list.usersGraph = std::make_unique<GraphEngine>("Users", 1);
    if (!list.devicesGraph) list.devicesGraph = std::make_unique<GraphEngine>("Devices", 1);
    if (!list.scanTimeGraph) list.scanTimeGraph = std::make_unique<GraphEngine>("Scan time (sec)", 1);
    if (!list.NeedsLoad()) return kHistoryNothingToLoad;

    uint64_t locator = newestLocator;
    uint32_t words = newestSizeWords;
    if (list.newestLocator != 0 && locator == list.newestLocator) {
      locator = list.continuationLocator;
      words = list.continuationSize;
      if (locator == 0) {
        list.complete = true;
        return kHistoryComplete;
      }
    } else {
      list.latestDevices = list.latestUsers = list.latestScanSeconds = 0;
    }

    int32_t result = kHistoryStopped;
    int count = 0;
    std::vector<uint8_t> buffer;
    while (locator != 0) {
      ++count;
      bool stop = count >= most;

      // Read the record: its stated size, bounded by what the file holds.
      uint64_t bound = 0;
      const uint64_t wanted = uint64_t{words} * 4;
      bool readOk = words >= kHistoryHeadWords && engine.RecordSize(locator, bound) > 0 && bound >= 4 &&
                    wanted <= kHistoryMaxRecordBytes;
      const uint64_t size = std::min(wanted, bound);
      if (readOk) {
        buffer.assign(size + 4, 0);
        readOk = engine.ReadRecord(buffer.data(), size, locator) > 0 && size >= kHistoryHeadWords * 4;
      }
      if (recordsRead) ++*recordsRead;
      if (!readOk) {
        list.complete = true;
        break;
      }
      const uint32_t sizeWords = static_cast<uint32_t>(size / 4);
      const uint32_t scan = Word(buffer, 1);
      const uint32_t previousSize = Word(buffer, 2);
      uint64_t previous = 0;
      std::memcpy(&previous, buffer.data() + 12, 8);
      // History runs backwards: a previous locator that is not below this
      // record's would loop, and ends the history here.
      if (previous >= locator) previous = 0;

      const bool windowReached = !Before(list.windowStart, scan);
      if (windowReached) stop = true;

      if (list.newestLocator == 0 || locator < list.oldestLocator) {
        list.oldestLocator = locator;
        list.oldestScan = scan;
        list.continuationLocator = previous;
        list.continuationSize = previousSize;
      }
      if (list.newestLocator == 0 || locator > list.newestLocator) {
        list.newestLocator = locator;
        list.newestScan = scan;
      }

      if (Before(list.LoadCutoff(), scan) || list.devicesGraph->Points().size() < kHistoryPointFloor) {
        const double x = TimeTag::FromRaw(scan).Decode().Value();
        list.devicesGraph->AddPoint(x, Word(buffer, 6));
        list.scanTimeGraph->AddPoint(x, Word(buffer, 8));
        list.usersGraph->AddPoint(x, Word(buffer, 5));
      }

      const uint32_t lines = Word(buffer, 12);
      uint64_t left = sizeWords - kHistoryHeadWords;
      size_t at = kHistoryHeadWords;
      uint32_t taken = 0;
      while (left >= 2) {
        const uint32_t textWords = Word(buffer, at);
        if (textWords < 4 || textWords > left) break;
        const int32_t kind = static_cast<int32_t>(Word(buffer, at + 1));
        const char* text = reinterpret_cast<const char*>(buffer.data() + (at + 2) * 4);
        const size_t textBytes = std::min<uint64_t>(uint64_t{textWords} * 4, buffer.size() - (at + 2) * 4);
        list.entries.emplace_back(std::string_view(text, strnlen(text, textBytes)), scan, list.entryCounter++, kind);
        const uint64_t used = uint64_t{textWords} + 2;
        left = used >= left ? 0 : left - used;
        at += used;
        ++taken;
        if (lines != 0 && taken == lines) break;
      }

      locator = previous;
      words = previousSize;
      if (list.newestLocator >= locator) {
        locator = list.continuationLocator;
        words = list.continuationSize;
        if (!list.NeedsLoad()) {
          result = kHistoryComplete;
          list.complete = true;
          break;
        }
      }
      if (stop) break;
    }
    if (locator == 0 && result == kHistoryStopped && !list.complete) {
      // The walk ran out of records: everything there is has been loaded.
      list.complete = list.continuationLocator == 0;
    }
    list.changed = true;
    list.FinishGraphs();
    return result;
  } catch (const std::exception& e) {
    // Loading pauses until the window moves, as after a failed read; the
    // reason stays with the list for the mount thread's log.
    list.complete = true;
    list.lastFailure = Status(StatusCode::kIo, "", "loading the scan history").WithReason(e.what());
    return kHistoryError;
  }
}

}  // namespace qv
