#include "common/records/event_object.h"

#include <cstring>

namespace qv {

std::array<std::uint8_t, kEventImageSize> EventImage::ToBytes() const {
  std::array<std::uint8_t, kEventImageSize> bytes;
  std::memcpy(bytes.data(), this, kEventImageSize);
  return bytes;
}

bool EventImage::FromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kEventImageSize) return false;
  std::memcpy(this, bytes.data(), kEventImageSize);
  return true;
}

std::array<std::uint8_t, kEventKeySize> EventKey::ToBytes() const {
  std::array<std::uint8_t, kEventKeySize> bytes;
  std::memcpy(bytes.data(), this, kEventKeySize);
  return bytes;
}

bool EventKey::FromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kEventKeySize) return false;
  std::memcpy(this, bytes.data(), kEventKeySize);
  return true;
}

EventObject::EventObject() : image_{} {}

EventObject::EventObject(std::uint32_t monitorId, std::uint32_t sourceId, bool sourceIsDomain, std::uint8_t kind)
    : image_{} {
  image_.monitorId = monitorId;
  SetSource(sourceId, sourceIsDomain);
  image_.kind = kind;
  if (kind == kEventKindNotification) image_.flags |= kEventFlagNotification | kEventFlagNotificationKind;
}

EventObject::EventObject(std::uint8_t kind, std::string_view text) : image_{} {
  image_.kind = kind;
  if (kind == kEventKindNotification) image_.flags |= kEventFlagNotification | kEventFlagNotificationKind;
  SetText(text);
}

EventObject::EventObject(const EventImage& image) : image_(image) {
  image_.dataCount = 0;
  image_.textLength = 0;
}

void EventObject::SetSource(std::uint32_t id, bool isDomain) {
  image_.source = isDomain ? (id | kEventSourceDomain) : id;
}

void EventObject::SetFlag(std::uint32_t bit, bool on) {
  if (on) {
    image_.flags |= bit;
  } else {
    image_.flags &= ~bit;
  }
}

void EventObject::SetData(std::vector<std::int32_t> values) {
  data_ = std::move(values);
  image_.dataCount = static_cast<std::uint32_t>(data_.size());
}

void EventObject::AppendValue(std::int32_t value) {
  data_.push_back(value);
  image_.dataCount = static_cast<std::uint32_t>(data_.size());
}

void EventObject::SetText(std::string_view text) {
  text_.assign(text);
  image_.textLength = static_cast<std::uint32_t>(text_.size());
}

EventImage EventObject::Image() const { return image_; }

void EventObject::GetKey(EventKey* key) const {
  if (!key) return;
  key->monitorId = image_.monitorId;
  key->source = image_.source;
  key->textLength = static_cast<std::uint32_t>(text_.size());
  key->kind = image_.kind;
  key->time = image_.time.Raw();
  key->word20 = image_.word20;
  key->dataCount = static_cast<std::uint32_t>(data_.size());
  key->flags = image_.flags & kEventKeyFlagMask;
}

EventKey EventObject::Key() const {
  EventKey key{};
  GetKey(&key);
  return key;
}

int EventObject::EffectiveSeverity(int severity) const {
  if (HasFlag(kEventFlagAddOccurrences)) severity += image_.occurrences;
  if (HasFlag(kEventFlagNotification)) severity /= 2;
  return severity;
}

bool EventObject::IsInfoNotification() const {
  return HasFlag(kEventFlagNotification) && data_.size() >= 3 && data_[0] == 1 && data_[1] == 0 && data_[2] != 0;
}

bool EventObject::IsSystemNotification() const {
  return (image_.source & kEventSourceIdMask) == 0 && image_.monitorId == 0 && !HasFlag(kEventFlagNotSystem) &&
         !IsInfoNotification();
}

}  // namespace qv
