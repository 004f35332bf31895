// LaunchWMIControl's work on a request record: running a WMI method with the
// caller's arguments (operation 20) or creating a Windows service through
// Win32_BaseService.Create (operation 15), over the record's own connection.
//
// A record carries one connection (state bits: 31 COM initialised, 29 call
// security set, 28 connected): the first method call connects it through
// the locator, later calls on the record reuse it, and CleanMemory (or a
// failed connect, which keeps its log) brings the record back to its start.
// A method's outcome is in the record: its out-parameters as an object text
// holding "ReturnValue = n" (offset 40), the HRESULT of the last step
// (result), and the notes of each step in the log when logging is on.
// Failures inside a method call never change LaunchWMIControl's answer of 1.
//
// Requests beyond the limits of request_record.h (a namespace path over
// 1,024 characters, a user name or password of 255 or more, more than ten
// parameters, a parameter name of 100 or more, an executable path over
// 1,023) are refused with -5 and a note before anything is connected.
//
// The caller's arguments stay the caller's: the library works on copies and
// puts the caller's array and count back before it answers. A record is
// used by one thread at a time, whose COM state it changes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/connectors/interface_boundary.h"
#include "interface_library/wmi/wmi_hresult.h"

namespace qv {

// The record's connection: connects it unless it is connected already,
// setting the process's call security once and securing the services with
// the record's identity (built from "domain\user" and the password). Answers
// the HRESULT of the last step (also at `result`); on a failed connect or
// call security the library's objects and its COM initialisation are
// released and the log is kept.
HResult OpenRequestConnection(WMI_Interface& request);

// Runs `method` of `className` on `objectPath` with the record's values (the
// count at valueCount) put under `names` in the method's in-parameters.
// Answers the HRESULT of the last step run; the out-parameters' text goes to
// outParameters.
HResult ExecuteWMIMethod(WMI_Interface& request, std::string_view method, std::string_view className,
                         std::string_view objectPath, std::span<const std::string> names);

// Operation 15: Win32_BaseService.Create with the service name, display
// name, start type, account and password of the caller's values (entries
// 0, 1, 2, 4, 5) and the executable path at queryOrPath. 1 when the method
// was run (whatever its outcome), -1 without a path or a namespace.
int32_t CreateRemoteService(WMI_Interface& request);

// The body of the LaunchWMIControl export: the access text (-2, -1), then
// operation 15 (-3 unless the count is 5), 20 (-4 for fewer than four
// values) or any other (-1); -5 beyond the limits; 1 after a method ran.
int32_t LaunchWMIControlRequest(WMI_Interface& request);

}  // namespace qv
