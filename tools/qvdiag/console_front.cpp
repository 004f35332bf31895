#include "tools/qvdiag/console_front.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"

namespace qvdiag {

namespace {

qv::ClientSetupOptions Options() {
  qv::ClientSetupOptions options;
  options.servicePolling = false;
  return options;
}

}  // namespace

ConsoleFront::ConsoleFront() : settings_(nullptr, Options()) {}

ConsoleFront::~ConsoleFront() { settings_.Shutdown(true); }

bool ConsoleFront::Mount(const std::string& command, const std::string& path) {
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

qv::EngineData& ConsoleFront::Model() { return *settings_.Model(); }

qv::DynamicData* ConsoleFront::Node(const std::string& command, const std::string& name, bool users) {
  qv::DynamicData* node = Model().FindNodeByName(nullptr, name, qv::kAnyDomainId, users);
  if (node == nullptr) std::cerr << "qvdiag " << command << ": no device " << name << "\n";
  return node;
}

}  // namespace qvdiag
