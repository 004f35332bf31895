// The enumerator that providers holding their instances in memory answer a
// query with: it walks a shared list of objects in order and hands out those
// the query matches, projected to its select list. With the query parser's
// language check (ExecQuery's first step), this is all a provider with
// instances at hand needs to answer ExecQuery and CreateInstanceEnum.
//
// The enumerator shares the list (it stays valid after its provider let go
// of it) and is used by one thread at a time; the list is never changed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interface_library/wmi/wmi_provider.h"
#include "interface_library/wmi/wql_query.h"

namespace qv {

class WmiQueryEnumerator : public WmiEnumerator {
 public:
  WmiQueryEnumerator(std::shared_ptr<const std::vector<WmiObject>> objects, WqlQuery query);
  HResult Next(WmiObject& object) override;

 private:
  std::shared_ptr<const std::vector<WmiObject>> objects_;
  WqlQuery query_;
  size_t next_ = 0;
};

// ExecQuery's parse: 0 with the query; kWbemEInvalidQueryType for a language
// other than "WQL" (ASCII case folded), kWbemEInvalidQuery for a text that
// is no query, each with the reason in `detail`.
HResult ParseWqlForExecQuery(std::string_view language, std::string_view text, std::optional<WqlQuery>& query,
                             std::string& detail);

}  // namespace qv
