// A connection that answers queries itself over the objects it holds (the
// recorded machines, this Linux machine, the tests' in-memory machine):
// ExecQuery parses the WQL, CreateInstanceEnum makes the class's query, and
// both hand the query to the connection's Open. Thread-safety is the
// deriving connection's.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "interface_library/wmi/wmi_object_path.h"
#include "interface_library/wmi/wmi_provider.h"
#include "interface_library/wmi/wmi_schema.h"
#include "interface_library/wmi/wql_query.h"

namespace qv {

class WqlConnection : public WmiConnection {
 public:
  HResult ExecQuery(std::string_view language, std::string_view text, std::int32_t flags,
                    std::unique_ptr<WmiEnumerator>& enumerator) override;
  HResult CreateInstanceEnum(std::string_view className, std::int32_t flags,
                             std::unique_ptr<WmiEnumerator>& enumerator) override;

 protected:
  // What a method call names: the object path, its class and the method's
  // signature.
  struct MethodTarget {
    WmiObjectPath path;
    const WmiClassDefinition* definition = nullptr;
    const WmiMethodDefinition* signature = nullptr;
  };
  // Finds the class and method of a call in `schema` and checks the
  // in-parameters against the signature; a failure answers its code through
  // Fail (no such path, class or method, parameters that do not fit).
  HResult ResolveMethod(const WmiSchema& schema, std::string_view objectPath, std::string_view method,
                        const WmiObject* inParameters, MethodTarget& target);

  // The enumeration of a parsed query into `enumerator`, or a failure
  // (through Fail, so that FailureDetail says why).
  virtual HResult Open(WqlQuery query, std::unique_ptr<WmiEnumerator>& enumerator) = 0;
};

}  // namespace qv
