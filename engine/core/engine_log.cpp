#include "engine/core/engine_log.h"

#include <fcntl.h>
#include <sys/stat.h>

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

constexpr const char* kCannotWriteLog = "Cannot write the log file";

// "hh:nn:ss: " of now.
std::string TimePrefix() {
  const auto civil = DateTime::Now().ToCivil();
  if (!civil) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d: ", civil->hour, civil->minute, civil->second);
  return text;
}

// The failure of the engine log itself goes to syslog, the first of a cycle.
void ReportEngineLogFailure(ScanningEngine& engine, const std::string& path, const Status& status) {
  if (engine.NoteLogOpenFailure() && engine.Syslog() != nullptr) {
    engine.Syslog()->Write(SyslogSeverity::kWarning, std::string(kCannotWriteLog) + " " + path + ": " + status.Text());
  }
}

// Appends `line` to the engine log (in the held log folder); the failure,
// if any, and the file's path.
Status AppendEngineLine(ScanningEngine& engine, const std::string& line, std::string& path) {
  const std::string name = engine.Location().DatabaseName() + ".log";
  auto folder = engine.LogFolder();
  if (!folder) {
    path = EngineLogFolder(engine) + name;
    return folder.GetStatus();
  }
  path = folder->path + name;
  return engine.LogFiles().Append(*folder, name, line);
}

// An event file or a device's folder that could not be written is said
// once a cycle in the engine log: a refusal as every refusal is, any other
// failure there only.
void ReportEventFileFailure(ScanningEngine& engine, const std::string& path, const Status& status) {
  if (IsRefusal(status)) {
    SayRefusal(engine, kCannotWriteLog, path, status.Text());
    return;
  }
  if (!engine.NoteLogRefusal(path)) return;
  if ((engine.Model().store.engineOptions & kEngineOptionServiceLog) == 0) return;
  std::string written;
  if (Status appended = AppendEngineLine(engine, std::string(kCannotWriteLog) + " " + path + ": " + status.Text() +
                                                     "\r\n",
                                         written);
      !appended) {
    ReportEngineLogFailure(engine, written, appended);
  }
}

// The device's own event file: its folder below the held DatabaseScript
// made when the file is missing. 1, or -4 (no folder name) or -3 (the folder
// could not be made), with the log lines WriteEngineLog answers them with.
int ReachDeviceFile(ScanningEngine& engine, const DynamicData& device, ReachedFolder& root, std::string& relative) {
  const std::string folder = DeviceLogFolder(engine, device);
  const std::string file = folder + "Events.csv";
  auto script = engine.ScriptFolder(false);
  const std::optional<std::string> below =
      script ? PathBelowFolder(script->path, folder) : PathBelowFolder(engine.Settings().Settings().databaseScript, folder);
  struct stat st {};
  // Looked at from the held folder; a missing one has no file either.
  if (script && below && ::fstatat(script->fd, (*below + "Events.csv").c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    root = *script;
    relative = *below + "Events.csv";
    return 1;
  }
  WriteEngineLog(engine, 5, 0, nullptr, false, "Creating folder: " + file);
  if (folder.empty()) {
    WriteEngineLog(engine, 7, 0, nullptr, false, "Could not create foldername.");
    return -4;
  }
  // The folders are made one part at a time from the held folder, each
  // opened from the one before without following a link. (A statistics
  // folder that cannot be reached was said when it was refused.)
  if (!script && script.GetStatus().Code() == StatusCode::kNotFound) script = engine.ScriptFolder(true);
  Status made;
  if (script && below) {
    if (auto opened = OpenFoldersBelow(*script, *below, true); !opened) made = opened.GetStatus();
  }
  if (!script || !below || !made) {
    WriteEngineLog(engine, 7, 0, nullptr, false, "Could not create folder.");
    if (!made) ReportEventFileFailure(engine, folder, made);
    return -3;
  }
  root = *script;
  relative = *below + "Events.csv";
  return 1;
}

}  // namespace

bool IsRefusal(const Status& status) {
  return status.Code() == StatusCode::kPermission || status.Code() == StatusCode::kNotRegularFile;
}

bool SayRefusal(ScanningEngine& engine, std::string_view action, const std::string& name, std::string_view why) {
  if (!engine.NoteLogRefusal(name)) return false;
  const std::string text = std::string(action) + " " + name + ": " + std::string(why);
  // Written whatever the log level.
  const uint32_t options = engine.Model().store.engineOptions;
  std::string written;
  if ((options & kEngineOptionServiceLog) != 0 &&
      AppendEngineLine(engine, ((options & kEngineOptionLogTimeStamps) != 0 ? TimePrefix() : "") + text + "\r\n",
                       written)) {
    return true;
  }
  if (engine.Syslog() != nullptr) engine.Syslog()->Write(SyslogSeverity::kWarning, text);
  return true;
}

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
    const bool enabled = (options & (eventLine ? kEngineOptionEventFile : kEngineOptionServiceLog)) != 0;
    const bool deviceFile = eventLine && device != nullptr && (options & kEngineOptionPerNodeFolders) != 0 &&
                            (device->optionsB & kDeviceOwnLog) != 0;
    if (engine.InitialScan() && !(level == 1 && code == 1)) level -= 2;

    if (enabled) {
      // A device's folder is made whatever the line's level; the event log
      // takes the line all the same when it cannot be.
      ReachedFolder deviceRoot;
      std::string deviceRelative;
      const int deviceReached = deviceFile ? ReachDeviceFile(engine, *device, deviceRoot, deviceRelative) : 1;
      const bool always = (level == 1 && code == 1) || code >= 20;
      if (level <= model.store.logLevel || always) {
        std::string line;
        if (!eventLine) {
          if ((options & kEngineOptionLogTimeStamps) != 0) line = TimePrefix();
          if (code < 0) line += "[E" + std::to_string(-static_cast<int64_t>(code)) + "]: ";
        }
        line.append(text);
        line += "\r\n";
        if (!eventLine) {
          std::string path;
          if (Status appended = AppendEngineLine(engine, line, path); !appended) {
            ReportEngineLogFailure(engine, path, appended);
          }
        } else {
          const std::string name = engine.Location().DatabaseName() + "_events.csv";
          auto folder = engine.LogFolder();
          const Status appended = folder ? engine.LogFiles().Append(*folder, name, line) : folder.GetStatus();
          if (!appended) {
            ReportEventFileFailure(engine, folder ? folder->path + name : EngineLogFolder(engine) + name, appended);
          }
          if (deviceFile && deviceReached > 0) {
            if (Status own = engine.LogFiles().Append(deviceRoot, deviceRelative, line); !own) {
              ReportEventFileFailure(engine, deviceRoot.path + deviceRelative, own);
            }
          }
        }
      }
      if (deviceReached < 0) return deviceReached;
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
