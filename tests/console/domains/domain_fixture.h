// The domains window's database fixture: the device window's (a database
// written by the engine's writer, mounted by a console settings object)
// with a take-over of the mount inside the same settings object.
#pragma once

#include <chrono>
#include <thread>

#include "tests/console/information/device_fixture.h"

namespace qv::test {

class DomainDatabaseFixture : public DeviceDatabaseFixture {
 protected:
  // A take-over within the same settings object: the database unmounted
  // (every record freed) and mounted again.
  void Remount() {
    settings->UnmountDatabase();
    for (int i = 0; i < 2000 && settings->Mount().IsMountPending(); ++i) settings->Poll(false);
    settings->MountDatabase(Db());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      settings->Poll(false);
      if (!settings->Mount().IsMountPending()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(settings->IsMounted());
  }
};

}  // namespace qv::test
