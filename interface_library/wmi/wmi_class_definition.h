// The definition of a WMI class as a connection's GetObject answers it: its
// properties with their CIM types (in the class's order, which is the order
// WMI lists them in: by name, ASCII case folded), which of them are keys, and
// its methods with their in- and out-parameter signatures in order. A
// method's out-parameters end with "ReturnValue" when it returns a value.
//
// The definition makes the objects a caller fills: an instance with every
// property null, and a method's in- or out-parameters as an instance of
// "__PARAMETERS" with every parameter null; WmiObject::Put then refuses a
// parameter the signature lacks (kWbemENotFound) or a value of the wrong type
// (kWbemETypeMismatch), which the requests report as a failed parameter
// set-up. CheckInParameters is the provider's side of the same check.
//
// Plain copyable data; lookups are const and safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interface_library/wmi/wmi_hresult.h"
#include "interface_library/wmi/wmi_object.h"
#include "interface_library/wmi/wmi_value.h"

namespace qv {

struct WmiPropertyDefinition {
  std::string name;
  CimType type = CimType::kString;
  bool isArray = false;
  bool isKey = false;

  friend bool operator==(const WmiPropertyDefinition&, const WmiPropertyDefinition&) = default;
};

struct WmiParameterDefinition {
  std::string name;
  CimType type = CimType::kString;
  bool isArray = false;

  friend bool operator==(const WmiParameterDefinition&, const WmiParameterDefinition&) = default;
};

struct WmiMethodDefinition {
  std::string name;
  std::vector<WmiParameterDefinition> inParameters;
  std::vector<WmiParameterDefinition> outParameters;

  // Whether the method takes in-parameters (WMI then has an in-signature).
  bool HasInSignature() const { return !inParameters.empty(); }
  // "__PARAMETERS" instances with every parameter of the signature null.
  WmiObject SpawnInParameters() const;
  WmiObject SpawnOutParameters() const;
  // The provider's check of what a caller passed (null: nothing): 0 when
  // every property is a parameter of the in-signature and fits its type,
  // else kWbemEInvalidMethodParameters.
  HResult CheckInParameters(const WmiObject* inParameters) const;
};

class WmiClassDefinition {
 public:
  WmiClassDefinition() = default;
  // Properties in the order given; the schema sorts them as WMI does.
  WmiClassDefinition(std::string name, std::string superclass, std::vector<WmiPropertyDefinition> properties,
                     std::vector<WmiMethodDefinition> methods);

  const std::string& Name() const { return name_; }
  // The class it derives from; empty for a root class.
  const std::string& Superclass() const { return superclass_; }
  const std::vector<WmiPropertyDefinition>& Properties() const { return properties_; }
  const std::vector<WmiMethodDefinition>& Methods() const { return methods_; }

  // By name, ASCII case folded; null when the class has none.
  const WmiPropertyDefinition* FindProperty(std::string_view name) const;
  const WmiMethodDefinition* FindMethod(std::string_view name) const;

  // An instance of the class with every property null, in the class's order.
  WmiObject SpawnInstance() const;

 private:
  std::string name_;
  std::string superclass_;
  std::vector<WmiPropertyDefinition> properties_;
  std::vector<WmiMethodDefinition> methods_;
};

}  // namespace qv
