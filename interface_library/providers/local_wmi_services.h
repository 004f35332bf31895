// Win32_Service and Win32_BaseService of the local provider: the rows and
// the four service methods, over the platform's service manager
// (platform/service_manager.h).
//
// Rows: Name, DisplayName and Caption, Description, PathName, State
// ("Running", "Start Pending", "Stop Pending", "Stopped"), Started,
// StartMode ("Auto", "Manual", "Disabled"), StartName ("LocalSystem" for
// the system account, else ".\" + user), ProcessId (Win32_Service, while it
// runs), CreationClassName "Win32_Service"; what the backend cannot tell
// stays null.
//
// Methods, the only ones the local provider runs on its machine:
// Win32_BaseService.Create (on the class; Name, DisplayName, PathName,
// StartMode, StartName; StartPassword is read by nobody and stored
// nowhere), and Delete, StartService, StopService on an instance path
// "Win32_BaseService.Name=..." (or Win32_Service). They answer the
// ReturnValue of the outcome (0, 2, 5, 8, 10, 14, 22, 23); a service that
// does not exist answers kWbemENotFound. Any other method of the classes
// is not supported here.
//
// Safe from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "interface_library/wmi/wmi_class_definition.h"
#include "interface_library/wmi/wmi_hresult.h"
#include "interface_library/wmi/wmi_object.h"
#include "interface_library/wmi/wmi_object_path.h"
#include "interface_library/wmi/wmi_schema.h"
#include "platform/service_manager.h"

namespace qv {

// Whether the class is one the service manager answers.
bool IsLocalServiceClass(std::string_view className);

// The instances of `definition` (Win32_Service or Win32_BaseService).
std::vector<WmiObject> LocalServiceObjects(ServiceManager& services, const WmiClassDefinition& definition);

// Whether this method of the class runs on the local machine.
bool IsLocalServiceMethod(std::string_view className, std::string_view method);

// Runs one of the four methods: 0 with the out-parameters (ReturnValue), or
// kWbemENotFound (with `detail`) for a missing service, or
// kWbemEInvalidObjectPath for an instance method without a Name key.
HResult RunLocalServiceMethod(ServiceManager& services, const WmiObjectPath& path,
                              const WmiMethodDefinition& signature, const WmiObject* inParameters,
                              WmiObject& outParameters, std::string& detail);

// The StartName of an account: "LocalSystem" for "" (the system account),
// else ".\" + user.
std::string LocalServiceStartName(const std::string& account);

}  // namespace qv
