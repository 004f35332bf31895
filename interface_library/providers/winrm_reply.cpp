#include "interface_library/providers/winrm_reply.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <pugixml.hpp>

#include "interface_library/providers/winrm_datetime.h"
#include "platform/ascii_chars.h"

namespace qv {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string_view LocalName(const pugi::xml_node& node) {
  std::string_view name = node.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node Child(const pugi::xml_node& node, std::string_view localName) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && LocalName(child) == localName) return child;
  }
  return {};
}

pugi::xml_node FirstElement(const pugi::xml_node& node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) return child;
  }
  return {};
}

// The attribute of the local name, whatever its prefix.
pugi::xml_attribute Attribute(const pugi::xml_node& node, std::string_view localName) {
  for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
    std::string_view name = attribute.name();
    const size_t colon = name.find(':');
    if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) == localName) return attribute;
  }
  return {};
}

// Every descendant element of the local name, in document order.
void Descendants(const pugi::xml_node& node, std::string_view localName, std::vector<pugi::xml_node>& out) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (LocalName(child) == localName) out.push_back(child);
    Descendants(child, localName, out);
  }
}

std::string Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::optional<std::uint64_t> CodeNumber(std::string_view text) {
  const std::string trimmed = Trimmed(text);
  if (trimmed.empty() || trimmed.size() > 20) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const bool hex = trimmed.starts_with("0x") || trimmed.starts_with("0X");
  const unsigned long long value = std::strtoull(trimmed.c_str(), &end, hex ? 16 : 10);
  if (errno != 0 || end == trimmed.c_str() || *end != '\0' || trimmed.front() == '-') return std::nullopt;
  return value;
}

HResult CodeToHResult(std::uint64_t code) {
  if (code == 0 || code > 0xFFFFFFFFull) return kWbemEFailed;
  if (code < 0x10000) return static_cast<HResult>(0x80070000u | static_cast<std::uint32_t>(code));
  return static_cast<HResult>(static_cast<std::uint32_t>(code));
}

bool IsWmiCode(std::uint64_t code) { return (code & 0xFFFF0000ull) == 0x80040000ull; }

HResult SubcodeToHResult(std::string_view subcode, std::string_view faultDetail) {
  if (subcode == "AccessDenied") return kEAccessDenied;
  if (subcode == "DestinationUnreachable") {
    return faultDetail.ends_with("InvalidResourceURI") ? kWbemEInvalidNamespace : kWbemENotFound;
  }
  if (subcode == "InvalidSelectors") return kWbemENotFound;
  if (subcode == "ActionNotSupported") return kWbemEInvalidMethod;
  if (subcode == "CannotProcessFilter" || subcode == "FilterDialectRequestedUnavailable") return kWbemEInvalidQuery;
  if (subcode == "TimedOut") return kRpcEServerUnavailable;
  if (subcode == "InvalidParameter" || subcode == "SchemaValidationError") return kWbemEInvalidParameter;
  if (subcode == "QuotaLimit" || subcode == "EncodingLimit") return kWbemEOutOfMemory;
  return kWbemEFailed;
}

