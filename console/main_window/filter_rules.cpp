#include "console/main_window/filter_rules.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/base/choice_list.h"
#include "common/mount/news_list.h"
#include "console/framework/row_tree.h"
#include "common/records/device_type.h"
#include "common/records/dynamic_data.h"
#include "console/framework/client_setup_data.h"
#include "console/lists/record_list_fill.h"
#include "console/lists/selection_boxes.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {
namespace {

constexpr int32_t kObsoleteBit = 18;

bool Bit(int32_t mask, int bit) { return ((static_cast<uint32_t>(mask) >> bit) & 1u) != 0; }

double Day(DateTime value) { return std::floor(value.Value()); }

// The items as the menu receives them: each goes to the top, so the list
// ends up in the reverse order of these calls.
class TopInserter {
 public:
  explicit TopInserter(int32_t mask) : mask_(mask) {}
  void Separator() { inserted_.push_back({"-", kFilterSeparatorTag, false, -1}); }
  void Item(const std::string& caption, int32_t tag, int image) {
    inserted_.push_back({caption, tag, Bit(mask_, tag % 32), image});
  }
  std::vector<FilterMenuItem> TopDown() const { return {inserted_.rbegin(), inserted_.rend()}; }

 private:
  int32_t mask_;
  std::vector<FilterMenuItem> inserted_;
};

// The online, offline, obsolete and domain-kind items of the device and
// user pages.
void AddStateItems(TopInserter& menu, bool users) {
  menu.Separator();
  if (users) {
    menu.Item("Obsolete", 18, 17);
    menu.Item("Offline", 17, 118);
    menu.Item("Online", 16, 115);
    menu.Separator();
    menu.Item("Directory users", 20, 115);
    menu.Item("Local users", 21, 115);
  } else {
    menu.Item("Obsolete", 18, 17);
    menu.Item("Offline", 17, 62);
    menu.Item("Online", 16, 59);
  }
  menu.Separator();
  menu.Item("Workgroups", 27, 29);
  menu.Item("User defined domains", 25, 30);
  menu.Item("Directory enabled domains", 26, 28);
  if (!users) menu.Item("Default Quorvantis domain", 28, 1);
  menu.Separator();
}

}  // namespace

FilterList FilterListOfPage(int page) {
  switch (page) {
    case kComputersPage:
      return FilterList::kComputer;
    case kUsersPage:
      return FilterList::kUser;
    case kMonitorPage:
      return FilterList::kMonitor;
    case kInformationPage:
      return FilterList::kInformation;
    default:
      return FilterList::kNone;
  }
}

int32_t* FilterMaskOf(ClientSetupData& settings, FilterList list) {
  switch (list) {
    case FilterList::kComputer:
      return &settings.showComputerMask;
    case FilterList::kUser:
      return &settings.showUserMask;
    case FilterList::kMonitor:
      return &settings.monitorMask;
    case FilterList::kInformation:
      return &settings.informationMask;
    case FilterList::kNone:
      break;
  }
  return nullptr;
}

int32_t* GroupingSettingOf(ClientSetupData& settings, FilterList list) {
  switch (list) {
    case FilterList::kComputer:
      return &settings.groupingDevice;
    case FilterList::kUser:
      return &settings.groupingUser;
    case FilterList::kInformation:
      return &settings.sortInformation;
    default:
      return nullptr;
  }
}

int GroupingKindOf(FilterList list) {
  switch (list) {
    case FilterList::kComputer:
      return 0;
    case FilterList::kUser:
      return 2;
    case FilterList::kInformation:
      return 4;
    default:
      return -1;
  }
}

void RaiseFilterRefresh(ClientSetupData& settings, FilterList list) {
  switch (list) {
    case FilterList::kComputer:
    case FilterList::kUser:
      settings.refreshNodes = true;
      break;
    case FilterList::kMonitor:
      settings.refreshMonitors = true;
      break;
    case FilterList::kInformation:
      settings.refreshInformation = true;
      break;
    case FilterList::kNone:
      break;
  }
}

uint32_t FilteredListColour(int32_t mask, bool textsEmpty, bool ignoreObsolete, int32_t activeColour) {
  // Hiding only the obsolete members does not count as filtering then.
  if (ignoreObsolete) mask = static_cast<int32_t>(static_cast<uint32_t>(mask) | (1u << kObsoleteBit));
  if (mask == -1 && textsEmpty) return kUnfilteredColour;
  return static_cast<uint32_t>(activeColour);
}

FilterPanelState FilterPanelStateOf(bool hasList, bool mounted, bool listWhite) {
  if (!hasList || !mounted) return {};
  return {true, listWhite ? FilterPanelFont::kGreen : FilterPanelFont::kRed};
}

