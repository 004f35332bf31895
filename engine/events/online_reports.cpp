#include "engine/events/online_reports.h"

#include <cstring>
#include <exception>
#include <system_error>

#include <fmt/format.h>

#include "common/connectors/http_connector.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"
#include "platform/data_folder.h"
#include "platform/file_system.h"

namespace qv {
namespace {

// "key=value" with the value encoded, after "&" unless it is the first.
void AddParameter(std::string& query, std::string_view key, std::string_view value) {
  if (!query.empty()) query += '&';
  query.append(key);
  query += '=';
  query += EncodeUrlText(value);
}

std::string Number(double value) { return fmt::format("{}", value); }

int32_t CountLive(const DynamicData* node) {
  int32_t count = 0;
  for (; node != nullptr; node = node->Next()) {
    if (!node->IsDeleted()) ++count;
  }
  return count;
}

}  // namespace

std::string EncodeUrlText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
        byte == '.' || byte == '_' || byte == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

int32_t CountDevices(const EngineData& model) { return CountLive(model.FirstDevice()); }
int32_t CountUsers(const EngineData& model) { return CountLive(model.FirstUser()); }
int32_t CountDomains(const EngineData& model) {
  int32_t count = 0;
  for (const DomainWorkGroup* domain = model.FirstDomain(); domain != nullptr; domain = domain->Next()) {
    if (!domain->IsDeleted()) ++count;
  }
  return count;
}

std::string UsageReportQuery(const EngineData& model, int32_t clientBuild, uint64_t databaseIdentity) {
  const EngineDataStore& store = model.store;
  std::string query;
  AddParameter(query, "app", "Quorvantis");
  AddParameter(query, "build", std::to_string(kEngineBuildNumber));
  AddParameter(query, "clientbuild", std::to_string(clientBuild));
  AddParameter(query, "scans", std::to_string(store.scansPerformed));
  AddParameter(query, "firstscan", Number(store.firstScan));
  AddParameter(query, "lastscan", Number(store.lastScanEngine));
  AddParameter(query, "scanneddevices", std::to_string(store.devicesScanned));
  AddParameter(query, "discovery", std::to_string(store.discoveryOptions));
  AddParameter(query, "hostserver", std::to_string(store.hostServerCode));
  AddParameter(query, "devices", std::to_string(CountDevices(model)));
  AddParameter(query, "users", std::to_string(CountUsers(model)));
  AddParameter(query, "domains", std::to_string(CountDomains(model)));
  AddParameter(query, "monitors", std::to_string(store.monitorCount));
  AddParameter(query, "responses", std::to_string(store.responseCount));
  AddParameter(query, "monitorsactive", std::to_string(store.activeMonitorCount));
  AddParameter(query, "downtime", std::to_string(store.accumulatedDowntime));
  AddParameter(query, "dbid", std::to_string(databaseIdentity));
  AddParameter(query, "kxsoftwareonline", "1");
  return query;
}

std::string ErrorReportQuery(std::string_view code, std::string_view message, int64_t lapse,
                             std::string_view databaseIdentity, uint16_t hostServerCode) {
  std::string query;
  AddParameter(query, "kxsoftwareonline", "1");
  AddParameter(query, "bughost", "Quorvantis");
  AddParameter(query, "build", std::to_string(kEngineBuildNumber));
  AddParameter(query, "code", code);
  AddParameter(query, "lapse", std::to_string(lapse));
  AddParameter(query, "dbid", databaseIdentity);
  AddParameter(query, "message", message);
  AddParameter(query, "hostserver", std::to_string(hostServerCode));
  return query;
}

int32_t FetchReport(const std::string& url, const std::filesystem::path& folder, bool keepAnswer,
                    std::string* error) {
  std::error_code failed;
  // The answer arrives in a folder of its own, whatever document name the
  // address ends in; only "sync.html" is kept beside the database files.
  const std::filesystem::path download = folder / ".report-download";
  std::filesystem::remove_all(download, failed);
  if (const Status made = PosixFileSystem()->CreateFoldersBeneath(folder.string(), download.filename().string());
      !made) {
    if (error != nullptr) *error = made.Text();
    return -1;
  }
  HttpConnector http(download);
  http.SetMaxBytes(kReportAnswerLimit);
  const int32_t result = http.Get(url);
  if (result < 0 && error != nullptr) *error = http.LastError();
  if (result > 0 && keepAnswer) {
    std::filesystem::rename(http.DocumentPath(), folder / kReportAnswerName, failed);
    if (failed && error != nullptr) *error = "cannot keep the answer: " + failed.message();
  }
  std::filesystem::remove_all(download, failed);
  return result;
}

uint64_t MountedDatabaseIdentity(ScanningEngine& engine) {
  if (!engine.Database().IsOpen()) return 0;
  uint64_t identity = 0;
  const double stored = engine.Database().Header().databaseIdentity;
  std::memcpy(&identity, &stored, sizeof identity);
  return identity;
}

int32_t SendUsageReport(ScanningEngine& engine, uint64_t databaseIdentity) {
  ServiceSettings& settings = engine.Settings().Settings();
  if (!settings.kxoAllowSync || settings.kxoSyncUrl.empty()) return 0;
  const DateTime now = DateTime::Now();
  // The model's report interval (7 days).
  if (now.Value() - settings.kxoSyncDate.Value() <= static_cast<double>(engine.Model().usageReportDays)) return 0;
  try {
    const std::string url = settings.kxoSyncUrl + UsageReportQuery(engine.Model(), settings.clientBuild, databaseIdentity);
    engine.LastReportUrl() = url;
    std::string error;
    const int32_t result = FetchReport(url, DataFolder(), true, &error);
    if (result < 0) WriteEngineLog(engine, 5, 0, nullptr, false, "KXO usage report failed: " + error);
    settings.kxoSyncDate = now;
    return result;
  } catch (const std::exception&) {
    return -1;
  }
}

int32_t SendErrorReport(ScanningEngine& engine, std::string_view code, std::string_view message, int64_t lapse,
                        std::string_view databaseIdentity) {
  const ServiceSettings& settings = engine.Settings().Settings();
  if (!settings.kxoEnable || settings.kxoErrorUrl.empty()) return 0;
  const std::string url = settings.kxoErrorUrl +
                          ErrorReportQuery(code, message, lapse, databaseIdentity, engine.Model().store.hostServerCode);
  engine.LastReportUrl() = url;
  std::string error;
  const int32_t result = FetchReport(url, DataFolder(), false, &error);
  if (result < 0) WriteEngineLog(engine, 5, 0, nullptr, false, "KXO error report failed: " + error);
  return result;
}

int32_t ReportToOnlineService(ScanningEngine& engine, std::string_view code, std::string_view message,
                              std::string_view databaseIdentity, int64_t lapse) {
  WriteEngineLog(engine, 3, 0, nullptr, false, "KXO Sync (" + engine.Settings().Settings().kxoErrorUrl + ").");
  const int32_t result = SendErrorReport(engine, code, message, lapse, databaseIdentity);
  WriteEngineLog(engine, 3, 0, nullptr, false, "KXO Sync status: " + std::to_string(result));
  return result;
}

}  // namespace qv
