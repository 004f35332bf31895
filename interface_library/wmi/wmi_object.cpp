#include "interface_library/wmi/wmi_object.h"

#include "platform/ascii_chars.h"

namespace qv {

const WmiProperty* WmiObject::Find(std::string_view name) const {
  for (const WmiProperty& property : properties_) {
    if (AsciiEqualsIgnoringCase(property.name, name)) return &property;
  }
  return nullptr;
}

WmiProperty* WmiObject::Find(std::string_view name) {
  return const_cast<WmiProperty*>(static_cast<const WmiObject*>(this)->Find(name));
}

const WmiValue* WmiObject::Get(std::string_view name) const {
  const WmiProperty* property = Find(name);
  return property ? &property->value : nullptr;
}

HResult WmiObject::Put(std::string_view name, const WmiValue& value) {
  WmiProperty* property = Find(name);
  if (!property) return kWbemENotFound;
  std::optional<WmiValue> typed = CoerceWmiValue(value, property->type, property->isArray);
  if (!typed) return kWbemETypeMismatch;
  property->value = std::move(*typed);
  return kWbemSNoError;
}

void WmiObject::Add(WmiProperty property) {
  if (WmiProperty* existing = Find(property.name)) {
    *existing = std::move(property);
    return;
  }
  properties_.push_back(std::move(property));
}

}  // namespace qv
