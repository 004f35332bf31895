#include "console/framework/tova_order.h"

#include <iterator>
#include <utility>

namespace qv {

void TovaOrder::Post(int32_t group, int32_t command, OrderValue data, OrderValue extra,
                     std::shared_ptr<void> payload) {
  if (pendingCount_ == 0) {
    inline_ = {group, command, data, extra, std::move(payload)};
    pendingCount_ = 1;
    return;
  }
  AppendOverflow(group, command, data, extra, std::move(payload));
}

void TovaOrder::AppendOverflow(int32_t group, int32_t command, OrderValue data, OrderValue extra,
                               std::shared_ptr<void> payload) {
  if (pendingCount_ <= 0) return;
  overflow_.push_back({group, command, data, extra, std::move(payload)});
  ++pendingCount_;
}

void TovaOrder::Replace(int32_t group, int32_t command, OrderValue data, OrderValue extra,
                        std::shared_ptr<void> payload) {
  inline_ = {group, command, data, extra, std::move(payload)};
  overflow_.clear();
  pendingCount_ = 1;
}

std::vector<TovaOrderItem> TovaOrder::TakeOrders() {
  std::vector<TovaOrderItem> orders;
  if (pendingCount_ > 0) {
    orders.reserve(overflow_.size() + 1);
    orders.push_back(inline_);
    orders.insert(orders.end(), std::make_move_iterator(overflow_.begin()), std::make_move_iterator(overflow_.end()));
  }
  inline_.payload.reset();
  pendingCount_ = 0;
  std::vector<TovaOrderItem>().swap(overflow_);
  return orders;
}

}  // namespace qv
