// ClientSetupData's database front: mount, unmount, poll and shutdown; the
// mount-state word and the information page; commits and the test whether
// this console may change anything; the database's folders as this console
// reaches them; the reads of further blocks (older identity blocks, the
// devices a user was seen on, audit heads) and the one-time summary fill of
// older databases.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <unordered_set>

#include "common/base/object_id.h"
#include "common/base/system_paths.h"
#include "common/base/text_tools.h"
#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/model/engine_data_events.h"
#include "common/records/audit_information.h"
#include "common/records/dynamic_data.h"
#include "common/settings/file_connection_control.h"
#include "common/settings/model_location.h"
#include "common/settings/registry_settings_adapter.h"
#include "common/settings/service_settings.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/write_access_refusal.h"

namespace qv {
namespace {

constexpr size_t kLinkBlockSize = 64;
constexpr int kLinkIdsPerBlock = 14;
// A chain of link blocks longer than this is damaged.
constexpr int kMaxLinkBlocks = 10000;
constexpr const char* kPageFont = "Arial";
// How the model and the commit writer open the texts they report.
constexpr std::string_view kCommitErrorOpening = "Could not commit data (";

const RegistryServer* ServiceSettingsOf(const EngineData& model) {
  const auto* adapter = dynamic_cast<const RegistrySettingsAdapter*>(&model.RegistrySettings());
  return adapter ? &adapter->Server() : nullptr;
}

// Whether service settings are those of the mounted database: their
// "DatabaseDir" and "DatabaseName" give its file. Settings read for one
// database say nothing of where another keeps its per-device folders. With
// nothing mounted they stand. Linux paths name the same file when the file
// system says so or when they read the same once normalised; Windows-form
// ones (a remote server's) compare folder and name without case.
bool SettingsNameMountedDatabase(const ServiceSettings& settings, const std::string& mounted) {
  if (mounted.empty()) return true;
  if (settings.databaseDir.empty() || settings.databaseName.empty()) return false;
  const std::string named = WithTrailingSeparator(settings.databaseDir) + settings.databaseName + ".ydb";
  FileConnectionControl namedLocation;
  namedLocation.SetLocation(named, "");
  FileConnectionControl mountedLocation;
  mountedLocation.SetLocation(mounted, "");
  if (named.front() != '/' || mounted.front() != '/') {
    return TextTools::EqualsIgnoringCaseAscii(namedLocation.Share(), mountedLocation.Share()) &&
           TextTools::EqualsIgnoringCaseAscii(namedLocation.DatabaseName(), mountedLocation.DatabaseName());
  }
  std::error_code error;
  if (std::filesystem::equivalent(named, mounted, error)) return true;
  return std::filesystem::path(named).lexically_normal() == std::filesystem::path(mounted).lexically_normal();
}

bool ServiceSettingsLoaded(const EngineData& model) {
  const RegistryServer* server = ServiceSettingsOf(model);
  return server != nullptr && server->SettingsLoaded();
}

template <typename T>
T Read(const uint8_t* bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

void Line(RichTextSink& page, const std::string& text, int size = 8, bool bold = false, bool italic = false,
          RichColour colour = RichColour::Black()) {
  TextTools::AddRichLine(page, text, size, bold, italic, colour, kPageFont);
}

template <typename Head>
bool ReadHead(ClientSetupData& settings, uint64_t locator, Head& head) {
  static_assert(std::is_trivially_copyable_v<Head> && sizeof(Head) == kLinkBlockSize);
  if (locator == 0) return false;
  Head read{};
  if (settings.ReadBlock(&read, sizeof read, locator) <= 0) return false;
  head = read;
  return true;
}

}  // namespace

int ClientSetupData::MountDatabase(const std::string& path) {
  FileConnectionControl location;
  location.SetLocation(path, workstationName);
  model_->location = ModelLocationFrom(location);
  // The service settings of the database's server say how the mount keeps
  // the file open ("YDB_KeepAlive"); the collected mount reads them again.
  model_->RegistrySettings().SetServer(model_->location.server);
  model_->RegistrySettings().Run(true);
  mount_->RequestMount(*model_, 0, 0);
  return 1;
}

int ClientSetupData::UnmountDatabase() {
  mount_->Unmount();
  summariesFilled = false;
  ClearAuditCache();
  model_ = std::make_unique<EngineData>();
  model_->SetDefaults();
  model_->SetErrorReporter(&commitErrors_);
  model_->senderName = workstationName;
  return 1;
}

int ClientSetupData::Poll(bool force) { return mount_->Poll(model_.get(), force); }

bool ClientSetupData::Shutdown(bool skipSave) {
  if (!skipSave) SaveSettings(false);
  return mount_->Stop();
}

int ClientSetupData::Commit(const std::string& kind, const void* data, int length, const FieldMark* mark) {
  if (mount_->StateCode() == YDB_Status::kStateReadOnly) return -1;
  if (length < 0) return -1;
  return model_->AppendCommitRecord(kind, data, static_cast<size_t>(length), mark);
}

std::vector<std::string> ClientSetupData::TakeCommitErrors() {
  std::vector<std::string> texts;
  for (const std::string& text : commitErrors_.Texts()) {
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
  }
  commitErrors_.Clear();
  return texts;
}

std::string ClientSetupData::TakeCommitRefusalReason() {
  std::string reason;
  for (const std::string& text : TakeCommitErrors()) {
    // The model's and the writer's texts are whole sentences wrapped as
    // "Could not commit data (<reason>)": the reason alone is said here.
    std::string_view part = text;
    if (part.starts_with(kCommitErrorOpening) && part.ends_with(')')) {
      part = part.substr(kCommitErrorOpening.size(), part.size() - kCommitErrorOpening.size() - 1);
    }
    if (!reason.empty()) reason += "; ";
    reason += part;
  }
  return reason;
}

bool ClientSetupData::IsChangeDenied() const { return !ChangeDeniedReason().empty(); }

std::string ClientSetupData::ChangeDeniedReason() const {
  const YDB_Status status = mount_->Status();
  if (status.databaseChange == DatabaseFileState::kReplaced) return kReplacedDatabaseRefusal;
  if (status.StateCode(mount_->MountState()) == YDB_Status::kStateReadOnly) return "The database is mounted read-only";
  if (!ServiceSettingsLoaded(*model_)) return "The database's service settings were not read";
  if (model_->IsRestrictedClient()) {
    const std::string refusal = WriteAccessRefusal(*model_);
    return refusal.empty() ? "This console may not change the database" : refusal;
  }
  return {};
}

bool ClientSetupData::IsDatabaseReplaced() const {
  return mount_->Status().databaseChange == DatabaseFileState::kReplaced;
}

bool ClientSetupData::IsInitialScan() const {
  return model_->store.scansPerformed == 0 && ServiceSettingsLoaded(*model_) &&
         (mount_->IsMounted() || mount_->CommitFilePending());
}

bool ClientSetupData::IsRemoteMount() const { return mount_->Status().remoteServer; }

bool ClientSetupData::IsMounted() {
  if (mount_->IsMounted() && !summariesFilled) FillSummaries(mount_->Status().writtenVersion);
  return mount_->IsMounted();
}

int32_t ClientSetupData::ReadBlock(void* destination, uint64_t size, uint64_t locator) {
  if (options_.readRecord) return options_.readRecord(destination, size, locator);
  return mount_->ReadRecord(destination, size, locator);
}

bool ClientSetupData::ReadHistoryHead(uint64_t locator, DynamicDataBasic& head) {
  return ReadHead(*this, locator, head);
}

bool ClientSetupData::ReadHistoryHead(uint64_t locator, DynamicDataPlus& head) {
  return ReadHead(*this, locator, head);
}

std::string ClientSetupData::ServerPath(const std::string& path) const {
  return IsRemoteMount() ? SystemTools::AdminSharePath(path, mount_->Status().server) : path;
}

std::string ClientSetupData::DatabaseScriptPath() const {
  const RegistryServer* server = ServiceSettingsOf(*model_);
  if (server == nullptr || server->Settings().databaseScript.empty()) return {};
  return ServerPath(SystemTools::LowerCaseWindowsPath(server->Settings().databaseScript));
}

std::string ClientSetupData::DatabaseLogPath() const {
  const RegistryServer* server = ServiceSettingsOf(*model_);
  if (server == nullptr || server->Settings().databaseLog.empty()) return {};
  return ServerPath(SystemTools::LowerCaseWindowsPath(server->Settings().databaseLog));
}

std::string ClientSetupData::BackupDirPath() const {
  if (!ServiceSettingsLoaded(*model_)) return {};
  const std::string& folder = ServiceSettingsOf(*model_)->Settings().backupDir;
  if (!IsRemoteMount()) return folder;
  return SystemTools::LowerCaseWindowsPath(SystemTools::AdminSharePath(folder, mount_->Status().server));
}

std::string ClientSetupData::FolderOrDefault(std::string folder) const {
  if (folder.empty()) {
    if (!useDefaultPaths) return {};
    FileConnectionControl location;
    location.SetLocation(model_->location.databasePath, workstationName);
    folder = location.Share();
  }
  return ServerPath(folder);
}

std::string ClientSetupData::MountedDatabaseFolder(std::string ServiceSettings::*folder) const {
  const RegistryServer* server = ServiceSettingsOf(*model_);
  if (server == nullptr || !SettingsNameMountedDatabase(server->Settings(), model_->location.databasePath)) {
    // Another database than the settings': its own folder, where an engine
    // running it with no folder of its own set keeps its files.
    return FolderOrDefault(std::string());
  }
  return FolderOrDefault(server->Settings().*folder);
}

std::string ClientSetupData::DatabaseScriptPathOrDefault() const {
  return MountedDatabaseFolder(&ServiceSettings::databaseScript);
}

std::string ClientSetupData::DatabaseLogPathOrDefault() const {
  return MountedDatabaseFolder(&ServiceSettings::databaseLog);
}

std::string ClientSetupData::NodeFolder(const DynamicData* node) const {
  const std::string root = DatabaseScriptPathOrDefault();
  if (root.empty()) return {};
  return model_->NodeFolder(root, node);
}

std::filesystem::path ClientSetupData::EngineLogFile(bool events) const {
  std::string name = std::filesystem::path(model_->location.databasePath).stem().string();
  if (name.empty()) name = programFolder.string();
  return std::filesystem::path(DatabaseLogPathOrDefault()) / (name + (events ? "_events.csv" : ".log"));
}

std::string ClientSetupData::MountStateText() const {
  if (mount_->IsMountPending()) return mount_->IsMounted() ? "Updating" : "Mounting";
  if (mount_->IsMounted()) {
    if (model_->store.lastScan != 0) return TimeTag::FromRaw(model_->store.lastScanTimeTag).StampText("");
    return IsInitialScan() ? "Initial scan" : "Mounted";
  }
  return mount_->HasWarning() ? "Error" : "Not mounted";
}

int ClientSetupData::WriteInformationPage(RichTextSink& page) {
  page.Clear();
  page.SetBackground(RichBackground{RichBackgroundRole::kWindow, {}});
  const bool mounted = mount_->IsMounted();
  const bool initial = IsInitialScan();
  const bool loaded = ServiceSettingsLoaded(*model_);
  std::string heading;
  if (mount_->IsMountPending()) {
    heading = mounted ? "Updating" : "Mounting";
  } else if (mounted) {
    heading = initial ? "Initial scan" : "Mounted";
  } else {
    heading = mount_->HasWarning() ? "Error" : "Not mounted";
  }
  Line(page, heading, 12, true);
  if (initial || mounted) {
    if (initial) {
      Line(page, "\n\tPlease wait for the initial scan to complete\n", 8, true, false, RichColour::Blue());
    } else if (model_->store.lastScan != 0) {
      Line(page, TimeTag::FromRaw(model_->store.lastScanTimeTag).StampText("") + "\n", 8, false, true);
    }
    if (model_->openEventCount != 0 || model_->notificationCount != 0) {
      if (model_->openEventCount != 0) {
        Line(page, std::to_string(model_->openEventCount) + " events", 10, true, false, RichColour::Red());
      }
      const int notifications = CountOpenNotifications(*model_);
      if (notifications > 0) {
        Line(page, std::to_string(notifications) + " notifications", 10, true, false, RichColour{204, 204, 0});
      }
      Line(page, "");
    }
    const YDB_Status status = mount_->Status();
    if (status.remoteServer) Line(page, "Connected to: " + status.server, 8, true);
    page.SetLeftIndent(10);
    page.SetBulletNumbering(true);
    if (mounted) {
      if (IsMounted() && loaded) {
        if (status.status & YDB_Status::kStatusUnreachable) {
          Line(page, "Database connection lost", 10, true, false, RichColour::Red());
        } else {
          Line(page, "Live database", 8, false, true, RichColour::Green());
        }
      } else {
        Line(page, "Offline database");
      }
      if (model_->IsRestrictedClient()) {
        Line(page, "Kiosk mode");
      } else if (IsChangeDenied()) {
        Line(page, "Read only");
      }
      // The reason, where the write-access list is it, or the database
      // replaced.
      if (IsDatabaseReplaced()) Line(page, kReplacedDatabaseRefusal);
      if (const std::string refusal = WriteAccessRefusal(*model_); !refusal.empty()) Line(page, refusal);
    }
    if (!loaded) Line(page, "Registry information not loaded");
    page.SetLeftIndent(0);
    page.SetBulletNumbering(false);
    Line(page, "\n");
  } else {
    Line(page, "\n\nTo mount a database, select File -> Open, and select the database that you wish to connect to.\n");
  }
  Line(page, "");
  if (mounted && mount_->HasWarning()) {
    Line(page, "Notes:\n", 8, true);
    for (const std::string& part : TextTools::Split(mount_->StateText("|"), "|")) Line(page, "\t" + part);
    Line(page, "");
  }
  Line(page, "");
  return 1;
}

int ClientSetupData::EventCountTexts() {
  eventCountText.clear();
  notificationCountText.clear();
  if (!mount_->IsMounted()) return 15;
  int image = 0;
  if (model_->notificationCount != 0) {
    notificationCountText = std::to_string(model_->notificationCount) + " notifications";
    image = 16;
  }
  if (model_->openEventCount != 0) {
    eventCountText = std::to_string(model_->openEventCount) + " events";
    image = 17;
  }
  return image;
}

std::shared_ptr<const Audit_Information> ClientSetupData::LoadAuditInformation(uint32_t locatorLow,
                                                                                uint32_t locatorHigh,
                                                                                uint32_t knownLength) {
  // A known length that cannot hold the head, or that no record reaches,
  // reads nothing (it would read past the head or ask for any size).
  if (knownLength != 0 && (knownLength < kAuditHeadSize || knownLength > kAuditRecordLimit)) return nullptr;
  // The limit follows the setting as it stands now (loaded or changed).
  if (audits_.Limit() != maxAuditUnits) audits_.SetLimit(maxAuditUnits);
  return audits_.LoadAuditInformation(locatorLow, locatorHigh, knownLength);
}

void ClientSetupData::FillSummaries(uint32_t writtenVersion) {
  if (summariesFilled) return;
  if (writtenVersion < YDB_Status::kCurrentVersion) {
    size_t devices = model_->DeviceCount();
    for (DynamicData* device = model_->NextNode(nullptr); device != nullptr && devices > 0;
         device = model_->NextNode(device), --devices) {
      if (device->auditLocator == 0) continue;
      const auto audit = LoadAuditInformation(static_cast<uint32_t>(device->auditLocator),
                                              static_cast<uint32_t>(device->auditLocator >> 32), 0);
      if (!audit) continue;  // a device whose audit cannot be read keeps its words
      const AuditHead& h = audit->head;
      device->plus.diskCount = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(h.diskDrives)));
      const uint32_t total = h.diskSizeMB;
      const uint32_t free = h.diskFreeMB;
      device->plus.diskTotalGb = static_cast<uint16_t>(total >> 10);
      device->processorMhz = h.clockMHz;
      if (total != 0 && free != 0) {
        // A free figure above the total would wrap: none used.
        device->diskInUseGb = total >= free ? static_cast<uint16_t>((total - free) >> 10) : 0;
      }
      const uint32_t memory = device->plus.identity.memoryMb;
      const auto available = static_cast<int16_t>(h.freeMemoryMB);
      if (memory != 0 && available != 0) {
        const int64_t used = static_cast<int64_t>(memory) - available;
        device->memoryInUseMb = used > 0 ? static_cast<uint32_t>(used) : 0;
      }
    }
  }
  summariesFilled = true;
}

