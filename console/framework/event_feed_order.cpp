#include "console/framework/event_feed_order.h"

#include <cstring>
#include <string>

namespace qv {

bool EventFeedBySequence(const NewsEntry& a, const NewsEntry& b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a.number) - static_cast<uint32_t>(b.number)) < 0;
}

bool EventFeedByTime(const NewsEntry& a, const NewsEntry& b) {
  if (a.time != b.time) return a.time < b.time;
  return EventFeedBySequence(a, b);
}

bool EventFeedByKind(const NewsEntry& a, const NewsEntry& b) {
  if (a.kind != b.kind) return a.kind > b.kind;
  return EventFeedBySequence(a, b);
}

bool EventFeedByDevice(const NewsEntry& a, const NewsEntry& b) {
  const int order = std::strcoll(a.name.c_str(), b.name.c_str());
  if (order != 0) return order < 0;
  if (a.name != b.name) return a.name < b.name;  // equal under the locale, yet different
  return EventFeedBySequence(a, b);
}

EventFeedOrder EventFeedOrderOf(int sortInformation) {
  switch (sortInformation) {
    case 1:
      return EventFeedByTime;
    case 2:
      return EventFeedByKind;
    case 3:
      return EventFeedByDevice;
    default:
      return EventFeedBySequence;
  }
}

}  // namespace qv
