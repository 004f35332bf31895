#include "interface_library/wmi/wmi_class_definition.h"

#include "platform/ascii_chars.h"

namespace qv {
namespace {

WmiObject SpawnParameters(const std::vector<WmiParameterDefinition>& parameters) {
  WmiObject object{std::string(kWmiParametersClass)};
  for (const WmiParameterDefinition& parameter : parameters) {
    object.Add(WmiProperty{parameter.name, parameter.type, parameter.isArray, WmiValue::Null()});
  }
  return object;
}

template <typename T>
const T* FindByName(const std::vector<T>& items, std::string_view name) {
  for (const T& item : items) {
    if (AsciiEqualsIgnoringCase(item.name, name)) return &item;
  }
  return nullptr;
}

}  // namespace

WmiObject WmiMethodDefinition::SpawnInParameters() const { return SpawnParameters(inParameters); }

WmiObject WmiMethodDefinition::SpawnOutParameters() const { return SpawnParameters(outParameters); }

HResult WmiMethodDefinition::CheckInParameters(const WmiObject* in) const {
  if (!in) return kWbemSNoError;
  for (const WmiProperty& property : in->Properties()) {
    const WmiParameterDefinition* parameter = FindByName(inParameters, property.name);
    if (!parameter || !CoerceWmiValue(property.value, parameter->type, parameter->isArray)) {
      return kWbemEInvalidMethodParameters;
    }
  }
  return kWbemSNoError;
}

WmiClassDefinition::WmiClassDefinition(std::string name, std::string superclass,
                                       std::vector<WmiPropertyDefinition> properties,
                                       std::vector<WmiMethodDefinition> methods)
    : name_(std::move(name)),
      superclass_(std::move(superclass)),
      properties_(std::move(properties)),
      methods_(std::move(methods)) {}

const WmiPropertyDefinition* WmiClassDefinition::FindProperty(std::string_view name) const {
  return FindByName(properties_, name);
}

const WmiMethodDefinition* WmiClassDefinition::FindMethod(std::string_view name) const {
  return FindByName(methods_, name);
}

WmiObject WmiClassDefinition::SpawnInstance() const {
  WmiObject object(name_);
  for (const WmiPropertyDefinition& property : properties_) {
    object.Add(WmiProperty{property.name, property.type, property.isArray, WmiValue::Null()});
  }
  return object;
}

}  // namespace qv
