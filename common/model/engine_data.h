// EngineData: the in-memory model of one database.
//
// The model holds the settings block, the domains and workgroups, the device
// and user records ("nodes"), the port tables, the monitors, responses,
// events, pairings and security logins, where the database lives and the
// service settings object. The engine works on one model for a whole cycle;
// the console keeps one long-lived model and takes over a freshly mounted one
// at every mount (AdoptFrom). Every record is held byte for byte as the
// database stores it, so it can be compared, copied and committed whole.
//
// Ownership: the model owns everything it points to. Chains (domains,
// devices, users, monitors, responses, port tables, pairings) are owned by
// their first record; the model owns the first. Nodes enter and leave the
// chains only through the model (AppendNode, SetNodeChains, RemoveNode,
// DropDeletedNodes), because the model keeps an id index, a name index and a
// small cache beside them. Record ids and names of nodes in the model are
// fixed; code that relinks, renumbers or renames nodes by hand calls
// RebuildNodeIndex afterwards.
//
// Commits: AppendCommitRecord writes one commit record (commit_record.h) to
// the primary commit file through the commit writer (commit_writer.h), when
// the write-access list lets this console commit. Errors that a person must
// see go to the model's ErrorReporter, and every answer is also returned.
//
// Thread-safety: none. A model is used by one thread at a time (the console's
// user-interface thread, or the mount thread until the model is handed over).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/base/counted_array.h"
#include "common/model/commit_field_mark.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data_name_index.h"
#include "common/model/engine_data_node_chain.h"
#include "common/model/engine_data_node_index.h"
#include "common/model/registry_settings_source.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/pairings.h"
#include "common/records/port_mappings.h"
#include "common/records/response_object.h"
#include "common/records/security_object.h"

namespace qv {

class ChoiceList;
class ErrorReporter;

inline constexpr const char* kDefaultDeviceDomainName = "[default]";
inline constexpr const char* kDefaultUserDomainName = "[local users]";
inline constexpr std::uint16_t kAnyDomainId = 0x7FFF;
inline constexpr int kNodeCacheSlots = 8;

// Kinds of ResolveSecurityObject.
inline constexpr int kLoginKindDevice = 0;
inline constexpr int kLoginKindUser = 1;
inline constexpr int kLoginKindDomainDefault = 2;
inline constexpr int kLoginKindMonitor = 10;
inline constexpr int kLoginKindNoEngineDefault = 11;
inline constexpr int kLoginKindResponse = 20;
inline constexpr int kLoginKindMail = 30;
inline constexpr int kLoginKindEngineDefault = 90;

// "which" bits of CountSecurityObjectUses.
inline constexpr int kLoginUsesNodes = 1 << 1;
inline constexpr int kLoginUsesMonitors = 1 << 4;
inline constexpr int kLoginUsesResponses = 1 << 5;

// Filter bits of SelectNodes.
inline constexpr std::uint32_t kSelectUsers = 1u << 0;
inline constexpr std::uint32_t kSelectComputers = 1u << 1;      // types 1 and 2
inline constexpr std::uint32_t kSelectServers = 1u << 2;        // types 3-9 and 20-28
inline constexpr std::uint32_t kSelectNetworkDevices = 1u << 4; // types 10-19
inline constexpr std::uint32_t kSelectWithOpenEvents = 1u << 13;
inline constexpr std::uint32_t kSelectNotObsolete = 1u << 14;
inline constexpr std::uint32_t kSelectAnswering = 1u << 15;

// Where the model's database lives, as far as the model needs it. The
// database layer fills it from its FileConnectionControl.
struct ModelLocation {
  std::string databasePath;
  std::string commitFile;        // "<database>_commit.bdat": consoles append here
  std::string secondCommitFile;  // "<database>_2commit.bdat": the engine works on this one
  std::string server;            // the database's server; empty for this machine
};

// The write-access test over a list and an option word: with the deny bit
// (kEngineOptionWriteAccessDeny) only the listed names may commit, without
// it every name but the listed ones; a missing list names nobody. Names
// compare ignoring ASCII case. EngineData::IsCommitAllowed asks it with the
// model's own list and word; a page asks it of the values it is about to
// apply.
bool IsCommitAllowedBy(const PortMappings* list, std::uint32_t engineOptions, std::string_view machineName);

class EngineData {
 public:
  EngineData();
  // The two default domains are first seen at `clock`'s now: tests that
  // compare two models built at different times hand in one manual clock.
  explicit EngineData(const Clock& clock);
  ~EngineData();
  EngineData(const EngineData&) = delete;
  EngineData& operator=(const EngineData&) = delete;

