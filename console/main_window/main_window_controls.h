// The main window's 55 tagged controls (menu items, buttons, labels and
// images) and their common click handler, CreateMenuOrderFast: a control's
// Tag decodes to the group and command of the order it posts into the main
// record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/framework/tova_order.h"

namespace qv {

struct MainWindowControl {
  int32_t tag;
  const char* name;
  const char* caption;  // "" for buttons, labels and images
  const char* menu;     // the menu that holds the item; "" for other controls
};

const std::vector<MainWindowControl>& MainWindowControls();
// The key sequence of a control's menu item ("Ctrl+Alt+F"); "" for none.
const char* ControlShortcut(std::string_view name);

// The click of a tagged control: "Choose fields" posts (11, 6) with data 1
// on the device page and 2 otherwise; the website item and the dashboard
// logo post order 80 with a copy of "Web_Main" (at most 128 characters);
// any other control replaces what waits with its Tag's order.
void CreateMenuOrderFast(TovaOrder& mainRecord, const MainWindowControl& control, bool devicesPage,
                         const std::string& webMain);

}  // namespace qv
