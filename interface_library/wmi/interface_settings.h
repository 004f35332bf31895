// The interface library's own settings: values of the "\Interface" subkey of
// the system's registry key (beside "\Service" and "\Commit"), read through
// the registry store, with environment variables that override them for
// tests and tools:
//
//   RecordedMachinesFolder (string)  the folder of recorded machines, one
//                                    folder per host; by default
//                                    "<data folder>/wmi-recorded/";
//                                    QUORVANTIS_WMI_RECORDED overrides it.
//   QUORVANTIS_WMI_NO_REMOTE=1       (environment only) a host that is
//                                    neither this machine nor recorded is
//                                    answered as unreachable at once, so no
//                                    test leaves the machine.
//
// The settings are read once per locator (each request that connects
// creates one), never per call. A key that does not exist, or a value that
// cannot be read, leaves the default in place; why is kept in `note`.
//
// Reading is safe from any thread as long as nobody changes the environment
// at the same time.
#pragma once

#include <string>
#include <string_view>

namespace qv {

inline constexpr std::string_view kInterfaceSubkey = "Interface";
inline constexpr std::string_view kRecordedMachinesFolderValue = "RecordedMachinesFolder";
inline constexpr const char* kRecordedMachinesVariable = "QUORVANTIS_WMI_RECORDED";
inline constexpr const char* kNoRemoteWmiVariable = "QUORVANTIS_WMI_NO_REMOTE";
// The calls log of the recorded provider, under the data folder.
inline constexpr std::string_view kWmiCallsLogName = "wmi-calls.log";

struct InterfaceSettings {
  // With a trailing "/".
  std::string recordedMachinesFolder;
  bool remoteDisabled = false;
  // Why the registry's value was not used, when it exists but could not be
  // read; empty otherwise.
  std::string note;
};

// "<data folder>/wmi-recorded/".
std::string DefaultRecordedMachinesFolder();

// The settings of the local machine's registry, then the environment.
InterfaceSettings ReadInterfaceSettings();

}  // namespace qv
