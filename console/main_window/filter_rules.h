// The rules of the main window's filters, without widgets: which list, mask,
// grouping setting and refresh request the active page selects; the list
// colour and the state of the status bar's "Filter" panel; the arithmetic of
// the filter menu's items; the filter menu's items per page in their final
// order; the grouping box's items in their shown order; and the coupling of
// the event feed's two date pickers.
//
// Dates here are whole days (DateTime values without a time of day), as the
// date pickers hold them. User-interface thread only (the feed is locked
// while its kinds are read).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/main_window/master_pages.h"
#include "platform/clock.h"
#include "platform/date_time.h"

namespace qv {

class ClientSetupData;
class NewsList;
class RowTree;

// The filterable lists; a list's page is its number plus one.
enum class FilterList : int { kNone = -1, kComputer = 0, kUser = 1, kMonitor = 2, kInformation = 3 };

FilterList FilterListOfPage(int page);

// The list's filter mask setting ("Main_ShowComputer", "Main_ShowUser",
// "Main_Monitor", "Main_Info"); null for kNone.
int32_t* FilterMaskOf(ClientSetupData& settings, FilterList list);
// The list's grouping setting ("Grouping_Device", "Grouping_User",
// "SortInformation"); null for the monitor list and kNone.
int32_t* GroupingSettingOf(ClientSetupData& settings, FilterList list);
// The grouping box's kind for FillGroupingCombo: 0 devices, 2 users, 4 the
// event feed's sort order; -1 for a list without a grouping.
int GroupingKindOf(FilterList list);
// Raises the list's refresh request: the device-and-user lists, the
// monitors or the information list; nothing for kNone.
void RaiseFilterRefresh(ClientSetupData& settings, FilterList list);

// ---- list colour and the "Filter" panel ----

// Colours are 0x00BBGGRR.
inline constexpr uint32_t kUnfilteredColour = 0xFFFFFF;
// The list's background: white while the mask shows everything (obsolete
// members count as shown when ignoreObsolete) and no filter text is typed,
// else the active filter's colour.
uint32_t FilteredListColour(int32_t mask, bool textsEmpty, bool ignoreObsolete, int32_t activeColour);

enum class FilterPanelFont { kGrey, kGreen, kRed };
struct FilterPanelState {
  bool enabled = false;
  FilterPanelFont font = FilterPanelFont::kGrey;
};
// Green for a white list, red for a coloured one; grey and disabled without
// a list or a mounted database.
FilterPanelState FilterPanelStateOf(bool hasList, bool mounted, bool listWhite);

// ---- the status of a filtered device or user list ----

// The records a filled device or user list shows, by state.
struct ShownRecordCounts {
  int online = 0;
  int offline = 0;
};
// Counts the record rows of a filled list (its group heads not).
ShownRecordCounts CountShownRecords(const RowTree& tree);
// The page's status while its filter hides rows: "Filter shows 11 devices:
// 3 online, 8 offline. " ("user"/"users" for the user list).
std::string FilterStatusText(bool devices, ShownRecordCounts shown);

// ---- the pause after a typed filter text ----

// A key typed into a filter edit shows at once; the list it filters is
// refilled once the keys paused for kPause, so typing a name costs one
// refill, not one per key. Times come from the clock seam (Clock::Steady).
class FilterPause {
 public:
  static constexpr Clock::Duration kPause = std::chrono::milliseconds(250);

  // A text of `list` changed at `now`: the pause starts again.
  void Typed(Clock::TimePoint now, FilterList list);
  // The list whose pause has passed at `now`, once; kNone while none is due.
  FilterList Due(Clock::TimePoint now);
  // The pending list at once (its page is left before the pause ended);
  // kNone when none is pending.
  FilterList Take() { return std::exchange(pending_, FilterList::kNone); }
  bool Pending() const { return pending_ != FilterList::kNone; }

 private:
  FilterList pending_ = FilterList::kNone;
  Clock::TimePoint typedAt_{};
};

// ---- the filter menu ----

inline constexpr int32_t kFilterStopTag = -1;    // "StopHere", the first fixed item
inline constexpr int32_t kFilterAllTag = 1000;   // "All"
inline constexpr int32_t kFilterNoneTag = 2000;  // "None"
inline constexpr int32_t kFilterSeparatorTag = 9999;

// The mask after a click on an item: "All" -1, "None" 0, any other tag t
// sets bit (t mod 32) to the opposite of the item's checked state.
int32_t FlagChange(int32_t mask, int32_t tag, bool checked);

struct FilterMenuItem {
  std::string caption;  // "-" for a separator
  int32_t tag = 0;
  bool checked = false;
  int imageIndex = -1;  // in the shared small image list; -1 none
  bool IsSeparator() const { return caption == "-"; }
  bool operator==(const FilterMenuItem&) const = default;
};

// The page's items, top down (the fixed "-", "All", "None", "-" of the
// menu FilterPop not included): device types and the state items on the
// device page, the state items on the user page, the five monitor kinds on
// the monitor page, and on the event page one item per kind the feed knows
// while the feed holds an entry. `mask` is the page's mask; `feed` may be
// null.
std::vector<FilterMenuItem> FilterMenuItems(int page, int32_t mask, NewsList* feed);

// ---- the grouping box ----

struct GroupingChoice {
  std::string caption;
  int mode = 0;
};
// The grouping box's items of a kind as FillGroupingCombo makes them,
// sorted by caption ignoring case, and the index of the item whose mode is
// `current` (-1 when none has it).
std::vector<GroupingChoice> SortedGroupingChoices(int kind, int current, int& selected);

// ---- the event feed's dates ----

// How the two pickers are prepared for the event page: DateFrom from the
// first scan (rounded down) to the last scan (rounded up), showing the last
// scan minus `days`; DateEnd from the same first day to now, showing now.
struct FeedPickerRange {
  DateTime minimum;
  DateTime date;
  DateTime maximum;
};
FeedPickerRange FeedFromRange(DateTime firstScan, DateTime lastScan, int days);
FeedPickerRange FeedEndRange(DateTime firstScan, DateTime now);

// A filter change from "Now" or DateEnd: an end before the start takes the
// start's day.
DateTime FilterEndAfterStart(DateTime start, DateTime end);
// A picker closed: when the start lies after the end, the other picker
// takes the closed one's day.
void CoupleFeedDates(bool fromClosed, DateTime& start, DateTime& end);
// "Show the last n days": the last scan minus n days, not before the first
// scan, kept within the start picker's limits.
DateTime FilterDaysStart(DateTime firstScan, DateTime lastScan, int days, DateTime minimum, DateTime maximum);

}  // namespace qv