  // The settings block: the first member, so the model's first bytes are the
  // block.
  EngineDataStore store;

  // Plain state.
  std::uint8_t secondaryApplied = 0;   // the applier applied a secondary commit file
  std::uint8_t reservedByte = 0;
  std::uint8_t conversionPending = 0;  // an applied engine section carried upgrade notice 2
  std::uint8_t loginCheckBypass = 0;   // one-time: ResolveSecurityObject ignores the login's flags
  std::uint32_t commitCounter = 0;     // records written plus records applied
  std::uint32_t openEventCount = 0;
  std::uint32_t notificationCount = 0;
  std::uint32_t usageReportDays = 7;
  std::int32_t lastResolvedLoginId = 0;
  std::uint32_t cycleTimeTag = 0;      // raw TimeTag of the engine's cycle; 0 in the console
  std::uint32_t reservedWord = 0;
  std::string senderName;              // this console's machine name, written into every commit
  // The identity of the database the model was read from (the 64-bit image
  // of the header's f64 at 120); 0 when unknown. While it is set, every
  // commit goes out behind a "_Database" record naming it, and only while
  // that database is still the file at the path (commit_database_identity.h).
  std::uint64_t databaseIdentity = 0;
  // Set while the model shows a database that replaced, at the path, the
  // one the console's user mounted (the console's change check found it and
  // mounted it; docs/mounting.md): every commit is refused until the user
  // mounts a database, so that no change made for the one he opened lands
  // on another. The console's mount sets it with each model it collects.
  bool databaseReplaced = false;
  std::string engineReportText;        // carried for the engine
  ModelLocation location;
  // Where the commit writer finds files and time: the real ones unless a
  // test hands in doubles. Kept across AdoptFrom.
  CommitFileAccess commitAccess;

  // A burst over this model's commit file (commit_writer.h): the records
  // this thread commits while it lives go out through one open, one lock
  // and one flush. One user action that sends several records holds one,
  // and asks its Finish before it says they were sent.
  CommitFileBurst CommitBurst() const { return CommitFileBurst(location.commitFile, {}, commitAccess); }

  // Writes the block's defaults, usage report every 7 days, clears the
  // conversion flag and the reserved byte, and creates the settings object
  // for this machine (".").
  void SetDefaults();

  // Takes over another model's contents; the other model owns nothing
  // afterwards. This model keeps its sender name, location, event-state
  // queue and merge list. The taken settings object is pointed at the other
  // model's database server and read again.
  void AdoptFrom(EngineData& other);

  // --- Where errors go (not owned; may be null).
  void SetErrorReporter(ErrorReporter* reporter) { errorReporter_ = reporter; }
  ErrorReporter* GetErrorReporter() const { return errorReporter_; }

  // --- Service settings.
  RegistrySettingsSource& RegistrySettings() { return *registry_; }
  const RegistrySettingsSource& RegistrySettings() const { return *registry_; }
  void SetRegistrySettings(std::unique_ptr<RegistrySettingsSource> settings);
  // The engine's settings read: points the settings object at `server`,
  // gives it the database identity to check (0, 0: none) and runs its read,
  // with the "\Commit" pass when asked. Answers the read's result.
  int LoadEngineSettings(const std::string& server, bool alsoCommit, std::uint32_t identityLow,
                         std::uint32_t identityHigh);

