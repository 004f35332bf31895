// The network as the engine's discovery sees it on Linux: the directory.
// The root lists as domains (display type 1, containers) the domains that
// have a directory address in the "\Interface" settings and the model's
// domains with directory synchronisation on (short name as remote name,
// DNS suffix as comment). A domain lists its computers ("\\" + cn, their
// "description" as comment), searched over a connection of the
// enumeration's own (directory_connection.h) bound with the domain's login.
//
// The copies of the model's domains and their logins are taken when the
// enumerator is made (on the service thread, when a discovery thread is
// made); the enumerator then touches nothing of the engine, so an abandoned
// discovery thread may keep it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/network_enumerator.h"

namespace qv {

class ScanningEngine;

struct DirectoryDomainCopy {
  std::string name;       // the short name the root lists
  std::string directory;  // the name the directory is reached by
  std::string suffix;
  std::string user;
  std::string password;
};

class DirectoryNetworkEnumerator final : public NetworkEnumerator {
 public:
  explicit DirectoryNetworkEnumerator(std::vector<DirectoryDomainCopy> domains);
  // The copies of the engine's model: its live domains with directory
  // synchronisation on and their logins (resolved for Windows use), then the
  // domains configured in "\Interface" that the model lacks.
  static std::shared_ptr<DirectoryNetworkEnumerator> ForEngine(ScanningEngine& engine);

  // kNetErrorBadNetPath when the domain's directory cannot be reached or
  // bound; kNetErrorExtended when its search fails.
  NetworkStep Open(const NetworkResource* container, std::unique_ptr<NetworkEnumeration>& enumeration) override;

  // Why the last open failed.
  const std::string& LastError() const { return lastError_; }
  const std::vector<DirectoryDomainCopy>& Domains() const { return domains_; }

 private:
  std::vector<DirectoryDomainCopy> domains_;
  std::string lastError_;
};

}  // namespace qv