// The fault under the body, read into a code and a text; 0 when none.
HResult FaultOf(const pugi::xml_node& body, std::string& detail) {
  const pugi::xml_node fault = Child(body, "Fault");
  if (!fault) return kSOk;
  std::string text;
  const auto addText = [&](std::string_view part) {
    const std::string trimmed = Trimmed(part);
    if (trimmed.empty() || text.find(trimmed) != std::string::npos) return;
    if (!text.empty()) text += " ";
    text += trimmed.substr(0, 2000);
  };
  addText(Child(Child(fault, "Reason"), "Text").text().get());

  std::optional<std::uint64_t> wmiCode;
  std::optional<std::uint64_t> wsmanCode;
  std::vector<pugi::xml_node> faults;
  Descendants(fault, "WSManFault", faults);
  for (const pugi::xml_node& wsmanFault : faults) {
    const std::optional<std::uint64_t> code = CodeNumber(Attribute(wsmanFault, "Code").value());
    if (code && IsWmiCode(*code) && !wmiCode) wmiCode = code;
    if (code && !wsmanCode) wsmanCode = code;
    addText(Child(wsmanFault, "Message").text().get());
  }
  std::vector<pugi::xml_node> errorCodes;
  Descendants(fault, "error_Code", errorCodes);
  Descendants(fault, "Error_Code", errorCodes);
  for (const pugi::xml_node& node : errorCodes) {
    const std::optional<std::uint64_t> code = CodeNumber(node.text().get());
    if (code && IsWmiCode(*code) && !wmiCode) wmiCode = code;
  }
  std::vector<pugi::xml_node> messages;
  Descendants(fault, "Message", messages);
  for (const pugi::xml_node& message : messages) addText(message.text().get());

  const pugi::xml_node code = Child(fault, "Code");
  pugi::xml_node subcodeValue = Child(Child(code, "Subcode"), "Value");
  std::string_view subcode = subcodeValue.text().get();
  if (const size_t colon = subcode.find(':'); colon != std::string_view::npos) subcode.remove_prefix(colon + 1);
  const std::string faultDetail = Trimmed(Child(Child(fault, "Detail"), "FaultDetail").text().get());

  HResult hr = kWbemEFailed;
  if (wmiCode) {
    hr = CodeToHResult(*wmiCode);
  } else if (wsmanCode) {
    hr = CodeToHResult(*wsmanCode);
  } else {
    hr = SubcodeToHResult(Trimmed(subcode), faultDetail);
  }
  detail = "WS-Management fault";
  if (!subcode.empty()) detail += " " + Trimmed(subcode).substr(0, 200);
  if (!text.empty()) detail += ": " + text;
  return hr;
}

// Parses the reply and finds its body; kWbemEFailed with the reason when it
// is no SOAP envelope.
HResult ParseBody(std::string_view xml, pugi::xml_document& document, pugi::xml_node& body, std::string& detail,
                  size_t maxBytes) {
  if (xml.size() > maxBytes) {
    detail = "the reply is larger than " + std::to_string(maxBytes) + " bytes";
    return kWbemEFailed;
  }
  const pugi::xml_parse_result parsed =
      document.load_buffer(xml.data(), xml.size(), pugi::parse_default);
  if (!parsed) {
    detail = std::string("the reply is no XML: ") + parsed.description() + " at byte " +
             std::to_string(parsed.offset);
    return kWbemEFailed;
  }
  const pugi::xml_node envelope = FirstElement(document);
  body = Child(envelope, "Body");
  if (LocalName(envelope) != "Envelope" || !body) {
    detail = "the reply is no SOAP envelope";
    return kWbemEFailed;
  }
  return FaultOf(body, detail);
}

bool IsNil(const pugi::xml_node& element) {
  const std::string_view nil = Attribute(element, "nil").value();
  return nil == "true" || nil == "1";
}

// An EndpointReference as an object path: the class of its ResourceURI and
// its selectors.
std::string ReferencePath(const pugi::xml_node& reference) {
  const pugi::xml_node parameters = Child(reference, "ReferenceParameters");
  std::string uri = Trimmed(Child(parameters, "ResourceURI").text().get());
  std::string path = uri.substr(uri.rfind('/') == std::string::npos ? 0 : uri.rfind('/') + 1);
  bool first = true;
  for (pugi::xml_node selector : Child(parameters, "SelectorSet").children()) {
    if (selector.type() != pugi::node_element) continue;
    std::string value;
    for (const char c : std::string_view(selector.text().get())) {
      if (c == '"' || c == '\\') value += '\\';
      value += c;
    }
    path += first ? "." : ",";
    path += std::string(Attribute(selector, "Name").value()) + "=\"" + value + "\"";
    first = false;
  }
  return path;
}

