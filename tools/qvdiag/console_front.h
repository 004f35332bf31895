// The console's settings object with a database mounted on its own mount
// thread, for the commands that run a console window's rules without the
// window (device-window, device-edit, device-copy).
#pragma once

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "console/framework/client_setup_data.h"

namespace qvdiag {

// The console's settings object with a database mounted on its mount
// thread (no service polling).
class ConsoleFront {
 public:
  ConsoleFront() : settings_(nullptr, Options()) {}
  ~ConsoleFront() { settings_.Shutdown(true); }

  // Mounts and waits for the mount thread (at most 30 s); false, with the
  // reason on standard error, when the database did not mount.
  bool Mount(const std::string& command, const std::string& path) {
    settings_.MountDatabase(path);
    for (int i = 0; i < 3000; ++i) {
      settings_.Poll(false);
      if (!settings_.Mount().IsMountPending()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (settings_.IsMounted()) return true;
    std::cerr << "qvdiag " << command << ": " << path << " could not be mounted\n";
    return false;
  }

  qv::ClientSetupData& Settings() { return settings_; }
  qv::EngineData& Model() { return *settings_.Model(); }

  // The device or user record named `name`; prints "no device NAME" when
  // none.
  qv::DynamicData* Node(const std::string& command, const std::string& name, bool users) {
    qv::DynamicData* node = Model().FindNodeByName(nullptr, name, qv::kAnyDomainId, users);
    if (node == nullptr) std::cerr << "qvdiag " << command << ": no device " << name << "\n";
    return node;
  }

 private:
  static qv::ClientSetupOptions Options() {
    qv::ClientSetupOptions options;
    options.servicePolling = false;
    return options;
  }
  qv::ClientSetupData settings_;
};

}  // namespace qvdiag