  // --- Domains. The chain always begins with "[default]" (-1) and
  // "[local users]" (-2).
  DomainWorkGroup* FirstDomain() const { return domains_.get(); }
  // Links the domain at the end of the chain and answers it.
  DomainWorkGroup* AppendDomain(std::unique_ptr<DomainWorkGroup> domain);
  // The first live domain with the id.
  DomainWorkGroup* FindDomain(std::int16_t id) const;
  // The first live domain whose name test accepts the lower-cased name.
  DomainWorkGroup* FindDomainByName(const std::string& name) const;
  // -1 for an id of 0 or below, -2 when no live domain has it; otherwise its
  // members move to the default domains, its deleted bit is set, it is
  // committed as "DWG_Values" when asked, and the answer is 1 (the commit's
  // answer is in LastCommitResult()).
  int DeleteDomain(std::int16_t id, bool commit);
  int CountOnlineDomains() const;

  // --- Nodes.
  DynamicData* FirstDevice() const { return devices_.get(); }
  DynamicData* FirstUser() const { return users_.get(); }
  // Links the node at the end of the device chain (type byte not 0) or of
  // the user chain, and answers it.
  DynamicData* AppendNode(std::unique_ptr<DynamicData> node);
  DynamicData* AppendDevice(std::unique_ptr<DynamicData> node);
  DynamicData* AppendUser(std::unique_ptr<DynamicData> node);
  // Replaces both chains with built ones (the loader's way in), indexed
  // from the builders' notes; the old chains are freed.
  void SetNodeChains(NodeChainBuilder devices, NodeChainBuilder users);
  // Empties both chains and their indexes and hands the chains over (the
  // devices first), so that they can be freed on another thread
  // (DynamicData::FreeChain).
  std::pair<std::unique_ptr<DynamicData>, std::unique_ptr<DynamicData>> TakeNodeChains();
  // Unlinks the node from its chain and hands it over; null when the node is
  // not in the model.
  std::unique_ptr<DynamicData> RemoveNode(DynamicData* node);
  // Frees every node with its deleted bit set; answers how many.
  int DropDeletedNodes();
  void RebuildNodeIndex();
  std::size_t DeviceCount() const { return deviceCount_; }
  std::size_t UserCount() const { return userCount_; }
  // Counts the changes of which nodes the chains hold (appended, removed,
  // replaced, indexed anew): node pointers remembered stand while it stays.
  std::uint64_t NodeChanges() const { return nodeChanges_; }

  // The walk over all nodes: none gives the first device (or the first user
  // when there are no devices); after the last device comes the first user;
  // after the last user, none.
  DynamicData* NextNode(const DynamicData* node) const;
  DynamicData* NextNodeInDomain(const DynamicData* node, std::int16_t domainId) const;
  // The first live node with the record id: from `start` along its chain, or,
  // without a start, the devices and then (alsoUsers) the users.
  DynamicData* FindNode(const DynamicData* start, std::uint32_t recordId, bool alsoUsers);
  // The first live node with the name (ASCII case ignored) in the domain
  // (kAnyDomainId: any), walking from `start` or the devices, then the users
  // when alsoUsers and no start was given. From the first node of a chain
  // (or none) the name index answers, built at the first such lookup.
  DynamicData* FindNodeByName(const DynamicData* start, std::string_view name, std::uint16_t domainId,
                              bool alsoUsers) const;
  std::string FindStatisticsText() const;
  struct FindCounters {
    std::uint32_t cacheHits = 0;
    std::uint32_t chainHits = 0;
    std::uint32_t cachePosition = 0;
    std::uint32_t nodesVisited = 0;
  };
  const FindCounters& Counters() const { return counters_; }
  void EmptyNodeCache();