// The element's value as a text: cim:Datetime and friends turned into WMI's
// form, a reference into a path.
std::optional<std::string> ElementText(const pugi::xml_node& element, std::string& error) {
  const pugi::xml_node inner = FirstElement(element);
  if (!inner) return std::string(element.text().get());
  const std::string_view kind = LocalName(inner);
  const std::string text = Trimmed(inner.text().get());
  std::optional<std::string> converted;
  if (kind == "Datetime") {
    converted = CimDateTimeFromXsDateTime(text);
  } else if (kind == "Date") {
    converted = CimDateTimeFromXsDate(text);
  } else if (kind == "Interval") {
    converted = CimIntervalFromXsDuration(text);
  } else if (kind == "EndpointReference") {
    return ReferencePath(inner);
  } else {
    return std::nullopt;  // an embedded object: no text
  }
  if (!converted) error = "a date-time that cannot be read: \"" + text.substr(0, 80) + "\"";
  return converted;
}

// One element typed as `type`; nullopt with `error` when the text does not
// fit; a null value for an embedded object.
std::optional<WmiValue> TypedValue(const pugi::xml_node& element, CimType type, std::string& error) {
  if (IsNil(element)) return WmiValue::Null();
  const std::optional<std::string> raw = ElementText(element, error);
  if (!raw) return error.empty() ? std::optional<WmiValue>(WmiValue::Null()) : std::nullopt;
  const std::string name(LocalName(element));
  const auto refuse = [&]() -> std::optional<WmiValue> {
    error = "property " + name + " holds \"" + raw->substr(0, 80) + "\", no " + std::string(CimTypeName(type));
    return std::nullopt;
  };
  WmiValue value;
  if (type == CimType::kBoolean) {
    const std::string text = Trimmed(*raw);
    if (text == "true" || text == "1") return WmiValue::Boolean(true);
    if (text == "false" || text == "0") return WmiValue::Boolean(false);
    return refuse();
  }
  if (type == CimType::kDateTime) {
    if (IsCimDateTimeText(*raw)) return WmiValue::Text(*raw);
    if (std::optional<std::string> cim = CimDateTimeFromXsDateTime(Trimmed(*raw))) return WmiValue::Text(*cim);
    return refuse();
  }
  if (IsCimIntegerType(type)) {
    const std::string text = Trimmed(*raw);
    if (const auto u = ParseWmiUnsigned(text)) {
      value = WmiValue::Unsigned(*u);
    } else if (const auto s = ParseWmiSigned(text)) {
      value = WmiValue::Signed(*s);
    } else {
      return refuse();
    }
  } else if (type == CimType::kReal32 || type == CimType::kReal64) {
    const std::string text = Trimmed(*raw);
    char* end = nullptr;
    const double real = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(real)) return refuse();
    value = WmiValue::Real(real);
  } else if (type == CimType::kObject) {
    return WmiValue::Null();
  } else {
    value = WmiValue::Text(*raw);
  }
  std::optional<WmiValue> coerced = CoerceWmiValue(value, type, false);
  if (!coerced) return refuse();
  return coerced;
}

struct PropertyType {
  CimType type = CimType::kString;
  bool isArray = false;
  bool known = false;
};

