#include "interface_library/wmi/wmi_query_enumerator.h"

#include "platform/ascii_chars.h"

namespace qv {

WmiQueryEnumerator::WmiQueryEnumerator(std::shared_ptr<const std::vector<WmiObject>> objects, WqlQuery query)
    : objects_(std::move(objects)), query_(std::move(query)) {}

HResult WmiQueryEnumerator::Next(WmiObject& object) {
  while (objects_ && next_ < objects_->size()) {
    const WmiObject& candidate = (*objects_)[next_++];
    if (!query_.Matches(candidate)) continue;
    object = query_.Project(candidate);
    return kWbemSNoError;
  }
  return kWbemSFalse;
}

HResult ParseWqlForExecQuery(std::string_view language, std::string_view text, std::optional<WqlQuery>& query,
                             std::string& detail) {
  if (!AsciiEqualsIgnoringCase(language, "WQL")) {
    detail = "query language \"" + std::string(language.substr(0, 40)) + "\" is not WQL";
    return kWbemEInvalidQueryType;
  }
  Result<WqlQuery> parsed = WqlQuery::Parse(text);
  if (!parsed) {
    detail = parsed.GetStatus().Text();
    return kWbemEInvalidQuery;
  }
  query = std::move(*parsed);
  return kWbemSNoError;
}

}  // namespace qv
