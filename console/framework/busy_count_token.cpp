#include "console/framework/busy_count_token.h"

#include "console/framework/tova_order.h"

namespace qv {

bool BusyCountToken::Take() {
  if (held_) return false;
  held_ = true;
  if (record_ != nullptr) record_->Post(0, kRaise, 0, 0);
  return true;
}

bool BusyCountToken::Release() {
  if (!held_) return false;
  held_ = false;
  if (record_ != nullptr) record_->Post(0, kLower, 0, 0);
  return true;
}

}  // namespace qv
