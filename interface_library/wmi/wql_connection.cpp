#include "interface_library/wmi/wql_connection.h"

#include <optional>
#include <string>
#include <utility>

#include "interface_library/wmi/wmi_hresult.h"
#include "interface_library/wmi/wmi_query_enumerator.h"

namespace qv {

HResult WqlConnection::ExecQuery(std::string_view language, std::string_view text, std::int32_t,
                                 std::unique_ptr<WmiEnumerator>& enumerator) {
  std::optional<WqlQuery> query;
  std::string detail;
  if (const HResult parsed = ParseWqlForExecQuery(language, text, query, detail); parsed != kWbemSNoError) {
    return Fail(parsed, detail);
  }
  return Open(std::move(*query), enumerator);
}

HResult WqlConnection::CreateInstanceEnum(std::string_view className, std::int32_t,
                                          std::unique_ptr<WmiEnumerator>& enumerator) {
  Result<WqlQuery> query = WqlQuery::ForClass(className);
  if (!query) return Fail(kWbemEInvalidClass, query.GetStatus().Text());
  return Open(std::move(*query), enumerator);
}

HResult WqlConnection::ResolveMethod(const WmiSchema& schema, std::string_view objectPath, std::string_view method,
                                     const WmiObject* inParameters, MethodTarget& target) {
  Result<WmiObjectPath> path = ParseWmiObjectPath(objectPath);
  if (!path) return Fail(kWbemEInvalidObjectPath, path.GetStatus().Text());
  const WmiClassDefinition* definition = schema.Find(path->className);
  if (!definition) return Fail(kWbemEInvalidClass, "no class " + path->className + " with methods");
  const WmiMethodDefinition* signature = definition->FindMethod(method);
  if (!signature) {
    return Fail(kWbemEInvalidMethod, "class " + definition->Name() + " has no method " + std::string(method));
  }
  if (signature->CheckInParameters(inParameters) != kWbemSNoError) {
    return Fail(kWbemEInvalidMethodParameters, "the in-parameters do not fit " + definition->Name() + "." +
                                                   signature->name);
  }
  target = MethodTarget{std::move(*path), definition, signature};
  return kWbemSNoError;
}

}  // namespace qv
