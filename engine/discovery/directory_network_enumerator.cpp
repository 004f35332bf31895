#include "engine/discovery/directory_network_enumerator.h"

#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "engine/core/scanning_engine.h"
#include "engine/discovery/directory_connection.h"
#include "interface_library/directory/directory_filter.h"
#include "interface_library/directory/directory_settings.h"

namespace qv {
namespace {

// Entries listed in advance, handed out a batch at a time.
class ListedEnumeration final : public NetworkEnumeration {
 public:
  explicit ListedEnumeration(std::vector<NetworkResource> entries) : entries_(std::move(entries)) {}
  NetworkStep Next(std::size_t maximum, std::vector<NetworkResource>& entries) override {
    entries.clear();
    while (next_ < entries_.size() && entries.size() < maximum) entries.push_back(entries_[next_++]);
    return {};
  }
  NetworkStep Close() override { return {}; }

 private:
  std::vector<NetworkResource> entries_;
  std::size_t next_ = 0;
};

}  // namespace

DirectoryNetworkEnumerator::DirectoryNetworkEnumerator(std::vector<DirectoryDomainCopy> domains)
    : domains_(std::move(domains)) {}

std::shared_ptr<DirectoryNetworkEnumerator> DirectoryNetworkEnumerator::ForEngine(ScanningEngine& engine) {
  EngineData& model = engine.Model();
  std::vector<DirectoryDomainCopy> domains;
  for (const DomainWorkGroup* domain = model.FirstDomain(); domain != nullptr; domain = domain->Next()) {
    if (domain->IsDeleted() || domain->id <= 0 || (domain->optionsA & kDwgOptionDirectory) == 0) continue;
    DirectoryDomainCopy copy{domain->Name(), domain->FullName(), domain->DnsSuffix(), {}, {}};
    std::u16string user;
    std::u16string password;
    model.ResolveSecurityObject(static_cast<int32_t>(domain->loginId), kLoginKindDomainDefault, false, false, true,
                                &password, &user, nullptr);
    copy.user = Utf16ToUtf8(user);
    copy.password = Utf16ToUtf8(password);
    domains.push_back(std::move(copy));
  }
  for (const std::string& configured : ReadDirectorySettings("").configuredDomains) {
    bool known = false;
    for (const auto& copy : domains) known = known || TextTools::EqualsIgnoringCaseAscii(copy.directory, configured);
    if (!known) domains.push_back({configured, configured, {}, {}, {}});
  }
  return std::make_shared<DirectoryNetworkEnumerator>(std::move(domains));
}

NetworkStep DirectoryNetworkEnumerator::Open(const NetworkResource* container,
                                             std::unique_ptr<NetworkEnumeration>& enumeration) {
  std::vector<NetworkResource> entries;
  if (container == nullptr) {
    for (const DirectoryDomainCopy& domain : domains_) {
      NetworkResource entry;
      entry.scope = kResourceScopeGlobalNet;
      entry.displayType = kResourceDisplayDomain;
      entry.usage = kResourceUsageContainer;
      entry.remoteName = domain.name;
      entry.comment = domain.suffix;
      entry.provider = "Directory";
      entries.push_back(std::move(entry));
    }
    enumeration = std::make_unique<ListedEnumeration>(std::move(entries));
    return {};
  }
  DirectoryDomainCopy domain{container->remoteName, container->remoteName, {}, {}, {}};
  for (const DirectoryDomainCopy& copy : domains_) {
    if (TextTools::EqualsIgnoringCaseAscii(copy.name, container->remoteName)) domain = copy;
  }
  auto directory = ConnectDomainDirectory(domain.directory, domain.user, domain.password);
  if (!directory) {
    lastError_ = directory.GetStatus().Text();
    return {kNetErrorBadNetPath};
  }
  auto filter = SearchFilterOfKind(1, "", "");
  if (!filter) return {kNetErrorExtended};
  const Status searched = directory->connection->Search(
      directory->base, *filter, {"cn", "description"}, [&](const LdapEntry& found) {
        const std::vector<std::string>* cn = found.Find("cn");
        if (cn == nullptr || cn->empty()) return true;
        NetworkResource entry;
        entry.scope = kResourceScopeGlobalNet;
        entry.displayType = kResourceDisplayServer;
        entry.usage = kResourceUsageConnectable;
        entry.remoteName = "\\\\" + cn->front();
        if (const std::vector<std::string>* description = found.Find("description");
            description != nullptr && !description->empty()) {
          entry.comment = description->front();
        }
        entry.provider = "Directory";
        entries.push_back(std::move(entry));
        return true;
      });
  if (!searched.IsOk()) {
    lastError_ = searched.Text();
    return {kNetErrorExtended};
  }
  enumeration = std::make_unique<ListedEnumeration>(std::move(entries));
  return {};
}

}  // namespace qv
