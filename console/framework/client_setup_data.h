// ClientSetupData: the console's one settings object. It owns the console's
// long-lived model (EngineData), the database front (YDB_Sync with its mount
// thread), the service-state object (ServiceInformation) and the column
// choosers, holds every console setting and loads and saves them as values
// directly in the system's registry key (through RegistryClient), and is the
// console's front to its database (client_setup_database.cpp).
//
// The settings are public fields that windows read and write directly; the
// table of registry values (name, kind, default, how it loads) lives in
// client_setup_data.cpp and drives load and save. Load reads the strings,
// then numbers and date-times, then flags, then the lists; save writes every
// value in table order. Date-times are date-time values; lists are comma
// text. "Proxy_Password" is stored sealed (secret_seal.h); an older plain
// string is read and written back sealed at the next save. "KXO_SyncPort"
// holds the release of the imported port-name list: an integer, never
// reduced to 0/1.
//
// Construction follows the console's order: model, defaults, program
// folder, column choosers, workstation name, service-state object, sender
// name, LoadSettings, and last the database front with the loaded
// "AutoCommit" and "CacheMem" (its thread starts at once). The workstation
// reports a current Windows's version word (0xA000), so the six old-system
// flags stay false.
//
// It implements NewsSettings for the news and port-list reader and
// AuditSource (with the console's one audit cache) for the presentation
// code.
//
// Thread-safety: none; the user-interface thread only. The mount thread
// gets its two settings by value and talks to the console through YDB_Sync.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/base/choice_list.h"
#include "common/base/error_reporter.h"
#include "common/base/rich_text.h"
#include "common/connectors/news_settings.h"
#include "common/connectors/service_information.h"
#include "common/model/commit_field_mark.h"
#include "common/mount/ydb_sync.h"
#include "common/presentation/audit_source.h"
#include "common/presentation/database_audit_source.h"
#include "console/framework/field_chooser.h"
#include "platform/date_time.h"

namespace qv {

class EngineData;
class ServiceInformation;
class TovaOrder;
class Audit_Information;
class DynamicData;
struct ServiceSettings;
struct DynamicDataBasic;
struct DynamicDataPlus;

// What a test or tool changes of the construction.
struct ClientSetupOptions {
  // The registry store of the local machine; none: the data folder's.
  std::optional<std::filesystem::path> registryRoot;
  // Where FieldMaster.xml ships; none: the program folder.
  std::optional<std::filesystem::path> masterFolder;
  // Where FieldChooser.xml is kept; none: the data folder.
  std::optional<std::filesystem::path> choiceFolder;
  // The file whose contents seal the proxy password; none: the machine id.
  std::optional<std::filesystem::path> machineIdFile;
  // Poll the two services (off in tests that need no service threads).
  bool servicePolling = true;
  // The folder of the console's programs (the services' programs lie
  // beside it); none: the running program's.
  std::optional<std::filesystem::path> programFolder;
  // Where the service states find the interface library, their clock and
  // round (tests: the built library, a recorded server).
  ServiceInformationOptions services;
  MountThreadOptions mount;
  // Where finished queued reads go; none: posted into the main record.
  FinishedReadPoster poster;
  // Reads one stored record by locator (the block and audit reads); none:
  // through the mount thread (YDB_Sync::ReadRecord).
  std::function<int32_t(void* destination, uint64_t size, uint64_t locator)> readRecord;
};

class ClientSetupData : public NewsSettings, public AuditSource {
 public:
  static constexpr uint8_t kDone = 1;
  static constexpr uint8_t kKeyNotOpened = 255;
  static constexpr uint8_t kValueFailed = 254;
  // The version word of the workstation: a current Windows (10.0).
  static constexpr uint32_t kWorkstationVersion = 0xA000;

  explicit ClientSetupData(TovaOrder* mainRecord, ClientSetupOptions options = {});
  ~ClientSetupData() override;
  ClientSetupData(const ClientSetupData&) = delete;
  ClientSetupData& operator=(const ClientSetupData&) = delete;

  // ---- settings ----
  uint8_t LoadSettings();
  uint8_t SaveSettings(bool mayCreateKey);
  // "" (no old-system flag is set on this platform).
  std::string LocalOSFamilyName() const;
  // Fills a choice list from a history list (1 WMI namespaces, 2 WMI
  // queries, 3 SNMP communities, 4 SNMP object ids, any other none).
  void FillHistoryCombo(ChoiceList& box, const std::string& selected, int list, const std::string& first) const;
  // The names of the registry values in save order.
  static std::vector<std::string> ValueNames();
  // Each saved value as text, in save order: numbers in decimal, flags 0/1,
  // date-times "yyyy-mm-dd hh:nn:ss" (0 when unset), lists as comma text,
  // the proxy password "set" or empty.
  std::vector<std::pair<std::string, std::string>> ValueTexts() const;