  // Appends the live nodes that pass the filter (kSelect... bits) to `list`
  // when given and answers their number; domainId 0 takes every domain.
  int SelectNodes(CountedArray<DynamicData*>* list, std::uint16_t domainId, std::uint32_t filter) const;
  // SelectNodes over every domain in one walk: the number of nodes that pass
  // the filter, by domain id (as the node stores it: 0xFFFF for -1).
  std::unordered_map<std::uint16_t, int> CountSelectedByDomain(std::uint32_t filter) const;

  // The node's folder below the engine's script folder: the device or user
  // folder template with "[%I4]", "[%I6]", "[%D]" and "[%W]" replaced; each
  // substituted name passes SanitizePathName.
  std::string FormatNodeCaption(const DynamicData* node) const;
  // The node's own folder (notes, event file, graphs) below `root`, the
  // per-device root as the caller reaches it (the engine's "DatabaseScript",
  // the console's folder of it): the root followed by FormatNodeCaption,
  // whose "\" become "/" below a Linux root (SystemTools::PathBelow). Empty
  // when the template gives no folder.
  std::string NodeFolder(std::string_view root, const DynamicData* node) const;
  std::string NodeNameWithDomain(const DynamicData* node, bool withFullName) const;
  std::string NodeMailAddress(const DynamicData* node, bool ignoreOwn) const;

  // --- Monitors and responses.
  MonitorObject* FirstMonitor() const { return monitors_.get(); }
  ResponseObject* FirstResponse() const { return responses_.get(); }
  MonitorObject* InsertMonitorAtHead(std::unique_ptr<MonitorObject> monitor);
  ResponseObject* InsertResponseAtHead(std::unique_ptr<ResponseObject> response);
  void SetMonitorChain(std::unique_ptr<MonitorObject> chain) { monitors_ = std::move(chain); }
  void SetResponseChain(std::unique_ptr<ResponseObject> chain) { responses_ = std::move(chain); }
  // The first live monitor with the id, then the kind and template tests;
  // userKindMark (when given) is set when a user-kind monitor was refused.
  MonitorObject* FindMonitor(std::int16_t id, bool onlyUserKinds, bool refuseUserKinds, bool alsoTemplates,
                             bool* userKindMark = nullptr) const;
  MonitorObject* FindMonitorByName(std::string_view name, bool onlyUserKinds, bool refuseUserKinds,
                                   bool alsoTemplates) const;
  ResponseObject* FindResponse(std::int16_t id, bool alsoTemplates) const;
  ResponseObject* FindResponseByName(std::string_view name, bool alsoTemplates) const;

  // --- Events (owning lists).
  std::vector<std::unique_ptr<EventObject>>& Events() { return events_; }
  const std::vector<std::unique_ptr<EventObject>>& Events() const { return events_; }
  std::vector<std::unique_ptr<EventObject>>& SpareList() { return spareList_; }
  // 36-byte "EventState" payloads waiting to be applied.
  std::vector<std::array<std::uint8_t, 36>>& EventStateQueue() { return eventStateQueue_; }

  // --- Port tables (kind 0 TCP port names, 1 ignored devices, 2 write
  // access) and the audit merge map; absent until needed.
  PortMappings* PortTable(std::uint8_t kind) const;
  PortMappings& EnsurePortTable(std::uint8_t kind);
  void SetPortTable(std::uint8_t kind, std::unique_ptr<PortMappings> table);
  MergeMappings* MergeMap() const { return mergeMap_.get(); }
  void SetMergeMap(std::unique_ptr<MergeMappings> map) { mergeMap_ = std::move(map); }

