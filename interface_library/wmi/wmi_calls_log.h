// The calls log of the recorded provider: recorded machines never run a
// method, they write each call down instead, one line per call, in
// "<data folder>/wmi-calls.log":
//
//   2024-03-11 08:15:02.500<TAB>pc1<TAB>root\cimv2<TAB>Win32_BaseService<TAB>Create<TAB>Name="QvAgent"<TAB>StartPassword=***
//
// time (local, to the millisecond), host, namespace, object path, method,
// then each in-parameter that has a value as Name=value in the object-text
// form of the value (texts quoted and escaped). "Password" and any
// parameter whose name holds "password" (ASCII case folded) are written as
// "***", so no credential reaches the log. A control character in the host,
// namespace, path or method is written as \xHH so that one call stays one
// line.
//
// Append goes through the file seam: the log is created group-shared (0660
// whatever the umask), never written through a symbolic link, locked for the
// one write (an open-file-description lock, so threads and processes take
// turns) and cut back when that write fails, so every line in it is whole.
// A WmiCallsLog is safe to use from any number of threads and processes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "interface_library/wmi/wmi_object.h"
#include "platform/date_time.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace qv {

struct WmiCallRecord {
  DateTime time;
  std::string_view host;
  std::string_view namespaceName;
  std::string_view objectPath;
  std::string_view method;
  const WmiObject* inParameters = nullptr;  // null: none
};

// The line of a call, with its line break.
std::string FormatWmiCallLine(const WmiCallRecord& call);

// Whether a parameter of this name is written as "***".
bool IsWmiSecretParameter(std::string_view name);

class WmiCallsLog {
 public:
  // `fileSystem` null: the real one.
  explicit WmiCallsLog(std::string path, std::shared_ptr<FileSystem> fileSystem = nullptr);

  const std::string& Path() const { return path_; }

  // Appends the call's line, creating the log (and its folder, 2770) when
  // missing. A failure leaves the log as it was.
  Status Append(const WmiCallRecord& call) const;

 private:
  std::string path_;
  std::shared_ptr<FileSystem> fileSystem_;
};

}  // namespace qv
