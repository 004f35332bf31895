// The four orders of the main window's event feed ("SortInformation" 0 to
// 3): each answers whether entry a goes before entry b. All four are strict
// orderings: entries equal in the key go by their arrival sequence number.
//  0 EventFeedBySequence: arrival order (the difference of the sequence
//    numbers, so the order holds across a wrap of the counter);
//  1 EventFeedByTime: the raw TimeTag values, earlier first;
//  2 EventFeedByKind: the higher kind first;
//  3 EventFeedByDevice: by device or user name, locale-aware, ascending.
// Pure functions.
#pragma once

#include "common/mount/news_list.h"

namespace qv {

bool EventFeedBySequence(const NewsEntry& a, const NewsEntry& b);
bool EventFeedByTime(const NewsEntry& a, const NewsEntry& b);
bool EventFeedByKind(const NewsEntry& a, const NewsEntry& b);
bool EventFeedByDevice(const NewsEntry& a, const NewsEntry& b);

using EventFeedOrder = bool (*)(const NewsEntry&, const NewsEntry&);
// The order of a "SortInformation" value; the sequence for any other.
EventFeedOrder EventFeedOrderOf(int sortInformation);

}  // namespace qv
