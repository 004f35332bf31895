// The table of the settings window's pages by tag (settings_page_list.inc
// lists them, one line a page, in sheet order), and the makers of the page
// objects that the window, the setup wizard's hidden instance and qvdiag
// use.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "console/settings/settings_page.h"

namespace qv {

using SettingsPageMaker = std::unique_ptr<SettingsPage> (*)();

struct SettingsPageEntry {
  int32_t tag;
  SettingsPageMaker make;
};

// Every page, in sheet order.
std::span<const SettingsPageEntry> SettingsPageTable();
// A new object of every page, in sheet order.
std::vector<std::unique_ptr<SettingsPage>> MakeSettingsPages();
// A new object of the page with that tag; null for an unknown tag.
std::unique_ptr<SettingsPage> MakeSettingsPage(int32_t tag);

}  // namespace qv