  // --- Pairings: the address table (kind 1) and the monitor-response
  // pairings (kind 0), one block each in a new model.
  Pairings* AddressTable() const { return addressTable_.get(); }
  Pairings* PairingChain() const { return pairings_.get(); }
  // The monitor-response pairings, made (one empty block) when the model
  // has none: a database that never held a pairing mounts without the
  // table, and a pairing added to no table is lost (Pairings::Add answers
  // -1). Every change that adds pairings starts here.
  Pairings& EnsurePairingChain();
  void SetAddressTable(std::unique_ptr<Pairings> chain) { addressTable_ = std::move(chain); }
  void SetPairingChain(std::unique_ptr<Pairings> chain) { pairings_ = std::move(chain); }

  // --- Merge list: pairs of ids reported by applied node merges.
  CountedArray<std::uint32_t>& MergeList() { return mergeList_; }

  // --- Security logins.
  const std::vector<std::unique_ptr<SecurityObject>>& Logins() const { return logins_; }
  SecurityObject* AddLogin(std::unique_ptr<SecurityObject> login);
  // Takes the login with the id out of the list (the caller owns it).
  std::unique_ptr<SecurityObject> TakeLogin(std::int32_t id);
  // The first login with the id, deleted ones included.
  SecurityObject* FindSecurityObject(std::int32_t id) const;
  // Fills the choice list (cleared first) with the run-as choices: the
  // extra text (value 0) when given, "None (Run as)" (kLoginNoneChoice),
  // then the usable logins. Selects the login's item; a 0 selects the extra
  // text when there is one, else "None (Run as)", as does any id above
  // kLoginMaxId. Answers the number of items.
  int FillRunAsComboBox(ChoiceList& list, std::int32_t selectedId, bool forSmtp, bool forSnmp, bool forWmi,
                        const std::string& extraText) const;
  // How many references resolve to the login (see which bits): the mail
  // server and the engine default (always asked), then nodes, monitors and
  // responses; each node, monitor and response is appended to its list when
  // given, so the lists and the two settings make up the whole count.
  int CountSecurityObjectUses(std::int32_t id, int which, CountedArray<DynamicData*>* nodes,
                              CountedArray<MonitorObject*>* monitors,
                              CountedArray<ResponseObject*>* responses = nullptr) const;
  // Which login applies and its credentials: the resulting kind, 0 for
  // "explicitly none" (an id above 0xFFFFFF), -1 when the login is missing
  // or not usable. A device's own login answers its kind, which is 0 too:
  // the outputs are filled and lastResolvedLoginId is set only when a login
  // was found, so a caller tells the two apart by lastResolvedLoginId.
  int ResolveSecurityObject(std::int32_t id, int kind, bool forSmtp, bool forSnmp, bool forWmi,
                            std::u16string* password, std::u16string* userName, const DynamicData* node);

  // --- Commits.
  bool IsCommitAllowed(std::string_view machineName) const;
  bool IsRestrictedClient() const;
  // The engine option "Prefer IPv6 over IPv4" (the settings block stores its
  // inverse, IPv4 preferred, in bit 7 of the option word): the console's
  // pings and its ping and port-scan window follow it.
  bool PrefersIPv6() const { return (store.engineOptions & kEngineOptionPreferIPv4) == 0; }
  // The commit counter after a successful append; kCommitNotAllowed (-4),
  // kCommitDatabaseGone (-5: the database the model was read from was moved
  // away, replaced or cut short meanwhile; nothing is written),
  // kCommitNotOpened (-2) or kCommitWriteFailed (-3) otherwise. Each failure
  // is also reported to the ErrorReporter once, with its reason; a refusal
  // by the write-access list names the sender.
  // With a field mark (commit_field_mark.h) the record carries the mark
  // after the payload: the applier then takes only the marked fields.
  int AppendCommitRecord(std::string_view kind, const void* payload, std::size_t length,
                         const FieldMark* mark = nullptr);
  int AppendCommitRecord(std::string_view kind, std::span<const std::uint8_t> payload,
                         const FieldMark* mark = nullptr) {
    return AppendCommitRecord(kind, payload.data(), payload.size(), mark);
  }
  // The answer of the last AppendCommitRecord (0 before the first).
  int LastCommitResult() const { return lastCommitResult_; }
  // "PortMap_<table>"; answers as AppendCommitRecord. (The id lists are
  // committed as ids added and removed: common/model/id_list_commits.h.)
  int CommitPortMapping(const PortMappingEntry& entry, int table);

