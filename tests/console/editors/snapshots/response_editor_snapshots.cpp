#include "tests/console/editors/snapshots/response_editor_snapshots.h"

#include <filesystem>
#include <memory>
#include <string>

#include "common/model/engine_data.h"
#include "common/records/response_object.h"
#include "console/editors/qt/response_editor_window.h"
#include "console/framework/tova_core.h"
#include "platform/data_folder.h"
#include "tests/console/snapshot_database.h"
#include "tests/mount/mount_fixture.h"

namespace qv::test {

namespace {

constexpr std::int16_t kMailId = 1;
constexpr std::int16_t kProgramId = 2;

// Two devices of "corp", the mail response "Page the admins" (severity 60
// or worse, two addresses, the default server) and the program response
// "Log the event" (three occurrences, /usr/bin/logger) on pc-02.
bool WriteDatabase(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  DatabaseBuilder builder;
  builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
  builder.settings.scansPerformed = 10;
  builder.settings.highestResponseId = kProgramId;
  builder.AddDomain(DomainWorkGroup("corp", 5, nullptr));
  for (std::uint32_t i = 1; i <= 2; ++i) {
    DynamicData pc = MakeNode(i, "pc-0" + std::to_string(i), 1, 5);
    pc.basic.pingResult = 12;
    if (i == 2) pc.AddResponseId(kProgramId);
    builder.AddNode(pc);
  }
  ResponseObject mail;
  mail.Image().id = kMailId;
  mail.Image().kind = kResponseKindMail;
  mail.Image().revision = 3;
  mail.Image().severity = 60;
  mail.Image().options = kResponseTriggerSeverity;
  mail.SetName("Page the admins");
  mail.SetTargets("ops@corp.example,desk@corp.example");
  builder.AddResponse(mail);
  ResponseObject program;
  program.Image().id = kProgramId;
  program.Image().kind = kResponseKindProcess;
  program.Image().revision = 1;
  program.Image().occurrence = 3;
  program.Image().maxParameterLength = 512;
  program.Image().options = kResponseTriggerOccurrence;
  program.SetName("Log the event");
  program.SetProcess("/usr/bin/logger", "/var/tmp", "-t quorvantis %device");
  builder.AddResponse(program);
  return builder.Write(path) == 1;
}

}  // namespace

QPixmap ResponseEditorSnapshot(ResponseSnapshot scenario) {
  const std::string path =
      (DataFolder() / ("response-editor-" + std::to_string(static_cast<int>(scenario)) + ".ydb")).string();
  if (!WriteDatabase(path)) return {};
  // A console that may change the database: Edit walks the pages.
  return SnapshotWindow(path, true, 13, "Response Wizard",
                        [scenario](TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings) {
                          auto window = std::make_unique<TResponseEditor>(entry, services, settings);
                          window->HandleOrder({13, 1, 0, 0});
                          // Edit, then past the Name and Trigger pages.
                          if (window->SelectResponse(scenario == ResponseSnapshot::kEmail ? kMailId : kProgramId)) {
                            window->EditClick(false);
                            window->NextClick();
                            window->NextClick();
                          }
                          return std::unique_ptr<QWidget>(std::move(window));
                        });
}

}  // namespace qv::test
