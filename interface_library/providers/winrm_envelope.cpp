#include "interface_library/providers/winrm_envelope.h"

#include <cstdio>
#include <random>

#include "interface_library/providers/winrm_datetime.h"

namespace qv {
namespace {

constexpr std::string_view kEnvelopeOpen =
    "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
    " xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\""
    " xmlns:n=\"http://schemas.xmlsoap.org/ws/2004/09/enumeration\""
    " xmlns:w=\"http://schemas.dmtf.org/wbem/wsman/1/wsman.xsd\""
    " xmlns:p=\"http://schemas.microsoft.com/wbem/wsman/1/wsman.xsd\">";

std::string ValueText(const WmiValue& value, CimType type, bool& dateTime) {
  dateTime = false;
  switch (value.GetKind()) {
    case WmiValue::Kind::kBoolean:
      return value.AsBoolean() ? "true" : "false";
    case WmiValue::Kind::kSigned:
      return std::to_string(value.AsSigned());
    case WmiValue::Kind::kUnsigned:
      return std::to_string(value.AsUnsigned());
    case WmiValue::Kind::kReal: {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.17g", value.AsReal());
      return buffer;
    }
    case WmiValue::Kind::kText:
      if (type == CimType::kDateTime) {
        if (std::optional<std::string> xs = XsTextFromCimDateTime(value.AsText())) {
          dateTime = true;
          return *xs;
        }
      }
      return value.AsText();
    default:
      return {};
  }
}

void AppendParameter(std::string& body, const WmiProperty& property) {
  const auto one = [&](const WmiValue& value) {
    if (value.IsNull() || value.GetKind() == WmiValue::Kind::kArray) return;
    bool dateTime = false;
    const std::string text = XmlEscape(ValueText(value, property.type, dateTime));
    body += "<p:" + property.name + ">";
    if (dateTime) {
      const bool interval = text.starts_with("P");
      body += interval ? "<cim:Interval>" + text + "</cim:Interval>" : "<cim:Datetime>" + text + "</cim:Datetime>";
    } else {
      body += text;
    }
    body += "</p:" + property.name + ">";
  };
  if (property.value.GetKind() == WmiValue::Kind::kArray) {
    for (const WmiValue& element : property.value.AsArray()) one(element);
  } else {
    one(property.value);
  }
}

bool IsXmlName(std::string_view name) {
  if (name.empty() || name.size() > 256) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '-' || c == '.'))) return false;
  }
  return true;
}

}  // namespace

std::string NewWinrmMessageId() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  const std::uint64_t high = (generator() & 0xFFFFFFFFFFFF0FFFull) | 0x4000ull;
  const std::uint64_t low = (generator() & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "uuid:%08llX-%04llX-%04llX-%04llX-%012llX",
                static_cast<unsigned long long>(high >> 32), static_cast<unsigned long long>((high >> 16) & 0xFFFF),
                static_cast<unsigned long long>(high & 0xFFFF), static_cast<unsigned long long>(low >> 48),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return buffer;
}

std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // XML 1.0 has no form for other control characters: they are left out.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        out += c;
    }
  }
  return out;
}

std::string WinrmResourceUri(std::string_view namespaceName, std::string_view className) {
  std::string uri(kWsmanWmiUriPrefix);
  for (const char c : namespaceName) uri += c == '\\' ? '/' : c;
  uri += '/';
  uri += className;
  return uri;
}

std::string BuildWinrmEnvelope(const WinrmHeader& header, std::string_view body) {
  std::string xml;
  xml.reserve(1200 + body.size());
  xml += kEnvelopeOpen;
  xml += "<s:Header><a:To>" + XmlEscape(header.to) + "</a:To>";
  xml += "<w:ResourceURI s:mustUnderstand=\"true\">" + XmlEscape(header.resourceUri) + "</w:ResourceURI>";
  xml += "<a:ReplyTo><a:Address s:mustUnderstand=\"true\">"
         "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:Address></a:ReplyTo>";
  xml += "<a:Action s:mustUnderstand=\"true\">" + XmlEscape(header.action) + "</a:Action>";
  xml += "<w:MaxEnvelopeSize s:mustUnderstand=\"true\">" + std::to_string(header.maxEnvelopeSize) +
         "</w:MaxEnvelopeSize>";
  xml += "<a:MessageID>" + NewWinrmMessageId() + "</a:MessageID>";
  xml += "<w:Locale xml:lang=\"" + XmlEscape(header.locale) + "\" s:mustUnderstand=\"false\"/>";
  xml += "<p:DataLocale xml:lang=\"" + XmlEscape(header.locale) + "\" s:mustUnderstand=\"false\"/>";
  xml += "<w:OperationTimeout>PT" + std::to_string(header.operationTimeoutSeconds) + ".000S</w:OperationTimeout>";
  if (!header.selectors.empty()) {
    xml += "<w:SelectorSet>";
    for (const auto& [name, value] : header.selectors) {
      xml += "<w:Selector Name=\"" + XmlEscape(name) + "\">" + XmlEscape(value) + "</w:Selector>";
    }
    xml += "</w:SelectorSet>";
  }
  xml += "</s:Header><s:Body>";
  xml += body;
  xml += "</s:Body></s:Envelope>";
  return xml;
}

std::string BuildEnumerateBody(std::string_view wql, int maxElements) {
  return "<n:Enumerate><w:OptimizeEnumeration/><w:MaxElements>" + std::to_string(maxElements) +
         "</w:MaxElements><w:Filter Dialect=\"" + std::string(kWqlDialect) + "\">" + XmlEscape(wql) +
         "</w:Filter></n:Enumerate>";
}

std::string BuildPullBody(std::string_view context, int maxElements) {
  return "<n:Pull><n:EnumerationContext>" + XmlEscape(context) + "</n:EnumerationContext><n:MaxElements>" +
         std::to_string(maxElements) + "</n:MaxElements></n:Pull>";
}

std::string BuildReleaseBody(std::string_view context) {
  return "<n:Release><n:EnumerationContext>" + XmlEscape(context) + "</n:EnumerationContext></n:Release>";
}

std::string BuildInvokeBody(std::string_view resourceUri, std::string_view method, const WmiObject* inParameters,
                            const std::vector<std::string>& order) {
  const std::string element = "p:" + std::string(method) + "_INPUT";
  std::string body = "<" + element + " xmlns:p=\"" + XmlEscape(resourceUri) +
                     "\" xmlns:cim=\"http://schemas.dmtf.org/wbem/wscim/1/common\">";
  if (inParameters != nullptr) {
    for (const std::string& name : order) {
      const WmiProperty* property = inParameters->Find(name);
      if (property != nullptr && IsXmlName(property->name)) AppendParameter(body, *property);
    }
  }
  body += "</" + element + ">";
  return body;
}

std::string BuildIdentifyEnvelope() {
  return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
         " xmlns:wsmid=\"http://schemas.dmtf.org/wbem/wsman/identity/1/wsmanidentity.xsd\">"
         "<s:Header/><s:Body><wsmid:Identify/></s:Body></s:Envelope>";
}

}  // namespace qv
