// Reads the replies of WS-Management into the WMI object model.
//
// A fault becomes an HRESULT (docs/winrm_provider.md has the table): the
// WMI code when the WMI plugin's fault carries one (a WSManFault Code in
// WMI's range 0x8004xxxx, or the error_Code of an MSFT_WmiError), else the
// WS-Management code of the outer WSManFault (a Windows error below 0x10000
// as HRESULT_FROM_WIN32), else, for services that put no number in the
// detail, the SOAP subcode (AccessDenied, DestinationUnreachable with the
// InvalidResourceURI detail, InvalidSelectors, ...). The fault's texts go
// to `detail`.
//
// An instance element becomes an object of its element's class (an
// XmlFragment, what a WQL select list answers, is of the queried class):
// each property element is typed through the schema (an unknown property is
// a text), xsi:nil is null, repeated elements make an array (a property the
// schema declares as an array is one even with one element; an absent array
// stays absent, which object texts show as null), cim:Datetime, cim:Date and
// cim:Interval become WMI's 25-character texts, a reference becomes an
// object path ("Win32_Service.Name=\"x\"") and an embedded object is left
// null.
//
// Replies are untrusted: a reply that does not parse, lacks what its action
// must answer, or holds a value its type refuses answers kWbemEFailed with
// the reason; sizes are capped by WinrmReplyLimits. Stateless, safe from any
// thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "interface_library/wmi/wmi_class_definition.h"
#include "interface_library/wmi/wmi_hresult.h"
#include "interface_library/wmi/wmi_object.h"
#include "interface_library/wmi/wmi_schema.h"

namespace qv {

struct WinrmReplyLimits {
  size_t maxReplyBytes = 32u << 20;
  size_t maxItemsPerPage = 100000;
  size_t maxPropertiesPerObject = 4096;
  size_t maxArrayElements = 1u << 16;
};

struct WinrmEnumerationPage {
  std::string context;  // empty once the enumeration has ended
  bool endOfSequence = false;
  std::vector<WmiObject> items;
};

struct WinrmIdentity {
  std::string protocolVersion;
  std::string productVendor;
  std::string productVersion;
};

// The fault of a reply, when it is one: its HRESULT (0 when the reply is
// no fault) and its texts into `detail`. A reply that does not parse is
// kWbemEFailed.
HResult ReadWinrmFault(std::string_view xml, std::string& detail);

// EnumerateResponse or PullResponse; `queriedClass` types XmlFragment items.
HResult ReadEnumerationReply(std::string_view xml, std::string_view queriedClass, WinrmEnumerationPage& page,
                             std::string& detail, const WmiSchema& schema = WmiSchema::Standard(),
                             const WinrmReplyLimits& limits = {});
// A Get's instance.
HResult ReadGetReply(std::string_view xml, WmiObject& object, std::string& detail,
                     const WmiSchema& schema = WmiSchema::Standard(), const WinrmReplyLimits& limits = {});
// An Invoke's <method>_OUTPUT as "__PARAMETERS", typed by the method's
// out-parameters, ReturnValue included.
HResult ReadInvokeReply(std::string_view xml, const WmiMethodDefinition& method, WmiObject& outParameters,
                        std::string& detail, const WinrmReplyLimits& limits = {});
HResult ReadIdentifyReply(std::string_view xml, WinrmIdentity& identity, std::string& detail);

}  // namespace qv