uint64_t ClientSetupData::GetDeviceMAC(const DynamicData* device) {
  if (device == nullptr) return 0;
  DynamicDataPlus block = device->plus;
  for (int reads = 0; reads < 3; ++reads) {
    if (block.trackingLocator == 0) break;
    if (block.identity.ipv4 == device->plus.identity.ipv4 &&
        block.identity.IPv6Text() == device->plus.identity.IPv6Text()) {
      ObjectId id = block.identity.objectId;
      id.Normalize();
      if (id.IsMacAddress()) return id.Value();
    }
    if (!ReadHistoryHead(block.trackingLocator, block)) break;
  }
  const auto audit = LoadAuditInformation(static_cast<uint32_t>(device->auditLocator),
                                          static_cast<uint32_t>(device->auditLocator >> 32), 0);
  if (!audit) return 0;
  return audit->head.objectId.IsMacAddress() ? audit->head.objectId.Value() : 0;
}

int ClientSetupData::ReadLinkedIds(const DynamicData& user, std::vector<uint32_t>& ids) {
  std::array<uint8_t, kLinkBlockSize> block{};
  std::memcpy(block.data(), &user.plus, block.size());
  std::unordered_set<uint64_t> seen;
  int appended = 0;
  for (int blocks = 0; blocks < kMaxLinkBlocks; ++blocks) {
    for (int i = 0; i < kLinkIdsPerBlock; ++i) {
      const uint32_t id = Read<uint32_t>(block.data(), 8 + 4 * static_cast<size_t>(i));
      if (id == 0) break;
      ids.push_back(id);
      ++appended;
    }
    const uint64_t next = Read<uint64_t>(block.data(), 0);
    // A chain that comes back to a block it passed is damaged: stop there.
    if (next == 0 || !seen.insert(next).second) break;
    if (ReadBlock(block.data(), block.size(), next) <= 0) break;
  }
  return appended;
}

}  // namespace qv
