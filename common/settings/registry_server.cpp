#include "common/settings/registry_server.h"

#include <optional>
#include <utility>

#include "common/base/system_paths.h"

namespace qv {
namespace {

constexpr const char* kIdentityValue = "YDB_ID";

// Reads one setting from the open key into its field; false (with `error`)
// when the value exists with another type.
bool ReadSetting(const Registry& registry, const ServiceSettingInfo& info, ServiceSettings& settings,
                 std::string& error) {
  RegistryStatus status;
  switch (info.type) {
    case ServiceValueType::kText:
    case ServiceValueType::kTemplate:
    case ServiceValueType::kFolder: {
      std::string text;
      status = registry.ReadString(info.name, text);
      if (status.Ok()) {
        settings.*std::get<std::string ServiceSettings::*>(info.field) =
            info.type == ServiceValueType::kFolder ? WithTrailingSeparator(text) : text;
      }
      break;
    }
    case ServiceValueType::kInteger: {
      int32_t number = 0;
      status = registry.ReadInteger(info.name, number);
      if (status.Ok()) settings.*std::get<int32_t ServiceSettings::*>(info.field) = number;
      break;
    }
    case ServiceValueType::kFlag: {
      int32_t number = 0;
      status = registry.ReadInteger(info.name, number);
      if (status.Ok()) settings.*std::get<bool ServiceSettings::*>(info.field) = number != 0;
      break;
    }
    case ServiceValueType::kDateTime: {
      DateTime when;
      status = registry.ReadDateTime(info.name, when);
      if (status.Ok()) settings.*std::get<DateTime ServiceSettings::*>(info.field) = when;
      break;
    }
    case ServiceValueType::kStamp: {
      int32_t raw = 0;
      status = registry.ReadInteger(info.name, raw);
      if (status.Ok()) {
        settings.*std::get<DateTime ServiceSettings::*>(info.field) =
            TimeTag::FromRaw(static_cast<uint32_t>(raw)).Decode();
      }
      break;
    }
    case ServiceValueType::kPresence:
      settings.*std::get<bool ServiceSettings::*>(info.field) = true;
      return true;
  }
  if (!status.Ok()) {
    error = status.message;
    return false;
  }
  return true;
}

RegistryValue Int32Of(uint32_t raw) { return RegistryValue::Int32(static_cast<int32_t>(raw)); }

// The settings' values that a write of `mode` stores, as stored: names cut
// before their ".", folders in their drive form with a separator.
RegistryValues SettingValues(const ServiceSettings& settings, int mode) {
  RegistryValues values;
  for (const auto& info : ServiceSettingTable()) {
    if ((info.use & kValueWritten) == 0) continue;
    if ((info.use & kValueWriteMode0) != 0 && mode != 0) continue;
    std::visit(
        [&](auto field) {
          const auto& value = settings.*field;
          using V = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<V, std::string>) {
            std::string text = value;
            if (info.name == "DatabaseName") {
              text = text.substr(0, text.find('.'));
            } else if ((info.use & kValueLocalFolder) != 0) {
              text = WithTrailingSeparator(SystemTools::LocalPathFromAdminShare(text));
            } else if (info.type == ServiceValueType::kTemplate) {
              text = WithTrailingSeparator(text);
            }
            values.Set(info.name, RegistryValue::String(std::move(text)));
          } else if constexpr (std::is_same_v<V, bool>) {
            values.Set(info.name, RegistryValue::Int32(value ? 1 : 0));
          } else if constexpr (std::is_same_v<V, int32_t>) {
            values.Set(info.name, RegistryValue::Int32(value));
          } else if (info.type == ServiceValueType::kStamp) {
            values.Set(info.name, Int32Of(TimeTag::Pack(value)));
          } else {
            values.Set(info.name, RegistryValue::DateTimeDays(value.Value()));
          }
        },
        info.field);
  }
  return values;
}

}  // namespace

RegistryServer::RegistryServer() {
  commitSubkey_ = "\\Commit";
  serviceSubkey_ = "\\Service";
  SetDefaults(1);
}

RegistryServer::~RegistryServer() = default;

void RegistryServer::SetDefaults(int /*flag*/) {
  settings_.SetDefaults();
  startScan_.SetRaw(0);
  endScan_.SetRaw(0);
}

bool RegistryServer::ReadSettingValues(const Registry& registry, int mode, unsigned readBit) {
  for (const auto& info : ServiceSettingTable()) {
    if ((info.use & readBit) == 0 || (info.use & kValueRequired) != 0) continue;
    if ((info.use & kValueReadMode0) != 0 && mode != 0) continue;
    if (!registry.ValueExists(info.name)) continue;  // a missing value leaves the setting as it was
    std::string error;
    if (!ReadSetting(registry, info, settings_, error)) {
      AppendLog("Registry read error: " + error);
      return false;
    }
  }
  // The scan stamps are 0 when "\Service" lacks them; a "\Commit" without
  // them keeps the ones "\Service" gave.
  for (auto [name, stamp] : {std::pair{"TimeTag_StartScan", &startScan_}, std::pair{"TimeTag_EndScan", &endScan_}}) {
    int32_t raw = 0;
    if (registry.ReadInteger(name, raw).Ok()) {
      stamp->SetRaw(static_cast<uint32_t>(raw));
    } else if (mode == 0) {
      stamp->SetRaw(0);
    }
  }

  const auto connections = static_cast<uint32_t>(settings_.nonSyncConn);
  if (connections == 0 || connections > 8) settings_.nonSyncConn = 4;
  // A folder of at most one character (its separator not counted) is no
  // folder: the database's folder takes its place.
  const auto tooShort = [](const std::string& folder) {
    const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    return folder.size() - (separated ? 1 : 0) <= 1;
  };
  if (tooShort(settings_.databaseScript)) settings_.databaseScript = settings_.databaseDir;
  if (tooShort(settings_.databaseLog)) settings_.databaseLog = settings_.databaseDir;
  return true;
}

