// Reports to the maker's online service: the usage report (counts of the
// installation, at most once per report interval) and the error report (a
// cycle that starts after a failed or broken one, or on a new database).
// Both are HTTP GET requests whose query carries the values.
//
// A report goes out only when its flag (KXO_AllowSync, KXO_Enable) is on and
// its address (KXO_SyncURL, KXO_ErrorURL) is not empty; the addresses are
// empty by default, so nothing leaves the machine unless an administrator
// set one. Each value of the query is percent-encoded (RFC 3986), so a
// message holding "&", "=" or "%" cannot add or break parameters; the
// address is used as given. Numbers are written with "." in any locale.
// The usage report's answer is kept as "sync.html" in the data folder (at
// most 1 MiB).
//
// Used on the service thread; each request blocks until the HTTP client
// returns (time-outs of HttpConnector).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

class EngineData;
class ScanningEngine;

inline constexpr int32_t kEngineBuildNumber = 257;
inline constexpr uint64_t kReportAnswerLimit = 1024 * 1024;
inline constexpr const char* kReportAnswerName = "sync.html";

// Percent-encodes every byte but the unreserved characters A-Z, a-z, 0-9,
// "-", ".", "_" and "~" (upper-case hexadecimal).
std::string EncodeUrlText(std::string_view text);

// Records without the deleted bit.
int32_t CountDevices(const EngineData& model);
int32_t CountUsers(const EngineData& model);
int32_t CountDomains(const EngineData& model);

// The usage report's query ("app=Quorvantis&build=257&...&kxsoftwareonline=1"),
// each value encoded.
std::string UsageReportQuery(const EngineData& model, int32_t clientBuild, uint64_t databaseIdentity);
// The error report's query ("kxsoftwareonline=1&bughost=Quorvantis&build=257
// &code=...&lapse=...&dbid=...&message=...&hostserver=...").
std::string ErrorReportQuery(std::string_view code, std::string_view message, int64_t lapse,
                             std::string_view databaseIdentity, uint16_t hostServerCode);

// One blocking GET of `url`, received in a private folder below `folder`;
// with `keepAnswer` the answer (at most 1 MiB) replaces "sync.html" in
// `folder`. 1 done, -1 failed (`error` says why).
int32_t FetchReport(const std::string& url, const std::filesystem::path& folder, bool keepAnswer, std::string* error);

// 0 when not allowed, no address or not due (due: more than the model's
// report interval, 7 days, since KXO_SyncDate); otherwise the request's result (1 or -1), KXO_SyncDate
// then set to now whatever the answer. An error raised while reporting
// gives -1 and leaves KXO_SyncDate as it was.
int32_t SendUsageReport(ScanningEngine& engine, uint64_t databaseIdentity);
// 0 when not allowed or no address; otherwise the request's result.
int32_t SendErrorReport(ScanningEngine& engine, std::string_view code, std::string_view message, int64_t lapse,
                        std::string_view databaseIdentity);
// Logs "KXO Sync (<address>)." and "KXO Sync status: <result>" around the
// error report; answers its result.
int32_t ReportToOnlineService(ScanningEngine& engine, std::string_view code, std::string_view message,
                              std::string_view databaseIdentity, int64_t lapse);

// The database identity of the mounted database as the reports send it.
uint64_t MountedDatabaseIdentity(ScanningEngine& engine);

}  // namespace qv
