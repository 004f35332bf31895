// A connection that answers queries itself over the objects it holds (the
// recorded machines, this Linux machine, the tests' in-memory machine):
// ExecQuery parses the WQL, CreateInstanceEnum makes the class's query, and
// both hand the query to the connection's Open. Thread-safety is the
// deriving connection's.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "interface_library/wmi_provider.h"
#include "interface_library/wql_query.h"

namespace qv {

class WqlConnection : public WmiConnection {
 public:
  HResult ExecQuery(std::string_view language, std::string_view text, std::int32_t flags,
                    std::unique_ptr<WmiEnumerator>& enumerator) override;
  HResult CreateInstanceEnum(std::string_view className, std::int32_t flags,
                             std::unique_ptr<WmiEnumerator>& enumerator) override;

 protected:
  // The enumeration of a parsed query into `enumerator`, or a failure
  // (through Fail, so that FailureDetail says why).
  virtual HResult Open(WqlQuery query, std::unique_ptr<WmiEnumerator>& enumerator) = 0;
};

}  // namespace qv
