// The console's settings object with a database mounted on its own mount
// thread (no service polling), for the commands that show what a console
// window shows without a window.
#pragma once

#include <string>

#include "console/framework/client_setup_data.h"

namespace qv {
class DynamicData;
class EngineData;
}  // namespace qv

namespace qvdiag {

class ConsoleFront {
 public:
  ConsoleFront();
  ~ConsoleFront();
  ConsoleFront(const ConsoleFront&) = delete;
  ConsoleFront& operator=(const ConsoleFront&) = delete;

  // Mounts and waits for the mount thread (at most 30 s); false, with the
  // reason on standard error, when the database did not mount.
  bool Mount(const std::string& command, const std::string& path);

  qv::ClientSetupData& Settings() { return settings_; }
  qv::EngineData& Model();

  // The device or user record named `name`; prints "no device NAME" when
  // none.
  qv::DynamicData* Node(const std::string& command, const std::string& name, bool users);

 private:
  qv::ClientSetupData settings_;
};

}  // namespace qvdiag