  // ---- database front (client_setup_database.cpp) ----
  int MountDatabase(const std::string& path);
  int UnmountDatabase();
  int Poll(bool force);
  // Saves unless skipSave, then stops the mount thread; whether it ended.
  bool Shutdown(bool skipSave);
  // -1 on a read-only mount; else the commit writer's answer. A window
  // that sends a changed copy of a record gives the field mark of what it
  // changed (ComputeFieldMark, commit_field_mark.h): the record then takes
  // only those fields wherever it is applied.
  int Commit(const std::string& kind, const void* data, int length, const FieldMark* mark = nullptr);
  // The reasons of the commits that failed or were refused since the last
  // take, each text once, in order. Every commit of the console's model
  // reports here (a window's own through Commit and the model's helpers
  // alike); the main window shows them, so windows handle only their own
  // answers.
  std::vector<std::string> TakeCommitErrors();
  // The reason of the commit refused last, as the model reported it, in
  // words ("The database was moved away: '...' is no longer the database
  // this change was made for"); the texts collected are taken with it
  // (TakeCommitErrors), so that a window that says why itself is the one
  // place it is said. Texts reported apart are joined with "; ". Empty when
  // nothing was reported (a read-only mount's -1).
  std::string TakeCommitRefusalReason();
  // Changes are denied on a read-only mount, before the service settings
  // were read, to a restricted console (kiosk mode), and while the database
  // shown replaced the one the user mounted (IsDatabaseReplaced).
  bool IsChangeDenied() const;
  // Why changes are denied, in words; empty while they are not.
  std::string ChangeDeniedReason() const;
  // The change checks found another database at the mounted path and
  // mounted it: the console shows it, but changes nothing of it until the
  // user mounts a database (File > Open; docs/mounting.md).
  bool IsDatabaseReplaced() const;
  bool IsInitialScan() const;
  bool IsRemoteMount() const;
  // The mounted mark; runs the one-time summary fill of older databases.
  bool IsMounted();
  std::string ServerPath(const std::string& path) const;
  // The service settings' folders as this console reaches them (through the
  // server's administrative share on a remote mount); empty when not set or
  // not loaded. A Windows-form folder is lower-cased, a Linux one keeps its
  // case (docs/text_and_paths.md).
  std::string DatabaseScriptPath() const;
  std::string DatabaseLogPath() const;
  std::string BackupDirPath() const;
  // The per-device root and the log folder; when not set, the database's own
  // folder while the default paths are in use, else empty. Both are the
  // mounted database's: the service settings' folder only when those
  // settings name the mounted database's file, else (another database
  // opened) that database's own folder, as an engine running it without
  // folders of its own keeps its files there.
  std::string DatabaseScriptPathOrDefault() const;
  std::string DatabaseLogPathOrDefault() const;
  // A device's or user's own folder (notes, event file, graphs):
  // EngineData::NodeFolder below DatabaseScriptPathOrDefault, as the engine
  // writes it. Every per-device and per-user path of the console and of
  // qvdiag is built from it. Empty without a per-device root or when the
  // template gives no folder.
  std::string NodeFolder(const DynamicData* node) const;
  std::string MountStateText() const;
  // The engine's log ("<name>.log") or event file ("<name>_events.csv") of
  // the mounted database, in the log folder as this console reaches it.
  std::filesystem::path EngineLogFile(bool events) const;
  int WriteInformationPage(RichTextSink& page);
  int EventCountTexts();
  // AuditSource: the audit at a locator, read through the mount thread with
  // ReadAuditRecord's checks (a known length below the head or above the
  // read side's 64 MiB reads nothing). Cached by the one audit cache of the
  // presentation code (DatabaseAuditSource) up to "Max_AuditUnits" (0 or
  // less: not cached); an audit dropped from the cache lives on while a
  // caller holds it. Null when nothing is mounted or the record does not
  // read.
  std::shared_ptr<const Audit_Information> LoadAuditInformation(uint32_t locatorLow, uint32_t locatorHigh,
                                                                 uint32_t knownLength) override;
  void ClearAuditCache() { audits_.Clear(); }
  size_t AuditCacheSize() const { return audits_.CachedCount(); }
  uint64_t GetDeviceMAC(const DynamicData* device);
  // The one-time summary fill of a database written before 0x30008 (run by
  // IsMounted once per mount): device words from each audit head; then the
  // mark is set, for any version.
  void FillSummaries(uint32_t writtenVersion);
  // Appends the ids of the devices a user was seen on; the number appended.
  int ReadLinkedIds(const DynamicData& user, std::vector<uint32_t>& ids);
  // One stored block of `size` bytes at `locator` (history heads, link
  // blocks, audits), read through the mount thread, or through the options'
  // reader where one is given; YDB_Sync::ReadRecord's answer (above 0 when
  // read).
  int32_t ReadBlock(void* destination, uint64_t size, uint64_t locator);
  // The history head at `locator`: the record's first part (its state
  // chain) or its second part (its identity chain), each 64 bytes that
  // begin with the locator of the next older head. False for locator 0 or a
  // failed read; `head` is then left as it was.
  bool ReadHistoryHead(uint64_t locator, DynamicDataBasic& head);
  bool ReadHistoryHead(uint64_t locator, DynamicDataPlus& head);

