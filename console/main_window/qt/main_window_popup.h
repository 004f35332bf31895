// The main window's pop-up menu (TabPopUp) as a QMenu mirroring PopUpState:
// its root items in form order with their shortcuts, the "Device
// information", "Explore" and "Copy" submenus, and the items' clicks turned
// into the handlers the main window sets. PostPopUpOrders posts a command's
// orders, each with its own copy of the names as the order's payload.
//
// User-interface thread only.
#pragma once

#include <QMenu>
#include <array>
#include <functional>
#include <span>
#include <string>

#include "console/main_window/popup_commands.h"

namespace qv {

class TovaOrder;

class MainWindowPopUp {
 public:
  MainWindowPopUp();

  QMenu& Menu() { return menu_; }
  QAction* Item(int item) const { return items_[static_cast<size_t>(item)]; }
  QMenu& DeviceInformation() { return *deviceInformation_; }
  QMenu& Explore() { return *explore_; }

  // Shows the items of the state and rebuilds the two run-time submenus.
  void Apply(const PopUpState& state);

  // A command item: its tag and caption (DoSomething).
  std::function<void(int32_t tag, const std::string& caption)> onCommand;
  // An item of "Device information" (DoSomethingElse).
  std::function<void(int32_t tag)> onDeviceInformation;
  std::function<void()> onMoreInformation, onExpand, onCollapse, onCopyClipboard, onCopyHtml;
  // "Monitors", "Responses", "Event log", "Add Devices", "Choose fields":
  // their tag as an order (CreateMenuOrderFast).
  std::function<void(int32_t tag)> onMenuOrder;

 private:
  QMenu menu_;
  std::array<QAction*, kPopItemCount> items_{};
  QMenu* deviceInformation_ = nullptr;
  QMenu* explore_ = nullptr;
};

// Posts the orders into the record: an order with names carries a copy of
// them as its payload (data points at it), freed when it ran or was dropped.
void PostPopUpOrders(TovaOrder& record, std::span<const PopUpOrder> orders);

}  // namespace qv
