// MethodReturnText: the text of a WMI method's return value, for the service
// methods of Win32_Service and Win32_BaseService and for Win32_Process, whose
// codes are told apart by an offset of 100. Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// "Success" for 0. Otherwise, with 100 added for the class "Win32_Process"
// (compared exactly), the code's text followed by the code and ")": class
// "Win32_Service" code 2 reads "The user does not have the necessary access
// privileges (#2)", "Win32_Process" code 2 "Access denied (#102)"; a code
// without a text "Unknown Error (#<code>)".
std::string MethodReturnText(const std::string& className, int32_t code);

}  // namespace qv
