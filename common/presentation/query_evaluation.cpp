#include "common/presentation/query_evaluation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data_events.h"
#include "common/presentation/event_texts.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/pairings.h"
#include "common/records/response_object.h"

namespace qv {
namespace {

constexpr std::uint8_t kUserKindFirst = 64;
constexpr std::uint8_t kUserKindLast = 190;

bool IsUserKind(std::uint8_t kind) { return kind >= kUserKindFirst && kind <= kUserKindLast; }

// The number at the start of the text: leading blanks skipped, "." as the
// decimal point, trailing text ignored; 0 when there is no number.
double LeadingNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  if (start < text.size() && text[start] == '+') ++start;
  double value = 0.0;
  const char* first = text.data() + start;
  const auto result = std::from_chars(first, text.data() + text.size(), value, std::chars_format::general);
  if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
  return value;
}

int CompareBytes(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// 1 when the comparison holds for the difference d (the line fails), else 0.
int Judge(std::uint16_t comparison, double d) {
  switch (comparison) {
    case 1: return d == 0 ? 1 : 0;
    case 2: return d != 0 ? 1 : 0;
    case 3: return d > 0 ? 1 : 0;
    case 4: return d >= 0 ? 1 : 0;
    case 5: return d < 0 ? 1 : 0;
    case 6: return d <= 0 ? 1 : 0;
    default: return 0;  // a comparison the editor does not offer never fails a line
  }
}

int JudgeLine(const MonitorObject& monitor, const std::string& line) {
  // A runner's error line: the query failed, whatever the test says.
  if (line.starts_with("Error: ")) return -1;
  std::string_view value = line;
  const std::size_t bar = line.find("]|");
  if (!line.empty() && line.front() == '[' && bar != std::string::npos) {
    value = std::string_view(line).substr(bar + 2);
    value = value.substr(0, Utf8PrefixLength(value, kQueryValueLimit));
  }
  if (value.empty()) return -1;
  const MonitorQuerySetup& setup = monitor.Image().query;
  double d = 0.0;
  switch (setup.valueKind) {
    case kValueKindNumber:
    case kValueKindDate: d = LeadingNumber(value) - setup.expectedNumber; break;
    case kValueKindOldNumber: d = LeadingNumber(value) - static_cast<double>(setup.expectedBool); break;
    case kValueKindBoolean: {
      const std::string lower = TextTools::ToLowerAscii(value);
      const double truth = (lower == "ok" || lower == "true" || lower == "1") ? 1.0 : 0.0;
      d = truth - (setup.expectedBool != 0 ? 1.0 : 0.0);
      break;
    }
    default: d = CompareBytes(value, monitor.ExpectedText()); break;  // String, and kinds without a rule
  }
  return Judge(setup.comparison, d);
}

// The data value at the counted index (1 = the first value); 0 when missing.
std::int32_t DataAt(const EventObject& event, std::size_t index) {
  return index >= 1 && index <= event.Data().size() ? event.Data()[index - 1] : 0;
}

void PutWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

std::uint32_t GetWord(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t value;
  std::memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}

}  // namespace

std::unique_ptr<EventObject> EvaluateQueryResult(const MonitorObject* monitor, const std::vector<std::string>* lines,
                                                 std::uint32_t sourceId) {
  if (monitor == nullptr || lines == nullptr) return nullptr;
  const auto monitorId = static_cast<std::uint32_t>(monitor->Id());
  const auto lineCount = static_cast<std::int32_t>(lines->size());
  std::unique_ptr<EventObject> event;
  std::string text;
  for (std::size_t index = 0; index < lines->size(); ++index) {
    const std::string& line = (*lines)[index];
    const int result = JudgeLine(*monitor, line);
    if (result == 0) continue;
    if (!event) {
      event = std::make_unique<EventObject>(monitorId, sourceId, false, monitor->Kind());
      event->AppendValue(0);
      event->AppendValue(-1);
      event->AppendValue(lineCount);
    }
    text += "{" + line + "}";
    event->AppendValue(static_cast<std::int32_t>(index));
    event->AppendValue(result);
    event->SetWord20(event->Word20() + 1);
  }
  if (event) {
    event->SetText(text);
    return event;
  }
  if (lineCount == 1) return nullptr;
  event = std::make_unique<EventObject>(monitorId, sourceId, false, monitor->Kind());
  if (lineCount >= 2) {
    event->SetData({1, 0, lineCount});
    event->SetFlags(kEventFlagNotification | kEventFlagNotificationKind);
  } else {
    event->SetData({0, -1, 0});
  }
  return event;
}

int EvaluateResponseTrigger(const ResponseObject* response, const MonitorObject* monitor, std::int16_t domainId,
                            const Pairings* pairings, DateTime now, const EventObject* event) {
  if (event == nullptr || monitor == nullptr || response == nullptr) return 0;
  if (monitor->HasOption(kMonitorNoProcessResponses) && response->Kind() == kResponseKindProcess) return 0;
  if (monitor->HasOption(kMonitorNoMailResponses) && response->Kind() == kResponseKindMail) return 0;
  if (response->HasOption(kResponsePaused) || response->HasOption(kResponseTemplate) ||
      response->HasOption(kResponseDeleted) || event->HasFlag(kEventFlagIgnored)) {
    return 0;
  }
  if (IsUserKind(event->Kind()) && response->HasOption(kResponseIgnoreUserEvents)) return 0;
  if (event->Kind() < kUserKindFirst && response->HasOption(kResponseIgnoreDeviceEvents)) return 0;

  int count = 0;
  if (event->HasFlag(kEventFlagClearingPass)) {
    count = response->Kind() == kResponseKindMail ? 1 : 0;
  } else {
    const ResponseImage& r = response->Image();
    const bool severity = event->EffectiveSeverity(monitor->Image().severity) >= static_cast<int>(r.severity);
    const bool occurrence = static_cast<int>(event->Occurrences()) >= static_cast<int>(r.occurrence);
    const double minutes = std::floor((now.Value() - event->Time().Decode().Value()) * 1440.0 + 1e-7);
    const bool age = minutes >= static_cast<double>(r.duration);
    const bool timeout = event->HasFlag(kEventFlagTimeout);
    const bool useSeverity = response->HasOption(kResponseTriggerSeverity);
    const bool useOccurrence = response->HasOption(kResponseTriggerOccurrence);
    const bool useAge = response->HasOption(kResponseTriggerDuration);
    if (useSeverity && severity) ++count;
    if (useOccurrence && occurrence) ++count;
    if (useAge && age) ++count;
    if (response->HasOption(kResponseTriggerEventFlag) && timeout) ++count;
    if (response->HasOption(kResponseAllConditions) &&
        ((useSeverity && !severity) || (useOccurrence && !occurrence) || (useAge && !age))) {
      return 0;
    }
  }
  if (count != 0 && response->HasOption(kResponseApprovedPairsOnly)) {
    const auto nodeId = static_cast<std::int32_t>(event->Source() & kEventSourceIdMask);
    const std::int16_t responseId = response->Id();
    const std::int16_t monitorId = monitor->Id();
    const bool approved = Pairings::Contains(pairings, nodeId, false, responseId, monitorId) ||
                          Pairings::Contains(pairings, domainId, true, responseId, monitorId) ||
                          Pairings::Contains(pairings, 0, false, responseId, monitorId);
    if (!approved) return 0;
  }
  return count;
}

int ApplyMonitorResponseSelection(bool domainMark, std::int32_t targetId, Pairings* pairings,
                                  const std::vector<MonitorResponseItem>& responseItems,
                                  const std::vector<MonitorResponseItem>& monitorItems, const std::uint16_t* pairList,
                                  std::int16_t* responseIds, std::int16_t* monitorIds) {
  const int monitorCapacity = domainMark ? kDomainListSize : kNodeMonitorListSize;
  const int responseCapacity = domainMark ? kDomainListSize : kNodeResponseListSize;
  if (monitorIds != nullptr) std::fill_n(monitorIds, monitorCapacity, std::int16_t{0});
  if (responseIds != nullptr) std::fill_n(responseIds, responseCapacity, std::int16_t{0});

  int count = std::max(0, Pairings::RemoveId(pairings, targetId, domainMark));

  const auto copyIds = [domainMark](const std::vector<MonitorResponseItem>& items, std::int16_t* ids, int capacity) {
    if (ids == nullptr) return;
    int used = 0;
    for (const MonitorResponseItem& item : items) {
      if (used == capacity) break;
      if (item.inherited != domainMark) continue;
      ids[used++] = static_cast<std::int16_t>(item.id);
    }
  };
  copyIds(monitorItems, monitorIds, monitorCapacity);
  copyIds(responseItems, responseIds, responseCapacity);

  if (pairList != nullptr) {
    const std::uint16_t pairs = pairList[0];
    for (std::uint16_t i = 0; i < pairs; ++i) {
      const std::uint16_t monitorId = pairList[1 + 2 * i];
      const std::uint16_t responseId = pairList[2 + 2 * i];
      if (SystemTools::FindMonitorResponseItem(monitorItems, monitorId) < 0 ||
          SystemTools::FindMonitorResponseItem(responseItems, responseId) < 0) {
        continue;
      }
      if (Pairings::Add(pairings, targetId, domainMark, static_cast<std::int16_t>(responseId),
                        static_cast<std::int16_t>(monitorId)) == 1) {
        ++count;
      }
    }
  }
  return count;
}

int AppendEventEntry(const EventObject& event, std::vector<std::uint8_t>& record) {
  if (record.size() < kEventsRecordHeadSize) {
    record.assign(kEventsRecordGrowth, 0);
    PutWord(record, 8, static_cast<std::uint32_t>(kEventsRecordGrowth));
    PutWord(record, 12, static_cast<std::uint32_t>(kEventsRecordHeadSize));
  }
  const std::vector<std::int32_t>& values = event.Data();
  const std::string& text = event.Text();
  const std::size_t length = kEventEntryHeadSize + 4 * values.size() + text.size();
  std::size_t used = GetWord(record, 12);
  if (used < kEventsRecordHeadSize || used > record.size()) used = kEventsRecordHeadSize;
  while (record.size() - used < length) record.resize(record.size() + kEventsRecordGrowth, 0);
  PutWord(record, 8, static_cast<std::uint32_t>(record.size()));

  std::uint8_t* entry = record.data() + used;
  const auto entryLength = static_cast<std::uint32_t>(length);
  std::memcpy(entry, &entryLength, 4);
  const auto image = event.Image().ToBytes();
  std::memcpy(entry + 4, image.data(), image.size());
  if (!values.empty()) std::memcpy(entry + kEventEntryHeadSize, values.data(), 4 * values.size());
  if (!text.empty()) std::memcpy(entry + kEventEntryHeadSize + 4 * values.size(), text.data(), text.size());
  PutWord(record, 12, static_cast<std::uint32_t>(used + length));
  return 1;
}

std::uint64_t EventStatisticValue(const EventObject& event) {
  const bool hasData = !event.Data().empty();
  switch (event.Kind()) {
    case kMonitorKindPort:
    case kMonitorKindSnmp:
    case kMonitorKindWmi:
      if (!hasData) return event.HasFlag(kEventFlagOffline) ? (1ull << 33) - 1 : (1ull << 33) - 2;
      if (event.Kind() == kMonitorKindPort) return event.Data().size();
      return (1ull << 32) + event.Word20();
    case kMonitorKindNotification:
      if (event.Data().size() < 2) return 0;
      return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(DataAt(event, 2))) << 16) |
             static_cast<std::uint32_t>(DataAt(event, 1)) | (0xBFull << 32);
    default: return 0;
  }
}

