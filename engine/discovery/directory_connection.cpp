#include "engine/discovery/directory_connection.h"

#include <algorithm>

#include "common/base/fixed_text.h"
#include "interface_library/directory/directory_address.h"
#include "interface_library/directory/directory_cells.h"
#include "interface_library/directory/directory_settings.h"

namespace qv {

Result<DomainDirectory> ConnectDomainDirectory(const std::string& domain, const std::string& user,
                                               const std::string& password) {
  const DirectorySettings settings = ReadDirectorySettings(domain);
  LdapConnectOptions options;
  options.uri = settings.uri;
  options.caFile = settings.caFile;
  options.allowPlainBind = settings.allowPlainBind;
  options.operationTimeoutSeconds = settings.timeoutSeconds;
  options.networkTimeoutSeconds = std::min(10, settings.timeoutSeconds);
  const std::string bindName = user.empty() ? std::string() : DirectoryBindName(user, domain);
  auto connection = LdapConnection::Open(options, bindName, password);
  if (!connection) return connection.GetStatus();
  DomainDirectory directory;
  directory.connection = std::move(*connection);
  auto context = directory.connection->ReadRootAttribute("defaultNamingContext");
  if (!context || context->empty()) context = directory.connection->ReadRootAttribute("namingContexts");
  if (!context) return context.GetStatus();
  if (context->empty() || context->front().empty()) {
    return Status(StatusCode::kNotFound, domain, "cannot search").WithReason("the directory names no naming context");
  }
  directory.base = context->front();
  return directory;
}

Result<int32_t> SearchDirectoryRows(LdapConnection& connection, const std::string& base, const std::string& filter,
                                    const std::vector<std::string>& attributes, std::u16string& rows) {
  auto syntaxes = connection.AttributeSyntaxes();
  const std::unordered_map<std::string, std::string>* schema = syntaxes ? *syntaxes : nullptr;
  std::vector<DirectoryValueType> types;
  for (const std::string& name : attributes) types.push_back(DirectoryAttributeType(name, schema));
  int32_t count = 0;
  const Status searched = connection.Search(base, filter, attributes, [&](const LdapEntry& entry) {
    ++count;
    rows += u'[';
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      if (i > 0) rows += u'|';
      const std::vector<std::string>* values = entry.Find(attributes[i]);
      if (values != nullptr && !values->empty()) rows += Utf8ToUtf16(DirectoryCellText(attributes[i], types[i], *values));
    }
    rows += u']';
    return true;
  });
  if (!searched.IsOk()) return searched;
  return count;
}

}  // namespace qv
