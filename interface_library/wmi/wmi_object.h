// One WMI object as the providers answer it: an instance of a class (or the
// in- or out-parameters of a method call, an instance of "__PARAMETERS"),
// holding its properties in order, each with its CIM type, array flag and
// value.
//
// Names are found without regard to ASCII case, as WMI finds them; the first
// property of a name counts. A property whose value is null is present but
// unanswered (object texts leave it out). Put mirrors WMI's own: it sets a
// property that exists, typed by its declaration, and refuses anything else
// with the WMI code, leaving the object unchanged.
//
// Objects are plain copyable values; one object is used by one thread at a
// time, copies are independent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interface_library/wmi/wmi_hresult.h"
#include "interface_library/wmi/wmi_value.h"

namespace qv {

// The class name of the in- and out-parameters of a method call.
inline constexpr std::string_view kWmiParametersClass = "__PARAMETERS";
// The out-parameter that carries a method's return value.
inline constexpr std::string_view kWmiReturnValue = "ReturnValue";

struct WmiProperty {
  std::string name;
  CimType type = CimType::kString;
  bool isArray = false;
  WmiValue value;

  friend bool operator==(const WmiProperty&, const WmiProperty&) = default;
};

class WmiObject {
 public:
  WmiObject() = default;
  explicit WmiObject(std::string className) : className_(std::move(className)) {}

  const std::string& ClassName() const { return className_; }
  const std::vector<WmiProperty>& Properties() const { return properties_; }

  // The first property of the name (ASCII case folded); null when there is
  // none.
  const WmiProperty* Find(std::string_view name) const;
  WmiProperty* Find(std::string_view name);
  // The value of the named property; null when there is no such property.
  const WmiValue* Get(std::string_view name) const;

  // Sets an existing property to the value in the form of its type: 0;
  // kWbemENotFound when the object has no such property, kWbemETypeMismatch
  // when the value does not fit the property's type.
  HResult Put(std::string_view name, const WmiValue& value);

  // Appends a property, or replaces the one of the same name in its place.
  // The value is kept as given (callers type it).
  void Add(WmiProperty property);
  // Makes room for `count` properties in all.
  void Reserve(size_t count) { properties_.reserve(count); }

  friend bool operator==(const WmiObject&, const WmiObject&) = default;

 private:
  std::string className_;
  std::vector<WmiProperty> properties_;
};

}  // namespace qv
