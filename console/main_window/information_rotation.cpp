#include "console/main_window/information_rotation.h"

#include <algorithm>
#include <cctype>

namespace qv {

bool InformationRotation::Rotate(int step, Page page, bool pinned, bool rotationOn, const Writer& write) {
  if (step == 0 && (pinned || !rotationOn || page == Page::kOther)) return false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    index_ += step == 0 ? 1 : step;
    if (index_ >= kWrap || index_ < 0) {
      index_ = step < 0 ? kWrap : 0;
      deviceList_ = !deviceList_;
    }
    if (page == Page::kDevices) deviceList_ = true;
    if (page == Page::kUsers) deviceList_ = false;
    if (write(deviceList_, index_) > 0) return true;
  }
  return false;
}

int CompareSearchText(std::string_view name, std::string_view typed) {
  const size_t length = std::min(name.size(), typed.size());
  for (size_t i = 0; i < length; ++i) {
    const int a = std::tolower(static_cast<unsigned char>(name[i]));
    const int b = std::tolower(static_cast<unsigned char>(typed[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

SearchMatch RankSearchText(std::string_view name, std::string_view typed) {
  if (CompareSearchText(name, typed) != 0) return SearchMatch::kNone;
  if (name.size() == typed.size()) return SearchMatch::kExact;
  return name.size() > typed.size() ? SearchMatch::kTextBeginsName : SearchMatch::kNameBeginsText;
}

}  // namespace qv
