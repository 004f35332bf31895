// The snapshot scenarios' mount: the console's settings object mounts the
// database on its mount thread, and the scenario waits for it (at most
// ten seconds). Header-only; the scenarios link the console framework.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "console/framework/client_setup_data.h"

namespace qv::test {

// Mounts `path` and waits; answers whether the database is mounted.
inline bool MountAndWait(ClientSetupData& settings, const std::string& path) {
  settings.MountDatabase(path);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    settings.Poll(false);
    if (!settings.Mount().IsMountPending()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return settings.IsMounted();
}

}  // namespace qv::test