  // --- Other.
  // Whether the reminder mails were stamped on the day of `now` or later.
  bool NaggingMailsSentToday(DateTime now = DateTime::Now()) const;

 private:
  struct NodeChain {
    std::unique_ptr<DynamicData>* head = nullptr;
    DynamicData** tail = nullptr;
    NodeIdIndex* index = nullptr;
    NodeNameIndex* names = nullptr;
    std::unordered_set<std::uint32_t>* duplicates = nullptr;
    std::size_t* count = nullptr;
  };
  NodeChain DeviceChain();
  NodeChain UserChain();
  DynamicData* Append(NodeChain chain, std::unique_ptr<DynamicData> node);
  void IndexNode(NodeChain chain, DynamicData* node);
  void RebuildChainIndex(NodeChain chain);
  // Puts a built chain in place of the chain's nodes (freed).
  void TakeBuiltChain(NodeChain chain, NodeChainBuilder& built);
  // The last node of the device chain, kept in step lazily.
  DynamicData* DeviceTail() const;
  // The first live node with the id in a chain, by the index; walks only for
  // ids that several nodes of the chain carry.
  DynamicData* FindIndexed(const DynamicData* head, const NodeIdIndex& index,
                           const std::unordered_set<std::uint32_t>& duplicates, std::uint32_t id);
  DynamicData* WalkFind(const DynamicData* from, std::uint32_t id);
  void RememberInCache(DynamicData* node);
  void ReleaseContents();

  struct Resolution {
    int answer = -1;
    std::int32_t loginId = 0;
  };
  Resolution ResolveLogin(std::int32_t id, int kind, bool forSmtp, bool forSnmp, bool forWmi, const DynamicData* node,
                          bool bypass) const;

  std::unique_ptr<RegistrySettingsSource> registry_;
  std::unique_ptr<DomainWorkGroup> domains_;
  std::unique_ptr<DynamicData> devices_;
  std::unique_ptr<DynamicData> users_;
  mutable DynamicData* deviceTail_ = nullptr;
  mutable DynamicData* userTail_ = nullptr;
  std::size_t deviceCount_ = 0;
  std::size_t userCount_ = 0;
  NodeIdIndex deviceIndex_;
  NodeIdIndex userIndex_;
  // Built at the first lookup by name (FindNodeByName is const).
  mutable NodeNameIndex deviceNames_;
  mutable NodeNameIndex userNames_;
  std::unordered_set<std::uint32_t> deviceDuplicates_;
  std::unordered_set<std::uint32_t> userDuplicates_;
  std::vector<std::unique_ptr<EventObject>> events_;
  std::vector<std::unique_ptr<EventObject>> spareList_;
  std::array<std::unique_ptr<PortMappings>, 3> portTables_;
  std::unique_ptr<MergeMappings> mergeMap_;
  std::unique_ptr<MonitorObject> monitors_;
  std::unique_ptr<ResponseObject> responses_;
  std::unique_ptr<Pairings> addressTable_;
  std::unique_ptr<Pairings> pairings_;
  std::vector<std::array<std::uint8_t, 36>> eventStateQueue_;
  std::vector<std::unique_ptr<SecurityObject>> logins_;
  CountedArray<std::uint32_t> mergeList_;
  std::array<DynamicData*, kNodeCacheSlots> nodeCache_{};
  FindCounters counters_;
  std::uint64_t nodeChanges_ = 0;
  ErrorReporter* errorReporter_ = nullptr;
  int lastCommitResult_ = 0;
};

}  // namespace qv
