// A name resolver for tests: answers from a table of names (literal
// addresses pass through as they are), fails for anything else. Header-only;
// the table is filled first, then lookups may come from several threads (a
// sweep's helpers).
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <netdb.h>

#include "platform/name_resolver.h"

namespace qv::test {

class FakeNameResolver : public NameResolver {
 public:
  std::map<std::string, std::vector<InetAddress>> names;
  std::vector<std::string> asked;

  void Add(const std::string& name, const std::vector<std::string>& addresses) {
    auto& list = names[name];
    for (const auto& a : addresses) list.push_back(InetAddress::FromText(a));
  }

  int Resolve(const std::string& host, std::vector<InetAddress>& addresses) override {
    {
      std::lock_guard hold(lock_);
      asked.push_back(host);
    }
    addresses.clear();
    if (const auto it = names.find(host); it != names.end()) {
      addresses = it->second;
      return addresses.empty() ? EAI_NONAME : 0;
    }
    const InetAddress literal = InetAddress::FromText(host);
    if (literal.family == AF_UNSPEC) return EAI_NONAME;
    addresses.push_back(literal);
    return 0;
  }

 private:
  std::mutex lock_;
};

}  // namespace qv::test
