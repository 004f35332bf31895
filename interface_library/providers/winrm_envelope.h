// The requests of WS-Management (DSP0226 with Microsoft's MS-WSMV) as SOAP
// 1.2 envelopes: every request carries To, ResourceURI, ReplyTo (anonymous),
// Action, MessageID (a fresh "uuid:..."), MaxEnvelopeSize, Locale,
// DataLocale and OperationTimeout in its header, and a SelectorSet where it
// addresses one instance. docs/winrm_provider.md shows each envelope.
//
// WMI's resources are named by URIs: a class is
// "http://schemas.microsoft.com/wbem/wsman/1/wmi/" + the namespace with "/"
// + "/" + the class, and a WQL query enumerates the namespace's "/*".
// Texts are escaped for XML; nothing the caller passes can close an element.
//
// Stateless functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interface_library/wmi/wmi_object.h"

namespace qv {

inline constexpr std::string_view kWsmanWmiUriPrefix = "http://schemas.microsoft.com/wbem/wsman/1/wmi/";
inline constexpr std::string_view kWqlDialect = "http://schemas.microsoft.com/wbem/wsman/1/WQL";
inline constexpr std::string_view kEnumerateAction = "http://schemas.xmlsoap.org/ws/2004/09/enumeration/Enumerate";
inline constexpr std::string_view kPullAction = "http://schemas.xmlsoap.org/ws/2004/09/enumeration/Pull";
inline constexpr std::string_view kReleaseAction = "http://schemas.xmlsoap.org/ws/2004/09/enumeration/Release";
inline constexpr std::string_view kGetAction = "http://schemas.xmlsoap.org/ws/2004/09/transfer/Get";

struct WinrmHeader {
  std::string to;           // "https://host:5986/wsman"
  std::string resourceUri;
  std::string action;
  // Selector names and values, in order (an instance's keys).
  std::vector<std::pair<std::string, std::string>> selectors;
  int maxEnvelopeSize = 512000;
  int operationTimeoutSeconds = 60;
  std::string locale = "en-US";
};

// "uuid:" and a new random (version 4) UUID in upper case.
std::string NewWinrmMessageId();
std::string XmlEscape(std::string_view text);

// "root\cimv2" -> ".../wmi/root/cimv2/" + className ("*" for queries).
std::string WinrmResourceUri(std::string_view namespaceName, std::string_view className);

// A whole envelope of the header and the body's inner XML (may be empty).
std::string BuildWinrmEnvelope(const WinrmHeader& header, std::string_view body);

std::string BuildEnumerateBody(std::string_view wql, int maxElements);
std::string BuildPullBody(std::string_view context, int maxElements);
std::string BuildReleaseBody(std::string_view context);
// "<p:Method_INPUT xmlns:p=resourceUri>" with the in-parameters of `inParameters`
// in the order of `order` (the signature's): null ones are left out, arrays
// repeat their element, booleans are "true"/"false", date-times are written
// as xs:dateTime inside cim:Datetime.
std::string BuildInvokeBody(std::string_view resourceUri, std::string_view method, const WmiObject* inParameters,
                            const std::vector<std::string>& order);
// The unauthenticated Identify request (a whole envelope).
std::string BuildIdentifyEnvelope();

}  // namespace qv
