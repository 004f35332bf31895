// qvdiag monitor-export, monitor-import, response-export, response-import,
// monitor-templates: monitor and response files over a mounted database, the
// imports committed to the database's commit file as the editors commit
// them. qvdiag monitor-verdict: the monitor editor's judgement of a test
// run's answer (value lines, a port runner's event, or a progress value).
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "console/editors/key_value_file.h"
#include "console/editors/model_editor_host.h"
#include "console/editors/monitor_file.h"
#include "console/editors/monitor_test_run.h"
#include "console/editors/response_file.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/editor_support.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/mounted_model.h"

namespace {

// One line per number the import took as the nearest bound of its field.
void PrintClamped(const std::vector<qv::ClampedValue>& clamped) {
  for (const qv::ClampedValue& value : clamped) {
    qvdiag::FieldLine("clamped").Add("key", value.key).Add("given", value.given).Add("used", value.used)
        .Add("low", value.low).Add("high", value.high).Print();
  }
}

int MonitorExportCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string path = reader.Positional("DB");
  const long long id = qvdiag::ParseInteger(reader.Positional("ID"), "ID");
  const std::string file = reader.Positional("FILE");
  reader.Done();
  qv::EngineData model;
  if (!qvdiag::MountForCommand("monitor-export", path, model)) return 1;
  const qv::MonitorObject* monitor = model.FindMonitor(static_cast<std::int16_t>(id), false, false, true);
  if (monitor == nullptr) {
    std::cerr << "qvdiag monitor-export: no monitor " << id << "\n";
    return 1;
  }
  std::vector<std::string> lines;
  qv::WriteMonitorFile(lines, *monitor);
  const bool written = qv::SaveKeyValueLines(file, lines);
  qvdiag::FieldLine()
      .Add("result", written ? 1 : 0)
      .Add("id", id)
      .Add("name", monitor->GetName())
      .Add("message", written ? "" : "the file could not be written")
      .Print();
  return written ? 0 : 1;
}

int MonitorImportCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool asTemplate = reader.TakeFlag("--template");
  const bool allowed = reader.TakeFlag("--allowed");
  const std::string path = reader.Positional("DB");
  const std::string file = reader.Positional("FILE");
  reader.Done();
  qv::EngineData model;
  if (!qvdiag::MountForCommand("monitor-import", path, model)) return 1;
  if (allowed) qvdiag::AllowCommits(model);
  qvdiag::AnsweringMessages messages;
  qv::ModelEditorHost host(model, messages);
  const qv::MonitorFileRead read = qv::ReadMonitorFile(host, file, asTemplate, true);
  qvdiag::FieldLine().Add("result", read.result).Add("id", read.id).Add("name", read.name).Add("message", read.message).Print();
  PrintClamped(read.clamped);
  if (read.result > 0) qvdiag::FieldLine("commit").Add("kind", "Monitor").Add("n", 1).Add("result", read.commitResult).Print();
  return read.result > 0 ? 0 : 1;
}

int ResponseExportCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string path = reader.Positional("DB");
  const long long id = qvdiag::ParseInteger(reader.Positional("ID"), "ID");
  const std::string file = reader.Positional("FILE");
  reader.Done();
  qv::EngineData model;
  if (!qvdiag::MountForCommand("response-export", path, model)) return 1;
  const qv::ResponseObject* response = model.FindResponse(static_cast<std::int16_t>(id), true);
  if (response == nullptr) {
    std::cerr << "qvdiag response-export: no response " << id << "\n";
    return 1;
  }
  std::vector<std::string> lines;
  qv::WriteResponseFile(lines, *response);
  const bool written = qv::SaveKeyValueLines(file, lines);
  qvdiag::FieldLine()
      .Add("result", written ? 1 : 0)
      .Add("id", id)
      .Add("name", response->GetName())
      .Add("message", written ? "" : "the file could not be written")
      .Print();
  return written ? 0 : 1;
}

int ResponseImportCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool allowed = reader.TakeFlag("--allowed");
  const std::string path = reader.Positional("DB");
  const std::string file = reader.Positional("FILE");
  reader.Done();
  qv::EngineData model;
  if (!qvdiag::MountForCommand("response-import", path, model)) return 1;
  if (allowed) qvdiag::AllowCommits(model);
  qvdiag::AnsweringMessages messages;
  qv::ModelEditorHost host(model, messages);
  const qv::ResponseFileRead read = qv::ReadResponseFile(host, file);
  qvdiag::FieldLine().Add("result", read.result).Add("id", read.id).Add("name", read.name).Add("message", read.message).Print();
  PrintClamped(read.clamped);
  if (read.result > 0) qvdiag::FieldLine("commit").Add("kind", "Response").Add("n", 1).Add("result", read.commitResult).Print();
  return read.result > 0 ? 0 : 1;
}

int MonitorTemplatesCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool allowed = reader.TakeFlag("--allowed");
  const std::string path = reader.Positional("DB");
  std::string folder = reader.Positional("FOLDER");
  reader.Done();
  qv::EngineData model;
  if (!qvdiag::MountForCommand("monitor-templates", path, model)) return 1;
  if (allowed) qvdiag::AllowCommits(model);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  qvdiag::AnsweringMessages messages;
  qv::ModelEditorHost host(model, messages);
  int installed = 0;
  // One at a time, so that each template's answer shows.
  for (const std::string_view name : qv::kMonitorTemplateNames) {
    if (model.FindMonitorByName(name, false, false, true) != nullptr) {
      qvdiag::FieldLine("template").Add("name", name).Add("result", "present").Print();
      continue;
    }
    const qv::MonitorFileRead read = qv::ReadMonitorFile(host, folder + std::string(name) + ".ymf", true, true);
    qvdiag::FieldLine("template").Add("name", name).Add("result", read.result).Print();
    if (read.result > 0) ++installed;
  }
  qvdiag::FieldLine().Add("installed", installed).Print();
  return 0;
}

// The editor's side of a test: the request the runner would get, answered
// as the options say.
class VerdictHost : public qv::ModelEditorHost {
 public:
  using ModelEditorHost::ModelEditorHost;
  void PostTest(std::int32_t, std::shared_ptr<qv::MonitorTestRequest> request) override { taken = std::move(request); }
  std::shared_ptr<qv::MonitorTestRequest> taken;
};

int MonitorVerdictCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string target, linesFile, eventData, progressText;
  reader.TakeOption("--target", target);
  const bool byLines = reader.TakeOption("--lines", linesFile);
  const bool byEvent = reader.TakeOption("--event-data", eventData);
  const bool byProgress = reader.TakeOption("--progress", progressText);
  const std::string path = reader.Positional("DB");
  const long long id = qvdiag::ParseInteger(reader.Positional("ID"), "ID");
  reader.Done();
  if (static_cast<int>(byLines) + static_cast<int>(byEvent) + static_cast<int>(byProgress) != 1) {
    throw qvdiag::UsageError{"give one of --lines, --event-data and --progress"};
  }
  qv::EngineData model;
  if (!qvdiag::MountForCommand("monitor-verdict", path, model)) return 1;
  const qv::MonitorObject* monitor = model.FindMonitor(static_cast<std::int16_t>(id), false, false, true);
  if (monitor == nullptr) {
    std::cerr << "qvdiag monitor-verdict: no monitor " << id << "\n";
    return 1;
  }
  std::uint32_t deviceId = 0;
  if (!target.empty()) {
    const qv::DynamicData* node = qvdiag::FindNodeForCommand("monitor-verdict", model, target, false);
    if (node == nullptr) return 1;
    deviceId = node->recordId;
  }
  qvdiag::AnsweringMessages messages;
  VerdictHost host(model, messages);
  qv::MonitorTestRun run(host);
  if (!run.Start(monitor, deviceId) || host.taken == nullptr) {
    std::cerr << "qvdiag monitor-verdict: no runner tests a monitor of kind " << static_cast<int>(monitor->Kind())
              << "\n";
    return 1;
  }
  std::shared_ptr<qv::EventObject> event;
  qv::OrderValue progress = qv::MonitorTestRequest::kComplete;
  if (byLines) {
    std::ifstream in(linesFile, std::ios::binary);
    if (!in) {
      std::cerr << "qvdiag monitor-verdict: cannot read " << linesFile << "\n";
      return 1;
    }
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      host.taken->lines.push_back(line);
    }
  } else if (byEvent) {
    event = std::make_shared<qv::EventObject>(static_cast<std::uint32_t>(monitor->Id()), 0, false, monitor->Kind());
    std::vector<std::int32_t> words;
    std::stringstream stream(eventData);
    for (std::string item; std::getline(stream, item, ',');) {
      if (!item.empty()) words.push_back(static_cast<std::int32_t>(qvdiag::ParseInteger(item, "--event-data")));
    }
    event->SetData(std::move(words));
  } else {
    progress = static_cast<qv::OrderValue>(qvdiag::ParseInteger(progressText, "--progress"));
  }
  run.Progress(progress, std::move(event));
  // The runner's own progress text ("Test in progress. 40%"), shown as it reads.
  std::cout << "panel3=" << run.StatusPanel3() << "\n";
  if (!run.HasResult()) return 0;
  qvdiag::FieldLine()
      .Add("status", run.Status())
      .Add("verdict", run.Verdict())
      .Add("colour", run.VerdictGreen() ? "green" : "red")
      .Print();
  for (const std::string& line : run.SummaryLines()) qvdiag::FieldLine().Add("line", line).Print();
  qvdiag::FieldLine()
      .Add("completion", "Monitor completion time (sec): " + std::to_string(run.CompletionSeconds()))
      .Print();
  return 0;
}

}  // namespace

QVDIAG_COMMAND("monitor-export", "DB ID FILE", MonitorExportCommand);
QVDIAG_COMMAND("monitor-import", "DB FILE [--template] [--allowed]", MonitorImportCommand);
QVDIAG_COMMAND("response-export", "DB ID FILE", ResponseExportCommand);
QVDIAG_COMMAND("response-import", "DB FILE [--allowed]", ResponseImportCommand);
QVDIAG_COMMAND("monitor-templates", "DB FOLDER [--allowed]", MonitorTemplatesCommand);
QVDIAG_COMMAND("monitor-verdict", "DB ID [--target NAME] (--lines FILE | --event-data W,... | --progress V)",
               MonitorVerdictCommand);
