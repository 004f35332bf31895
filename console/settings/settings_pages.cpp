#include "console/settings/settings_pages.h"

namespace qv {

#define SETTINGS_PAGE(tag, maker) std::unique_ptr<SettingsPage> maker();
#include "console/settings/settings_page_list.inc"
#undef SETTINGS_PAGE

namespace {

#define SETTINGS_PAGE(tag, maker) {tag, &maker},
constexpr SettingsPageEntry kPages[] = {
#include "console/settings/settings_page_list.inc"
};
#undef SETTINGS_PAGE

}  // namespace

std::span<const SettingsPageEntry> SettingsPageTable() { return kPages; }

std::vector<std::unique_ptr<SettingsPage>> MakeSettingsPages() {
  std::vector<std::unique_ptr<SettingsPage>> pages;
  for (const SettingsPageEntry& entry : kPages) pages.push_back(entry.make());
  return pages;
}

std::unique_ptr<SettingsPage> MakeSettingsPage(int32_t tag) {
  for (const SettingsPageEntry& entry : kPages) {
    if (entry.tag == tag) return entry.make();
  }
  return nullptr;
}

}  // namespace qv