bool IsRepeatOf(const EventObject& newer, const EventObject& earlier) {
  if (newer.MonitorId() != earlier.MonitorId() || newer.Source() != earlier.Source() ||
      newer.HasFlag(kEventFlagTimeout) != earlier.HasFlag(kEventFlagTimeout) || newer.Text() != earlier.Text()) {
    return false;
  }
  if (IsNotificationEvent(newer) || IsNotificationEvent(earlier)) return false;
  const std::vector<std::int32_t>& a = newer.Data();
  const std::vector<std::int32_t>& b = earlier.Data();
  if (IsUserKind(newer.Kind()) || a.empty() || b.empty() || a.size() != b.size()) return true;
  if (newer.Kind() == kMonitorKindDiskMemory) {
    return DataAt(newer, 1) == DataAt(earlier, 1) && DataAt(newer, 3) == DataAt(earlier, 3) &&
           DataAt(newer, 5) == DataAt(earlier, 5);
  }
  return a == b;
}

int MergeRepeatedEvents(std::vector<std::unique_ptr<EventObject>>& newEvents,
                        std::vector<std::unique_ptr<EventObject>>& earlierEvents) {
  constexpr std::uint32_t kCarried = kEventFlagIgnored | kEventFlagCarried30;
  // A repeat has the same monitor and source: each new event looks only at
  // the earlier events of its pair, in list order, so the step stays linear
  // in the number of events.
  const auto pairKey = [](const EventObject& e) {
    return (static_cast<std::uint64_t>(e.MonitorId()) << 32) | e.Source();
  };
  std::unordered_map<std::uint64_t, std::vector<EventObject*>> earlierByPair;
  earlierByPair.reserve(earlierEvents.size());
  for (const auto& earlier : earlierEvents) {
    if (earlier) earlierByPair[pairKey(*earlier)].push_back(earlier.get());
  }
  int merged = 0;
  for (const auto& fresh : newEvents) {
    if (!fresh || IsNotificationEvent(*fresh)) continue;
    const auto bucket = earlierByPair.find(pairKey(*fresh));
    if (bucket == earlierByPair.end()) continue;
    for (EventObject* earlier : bucket->second) {
      if (!IsRepeatOf(*fresh, *earlier)) continue;
      fresh->SetFlags((fresh->Flags() & ~kCarried) | (earlier->Flags() & kCarried) | kEventFlagRepeated);
      fresh->SetTime(earlier->Time());
      const std::uint8_t count = earlier->Occurrences();
      fresh->SetOccurrences(count == 255 ? 255 : static_cast<std::uint8_t>(count + 1));
      earlier->SetFlag(kEventFlagRepeated, true);
      ++merged;
      break;
    }
  }
  return merged;
}

}  // namespace qv
