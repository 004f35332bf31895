// A console's settings in a temporary data folder, with nothing mounted,
// for the settings pages' tests.
#pragma once

#include <fstream>
#include <memory>

#include "console/framework/client_setup_data.h"
#include "console/settings/settings_channels.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/temp_home.h"

namespace qv::test {

class SettingsFixture {
 public:
  SettingsFixture() {
    std::ofstream(folder.Path() / "machine-id") << "0123456789abcdef0123456789abcdef\n";
    options.machineIdFile = folder.Path() / "machine-id";
    options.masterFolder = folder.Path();
    options.choiceFolder = folder.Path();
    options.servicePolling = false;
    settings = std::make_unique<ClientSetupData>(nullptr, options);
    services.colours = &colours;
    services.messages = &messages;
    services.files = &files;
    services.shell = &shell;
  }

  TempHome home;
  TempFolder folder;
  ClientSetupOptions options;
  std::unique_ptr<ClientSetupData> settings;
  RecordingColours colours;
  RecordingMessages messages;
  RecordingFileDialogs files;
  RecordingShell shell;
  ConsoleServices services;
};

}  // namespace qv::test
