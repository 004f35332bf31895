// The information pane's rotation over the column statistics of the device
// and user lists, and the lists' incremental search by name.
//
// The rotation walks the column codes 0 to 99 of one list; past either end
// it wraps (to 0 going forward, to 100 going back) and turns to the other
// list. On the device or user page the list of that page is used whatever
// the turn says. Each step tries at most 100 codes until one writes a
// statistic with data.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace qv {

class InformationRotation {
 public:
  static constexpr int32_t kWrap = 100;
  static constexpr int kAttempts = 100;

  enum class Page { kDashboard, kDevices, kUsers, kOther };
  // Writes the statistic of `code` over the device or user list: above 0
  // when a statistic with data was written.
  using Writer = std::function<int(bool devices, int32_t code)>;

  // Step 0 (the timer) does nothing while the pane is pinned, the rotation
  // is off or another page shows; -1 and +1 are the arrow buttons. Answers
  // whether a statistic was written.
  bool Rotate(int step, Page page, bool pinned, bool rotationOn, const Writer& write);

  bool DeviceList() const { return deviceList_; }
  int32_t Index() const { return index_; }

 private:
  bool deviceList_ = true;
  int32_t index_ = 0;
};

// The incremental search's comparison of a record's name with the typed
// text: case-insensitive over the shorter of the two lengths; 0 is a match,
// otherwise the sign of the first difference.
int CompareSearchText(std::string_view name, std::string_view typed);

// How well a record's name answers the typed text, the better later: no
// match; the name begins the text (a match over the shorter length); the
// text begins the name; the name is the text (ignoring case). The search
// takes the best, so typing "device1011" selects device1011 rather than
// device101, which only begins it (of names that begin the text, the
// search takes the longest).
enum class SearchMatch { kNone, kNameBeginsText, kTextBeginsName, kExact };
SearchMatch RankSearchText(std::string_view name, std::string_view typed);

}  // namespace qv
