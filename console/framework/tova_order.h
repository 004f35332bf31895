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
// window only points at its own. An order that points at an object (a web
// address, a text for another window) carries it as its payload: a copy made
// when the order is posted, shared by the order, released when the order has
// run or is dropped (Replace), so it neither leaks when no window takes the
// order nor dangles when its poster closes first. PostCopy posts such an
// order with data pointing at the copy; Replace carries a payload as Post
// does. Objects that a plain data or extra
// value points at are owned as each command says, never by the record.
//
// Thread-safety: none. Records are touched by the user-interface thread only
// (handlers and the order manager's timer); worker threads never post.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace qv {

using OrderValue = std::intptr_t;

// One order as it stands in the overflow list or comes out of a drain.
struct TovaOrderItem {
  int32_t group = 0;
  int32_t command = 0;
  OrderValue data = 0;
  OrderValue extra = 0;
  // The object data points at, when the order owns it.
  std::shared_ptr<void> payload;

  friend bool operator==(const TovaOrderItem&, const TovaOrderItem&) = default;

  // The payload as the type it was posted with (nullptr without one).
  template <typename T>
  const T* Payload() const {
    return static_cast<const T*>(payload.get());
  }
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
  void Post(int32_t group, int32_t command, OrderValue data, OrderValue extra,
            std::shared_ptr<void> payload = nullptr);
  // Posts a copy of `value` as the order's payload, with data pointing at it.
  template <typename T>
  void PostCopy(int32_t group, int32_t command, T value, OrderValue extra = 0) {
    auto copy = std::make_shared<T>(std::move(value));
    const auto data = reinterpret_cast<OrderValue>(copy.get());
    Post(group, command, data, extra, std::move(copy));
  }
  // Appends the order behind the waiting ones; does nothing when no order
  // waits.
  void AppendOverflow(int32_t group, int32_t command, OrderValue data, OrderValue extra,
                      std::shared_ptr<void> payload = nullptr);
  // Makes this order the only waiting one; whatever waited is discarded
  // (and the payloads of the discarded orders released).
  void Replace(int32_t group, int32_t command, OrderValue data = 0, OrderValue extra = 0,
               std::shared_ptr<void> payload = nullptr);

  // The waiting orders in posting order; the record is empty afterwards and
  // its overflow list freed. The inline order's values stay readable; its
  // payload goes with the taken order, the record keeps none.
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
