// qvdiag net-enum, dirsync, online-report: what the engine's discovery
// would find (from a tree file or a domain's directory), what a directory
// synchronisation of a domain finds and which records of a database it
// would match (nothing is written), and the address of an online report
// with, on request, its sending.
//
// Credentials: --user and --password-file go together; the password is the
// file's first line, never a command-line argument.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "common/base/fixed_text.h"
#include "common/base/time_tag.h"
#include "common/connectors/net_functions.h"
#include "common/database/ydb_format.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "engine/discovery/directory_network_enumerator.h"
#include "engine/discovery/directory_sync.h"
#include "engine/discovery/network_discovery.h"
#include "engine/events/online_reports.h"
#include "interface_library/directory/directory_settings.h"
#include "platform/data_folder.h"
#include "platform/network_enumerator.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/mounted_model.h"

namespace {

struct Login {
  std::string user;
  std::string password;
};

// --user U --password-file F, both or neither.
Login TakeLogin(qvdiag::ArgReader& reader) {
  Login login;
  std::string file;
  const bool hasUser = reader.TakeOption("--user", login.user);
  const bool hasFile = reader.TakeOption("--password-file", file);
  if (hasUser != hasFile) throw qvdiag::UsageError{"--user and --password-file go together"};
  if (hasFile) {
    std::ifstream in(file);
    if (!in) throw qvdiag::UsageError{"cannot read the password file " + file};
    std::getline(in, login.password);
    if (!login.password.empty() && login.password.back() == '\r') login.password.pop_back();
  }
  return login;
}

void TakeUri(qvdiag::ArgReader& reader) {
  std::string uri;
  if (reader.TakeOption("--uri", uri)) ::setenv(qv::kLdapUriVariable, uri.c_str(), 1);
}

void PrintNodes(const std::deque<qv::DiscoveredNode>& found) {
  // The enumeration pushes each node at the front: print in found order.
  for (auto node = found.rbegin(); node != found.rend(); ++node) {
    if (!node->domainName.empty() && node->deviceName.empty()) {
      qvdiag::FieldLine().Add("node", node->domainName).Add("kind", "domain").Print();
    } else if (!node->deviceName.empty()) {
      qvdiag::FieldLine().Add("node", node->deviceName).Add("kind", "device").Print();
    }
  }
}

int NetEnum(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string tree;
  std::string domain;
  const bool hasTree = reader.TakeOption("--tree", tree);
  const bool hasDomain = reader.TakeOption("--domain", domain);
  TakeUri(reader);
  const Login login = TakeLogin(reader);
  reader.Done();
  if (hasTree == hasDomain) throw qvdiag::UsageError{"give --tree FILE or --domain D"};

  qv::NetFunctions functions;
  std::deque<qv::DiscoveredNode> found;
  qv::DiscoveryPacket packet;
  int32_t result = 0;
  if (hasTree) {
    qv::TreeFileNetworkEnumerator enumerator(tree);
    if (!enumerator.Error().empty()) std::cerr << "net-enum: " << enumerator.Error() << "\n";
    // The domain search, then each domain it found, deep, as discovery runs them.
    result = qv::EnumerateNetworkResources(enumerator, functions, found, false, packet, nullptr);
    std::deque<qv::DiscoveredNode> domains = found;
    for (auto node = domains.rbegin(); node != domains.rend(); ++node) {
      if (node->domainName.empty() || !node->deviceName.empty()) continue;
      qv::NetworkResource container;
      container.remoteName = node->domainName;
      container.displayType = node->displayType;
      container.usage = node->usage;
      std::deque<qv::DiscoveredNode> machines;
      qv::DiscoveryPacket inner;
      const int32_t code = qv::EnumerateNetworkResources(enumerator, functions, machines, true, inner, &container);
      if (code != 1) result = code;
      found.insert(found.begin(), machines.begin(), machines.end());
    }
  } else {
    qv::DirectoryNetworkEnumerator enumerator({{domain, domain, {}, login.user, login.password}});
    qv::NetworkResource container;
    container.remoteName = domain;
    container.displayType = qv::kResourceDisplayDomain;
    result = qv::EnumerateNetworkResources(enumerator, functions, found, true, packet, &container);
    if (!enumerator.LastError().empty()) std::cerr << "net-enum: " << enumerator.LastError() << "\n";
  }
  if (!packet.text.empty()) std::cerr << packet.text;
  qvdiag::FieldLine().Add("result", result).Print();
  PrintNodes(found);
  return result == 1 ? 0 : 1;
}

int DirSync(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string domain;
  std::string database;
  if (!reader.TakeOption("--domain", domain)) throw qvdiag::UsageError{"--domain is required"};
  const bool hasDatabase = reader.TakeOption("--database", database);
  TakeUri(reader);
  const Login login = TakeLogin(reader);
  reader.Done();

  qv::LDAPSync sync(0, domain);
  sync.SetLogin(login.user, login.password);
  const int32_t result = sync.Synchronise();
  qvdiag::FieldLine()
      .Add("result", result)
      .Add("computers", sync.ComputerCount())
      .Add("users", sync.UserCount())
      .Print();
  if (result < 0) {
    std::cerr << "dirsync: " << sync.FailureReason() << "\n";
    return 1;
  }
  if (!hasDatabase) return 0;
  qv::EngineData model;
  if (!qvdiag::MountForCommand("dirsync", database, model)) return 1;
  std::string lower = domain;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const qv::DomainWorkGroup* target = model.FindDomainByName(lower);
  if (target == nullptr) {
    std::cerr << "dirsync: the database has no domain " << domain << "\n";
    return 1;
  }
  // Applied to the mounted copy only, stamped with a mark no record holds.
  const qv::TimeTag stamp = qv::TimeTag::FromRaw(0x7FFFFFFE);
  qv::ApplyDirectoryRows(model, sync.ComputerRows(), false, target->id, stamp);
  qv::ApplyDirectoryRows(model, sync.UserRows(), true, target->id, stamp);
  for (const qv::DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
    if (node->lastInDirectory.Raw() != stamp.Raw()) continue;
    qvdiag::FieldLine()
        .Add("match", node->Name())
        .Add("description", node->Description())
        .Add("roles", qvdiag::HexText(node->basic.hardwareBits & (qv::kDdRoleMailServer | qv::kDdRoleLicenceServer), 4))
        .Print();
  }
  return 0;
}

uint64_t DatabaseIdentity(const std::string& path) {
  qv::YDB_FileHeader header{};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return 0;
  uint64_t identity = 0;
  std::memcpy(&identity, &header.databaseIdentity, sizeof identity);
  return identity;
}

int OnlineReport(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string database;
  std::string url;
  const bool hasDatabase = reader.TakeOption("--database", database);
  reader.TakeOption("--url", url);
  const bool send = reader.TakeFlag("--send");
  const std::string kind = reader.Positional("usage|error");
  reader.Done();
  if (kind != "usage" && kind != "error") throw qvdiag::UsageError{"the report is usage or error"};
  if (send && url.empty()) throw qvdiag::UsageError{"--send needs --url"};

  qv::EngineData model;
  uint64_t identity = 0;
  if (hasDatabase) {
    if (!qvdiag::MountForCommand("online-report", database, model)) return 1;
    identity = DatabaseIdentity(database);
  }
  const std::string query =
      kind == "usage" ? qv::UsageReportQuery(model, 0, identity)
                      : qv::ErrorReportQuery("qvdiag", "a test report from qvdiag", 0, std::to_string(identity),
                                             model.store.hostServerCode);
  const std::string address = url + query;
  qvdiag::FieldLine().Add("url", address).Print();
  if (!send) return 0;
  std::string error;
  if (!qv::EnsureDataFolder(&error)) {
    std::cerr << "online-report: " << error << "\n";
    return 1;
  }
  const int32_t result = qv::FetchReport(address, qv::DataFolder(), kind == "usage", &error);
  qvdiag::FieldLine().Add("result", result).Print();
  if (result < 0) std::cerr << "online-report: " << error << "\n";
  return result > 0 ? 0 : 1;
}

}  // namespace

QVDIAG_COMMAND("net-enum", "[--tree FILE | --domain D [--uri URI] [--user U --password-file F]]", NetEnum);
QVDIAG_COMMAND("dirsync", "--domain D [--uri URI] [--user U --password-file F] [--database PATH]", DirSync);
QVDIAG_COMMAND("online-report", "usage|error [--database PATH] [--url URL] [--send]", OnlineReport);
