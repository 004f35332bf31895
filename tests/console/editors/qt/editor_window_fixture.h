// The monitor and the response editor off screen, over a database the
// console's settings object mounts, opened through the window-kind registry
// as the main window's "Monitors" and "Responses" open them. A test adds
// its records to `builder` in its constructor and then calls Start.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <memory>

#include "console/editors/qt/monitor_editor_window.h"
#include "console/editors/qt/response_editor_window.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/tova_core.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/console_service_fakes.h"

namespace qv::test {

class EditorWindowFixture : public DeviceDatabaseFixture {
 protected:
  EditorWindowFixture() { builder.AddNode(MakeNode(1, "pc-01", 1, 0xFFFF)); }
  ~EditorWindowFixture() override {
    if (core) core->CloseAllWindows();
    core.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Writes and mounts the database with the service settings read (a
  // console that may change it) and registers both editors.
  void Start() {
    bundle = services.Bundle();
    WriteDatabase();
    Mount();
    LoadServiceSettings();
    core = std::make_unique<TovaCore>(nullptr);
    core->RegisterFactory(12, TMonitorEditor::Factory(bundle, *settings));
    core->RegisterFactory(13, TResponseEditor::Factory(bundle, *settings));
  }

  // The order {group, 1} as the menu posts it; the window it opened.
  template <class Window>
  Window* Open(int group) {
    EXPECT_EQ(core->Dispatch(group, {group, 1, 0, 0}), 1);
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->group == group) return dynamic_cast<Window*>(entry->window);
    }
    return nullptr;
  }

  RecordingServices services;
  ConsoleServices bundle;
  std::unique_ptr<TovaCore> core;
};

}  // namespace qv::test
