// The tool windows off screen over a mounted database, opened and fed
// through the window-kind registry as the main window's drain would. Kinds
// whose windows are not under test get a recording stand-in, so that the
// orders a window posts to them can be looked at.
#pragma once

#include <QCoreApplication>

#include <memory>
#include <vector>

#include "console/framework/tova_core.h"
#include "tests/console/tools/tools_fixture.h"
#include "tests/support/console_service_fakes.h"

namespace qv::test {

// A window of another kind that only records the orders it is offered.
class RecordingWindow : public TovaWindow {
 public:
  explicit RecordingWindow(std::vector<TovaOrderItem>& seen) : seen_(seen) {}
  int32_t HandleOrder(const TovaOrderItem& order) override {
    seen_.push_back(order);
    return 1;
  }
  int32_t Status() const override { return 0; }
  std::string Caption() const override { return "recording"; }

 private:
  std::vector<TovaOrderItem>& seen_;
};

class ToolWindowFixture : public ToolsFixture {
 protected:
  ToolWindowFixture() { bundle = services.Bundle(); }
  ~ToolWindowFixture() override {
    if (core) core->CloseAllWindows();
    core.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void StartCore() {
    core = std::make_unique<TovaCore>(nullptr);
    for (int kind : {1, 2, 17}) {
      core->RegisterFactory(kind, [this](TovaActiveEditor&) -> TovaWindow* { return new RecordingWindow(offered); });
    }
  }
  int32_t Order(int32_t group, int32_t command, OrderValue data = 0) {
    return core->Dispatch(group, {group, command, data, 0});
  }
  void Drain() {
    core->DrainOrders([](const TovaOrderItem&) {});
    core->Refresh();
  }
  template <class Window>
  Window* Open(int32_t group, std::size_t n = 0) {
    std::size_t seen = 0;
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->group != group) continue;
      if (seen++ == n) return dynamic_cast<Window*>(entry->window);
    }
    return nullptr;
  }
  std::size_t Count(int32_t group) {
    std::size_t count = 0;
    for (TovaActiveEditor* entry : core->OpenWindows()) count += entry->group == group ? 1 : 0;
    return count;
  }

  RecordingServices services;
  ConsoleServices bundle;
  std::unique_ptr<TovaCore> core;
  std::vector<TovaOrderItem> offered;
};

}  // namespace qv::test
