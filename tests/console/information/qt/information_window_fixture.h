// The frame of the information windows' tests: a written database mounted by
// the console's settings object, recording services, and the window-kind
// registry with the window's factory under its group, fed as the main
// window's drain would. W is TDeviceInfo (group 1) or TUserInformation
// (group 2).
#pragma once

#include <QCoreApplication>
#include <QEvent>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/framework/tova_core.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/console_service_fakes.h"

namespace qv::test {

template <typename W, int32_t Group>
class InformationWindowFixture : public DeviceDatabaseFixture {
 protected:
  InformationWindowFixture() { bundle = services.Bundle(); }
  ~InformationWindowFixture() override {
    if (core) core->CloseAllWindows();
    core.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Mounts the written database and registers the window's factory.
  void MountAndRegister() {
    Mount();
    core = std::make_unique<TovaCore>(nullptr);
    core->RegisterFactory(Group, W::Factory(bundle, *settings));
  }
  // An order of the window's group as the main window's drain hands it to
  // the registry.
  int32_t Order(int32_t command, OrderValue data = 0) { return core->Dispatch(Group, {Group, command, data, 0}); }
  // A broadcast of the main window.
  void Broadcast(int32_t command) { core->Dispatch(0, {0, command, 0, 0}); }
  // One drain: the group-0 orders of every record (the busy count among
  // them), then the registry's refresh.
  std::vector<TovaOrderItem> Drain() {
    std::vector<TovaOrderItem> mine;
    core->DrainOrders([&](const TovaOrderItem& order) {
      if (order.command == 1000) ++busy;
      if (order.command == 1001) --busy;
      mine.push_back(order);
    });
    core->Refresh();
    return mine;
  }
  // The n-th open window of the group; null when there are fewer.
  W* Window(std::size_t n = 0) {
    std::size_t seen = 0;
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->group != Group) continue;
      if (seen++ == n) return dynamic_cast<W*>(entry->window);
    }
    return nullptr;
  }
  std::size_t WindowCount() {
    std::size_t count = 0;
    for (TovaActiveEditor* entry : core->OpenWindows()) count += entry->group == Group ? 1 : 0;
    return count;
  }

  RecordingServices services;
  ConsoleServices bundle;
  std::unique_ptr<TovaCore> core;
  int busy = 0;
};

}  // namespace qv::test
