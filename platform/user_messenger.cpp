#include "platform/user_messenger.h"

namespace qv {

Status NoUserMessenger::Send(const std::string& device, const std::string&) {
  return Status(StatusCode::kUnreachable, device).WithReason("no messenger on this platform");
}

UserMessenger& DefaultUserMessenger() {
  static NoUserMessenger messenger;
  return messenger;
}

}  // namespace qv
