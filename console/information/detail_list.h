// The detail list window's items (TDetails without its widgets). A window
// hands the viewer a detail text by posting an order of group 19, command 1,
// whose payload is a DetailedInformation (PostDetailedInformation builds
// it). The viewer keeps the items oldest first: a newer item replaces the
// older ones of the same title, and at most "DetailsItemCount" stay.
//
// An item is shared between the order that carries it and the viewer that
// takes it, so an order no window takes frees it, and so does the viewer
// when it drops the item. The content never leaves the process: rich text
// as HTML for the viewer's rich edit (none shows an empty text).
//
// User-interface thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"

namespace qv {

class TovaOrder;

// The group and commands of the detail list window.
inline constexpr int kDetailsGroup = 19;
inline constexpr int kDetailsTake = 1;
inline constexpr int kDetailsHide = 10;
inline constexpr int kDetailsShow = 11;

struct DetailedInformation {
  std::optional<std::string> content;  // HTML; none shows an empty text
  DateTime when;                       // the moment the detail belongs to
  std::string title;                   // a newer item replaces older ones of this title
};

// Posts {19, 1} with a new item as the order's payload (data points at it).
void PostDetailedInformation(TovaOrder& record, const std::string& title, std::optional<std::string> html,
                             DateTime when);

class DetailList {
 public:
  using Item = std::shared_ptr<const DetailedInformation>;

  // Removes the items of the title (exact, case-sensitive); whether any was.
  bool RemoveByTitle(const std::string& title);
  // Drops the oldest items while more than `cacheSize` are held; whether
  // any was dropped.
  bool TrimToCacheSize(int cacheSize);
  // Takes an item: the older ones of its title go, it is appended, and the
  // list is trimmed to `cacheSize`.
  void Take(Item item, int cacheSize);

  const std::vector<Item>& Items() const { return items_; }
  std::size_t Count() const { return items_.size(); }
  Item Newest() const { return items_.empty() ? nullptr : items_.back(); }
  bool Holds(const DetailedInformation* item) const;

  // The drop-down entries, newest first: title + " (yyyy-MM-dd, hh:mm:ss)".
  std::vector<std::string> EntryTexts() const;
  static std::string EntryText(const DetailedInformation& item);
  // Status panel 0: the count + " items".
  std::string CountText() const { return std::to_string(items_.size()) + " items"; }

 private:
  std::vector<Item> items_;  // oldest first
};

}  // namespace qv
