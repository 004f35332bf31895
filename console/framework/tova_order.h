// TovaOrder: a window's order record. Every command in the console travels
// as an order of four values {group, command, data, extra}: a window posts
// into its own record, and the main window's order manager drains every
// record each tick and hands the orders on (group 0 to the main window, the
// other groups to the window-kind registry).
//
// A record holds its pending count, the first waiting order inline, the
// second to last waiting orders in an overflow list, and the next record of
// the registry's chain. The record never leaves the process, so data and
// extra, which carry a number or the address of an object by command, are as
// wide as a pointer; group and command stay 32-bit.
//
// Ownership: the window-kind registry creates, links and frees records; a
// window only points at its own. Objects that data or extra point at are
// owned as each command says, never by the record.
//
// Thread-safety: none. Records are touched by the user-interface thread only
// (handlers and the order manager's timer); worker threads never post.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qv {

using OrderValue = std::intptr_t;

// One order as it stands in the overflow list or comes out of a drain.
struct TovaOrderItem {
  int32_t group = 0;
  int32_t command = 0;
  OrderValue data = 0;
  OrderValue extra = 0;

  friend bool operator==(const TovaOrderItem&, const TovaOrderItem&) = default;
};

class TovaOrder {
 public:
  // Commands from here on are broadcasts.
  static constexpr int32_t kBroadcastCommand = 0x4000;
  // Commands from here to the broadcasts never open a window.
  static constexpr int32_t kNoOpenCommand = 0x2000;

  // Pending count 0, data and extra -1, no overflow, no next record.
  TovaOrder() = default;
  TovaOrder(const TovaOrder&) = delete;
  TovaOrder& operator=(const TovaOrder&) = delete;

  // Stores the order inline when nothing waits; otherwise appends it to the
  // overflow list. The order takes effect at the next drain, never here.
  void Post(int32_t group, int32_t command, OrderValue data, OrderValue extra);
  // Appends the order behind the waiting ones; does nothing when no order
  // waits.
  void AppendOverflow(int32_t group, int32_t command, OrderValue data, OrderValue extra);
  // Makes this order the only waiting one; whatever waited is discarded.
  void Replace(int32_t group, int32_t command, OrderValue data = 0, OrderValue extra = 0);

  // The waiting orders in posting order; the record is empty afterwards and
  // its overflow list freed. The inline order's values stay readable.
  std::vector<TovaOrderItem> TakeOrders();

  int32_t PendingCount() const { return pendingCount_; }
  // The first waiting order (or the last one that ran).
  const TovaOrderItem& Inline() const { return inline_; }
  // The second to the last waiting order.
  std::span<const TovaOrderItem> Overflow() const { return overflow_; }

  TovaOrder* Next() const { return next_; }
  void SetNext(TovaOrder* next) { next_ = next; }

 private:
  int32_t pendingCount_ = 0;
  TovaOrderItem inline_{0, 0, -1, -1};
  std::vector<TovaOrderItem> overflow_;
  TovaOrder* next_ = nullptr;
};

}  // namespace qv