  // ---- NewsSettings ----
  std::filesystem::path ProgramFolder() const override { return programFolder; }
  std::string XMLDoc() const override { return xmlDoc; }
  int UpdateIntervalDays() const override { return pollingInterval; }
  DateTime KXO_PollingDate() const override { return pollingDate; }
  void SetKXO_PollingDate(DateTime value) override { pollingDate = value; }
  int KXO_SyncPort() const override { return syncPort; }
  void SetKXO_SyncPort(int release) override { syncPort = release; }
  std::vector<std::string> KXO_Conn() const override { return productKeys; }
  bool OnlineConnectionEnabled() const override;
  std::string Link(NewsLink link) const override;
  void SetLink(NewsLink link, std::string address) override;
  EngineData* Model() const override { return model_.get(); }

  EngineData& ModelRef() { return *model_; }
  YDB_Sync& Mount() { return *mount_; }
  const YDB_Sync& Mount() const { return *mount_; }
  ServiceInformation& Services() { return *services_; }
  FieldChooserMainControl& Choosers() { return *choosers_; }
  const std::filesystem::path& ChoiceFolder() const { return choiceFolder_; }

  // ---- persisted settings (registry value in the comment) ----
  std::string cacheFolder;                   // CacheFolder
  std::string htmlFileName = "copy.html";    // HTMLFileName
  std::string defaultDatabase;               // Defaultdatabase
  std::string detectServer;                  // DetectServer
  std::string proxyName;                     // Proxy_Name
  std::string proxyPassword;                 // Proxy_Password (sealed)
  std::string proxyServer;                   // Proxy_Server
  std::string webBugs, webHelp, webMain, webMail, webOrder, webSupport;  // Web_*
  std::string xmlDoc;                        // XMLDoc (not saved)
  DateTime setupTime;                        // SetupTime
  DateTime pollingDate;                      // KXO_PollingDate
  int32_t cacheMem = 32;                     // CacheMem
  int32_t cacheDisk = 64;                    // CacheDisk
  int32_t detailsItemCount = 100;            // DetailsItemCount
  int32_t timelineDays = 14;                 // TimelineDays
  int32_t informationDays = 1;               // InformationDays
  int32_t pollingInterval = 7;               // KXO_PollingInterval
  int32_t groupingDevice = 99;               // Grouping_Device
  int32_t groupingUser = 0;                  // Grouping_User
  int32_t mainTop = 0, mainLeft = 0, mainWidth = 0, mainHeight = 0;  // Main_Top .. Main_Height
  int32_t maxAuditUnits = 1024;              // Max_AuditUnits
  int32_t proxyPort = 1080;                  // Proxy_Port
  int32_t splitter = 0;                      // Splitter
  int32_t autoRotateTicks = 100;             // AutoRotateTicks
  int32_t showComputerMask = -1;             // Main_ShowComputer
  int32_t showUserMask = -1;                 // Main_ShowUser
  int32_t informationMask = -1;              // Main_Info
  int32_t monitorMask = -1;                  // Main_Monitor
  int32_t mainIndex = 0;                     // Main_Index (0..5)
  int32_t navigationIndex = 0;               // Main_NavigationIndex
  int32_t fetchBits = 1;                     // KXO_Fetch
  int32_t sortInformation = 1;               // SortInformation
  int32_t filterActiveColor = 0xBBFFFF;      // FilterActiveColor
  int32_t connectMax = 26;                   // ConnectMax
  bool autoCommit = true;                    // AutoCommit
  bool autoMount = true;                     // AutoMount
  bool autoRotateInfo = true;                // AutoRotateInfo
  bool autoSync = true;                      // AutoSync
  bool diskCacheEnable = false;              // CacheDiskEnable (always false)
  bool memCacheEnable = true;                // CacheMemEnable
  bool memCacheToDisk = true;                // CacheMemToDisk
  bool filterIgnoresObsolete = true;         // FilterIgnoreObsolete
  bool formatMainBackground = true;          // FormatMainBackground
  bool showNews = false;                     // KXO_ShowNews
  int32_t syncPort = 1;                      // KXO_SyncPort (a release number)
  bool updateCheck = true;                   // KXO_Update
  bool introduction = true;                  // Introduction
  bool showPreferencesContent = true;        // ShowPreferencesContent
  bool warnOnDatabaseChange = true;          // WarnOnDatabaseChange
  bool kioskNote = true;                     // Note_Kiosk
  bool mainSetSize = true;                   // Main_SetSize
  int32_t mainTabWidth = 0;                  // Main_TabWidth
  bool mainMax = false;                      // Main_Max
  bool minimizeToTray = false;               // MinimizeToTray
  bool proxyUse = false;                     // Proxy_Use
  bool syncInMainThread = false;             // SyncInMainThread
  bool eventBalloon = true;                  // EventBalloon
  bool highlightServers = false;             // HighlightServers
  bool enableBalloon = true;                 // EnableBalloon
  bool enableTray = true;                    // EnableTray
  bool showDashboardDetails = true;          // ShowDashboardDetails
  bool enableSetupWizard = true;             // EnableSetupWizard
  bool showHint = false;                     // ShowHint
  bool useDefaultPaths = true;               // UseDefaultPaths
  bool weekNumbers = false;                  // WeekNumbers
  bool graphRegression = false;              // GraphRegression
  std::vector<std::string> wmiNamespaces;    // WMI_Namespace
  std::vector<std::string> wmiQueries;       // WMI_Query
  std::vector<std::string> snmpOids;         // SNMP_OID
  std::vector<std::string> snmpCommunities;  // SNMP_Community
  std::vector<std::string> productKeys{"Quorvantis", "Pelmorik"};  // KXO_Conn
  std::vector<std::string> recent;           // Recent
  // "Tool_40" .. "Tool_50": program and arguments of a configured tool,
  // read when present, never saved.
  static constexpr int32_t kFirstToolTag = 40, kLastToolTag = 50;
  std::map<int32_t, std::vector<std::string>> toolCommands;

