// The path texts of WMI: a namespace path as ConnectServer takes it
// ("\\host\root\cimv2", "root\cimv2", "//./root/cimv2") and an object path as
// ExecMethod takes it ("\\host\root\cimv2:Win32_Service.Name=\"Spooler\"",
// "Win32_Process.Handle=1234", "Win32_Process", "Win32_Thing=@").
//
// Either separator ("\" or "/") is accepted; the host "." and an absent host
// both mean this machine and are answered as an empty host. A key value in
// double quotes takes backslash escapes (\" and \\); a bare key value is an
// integer. A path that does not have this form is an error (the providers
// answer it with kWbemEInvalidNamespace or kWbemEInvalidObjectPath).
//
// Stateless functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interface_library/wmi/wmi_value.h"
#include "platform/status.h"

namespace qv {

struct WmiNamespacePath {
  std::string host;           // "" for this machine (".", or no host part)
  std::string namespaceName;  // "root\cimv2", parts joined by "\"
};

struct WmiObjectPath {
  std::string host;           // "" for this machine or no host part
  std::string namespaceName;  // "" when the path names none
  std::string className;
  // Key names and values in the order written (a text or an integer); none
  // for a class path or a singleton.
  std::vector<std::pair<std::string, WmiValue>> keys;
  bool singleton = false;  // "Class=@"
};

Result<WmiNamespacePath> ParseWmiNamespacePath(std::string_view text);
Result<WmiObjectPath> ParseWmiObjectPath(std::string_view text);

}  // namespace qv
