#include "console/information/date_menu.h"

#include <array>

namespace qv {

namespace {

constexpr std::array<const char*, 12> kMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};

}  // namespace

std::string DateMenu::MonthCaption(int year, int month) {
  if (month < 1 || month > 12) return std::to_string(year);
  return std::to_string(year) + ", " + kMonthNames[static_cast<std::size_t>(month - 1)];
}

std::size_t DateMenu::ItemCount() const {
  std::size_t count = 0;
  for (const Month& month : months_) count += month.items.size();
  return count;
}

void DateMenu::Add(int64_t node, TimeTag from, uint32_t toRaw) {
  // Without a start there is no month to file the item under (nor a date to
  // choose it by): the node gets no item.
  if (!from.IsSet()) return;
  Item item;
  item.node = node;
  item.caption = from.DateTimeText();
  if (toRaw != kDateMenuStartOnly) item.caption += " -> " + TimeTag::FromRaw(toRaw).DateTimeText();

  const auto civil = from.Decode().ToCivil();
  if (!civil) return;
  const int year = civil->year;
  const int monthNumber = civil->month;
  const int32_t tag = year * 16 + monthNumber;
  Month* month = nullptr;
  for (Month& m : months_) {
    if (m.tag < tag) break;
    if (m.tag == tag) {
      month = &m;
      break;
    }
  }
  if (month == nullptr) {
    months_.insert(months_.begin(), Month{tag, MonthCaption(year, monthNumber), {}});
    month = &months_.front();
  }
  const bool withoutEnd = !TimeTag::FromRaw(toRaw).IsSet();
  if (withoutEnd) {
    month->items.push_back(std::move(item));
  } else {
    month->items.insert(month->items.begin(), std::move(item));
  }
}

}  // namespace qv