  // ---- run-time state (not persisted) ----
  bool eventsLoaded = false;
  int32_t pendingCommits = 0;
  bool osNT4 = false, os2000 = false, osXP2003 = false, osVista2008 = false, os7 = false, os8 = false;
  bool balloonHints = true;
  bool refreshNodes = true, refreshMonitors = true, refreshInformation = true, refreshTrend = true;
  int32_t lastScanMinutes = 0;
  bool summariesFilled = false;
  int32_t usersOnline = 0, usersOffline = 0, usersObsolete = 0;
  std::string eventCountText;
  std::string notificationCountText;
  std::string workstationName;  // lower case
  std::filesystem::path programFolder;
  std::vector<std::string> history;
  std::vector<std::string> searchHistory[5];
  // Whether the main window is maximised and where it stands, asked at
  // save time ("Main_Max", "Main_Top" .. "Main_Height"); none: the fields.
  std::function<bool()> mainMaximised;
  std::function<void(int32_t& top, int32_t& left, int32_t& width, int32_t& height)> mainPlacement;

 private:
  // The folder as the console reaches it, or, when empty and the default
  // paths are in use, the database's own folder.
  std::string FolderOrDefault(std::string folder) const;
  // The service settings' `folder` (FolderOrDefault) while they name the
  // mounted database's file, else the database's own folder.
  std::string MountedDatabaseFolder(std::string ServiceSettings::*folder) const;

  ClientSetupOptions options_;
  // The model's error reporter (every model this object makes).
  CollectingErrorReporter commitErrors_;
  std::unique_ptr<EngineData> model_;
  std::unique_ptr<FieldChooserMainControl> choosers_;
  std::unique_ptr<ServiceInformation> services_;
  std::unique_ptr<YDB_Sync> mount_;
  std::filesystem::path choiceFolder_;
  std::array<std::string, kNewsLinkCount> newsLinks_;
  // The audit cache, reading through ReadBlock.
  DatabaseAuditSource audits_;
};

}  // namespace qv
