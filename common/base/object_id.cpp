#include "common/base/object_id.h"

#include "common/base/mac_address.h"

namespace qv {

void ObjectId::Set(uint64_t value) {
  if ((value & kObjectIdValueMask) == kObjectIdValueMask) {
    Clear();
    return;
  }
  low |= static_cast<uint32_t>(value);
  high = (high & kObjectIdHighValueMask) | static_cast<uint32_t>((value >> 32) & kObjectIdHighValueMask);
  if (value > 0 && value < kObjectIdNumberLimit) high |= kObjectIdNumberFlag;
}

void ObjectId::SetNumberFlag(bool flag) {
  high &= kObjectIdHighValueMask | kObjectIdNumberFlag;
  if (flag) high |= kObjectIdNumberFlag;
}

void ObjectId::SetNumber(int64_t value) {
  if (value == -1) {
    Clear();
    return;
  }
  low |= static_cast<uint32_t>(value);
  high &= kObjectIdHighValueMask;
  SetNumberFlag(true);
}

std::string ObjectId::MacAddressText() const {
  return IsMacAddress() ? SystemTools::MacText(static_cast<int64_t>(Value())) : std::string();
}

std::string ObjectId::Text(const std::string& fallback) const {
  if (IsNumber()) return std::to_string(Number());
  if (IsMacAddress()) return SystemTools::MacText(static_cast<int64_t>(Value()), fallback);
  return fallback;
}

}  // namespace qv