// Reads the property elements of `element` into `object`, typed by `lookup`.
template <typename Lookup>
bool ReadProperties(const pugi::xml_node& element, WmiObject& object, const Lookup& lookup, std::string& error,
                    const WinrmReplyLimits& limits) {
  std::map<std::string, size_t, std::less<>> counts;
  size_t properties = 0;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (++properties > limits.maxPropertiesPerObject * 4) {
      error = "an object with more than " + std::to_string(limits.maxPropertiesPerObject) + " properties";
      return false;
    }
    const std::string name(LocalName(child));
    const PropertyType declared = lookup(name);
    const std::optional<WmiValue> value = TypedValue(child, declared.type, error);
    if (!value) return false;
    WmiProperty* existing = object.Find(name);
    const size_t seen = counts[Lower(name)]++;
    if (existing == nullptr) {
      if (object.Properties().size() >= limits.maxPropertiesPerObject) {
        error = "an object with more than " + std::to_string(limits.maxPropertiesPerObject) + " properties";
        return false;
      }
      WmiProperty property{name, declared.type, declared.isArray, WmiValue::Null()};
      if (declared.isArray) {
        property.value = value->IsNull() ? WmiValue::Null() : WmiValue::Array({*value});
      } else {
        property.value = *value;
      }
      object.Add(std::move(property));
      continue;
    }
    if (seen >= limits.maxArrayElements) {
      error = "property " + name + " repeats more than " + std::to_string(limits.maxArrayElements) + " times";
      return false;
    }
    if (!existing->isArray) {
      // A repeated property the schema does not know: an array of its texts.
      std::vector<WmiValue> elements;
      if (!existing->value.IsNull()) elements.push_back(existing->value);
      existing->isArray = true;
      existing->value = WmiValue::Array(std::move(elements));
    }
    if (value->IsNull()) continue;
    if (existing->value.IsNull()) {
      existing->value = WmiValue::Array({*value});
    } else {
      std::vector<WmiValue> elements = existing->value.AsArray();
      elements.push_back(*value);
      existing->value = WmiValue::Array(std::move(elements));
    }
  }
  return true;
}

bool ReadInstance(const pugi::xml_node& element, std::string_view queriedClass, const WmiSchema& schema,
                  WmiObject& object, std::string& error, const WinrmReplyLimits& limits) {
  const std::string_view local = LocalName(element);
  const std::string className(local == "XmlFragment" ? queriedClass : local);
  const WmiClassDefinition* definition = schema.Find(className);
  if (definition == nullptr && !queriedClass.empty()) definition = schema.Find(queriedClass);
  object = WmiObject(definition != nullptr && AsciiEqualsIgnoringCase(definition->Name(), className)
                         ? definition->Name()
                         : className);
  return ReadProperties(
      element, object,
      [&](std::string_view name) {
        PropertyType type;
        if (definition != nullptr) {
          if (const WmiPropertyDefinition* property = definition->FindProperty(name)) {
            type = {property->type, property->isArray, true};
          }
        }
        return type;
      },
      error, limits);
}

}  // namespace

HResult ReadWinrmFault(std::string_view xml, std::string& detail) {
  pugi::xml_document document;
  pugi::xml_node body;
  return ParseBody(xml, document, body, detail, WinrmReplyLimits{}.maxReplyBytes);
}

HResult ReadEnumerationReply(std::string_view xml, std::string_view queriedClass, WinrmEnumerationPage& page,
                             std::string& detail, const WmiSchema& schema, const WinrmReplyLimits& limits) {
  pugi::xml_document document;
  pugi::xml_node body;
  if (const HResult hr = ParseBody(xml, document, body, detail, limits.maxReplyBytes); hr != kSOk) return hr;
  pugi::xml_node response = Child(body, "EnumerateResponse");
  if (!response) response = Child(body, "PullResponse");
  if (!response) {
    detail = "the reply holds no EnumerateResponse or PullResponse";
    return kWbemEFailed;
  }
  WinrmEnumerationPage read;
  read.endOfSequence = static_cast<bool>(Child(response, "EndOfSequence"));
  read.context = Trimmed(Child(response, "EnumerationContext").text().get());
  if (!read.endOfSequence && read.context.empty()) {
    detail = "the reply neither ends the enumeration nor carries its context";
    return kWbemEFailed;
  }
  if (read.context.size() > 4096) {
    detail = "the enumeration context is longer than 4096 bytes";
    return kWbemEFailed;
  }
  for (const pugi::xml_node& item : Child(response, "Items").children()) {
    if (item.type() != pugi::node_element) continue;
    if (read.items.size() >= limits.maxItemsPerPage) {
      detail = "a page of more than " + std::to_string(limits.maxItemsPerPage) + " items";
      return kWbemEFailed;
    }
    WmiObject object;
    std::string error;
    if (!ReadInstance(item, queriedClass, schema, object, error, limits)) {
      detail = "item " + std::to_string(read.items.size() + 1) + " of the reply: " + error;
      return kWbemEFailed;
    }
    read.items.push_back(std::move(object));
  }
  if (read.endOfSequence) read.context.clear();
  page = std::move(read);
  return kSOk;
}

