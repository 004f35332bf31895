#include "console/settings/database_information_page.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "common/base/format_tools.h"
#include "common/base/time_tag.h"
#include "common/database/ydb_database_engine.h"
#include "common/model/engine_data.h"
#include "common/presentation/utilisation_graphs.h"
#include "common/records/port_mappings.h"
#include "common/settings/file_connection_control.h"
#include "common/settings/registry_server.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/settings/settings_channels.h"
#include "console/tools/service_settings_access.h"
#include "platform/clock.h"

namespace qv {
namespace {

struct Category {
  char letter;
  const char* name;
  DomainStatistics EngineDataStore::*statistics;
};
constexpr Category kCategories[] = {
    {'C', "Computers", &EngineDataStore::computerUtilisation},
    {'N', "Network devices", &EngineDataStore::networkUtilisation},
    {'U', "Users", &EngineDataStore::userUtilisation},
};

std::string YesNo(bool yes) { return yes ? "Yes" : "No"; }

// The size of a file; 0 when it cannot be read.
uint64_t FileSize(const std::filesystem::path& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

std::string Size(uint64_t bytes) { return FormatTools::FileSizeText(bytes); }

std::string DateText(double value) {
  return value == 0.0 ? std::string() : DateTime(value).DateTimeText().value_or(std::string());
}

// A category's control: "O_Today", "O_Global" or "Usage" and its letter.
std::string Name(const char* control, char letter) { return control + std::string(1, letter); }

}  // namespace

DatabaseInformationPage::DatabaseInformationPage()
    : SettingsPage(kTag, "_Information", "Database overview", SettingsPageKind::kInformation) {
  Add({.name = "DBInfo", .caption = "Information", .kind = SettingsControlKind::kList});
  tree_ = std::make_shared<RowTree>();
  At("DBInfo").tree = tree_;
  At("DBInfo").columns = {"Item", "Value"};
  for (const Category& category : kCategories) {
    Add({.name = Name("O_Today", category.letter),
         .caption = category.name,
         .kind = SettingsControlKind::kLabel,
         .value = "<Unknown>"});
    Add({.name = Name("O_Global", category.letter), .caption = "", .kind = SettingsControlKind::kChoice});
    Add({.name = Name("Usage", category.letter), .caption = "Graph", .kind = SettingsControlKind::kButton});
  }
}

void DatabaseInformationPage::Row(const char* group, const char* caption, std::string value) {
  rows_.push_back({group, caption, std::move(value)});
}

void DatabaseInformationPage::Build(SettingsChannels& channels) {
  ClientSetupData& settings = channels.Settings();
  EngineData& model = channels.Model();
  const EngineDataStore& store = model.store;
  const YDB_Status status = settings.Mount().Status();
  const bool mounted = settings.Mount().IsMounted();
  FileConnectionControl location;
  location.SetLocation(status.path.empty() ? model.location.databasePath : status.path, settings.workstationName);
  RegistryServer* registry = ServiceSettingsServer(settings);
  const bool registryRead = registry != nullptr && registry->LastResult() >= 1;
  rows_.clear();

  Row("Database", "Name", status.fileName);
  Row("Database", "Server", location.HostName());
  Row("Database", "Pending commits", std::to_string(model.commitCounter));
  if (const uint64_t size = FileSize(model.location.databasePath); size > 0) Row("Database", "Database size", Size(size));
  if (!model.location.databasePath.empty()) {
    if (const uint64_t size = FileSize(settings.EngineLogFile(true)); size > 0) {
      Row("Database", "Event log size", Size(size));
    }
    if (const uint64_t size = FileSize(settings.EngineLogFile(false)); size > 0) Row("Database", "Log size", Size(size));
  }
  Row("Database", "Mount status", settings.MountStateText());
  Row("Database", "Mount messages", settings.Mount().StateText(". "));
  if (mounted) {
    Row("Database", "Database revision",
        "YDB rev. " + std::to_string(status.writtenVersion >> 16) + "." + std::to_string(status.writtenVersion & 0xFFFF) +
            ", " + status.HostKindText());
  }

  Row("Scan", "First scan", DateText(store.firstScan));
  Row("Scan", "Last scan", DateText(store.lastScan));
  Row("Scan", "Runtime", FormatTools::DurationText(static_cast<int>(store.lastRuntimeSeconds)));

  Row("Folders", "Database", location.AccessPath());
  Row("Folders", "Backup", settings.BackupDirPath());
  Row("Folders", "Log files", settings.DatabaseLogPath());
  Row("Folders", "Per-device", settings.DatabaseScriptPath());
  Row("Folders", "Full name", location.Path());
  Row("Folders", "Local path", location.Share());
  Row("Folders", "Server, registry", location.Server());
  Row("Folders", "Server, service", location.ServerOrDot());

  Row("Numbers", "Devices", std::to_string(model.DeviceCount()));
  Row("Numbers", "Users", std::to_string(model.UserCount()));
  Row("Numbers", "Events", settings.eventCountText);
  Row("Numbers", "Notifications", settings.notificationCountText);
  int domains = 0;
  for (const DomainWorkGroup* domain = model.FirstDomain(); domain != nullptr; domain = domain->Next()) ++domains;
  Row("Numbers", "Domains", std::to_string(domains));
  if (const PortMappings* ignored = model.PortTable(1)) Row("Numbers", "Ignored devices", std::to_string(ignored->Count()));
  if (!model.Logins().empty()) Row("Numbers", "Security logins", std::to_string(model.Logins().size()));
  Row("Numbers", "Scans performed", std::to_string(store.scansPerformed));
  Row("Numbers", "Devices scanned", std::to_string(store.devicesScanned));
  Row("Numbers", "Audit records", std::to_string(store.auditRecordCount));
  Row("Numbers", "Tracking records", std::to_string(store.trackingRecordCount));

  Row("Registry", "Registry path", registry != nullptr ? registry->KeyPath() : std::string());
  Row("Registry", "Registry information loaded", YesNo(registryRead));
  // Linux has one registry view.
  Row("Registry", "64 bit server", "No");

  Row("Information", "Remote server", YesNo(settings.IsRemoteMount()));
  Row("Information", "Mounted though a share", YesNo(location.IsNetworkPath()));
  Row("Information", "Live database", YesNo(mounted && registryRead));
  Row("Information", "Read only", YesNo(settings.IsChangeDenied()));
  Row("Information", "Kiosk mode", YesNo(model.IsRestrictedClient()));
  Row("Information", "Initial scan", YesNo(settings.IsInitialScan()));
  Row("Information", "Events loaded", YesNo(settings.eventsLoaded));
  DB_Info info{};
  const std::optional<std::vector<uint64_t>> cache = mounted ? settings.Mount().GetMountInfo(info) : std::nullopt;
  if (!cache) return;
  // The identity as "YDB_ID" holds it: the 64 bits in decimal.
  Row("Information", "Database ID", std::to_string(std::bit_cast<uint64_t>(info.databaseIdentity)));
  Row("Information", "Database writes", std::to_string(info.recordWriteCount));
  Row("Information", "Database sections", std::to_string(info.segmentCount));

  Row("Engine information", "Log level", std::to_string(store.logLevel));
  Row("Engine information", "Max. worker threads", std::to_string(store.workerThreadLimit));
  if (registry != nullptr) {
    Row("Engine information", "Worker thread timeout (sec)", std::to_string(registry->Settings().workerTimeSec));
    Row("Engine information", "Max. unbound connections", std::to_string(registry->Settings().nonSyncConn));
  }
  Row("Engine information", "Data compression ratio",
      FormatTools::PercentText(static_cast<double>(info.unpackedBytes) - static_cast<double>(info.packedBytes),
                               static_cast<double>(info.unpackedBytes), 1));
  Row("Engine information", "Reads", std::to_string(info.readCount));
  Row("Engine information", "Reads, size", Size(info.bytesRead));
  // The cache's statistics block (docs/database_format.md): 5 the memory
  // limit, 6 on, 7 units, 8 miss bytes, 9 misses, 10 stores, 11 hit bytes,
  // 12 hits, 13 and 14 the bytes held.
  const std::vector<uint64_t>& figures = *cache;
  auto figure = [&figures](size_t i) { return i < figures.size() ? figures[i] : 0; };
  Row("Cache", "Enabled", YesNo(figure(5) != 0));
  Row("Cache", "Current size", Size(figure(12) + figure(13)));
  Row("Cache", "Max size", Size(figure(4)));
  Row("Cache", "Segments", std::to_string(figure(6)));
  Row("Cache", "Cache hits", std::to_string(figure(11)));
  Row("Cache", "Cache hits, size", Size(figure(10)));
  Row("Cache", "Cache misses", std::to_string(figure(8)));
  Row("Cache", "Cache misses, size", Size(figure(7)));
  Row("Cache", "Cache updates", std::to_string(figure(9)));
  Row("Cache", "Cache hit ratio",
      FormatTools::PercentText(static_cast<double>(figure(11)), static_cast<double>(figure(11) + figure(8)), 1));
}

void DatabaseInformationPage::DoLoad(SettingsChannels& channels) {
  Build(channels);
  SettingsControl& list = At("DBInfo");
  list.choices.clear();
  std::string group;
  for (const InformationRow& row : rows_) {
    if (row.group != group) {
      group = row.group;
      list.choices.push_back(group == "Cache" ? "  Cache" : group);
    }
    list.choices.push_back((group == "Cache" ? "      " : "    ") + row.caption + ": " + row.value);
  }
  list.value.clear();
  FillTree();

  ConsoleServices* services = channels.Services();
  const DateTime now = services != nullptr && services->clock != nullptr ? services->clock->Now() : SystemClock().Now();
  const int hour = std::clamp(static_cast<int>(std::floor(now.TimeFraction() * 24.0)), 0, 23);
  for (const Category& category : kCategories) {
    const DomainStatistics& statistics = channels.Model().store.*category.statistics;
    SetText(Name("O_Today", category.letter), UtilisationTodayText(statistics));
    SettingsControl& hours = At(Name("O_Global", category.letter));
    hours.choices = UtilisationHourTexts(statistics);
    hours.value = std::to_string(hour);
  }
  channels.ShowStatus("");
}

void DatabaseInformationPage::FillTree() {
  RowTree& tree = *tree_;
  tree.HoldUpdates(true);
  if (tree.Size() > 0) tree.Clear();
  std::string group;
  RowTree::RowId groupRow = RowTree::kNoRow;
  RowTree::RowId engineRow = RowTree::kNoRow;
  for (const InformationRow& row : rows_) {
    if (row.group != group) {
      group = row.group;
      // "Cache" is a group of its own under "Engine information".
      const RowTree::RowId parent = group == "Cache" ? engineRow : RowTree::kNoRow;
      groupRow = AddTreeNode(tree, RowTree::kNoRow, parent, group, "", kTreeRowBold, -1, nullptr);
      if (group == "Engine information") engineRow = groupRow;
    }
    AddTreeNode(tree, RowTree::kNoRow, groupRow, row.caption, row.value, 0, -1, nullptr);
  }
  tree.HoldUpdates(false);
}

bool DatabaseInformationPage::Press(std::string_view button, SettingsChannels& channels) {
  for (const Category& category : kCategories) {
    if (button != Name("Usage", category.letter)) continue;
    auto [maximum, minimum] = UtilisationGraphs(channels.Model().store.*category.statistics,
                                                std::string("Min. ") + category.name,
                                                std::string("Max. ") + category.name);
    // Each graph is its order's payload; the window takes both, then shows.
    std::shared_ptr<void> shown = maximum;
    channels.PostPayload(3, 2, maximum);
    channels.PostPayload(3, 2, minimum);
    channels.PostPayload(3, 3, shown);
    return true;
  }
  return false;
}

void DatabaseInformationPage::DoApply(SettingsChannels&) {
  // The page only informs; Apply is hidden.
}

std::unique_ptr<SettingsPage> MakeDatabaseInformationPage() { return std::make_unique<DatabaseInformationPage>(); }

}  // namespace qv