int RegistryServer::Read(const std::string& server, int mode, uint32_t identityLow, uint32_t identityHigh) {
  return ReadWithCodes(server, mode, identityLow, identityHigh, {253, 252, kValueConsoleRead});
}

int RegistryServer::ReadWithCodes(const std::string& server, int mode, uint32_t identityLow, uint32_t identityHigh,
                                  const ReadCodes& codes) {
  // A missing BackupDir leaves the setting as it was: a "\Commit" pass
  // without one must not erase the folder that "\Service" gave.
  if (mode == 0) serviceRead_.reset();
  // A Run starts with mode 0: no "\Commit" is merged yet.
  if (mode == 0) commitRead_.reset();
  const int opened = OpenKey(server, mode, std::nullopt, false);
  if (opened <= 0) return opened;
  const Registry& registry = *registry_;
  AppendLog("Registry opened");
  if (!registry.ValuesStatus().Ok()) {
    AppendLog("Registry read error: " + registry.ValuesStatus().message);
    return CloseKey(-101);
  }

  int check = codes.missingNames;
  std::optional<std::string> name;
  std::optional<std::string> folder;
  const bool hasNames = registry.ValueExists("DatabaseName") && registry.ValueExists("DatabaseDir");
  // "\Service" must name the database. A console's "\Commit" holds only
  // the settings it changed: a name it does not hold keeps the one in use.
  if (hasNames || mode == 1) {
    if (hasNames) AppendLog("Registry check ok ");
    for (auto [value, text] : {std::pair{"DatabaseName", &name}, std::pair{"DatabaseDir", &folder}}) {
      if (!registry.ValueExists(value)) continue;
      std::string read;
      if (const auto status = registry.ReadString(value, read); !status.Ok()) {
        AppendLog("Registry read error: " + status.message);
        return CloseKey(-101);
      }
      *text = std::move(read);
    }
    if (folder) folder = WithTrailingSeparator(*folder);
    check = 1;
  } else {
    AppendLog("Registry check failure!");
  }

  const uint64_t identity = (static_cast<uint64_t>(identityHigh) << 32) | identityLow;
  const bool hasIdentity = registry.ValueExists(kIdentityValue);
  if (identity != 0 && hasIdentity) {
    std::string stored;
    if (const auto status = registry.ReadString(kIdentityValue, stored); !status.Ok()) {
      AppendLog("Registry read error: " + status.message);
      return CloseKey(-101);
    }
    if (stored != std::to_string(identity)) {
      AppendLog("Registry ID != Database ID. Registry will not be read");
      check = codes.identityMismatch;
    } else {
      AppendLog("Registry ID = Database ID");
      check = 1;
    }
  }

  if (check != 1) {
    AppendLog("Closing registry connection");
    CloseKey(0);
    if (mode == 0 && identity != 0) SetDefaults(1);
    return check;
  }

  if (name) settings_.databaseName = *name;
  if (folder) settings_.databaseDir = *folder;
  hasIdentityValue_ = hasIdentity;
  if (!ReadSettingValues(registry, mode, codes.readBit)) return CloseKey(-101);

  AppendLog("Registry read ok");
  readDatabaseDir_ = settings_.databaseDir;
  readBackupDir_ = settings_.backupDir;
  readDatabaseLog_ = settings_.databaseLog;
  readDatabaseScript_ = settings_.databaseScript;
  if (mode == 0) serviceRead_ = registry.Values();
  if (mode == 1) commitRead_ = registry.Values();
  return CloseKey(hasIdentity ? 2 : 1);
}

RegistryValues RegistryServer::ValuesToWrite(int mode, int sleep) {
  RegistryValues values;
  if (Identity() != 0) values.Set(kIdentityValue, RegistryValue::String(std::to_string(Identity())));
  const RegistryValues settings = SettingValues(settings_, mode);
  for (const auto& [name, value] : settings.Entries()) values.Set(name, value);
  if (mode == 0) values.Set("Engine_Sleep", RegistryValue::Int32(sleep));
  values.Set("TimeTag_StartScan", Int32Of(startScan_.Raw()));
  endScan_.SetNow();
  values.Set("TimeTag_EndScan", Int32Of(endScan_.Raw()));
  return values;
}