HResult ReadGetReply(std::string_view xml, WmiObject& object, std::string& detail, const WmiSchema& schema,
                     const WinrmReplyLimits& limits) {
  pugi::xml_document document;
  pugi::xml_node body;
  if (const HResult hr = ParseBody(xml, document, body, detail, limits.maxReplyBytes); hr != kSOk) return hr;
  const pugi::xml_node instance = FirstElement(body);
  if (!instance) {
    detail = "the reply holds no instance";
    return kWbemEFailed;
  }
  WmiObject read;
  std::string error;
  if (!ReadInstance(instance, "", schema, read, error, limits)) {
    detail = "the instance of the reply: " + error;
    return kWbemEFailed;
  }
  object = std::move(read);
  return kSOk;
}

HResult ReadInvokeReply(std::string_view xml, const WmiMethodDefinition& method, WmiObject& outParameters,
                        std::string& detail, const WinrmReplyLimits& limits) {
  pugi::xml_document document;
  pugi::xml_node body;
  if (const HResult hr = ParseBody(xml, document, body, detail, limits.maxReplyBytes); hr != kSOk) return hr;
  const pugi::xml_node output = FirstElement(body);
  if (!output || !AsciiEqualsIgnoringCase(LocalName(output), method.name + "_OUTPUT")) {
    detail = "the reply holds no " + method.name + "_OUTPUT";
    return kWbemEFailed;
  }
  WmiObject read{std::string(kWmiParametersClass)};
  std::string error;
  const bool ok = ReadProperties(
      output, read,
      [&](std::string_view name) {
        PropertyType type;
        for (const WmiParameterDefinition& parameter : method.outParameters) {
          if (AsciiEqualsIgnoringCase(parameter.name, name)) type = {parameter.type, parameter.isArray, true};
        }
        return type;
      },
      error, limits);
  if (!ok) {
    detail = method.name + "_OUTPUT: " + error;
    return kWbemEFailed;
  }
  // In the signature's order, every out-parameter present (null when absent).
  WmiObject ordered = method.SpawnOutParameters();
  for (const WmiProperty& property : read.Properties()) {
    if (WmiProperty* slot = ordered.Find(property.name)) {
      slot->value = property.value;
    } else {
      ordered.Add(property);
    }
  }
  if (const WmiValue* returned = ordered.Get(kWmiReturnValue); returned == nullptr || returned->IsNull()) {
    detail = method.name + "_OUTPUT has no ReturnValue";
    return kWbemEFailed;
  }
  outParameters = std::move(ordered);
  return kSOk;
}

HResult ReadIdentifyReply(std::string_view xml, WinrmIdentity& identity, std::string& detail) {
  pugi::xml_document document;
  pugi::xml_node body;
  if (const HResult hr = ParseBody(xml, document, body, detail, 1u << 20); hr != kSOk) return hr;
  const pugi::xml_node response = Child(body, "IdentifyResponse");
  if (!response) {
    detail = "the reply holds no IdentifyResponse";
    return kWbemEFailed;
  }
  identity.protocolVersion = Trimmed(Child(response, "ProtocolVersion").text().get()).substr(0, 400);
  identity.productVendor = Trimmed(Child(response, "ProductVendor").text().get()).substr(0, 400);
  identity.productVersion = Trimmed(Child(response, "ProductVersion").text().get()).substr(0, 400);
  return kSOk;
}

}  // namespace qv
