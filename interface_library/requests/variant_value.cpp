#include "interface_library/requests/variant_value.h"

#include <vector>

#include "common/base/fixed_text.h"

namespace qv {

namespace {

std::optional<WmiValue> ScalarValue(const Variant& value) {
  switch (value.type) {
    case kVariantEmpty:
    case kVariantNull: return WmiValue::Null();
    case kVariantInt32: return WmiValue::Signed(value.int32Value);
    case kVariantUInt32: return WmiValue::Unsigned(value.uint32Value);
    case kVariantDouble: return WmiValue::Real(value.doubleValue);
    case kVariantBool: return WmiValue::Boolean(value.boolValue != 0);
    case kVariantText: return WmiValue::Text(Utf16ToUtf8(WideTextView(value.text)));
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<WmiValue> WmiValueOfVariant(const Variant& value) {
  if (value.type != kVariantArray) return ScalarValue(value);
  const VariantArray* array = value.array;
  if (array == nullptr || (array->count > 0 && array->elements == nullptr)) return std::nullopt;
  std::vector<WmiValue> elements;
  elements.reserve(array->count);
  for (uint32_t i = 0; i < array->count; ++i) {
    std::optional<WmiValue> element = ScalarValue(array->elements[i]);
    if (!element || element->IsNull()) return std::nullopt;
    elements.push_back(std::move(*element));
  }
  return WmiValue::Array(std::move(elements));
}

std::optional<std::string> TextOfVariant(const Variant& value) {
  if (value.type != kVariantText) return std::nullopt;
  return Utf16ToUtf8(WideTextView(value.text));
}

}  // namespace qv