int RegistryServer::Write(int mode, int sleep) {
  if (runState_ != 1) return 0;
  // The object's server: a console elsewhere writes to the registry that the
  // engine on the database's server reads.
  const int opened = OpenKey(server_, mode, std::nullopt, true);
  if (opened <= 0) return opened;
  if (settings_.databaseName.empty()) return CloseKey(-998);
  const auto status = registry_->WriteValues(ValuesToWrite(mode, sleep));
  if (!status.Ok()) {
    // The store replaces the values file whole or not at all, so the key
    // still holds its previous set: in "\Commit" the changes that this and
    // other consoles saved before and the engine has not merged yet. They
    // stay for the engine.
    AppendLog("Registry write error: " + status.message);
    return CloseKey(-3);
  }
  return CloseKey(1);
}

RegistryValues RegistryServer::ChangedValues(const RegistryValues& values, const RegistryValues& read) {
  RegistryValues changed;
  for (const auto& [name, value] : values.Entries()) {
    const RegistryValue* before = read.Find(name);
    if (before == nullptr || *before != value) changed.Set(name, value);
  }
  return changed;
}

int RegistryServer::Run(bool alsoCommit) {
  const int result = RegistryBase::Run(alsoCommit);
  committedFrom_ = settings_;
  return result;
}

int RegistryServer::WriteChanges() {
  if (runState_ != 1) return 0;
  RegistryValues changed = ChangedValues(SettingValues(settings_, 1), SettingValues(committedFrom_, 1));
  if (changed.Empty()) return 1;
  // The engine takes the values only for the database they were meant for.
  if (Identity() != 0) changed.Set(kIdentityValue, RegistryValue::String(std::to_string(Identity())));
  const int opened = OpenKey(server_, 1, std::nullopt, true);
  if (opened <= 0) return opened;
  if (settings_.databaseName.empty()) return CloseKey(-998);
  // The store merges the values into what "\Commit" holds under its lock:
  // the values this write leaves out keep what other consoles saved there.
  if (const auto status = registry_->WriteValues(changed); !status.Ok()) {
    AppendLog("Registry write error: " + status.message);
    return CloseKey(-3);
  }
  committedFrom_ = settings_;
  return CloseKey(1);
}

int RegistryServer::ReadSubkeyValues(int mode, RegistryValues& values) {
  values = {};
  const int opened = OpenKey(server_, mode, std::nullopt, false);
  if (opened <= 0) return opened;
  if (!registry_->ValuesStatus().Ok()) {
    AppendLog("Registry read error: " + registry_->ValuesStatus().message);
    return CloseKey(-101);
  }
  values = registry_->Values();
  return CloseKey(1);
}

std::string RegistryServer::ReadEngineStatus() {
  engineStep_ = 0;
  engineProgress_ = 0;
  engineMessage_ = '0';
  engineTime_ = DateTime();
  std::string identity;
  if (OpenKey(server_, 0, std::nullopt, true) > 0) {
    const Registry& registry = *registry_;
    // A value that cannot be read counts as missing; the log says why.
    const auto note = [&](const RegistryStatus& status) {
      if (!status.Ok() && status.error != RegistryError::kNotFound) AppendLog("Status read error: " + status.message);
    };
    int32_t number = 0;
    if (auto s = registry.ReadInteger("Engine_Step", number); s.Ok()) engineStep_ = number; else note(s);
    if (auto s = registry.ReadInteger("Engine_Progress", number); s.Ok()) engineProgress_ = number; else note(s);
    DateTime when;
    if (auto s = registry.ReadDateTime("Engine_Time", when); s.Ok()) engineTime_ = when; else note(s);
    std::string text;
    if (auto s = registry.ReadString("Engine_Message", text); s.Ok()) engineMessage_ = text; else note(s);
    if (auto s = registry.ReadString(kIdentityValue, text); s.Ok()) identity = text; else note(s);
    CloseKey(0);
    statusReadTime_ = DateTime::Now();
  }
  // Also after a failed open, so that an unreachable server is asked at most
  // once every 10 seconds as well.
  statusRead_ = true;
  statusReadAt_ = clock_ ? clock_() : std::chrono::steady_clock::now();
  return identity;
}

std::string RegistryServer::EngineStatusText() {
  const auto now = clock_ ? clock_() : std::chrono::steady_clock::now();
  if (!statusRead_ || std::chrono::duration_cast<std::chrono::seconds>(now - statusReadAt_).count() > 10) {
    ReadEngineStatus();
  }
  if (engineStep_ == 0 && engineProgress_ == 0) return {};
  std::string text;
  if (engineStep_ <= 0) {
    text = "Error: " + std::to_string(engineStep_) + "E" + std::to_string(-static_cast<int64_t>(engineProgress_));
  } else if (engineStep_ == 3) {
    text = "Scanning";
  } else if (engineStep_ == 2 && engineProgress_ < 500) {
    text = "Preprocessing";
  } else if (engineStep_ == 1) {
    text = "Processing data";
  }
  if (!engineMessage_.empty()) text += ". " + engineMessage_;
  return text;
}

int RegistryServer::OpenServiceKey(bool create) { return OpenKey(".", 0, std::nullopt, create); }

}  // namespace qv
