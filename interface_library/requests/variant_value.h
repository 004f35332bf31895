// The one conversion between the boundary's Variant (interface_boundary.h),
// in which callers pass method arguments, and the WMI core's typed values
// (wmi_value.h), which the in-parameters of a method call hold.
//
// A Variant becomes a value of its own kind; the declared type of the
// parameter it is put under decides the rest (WmiObject::Put, which refuses
// what does not fit as a type mismatch):
//   empty, null -> null          32-bit integer -> signed integer
//   double -> real               boolean -> boolean
//   text -> UTF-8 text (null counts as empty; an unpaired surrogate becomes U+FFFD)
//   array -> array of its elements' values (an element that is empty or
//            null has no value in a WMI array: the array does not convert)
// Anything else (an unknown type code, a damaged array) does not convert.
//
// Stateless functions, safe from any thread; the Variant is only read.
#pragma once

#include <optional>
#include <string>

#include "common/connectors/interface_boundary.h"
#include "interface_library/wmi/wmi_value.h"

namespace qv {

std::optional<WmiValue> WmiValueOfVariant(const Variant& value);

// The UTF-8 text of a text Variant; nullopt for any other type.
std::optional<std::string> TextOfVariant(const Variant& value);

}  // namespace qv
