#include "engine/core/engine_log.h"

#include <cstdio>
#include <memory>

#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "engine/core/engine_fatal_stop.h"
#include "engine/core/engine_log_files.h"
#include "engine/core/scanning_engine.h"
#include "platform/data_folder.h"
#include "platform/file_system.h"

namespace qv {
namespace {

constexpr uint32_t kOptionCode30Notification = 1u << 12;
constexpr uint32_t kOptionCode30Notice = 1u << 13;
constexpr uint32_t kDeviceOwnLog = 1u << 15;  // bit 7 of byte 165 of the record

struct Target {
  std::string path;
  bool engineLog = false;
  bool device = false;  // the device's own file, named once it is known
};

// "hh:nn:ss: " of now.
std::string TimePrefix() {
  const auto civil = DateTime::Now().ToCivil();
  if (!civil) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d: ", civil->hour, civil->minute, civil->second);
  return text;
}

// Says once a cycle, in the engine log, that an event file or a device's
// folder could not be written (a link or a pipe planted there is refused);
// where the engine log cannot take it either, syslog does.
void ReportLogRefusal(ScanningEngine& engine, const std::string& path, const Status& status) {
  if (!engine.NoteLogRefusal(path)) return;
  const std::string text = "Cannot write the log file " + path + ": " + status.Text();
  if ((engine.Model().store.engineOptions & kEngineOptionServiceLog) != 0) {
    // Level 0 passes every log level; a failure there goes to syslog.
    WriteEngineLog(engine, 0, 0, nullptr, false, text);
    return;
  }
  if (engine.NoteLogOpenFailure() && engine.Syslog() != nullptr) {
    engine.Syslog()->Write(SyslogSeverity::kWarning, text);
  }
}

}  // namespace

std::string EngineLogFolder(ScanningEngine& engine) {
  const std::string& folder = engine.Settings().Settings().databaseLog;
  if (!folder.empty()) return folder;
  return (DataFolder() / "").string();
}

std::string DeviceLogFolder(ScanningEngine& engine, const DynamicData& device) {
  return engine.Model().NodeFolder(engine.Settings().Settings().databaseScript, &device);
}

int WriteEngineLog(ScanningEngine& engine, int level, int32_t code, const DynamicData* device, bool eventLine,
                   std::string_view text) {
  if (text.empty()) return 0;
  EngineData& model = engine.Model();
  const uint32_t options = model.store.engineOptions;
  if (code > 0) {
    if (code != 30 || (options & kOptionCode30Notice) != 0) {
      engine.Notices().emplace_back(std::to_string(code), std::string(text));
    }
    if (code == 30 && !eventLine && (options & kOptionCode30Notification) != 0) {
      model.Events().push_back(std::make_unique<EventObject>(kEventKindNotification, text));
    }
  }
  try {
    std::vector<Target> targets;
    bool enabled = false;
    const std::string base = engine.Location().DatabaseName();
    if (!eventLine) {
      enabled = (options & kEngineOptionServiceLog) != 0;
      targets.push_back({EngineLogFolder(engine) + base + ".log", true});
    } else {
      enabled = (options & kEngineOptionEventFile) != 0;
      targets.push_back({EngineLogFolder(engine) + base + "_events.csv", false});
      if (device != nullptr && (options & kEngineOptionPerNodeFolders) != 0 &&
          (device->optionsB & kDeviceOwnLog) != 0) {
        targets.push_back({"", false, true});
      }
    }
    if (engine.InitialScan() && !(level == 1 && code == 1)) level -= 2;

    if (enabled) {
      const std::string logFolder = EngineLogFolder(engine);
      for (Target& target : targets) {
        // The folder the file is opened below: no link is followed after it.
        std::string beneath = logFolder;
        if (target.device) {
          const std::string& scripts = engine.Settings().Settings().databaseScript;
          const std::string folder = DeviceLogFolder(engine, *device);
          const std::string file = folder + "Events.csv";
          const auto below = PathBelowFolder(scripts, folder);
          beneath = below ? scripts : folder;
          auto info = engine.LogFiles().Files().Stat(file);
          if (!info) {
            WriteEngineLog(engine, 5, 0, nullptr, false, "Creating folder: " + file);
            if (folder.empty()) {
              WriteEngineLog(engine, 7, 0, nullptr, false, "Could not create foldername.");
              return -4;
            }
            // The per-device root is taken as configured; below it no
            // link is followed.
            const Status made = CreateFoldersWithin(engine.LogFiles().Files(), scripts, folder);
            if (!made) {
              WriteEngineLog(engine, 7, 0, nullptr, false, "Could not create folder.");
              ReportLogRefusal(engine, folder, made);
              return -3;
            }
          }
          target.path = file;
        }
        const bool always = (level == 1 && code == 1) || code >= 20;
        if (level > model.store.logLevel && !always) continue;
        std::string line;
        if (target.engineLog) {
          if ((options & kEngineOptionLogTimeStamps) != 0) line = TimePrefix();
          if (code < 0) line += "[E" + std::to_string(-static_cast<int64_t>(code)) + "]: ";
        }
        line.append(text);
        line += "\r\n";
        if (const Status appended = engine.LogFiles().Append(target.path, line, beneath); !appended) {
          if (target.engineLog) {
            if (engine.NoteLogOpenFailure() && engine.Syslog() != nullptr) {
              engine.Syslog()->Write(SyslogSeverity::kWarning,
                                     "Cannot write the log file " + target.path + ": " + appended.Text());
            }
          } else {
            ReportLogRefusal(engine, target.path, appended);
          }
        }
      }
    }
    if (code < 0 && !engine.FatalSuppression()) {
      // The process ends: what the log holds goes to the disk first.
      (void)engine.LogFiles().Flush();
      engine.Settings().SetEngineStatus(-1, code);
      engine.Settings().SetEngineMessage(std::string(text));
      throw EngineFatalStop{code, true};
    }
  } catch (const std::exception&) {
    engine.Settings().SetEngineMessage("Log bug!");
    return -1;
  }
  return 1;
}

}  // namespace qv
