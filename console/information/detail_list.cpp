#include "console/information/detail_list.h"

#include <algorithm>

#include "console/framework/tova_order.h"

namespace qv {

void PostDetailedInformation(TovaOrder& record, const std::string& title, std::optional<std::string> html,
                             DateTime when) {
  record.PostCopy(kDetailsGroup, kDetailsTake, DetailedInformation{std::move(html), when, title});
}

bool DetailList::RemoveByTitle(const std::string& title) {
  const auto removed =
      std::erase_if(items_, [&](const Item& item) { return item->title == title; });
  return removed != 0;
}

bool DetailList::TrimToCacheSize(int cacheSize) {
  const std::size_t keep = static_cast<std::size_t>(std::max(cacheSize, 0));
  if (items_.size() <= keep) return false;
  items_.erase(items_.begin(), items_.end() - static_cast<std::ptrdiff_t>(keep));
  return true;
}

void DetailList::Take(Item item, int cacheSize) {
  if (!item) return;
  RemoveByTitle(item->title);
  items_.push_back(std::move(item));
  TrimToCacheSize(cacheSize);
}

bool DetailList::Holds(const DetailedInformation* item) const {
  return std::any_of(items_.begin(), items_.end(), [&](const Item& held) { return held.get() == item; });
}

std::string DetailList::EntryText(const DetailedInformation& item) {
  // "yyyy-MM-dd, hh:mm:ss": the log form "yyyy-mm-dd hh:nn:ss" with a comma.
  std::string when = item.when.SecondsText().value_or(std::string());
  if (when.size() > 10) when = when.substr(0, 10) + "," + when.substr(10);
  return item.title + " (" + when + ")";
}

std::vector<std::string> DetailList::EntryTexts() const {
  std::vector<std::string> texts;
  texts.reserve(items_.size());
  for (auto item = items_.rbegin(); item != items_.rend(); ++item) texts.push_back(EntryText(**item));
  return texts;
}

}  // namespace qv
