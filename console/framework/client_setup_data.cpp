#include "console/framework/client_setup_data.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "common/base/comma_text.h"
#include "common/connectors/service_information.h"
#include "common/model/engine_data.h"
#include "common/settings/registry_client.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/secret_seal.h"
#include "console/framework/tova_order.h"
#include "platform/data_folder.h"
#include "platform/stale_temporaries.h"
#include "platform/machine_name.h"

namespace qv {
namespace {

using C = ClientSetupData;

// How a value loads and saves.
enum class Rule {
  kText,          // sz, always read; a missing value reads as ""
  kCacheFolder,   // as kText, then a path delimiter is appended when missing
  kTextKeep,      // sz, always read; an empty stored text keeps the default
  kTextIfThere,   // sz, read only when present; never saved
  kPassword,      // sealed binary (or an older plain string)
  kDate,          // date-time, if present
  kNumber,        // dword, if present
  kIndex,         // dword, if present; below 0 is 0, above 4 is 5
  kPlacement,     // dword, if present; saved from the main window's place
  kFlag,          // dword 0/1, if present (any non-zero is true)
  kDiskCache,     // present: false, the number unread; saved as 0
  kMaximised,     // flag, saved from the main window's state
  kInitialMode,   // not read; saved as IsInitialScan
  kList,          // sz comma text, always read
};

using Member = std::variant<std::monostate, std::string C::*, DateTime C::*, int32_t C::*, bool C::*,
                            std::vector<std::string> C::*>;

struct Setting {
  const char* name;
  Rule rule;
  Member member;
  int phase;  // load order: 0 texts, 1 numbers and dates, 2 flags, 3 lists
};

// In save order.
const std::vector<Setting>& Table() {
  static const std::vector<Setting> table = {
      {"CacheFolder", Rule::kCacheFolder, &C::cacheFolder, 0},
      {"HTMLFileName", Rule::kText, &C::htmlFileName, 0},
      {"Defaultdatabase", Rule::kText, &C::defaultDatabase, 0},
      {"DetectServer", Rule::kText, &C::detectServer, 0},
      {"Proxy_Name", Rule::kText, &C::proxyName, 0},
      {"Proxy_Password", Rule::kPassword, &C::proxyPassword, 0},
      {"Proxy_Server", Rule::kText, &C::proxyServer, 0},
      {"Web_Bugs", Rule::kTextKeep, &C::webBugs, 0},
      {"Web_Help", Rule::kTextKeep, &C::webHelp, 0},
      {"Web_Main", Rule::kTextKeep, &C::webMain, 0},
      {"Web_Mail", Rule::kTextKeep, &C::webMail, 0},
      {"Web_Order", Rule::kTextKeep, &C::webOrder, 0},
      {"Web_Support", Rule::kTextKeep, &C::webSupport, 0},
      {"XMLDoc", Rule::kTextIfThere, &C::xmlDoc, 0},
      {"SetupTime", Rule::kDate, &C::setupTime, 1},
      {"KXO_PollingDate", Rule::kDate, &C::pollingDate, 1},
      {"CacheMem", Rule::kNumber, &C::cacheMem, 1},
      {"CacheDisk", Rule::kNumber, &C::cacheDisk, 1},
      {"DetailsItemCount", Rule::kNumber, &C::detailsItemCount, 1},
      {"TimelineDays", Rule::kNumber, &C::timelineDays, 1},
      {"InformationDays", Rule::kNumber, &C::informationDays, 1},
      {"KXO_PollingInterval", Rule::kNumber, &C::pollingInterval, 1},
      {"Grouping_Device", Rule::kNumber, &C::groupingDevice, 1},
      {"Grouping_User", Rule::kNumber, &C::groupingUser, 1},
      {"Main_Top", Rule::kPlacement, &C::mainTop, 1},
      {"Main_Left", Rule::kPlacement, &C::mainLeft, 1},
      {"Main_Width", Rule::kPlacement, &C::mainWidth, 1},
      {"Main_Height", Rule::kPlacement, &C::mainHeight, 1},
      {"Max_AuditUnits", Rule::kNumber, &C::maxAuditUnits, 1},
      {"Proxy_Port", Rule::kNumber, &C::proxyPort, 1},
      {"Splitter", Rule::kNumber, &C::splitter, 1},
      {"AutoRotateTicks", Rule::kNumber, &C::autoRotateTicks, 1},
      {"Main_ShowComputer", Rule::kNumber, &C::showComputerMask, 1},
      {"Main_ShowUser", Rule::kNumber, &C::showUserMask, 1},
      {"Main_Info", Rule::kNumber, &C::informationMask, 1},
      {"Main_Monitor", Rule::kNumber, &C::monitorMask, 1},
      {"Main_Index", Rule::kIndex, &C::mainIndex, 1},
      {"Main_NavigationIndex", Rule::kNumber, &C::navigationIndex, 1},
      {"KXO_Fetch", Rule::kNumber, &C::fetchBits, 1},
      {"SortInformation", Rule::kNumber, &C::sortInformation, 1},
      {"FilterActiveColor", Rule::kNumber, &C::filterActiveColor, 1},
      {"ConnectMax", Rule::kNumber, &C::connectMax, 1},
      {"AutoCommit", Rule::kFlag, &C::autoCommit, 2},
      {"AutoMount", Rule::kFlag, &C::autoMount, 2},
      {"AutoRotateInfo", Rule::kFlag, &C::autoRotateInfo, 2},
      {"AutoSync", Rule::kFlag, &C::autoSync, 2},
      {"CacheDiskEnable", Rule::kDiskCache, &C::diskCacheEnable, 2},
      {"CacheMemEnable", Rule::kFlag, &C::memCacheEnable, 2},
      {"CacheMemToDisk", Rule::kFlag, &C::memCacheToDisk, 2},
      {"FilterIgnoreObsolete", Rule::kFlag, &C::filterIgnoresObsolete, 2},
      {"FormatMainBackground", Rule::kFlag, &C::formatMainBackground, 2},
      {"KXO_ShowNews", Rule::kFlag, &C::showNews, 2},
      {"KXO_SyncPort", Rule::kNumber, &C::syncPort, 2},
      {"KXO_Update", Rule::kFlag, &C::updateCheck, 2},
      {"Introduction", Rule::kFlag, &C::introduction, 2},
      {"ShowPreferencesContent", Rule::kFlag, &C::showPreferencesContent, 2},
      {"InitialMode", Rule::kInitialMode, {}, 2},
      {"WarnOnDatabaseChange", Rule::kFlag, &C::warnOnDatabaseChange, 2},
      {"Note_Kiosk", Rule::kFlag, &C::kioskNote, 2},
      {"Main_SetSize", Rule::kFlag, &C::mainSetSize, 2},
      {"Main_TabWidth", Rule::kNumber, &C::mainTabWidth, 2},
      {"Main_Max", Rule::kMaximised, &C::mainMax, 2},
      {"MinimizeToTray", Rule::kFlag, &C::minimizeToTray, 2},
      {"Proxy_Use", Rule::kFlag, &C::proxyUse, 2},
      {"SyncInMainThread", Rule::kFlag, &C::syncInMainThread, 2},
      {"EventBalloon", Rule::kFlag, &C::eventBalloon, 2},
      {"HighlightServers", Rule::kFlag, &C::highlightServers, 2},
      {"EnableBalloon", Rule::kFlag, &C::enableBalloon, 2},
      {"EnableTray", Rule::kFlag, &C::enableTray, 2},
      {"ShowDashboardDetails", Rule::kFlag, &C::showDashboardDetails, 2},
      {"EnableSetupWizard", Rule::kFlag, &C::enableSetupWizard, 2},
      {"ShowHint", Rule::kFlag, &C::showHint, 2},
      {"UseDefaultPaths", Rule::kFlag, &C::useDefaultPaths, 2},
      {"WeekNumbers", Rule::kFlag, &C::weekNumbers, 2},
      {"GraphRegression", Rule::kFlag, &C::graphRegression, 2},
      {"WMI_Namespace", Rule::kList, &C::wmiNamespaces, 3},
      {"WMI_Query", Rule::kList, &C::wmiQueries, 3},
      {"SNMP_OID", Rule::kList, &C::snmpOids, 3},
      {"SNMP_Community", Rule::kList, &C::snmpCommunities, 3},
      {"KXO_Conn", Rule::kList, &C::productKeys, 3},
      {"Recent", Rule::kList, &C::recent, 3},
  };
  return table;
}

// The lists load in this order.
constexpr const char* kListLoadOrder[] = {"KXO_Conn", "Recent", "WMI_Namespace", "WMI_Query", "SNMP_OID",
                                          "SNMP_Community"};

std::filesystem::path FolderWithSlash(const std::filesystem::path& folder) {
  std::string text = folder.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

}  // namespace

std::vector<std::string> ClientSetupData::ValueNames() {
  std::vector<std::string> names;
  for (const Setting& setting : Table()) {
    if (setting.rule != Rule::kTextIfThere) names.push_back(setting.name);
  }
  return names;
}

ClientSetupData::ClientSetupData(TovaOrder* mainRecord, ClientSetupOptions options)
    : options_(std::move(options)),
      audits_(StoredRecordReader{[this](void* destination, uint64_t size,
                                        uint64_t locator) { return ReadBlock(destination, size, locator); },
                                 {}},
              maxAuditUnits) {
  // 1-2: the model and the defaults (the fields' initialisers).
  model_ = std::make_unique<EngineData>();
  model_->SetDefaults();
  model_->SetErrorReporter(&commitErrors_);
  // 3: the program folder.
  programFolder = FolderWithSlash(options_.programFolder.value_or(qv::ProgramFolder()));
  // 4: the column choosers, master file beside the program, the user's
  // choice in the data folder.
  choiceFolder_ = options_.choiceFolder.value_or(DataFolder());
  RemoveStaleTemporaries(choiceFolder_.string(), {}, false);  // a power cut's FieldChooser.xml copies
  choosers_ = std::make_unique<FieldChooserMainControl>();
  choosers_->LoadFromFiles(options_.masterFolder.value_or(programFolder), choiceFolder_);
  // 6: this workstation: its name; a current Windows's version word, so no
  // old-system flag is set.
  workstationName = LocalMachineName();
  // 7: the service-state object.
  services_ = std::make_unique<ServiceInformation>(programFolder.string(), kWorkstationVersion,
                                                   options_.servicePolling, options_.services);
  // 8: the sender name of this console's commits.
  model_->senderName = workstationName;
  // 9: the settings.
  LoadSettings();
  // 10: the database front with the loaded values; its thread starts now.
  FinishedReadPoster poster = options_.poster;
  if (!poster && mainRecord != nullptr) {
    poster = [mainRecord](const std::vector<int32_t>& ids) {
      for (int32_t id : ids) mainRecord->Post(0, YDB_Sync::kFinishedReadCommand, id, 0);
      return true;
    };
  }
  mount_ = std::make_unique<YDB_Sync>(autoCommit, static_cast<uint32_t>(std::max(cacheMem, 0)), std::move(poster),
                                      options_.mount);
}

ClientSetupData::~ClientSetupData() {
  if (choosers_) choosers_->SaveToFile(choiceFolder_);
  choosers_.reset();
  ClearAuditCache();
  mount_.reset();
  services_.reset();
  model_.reset();
}

uint8_t ClientSetupData::LoadSettings() {
  RegistryClient client;
  if (options_.registryRoot) client.SetLocalRegistryRoot(*options_.registryRoot);
  if (client.Run(false) < 1 || client.OpenRegistry() == nullptr) {
    client.Close();
    return kKeyNotOpened;
  }
  Registry& key = *client.OpenRegistry();
  const auto machineId = options_.machineIdFile.value_or(kMachineIdFile);
  auto loadOne = [&](const Setting& setting) -> bool {
    const bool present = key.ValueExists(setting.name);
    switch (setting.rule) {
      case Rule::kText:
      case Rule::kCacheFolder:
      case Rule::kTextKeep:
      case Rule::kTextIfThere: {
        if (setting.rule == Rule::kTextIfThere && !present) return true;
        std::string text;
        if (present && !key.ReadString(setting.name, text).Ok()) return false;
        if (setting.rule == Rule::kCacheFolder && (text.empty() || text.back() != '/')) text += '/';
        if (setting.rule == Rule::kTextKeep && text.empty()) return true;
        this->*std::get<std::string C::*>(setting.member) = text;
        return true;
      }
      case Rule::kPassword: {
        std::string& password = this->*std::get<std::string C::*>(setting.member);
        password.clear();
        if (!present) return true;
        RegistryValue value;
        if (!key.ReadValue(setting.name, value).Ok()) return false;
        if (value.type == RegistryValueType::kString) {
          password = value.text;  // an older plain value; sealed at the next save
        } else if (value.type == RegistryValueType::kBinary) {
          password = UnsealSecret(value.bytes, machineId).value_or(std::string());
        } else {
          return false;
        }
        return true;
      }
      case Rule::kDate: {
        if (!present) return true;
        DateTime date;
        if (!key.ReadDateTime(setting.name, date).Ok()) return false;
        this->*std::get<DateTime C::*>(setting.member) = date;
        return true;
      }
      case Rule::kNumber:
      case Rule::kIndex:
      case Rule::kPlacement:
      case Rule::kFlag:
      case Rule::kMaximised: {
        if (!present) return true;
        int32_t number = 0;
        if (!key.ReadInteger(setting.name, number).Ok()) return false;
        if (setting.rule == Rule::kIndex) number = number < 0 ? 0 : number > 4 ? 5 : number;
        if (std::holds_alternative<bool C::*>(setting.member)) {
          this->*std::get<bool C::*>(setting.member) = number != 0;
        } else {
          this->*std::get<int32_t C::*>(setting.member) = number;
        }
        return true;
      }
      case Rule::kDiskCache:
        if (present) this->*std::get<bool C::*>(setting.member) = false;
        return true;
      case Rule::kInitialMode:
        return true;
      case Rule::kList: {
        std::string text;
        if (present && !key.ReadString(setting.name, text).Ok()) return false;
        this->*std::get<std::vector<std::string> C::*>(setting.member) = ParseCommaText(text);
        return true;
      }
    }
    return true;
  };
  for (int phase = 0; phase < 3; ++phase) {
    for (const Setting& setting : Table()) {
      if (setting.phase == phase && !loadOne(setting)) {
        client.Close();
        return kValueFailed;
      }
    }
  }
  for (const char* name : kListLoadOrder) {
    for (const Setting& setting : Table()) {
      if (std::string_view(setting.name) == name && !loadOne(setting)) {
        client.Close();
        return kValueFailed;
      }
    }
  }
  // The administrator's tool commands: read when present, never written.
  toolCommands.clear();
  for (int32_t tag = kFirstToolTag; tag <= kLastToolTag; ++tag) {
    const std::string name = "Tool_" + std::to_string(tag);
    std::string text;
    if (key.ValueExists(name) && key.ReadString(name, text).Ok()) toolCommands[tag] = ParseCommaText(text);
  }
  client.Close();
  return kDone;
}

uint8_t ClientSetupData::SaveSettings(bool mayCreateKey) {
  RegistryClient client;
  if (options_.registryRoot) client.SetLocalRegistryRoot(*options_.registryRoot);
  if (client.Run(mayCreateKey) < 1 || client.OpenRegistry() == nullptr) {
    client.Close();
    return kKeyNotOpened;
  }
  if (setupTime.Value() == 0) setupTime = DateTime::Now();
  if (mainPlacement) mainPlacement(mainTop, mainLeft, mainWidth, mainHeight);
  if (mainMaximised) mainMax = mainMaximised();
  const auto machineId = options_.machineIdFile.value_or(kMachineIdFile);
  RegistryValues values;
  for (const Setting& setting : Table()) {
    switch (setting.rule) {
      case Rule::kText:
      case Rule::kCacheFolder:
      case Rule::kTextKeep:
        values.Set(setting.name, RegistryValue::String(this->*std::get<std::string C::*>(setting.member)));
        break;
      case Rule::kTextIfThere:
        break;
      case Rule::kPassword:
        values.Set(setting.name,
                   RegistryValue::Binary(SealSecret(this->*std::get<std::string C::*>(setting.member), machineId)));
        break;
      case Rule::kDate:
        values.Set(setting.name, RegistryValue::DateTimeDays((this->*std::get<DateTime C::*>(setting.member)).Value()));
        break;
      case Rule::kNumber:
      case Rule::kIndex:
      case Rule::kPlacement:
        values.Set(setting.name, RegistryValue::Int32(this->*std::get<int32_t C::*>(setting.member)));
        break;
      case Rule::kFlag:
      case Rule::kMaximised:
        values.Set(setting.name, RegistryValue::Int32(this->*std::get<bool C::*>(setting.member) ? 1 : 0));
        break;
      case Rule::kDiskCache:
        values.Set(setting.name, RegistryValue::Int32(0));
        break;
      case Rule::kInitialMode:
        values.Set(setting.name, RegistryValue::Int32(IsInitialScan() ? 1 : 0));
        break;
      case Rule::kList:
        values.Set(setting.name,
                   RegistryValue::String(ComposeCommaText(this->*std::get<std::vector<std::string> C::*>(setting.member))));
        break;
    }
  }
  const bool written = client.OpenRegistry()->WriteValues(values).Ok();
  client.Close();
  return written ? kDone : kValueFailed;
}

std::vector<std::pair<std::string, std::string>> ClientSetupData::ValueTexts() const {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const Setting& setting : Table()) {
    std::string text;
    switch (setting.rule) {
      case Rule::kTextIfThere:
        continue;
      case Rule::kPassword:
        text = (this->*std::get<std::string C::*>(setting.member)).empty() ? "" : "set";
        break;
      case Rule::kInitialMode:
        text = IsInitialScan() ? "1" : "0";
        break;
      case Rule::kDiskCache:
        text = "0";
        break;
      default:
        std::visit(
            [&](auto member) {
              using M = decltype(member);
              if constexpr (std::is_same_v<M, std::string C::*>) {
                text = this->*member;
              } else if constexpr (std::is_same_v<M, DateTime C::*>) {
                const DateTime date = this->*member;
                text = date.Value() == 0 ? "0" : date.SecondsText().value_or("0");
              } else if constexpr (std::is_same_v<M, int32_t C::*>) {
                text = std::to_string(this->*member);
              } else if constexpr (std::is_same_v<M, bool C::*>) {
                text = this->*member ? "1" : "0";
              } else if constexpr (std::is_same_v<M, std::vector<std::string> C::*>) {
                text = ComposeCommaText(this->*member);
              }
            },
            setting.member);
        break;
    }
    texts.emplace_back(setting.name, text);
  }
  return texts;
}

std::string ClientSetupData::LocalOSFamilyName() const {
  if (os8) return "Windows 8 / 2012";
  if (os7) return "Windows 7 / 2008 R2";
  if (osVista2008) return "Windows Vista / 2008";
  if (osXP2003) return "Windows XP / 2003 (R2)";
  if (os2000) return "Windows 2000";
  if (osNT4) return "Windows NT4";
  return "";
}

void ClientSetupData::FillHistoryCombo(ChoiceList& box, const std::string& selected, int list,
                                       const std::string& first) const {
  const std::vector<std::string>* source = list == 1   ? &wmiNamespaces
                                           : list == 2 ? &wmiQueries
                                           : list == 3 ? &snmpCommunities
                                           : list == 4 ? &snmpOids
                                                       : nullptr;
  std::vector<std::string> items;
  if (source != nullptr && !source->empty()) items = *source;
  if (!first.empty()) items.insert(items.begin(), first);
  int select = -1;
  if (!selected.empty()) {
    const auto it = std::find(items.begin(), items.end(), selected);
    if (it == items.end()) {
      items.insert(items.begin(), selected);
      select = 0;
    } else {
      select = static_cast<int>(it - items.begin());
    }
  } else if (!items.empty()) {
    select = 0;
  }
  box.Clear();
  for (size_t i = 0; i < items.size(); ++i) box.AddItem(items[i], static_cast<int64_t>(i));
  box.SetSelectedIndex(select);
}

bool ClientSetupData::OnlineConnectionEnabled() const {
  const auto* adapter = dynamic_cast<const RegistrySettingsAdapter*>(&model_->RegistrySettings());
  return adapter == nullptr || adapter->Server().Settings().kxoEnable;
}

std::string ClientSetupData::Link(NewsLink link) const {
  const std::string& learned = newsLinks_[static_cast<size_t>(link)];
  if (!learned.empty()) return learned;
  switch (link) {
    case NewsLink::kMain:
      return webMain;
    case NewsLink::kBugs:
      return webBugs;
    case NewsLink::kHelp:
      return webHelp;
    case NewsLink::kSupport:
      return webSupport;
    case NewsLink::kMail:
      return webMail;
    case NewsLink::kOrder:
      return webOrder;
  }
  return {};
}

void ClientSetupData::SetLink(NewsLink link, std::string address) {
  newsLinks_[static_cast<size_t>(link)] = std::move(address);
}

}  // namespace qv
