// The set-up tests' mount of a database file in a console's settings
// object: asked of the mount thread and collected, waiting at most ten
// seconds for the thread.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "console/framework/client_setup_data.h"

namespace qv::test {

// Whether the database at `path` mounted.
inline bool MountAndWait(ClientSetupData& client, const std::string& path) {
  client.MountDatabase(path);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    client.Poll(false);
    if (!client.Mount().IsMountPending()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return client.IsMounted();
}

}  // namespace qv::test
