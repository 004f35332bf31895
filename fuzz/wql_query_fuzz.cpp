// A WQL query made of the input, parsed as a provider's ExecQuery parses it
// and, when it parses, checked against a class and evaluated and projected
// over objects with every kind of value (null, boolean, integers, real,
// text, array, absent).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interface_library/wmi/wmi_query_enumerator.h"
#include "interface_library/wmi/wmi_schema.h"

namespace {

const std::vector<qv::WmiObject>& Objects() {
  static const std::vector<qv::WmiObject> objects = [] {
    using V = qv::WmiValue;
    std::vector<qv::WmiObject> list;
    const qv::WmiClassDefinition& service = *qv::WmiSchema::Standard().Find("Win32_Service");
    qv::WmiObject full = service.SpawnInstance();
    full.Put("Name", V::Text("Spooler"));
    full.Put("State", V::Text("Running"));
    full.Put("Started", V::Boolean(true));
    full.Put("ProcessId", V::Signed(1200));
    full.Put("ExitCode", V::Unsigned(4294967295u));
    list.push_back(full);
    list.push_back(service.SpawnInstance());  // every property null
    qv::WmiObject loose("Win32_Service");
    loose.Add({"Name", qv::CimType::kString, false, V::Text("")});
    loose.Add({"Size", qv::CimType::kSint64, false, V::Signed(-9223372036854775807LL - 1)});
    loose.Add({"Ratio", qv::CimType::kReal64, false, V::Real(-0.5)});
    loose.Add({"List", qv::CimType::kString, true, V::Array({V::Text("a"), V::Text("%_[")})});
    list.push_back(loose);
    return list;
  }();
  return objects;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<qv::WqlQuery> query;
  std::string detail;
  if (qv::ParseWqlForExecQuery("WQL", text, query, detail) != qv::kWbemSNoError) return 0;
  (void)query->CheckAgainst(*qv::WmiSchema::Standard().Find("Win32_Service"));
  for (const qv::WmiObject& object : Objects()) {
    if (query->Matches(object)) (void)query->Project(object);
  }
  return 0;
}
