// UserMessenger: delivers a short text to the user working at a named
// machine (the warning of a user monitor). Windows had a messenger service
// for this; Linux machines have none that reaches a user across the
// network, so the default backend delivers nothing and says so, and a
// deployment that has a way (a chat hook, a desktop agent) plugs in its own.
//
// The device name and the text are separate values handed to the backend as
// they are; no backend may pass them through a shell.
//
// Implementations say whether they are safe for concurrent use; the default
// one is stateless.
#pragma once

#include <string>

#include "platform/status.h"

namespace qv {

class UserMessenger {
 public:
  virtual ~UserMessenger() = default;
  // Delivers `text` to the machine `device`; a failed Status says why not.
  virtual Status Send(const std::string& device, const std::string& text) = 0;
};

// Delivers nothing: every call answers a failure "no messenger on this
// platform".
class NoUserMessenger final : public UserMessenger {
 public:
  Status Send(const std::string& device, const std::string& text) override;
};

// The process's default messenger (a NoUserMessenger).
UserMessenger& DefaultUserMessenger();

}  // namespace qv