int32_t FlagChange(int32_t mask, int32_t tag, bool checked) {
  if (tag == kFilterAllTag) return -1;
  if (tag == kFilterNoneTag) return 0;
  const int bit = ((tag % 32) + 32) % 32;
  const uint32_t flag = 1u << bit;
  const uint32_t value = static_cast<uint32_t>(mask);
  return static_cast<int32_t>(checked ? value & ~flag : value | flag);
}

void FilterPause::Typed(Clock::TimePoint now, FilterList list) {
  pending_ = list;
  typedAt_ = now;
}

FilterList FilterPause::Due(Clock::TimePoint now) {
  if (pending_ == FilterList::kNone || now - typedAt_ < kPause) return FilterList::kNone;
  return Take();
}

ShownRecordCounts CountShownRecords(const RowTree& tree) {
  ShownRecordCounts shown;
  for (TreeRowTree::RowId row : tree.AllRows()) {
    const TreeRowRecord* record = tree.Row(row);
    if (record == nullptr || record->flags == kRowGroupHead || record->record == nullptr) continue;
    ++(static_cast<const DynamicData*>(record->record)->IsOnline() ? shown.online : shown.offline);
  }
  return shown;
}

std::string FilterStatusText(bool devices, ShownRecordCounts shown) {
  const int total = shown.online + shown.offline;
  const char* noun = devices ? (total == 1 ? " device" : " devices") : (total == 1 ? " user" : " users");
  return "Filter shows " + std::to_string(total) + noun + ": " + std::to_string(shown.online) + " online, " +
         std::to_string(shown.offline) + " offline. ";
}

std::vector<FilterMenuItem> FilterMenuItems(int page, int32_t mask, NewsList* feed) {
  TopInserter menu(mask);
  switch (page) {
    case kComputersPage:
      for (int b = 31; b >= 0; --b) {
        if (b <= 0 || b >= 16) continue;
        menu.Item(DeviceTypeName(b), b, DynamicData(static_cast<uint8_t>(b)).ImageIndex(true));
      }
      AddStateItems(menu, false);
      break;
    case kUsersPage:
      AddStateItems(menu, true);
      break;
    case kMonitorPage:
      menu.Item("IP Range monitors", 5, 32);
      menu.Item("User monitors", 4, 32);
      menu.Item("Events", 2, 7);
      menu.Item("Domain assigned monitors", 1, 29);
      menu.Item("Device assigned monitors", 0, 59);
      break;
    case kInformationPage: {
      if (feed == nullptr) break;
      // The mount thread fills the feed under its lock; a false answer
      // means this thread holds it already.
      const bool locked = feed->Lock();
      if (!feed->entries.empty()) {
        for (int b = 31; b >= 0; --b) {
          std::string text;
          int32_t image = -1;
          if (NewsEntry::KindInfo(b, text, image)) menu.Item(text, b, image);
        }
      }
      if (locked) feed->Unlock();
      break;
    }
    default:
      break;
  }
  return menu.TopDown();
}

std::vector<GroupingChoice> SortedGroupingChoices(int kind, int current, int& selected) {
  VectorChoiceList box;
  FillGroupingCombo(kind, box, current);
  std::vector<GroupingChoice> choices;
  for (int i = 0; i < box.Count(); ++i) choices.push_back({box.TextAt(i), static_cast<int>(box.ValueAt(i))});
  std::stable_sort(choices.begin(), choices.end(), [](const GroupingChoice& a, const GroupingChoice& b) {
    return CompareTextIgnoringCase(a.caption, b.caption) < 0;
  });
  selected = -1;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].mode == current) {
      selected = static_cast<int>(i);
      break;
    }
  }
  return choices;
}

FeedPickerRange FeedFromRange(DateTime firstScan, DateTime lastScan, int days) {
  return {DateTime(Day(firstScan)), DateTime(Day(DateTime(lastScan.Value() - days))),
          DateTime(std::ceil(lastScan.Value()))};
}

FeedPickerRange FeedEndRange(DateTime firstScan, DateTime now) {
  return {DateTime(Day(firstScan)), DateTime(Day(now)), DateTime(Day(now))};
}

DateTime FilterEndAfterStart(DateTime start, DateTime end) {
  return Day(end) < Day(start) ? DateTime(Day(start)) : end;
}

void CoupleFeedDates(bool fromClosed, DateTime& start, DateTime& end) {
  if (!(Day(start) > Day(end))) return;
  if (fromClosed) {
    end = DateTime(Day(start));
  } else {
    start = DateTime(Day(end));
  }
}

DateTime FilterDaysStart(DateTime firstScan, DateTime lastScan, int days, DateTime minimum, DateTime maximum) {
  double date = lastScan.Value() - days;
  if (date < firstScan.Value()) date = firstScan.Value();
  date = std::floor(date);
  if (date < Day(minimum)) return DateTime(Day(minimum));
  if (date > Day(maximum)) return DateTime(Day(maximum));
  return DateTime(date);
}

}  // namespace qv
