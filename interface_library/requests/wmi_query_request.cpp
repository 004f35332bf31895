#include "interface_library/requests/wmi_query_request.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/base/fixed_text.h"
#include "interface_library/requests/request_record.h"
#include "interface_library/requests/wmi_log.h"
#include "interface_library/requests/wmi_session.h"

namespace qv {

namespace {

std::string_view WithoutLeadingBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

}  // namespace

int32_t QueryWMIRequest(WMI_Interface& request) {
  if (std::optional<std::string> reason = RequestBeyondLimits(request)) {
    WmiLog log;
    log.Note(*reason);
    SetRequestLogText(request, log.Text());
    return request.result = kRequestBeyondLimits;
  }
  // The last call's session and log go first; its objects stay in the list.
  SetRequestSession(request, nullptr);
  SetRequestLogText(request, {});
  auto made = std::make_unique<WmiSession>(request.apartmentThreaded != 0, request.legacyTarget != 0);
  WmiSession& session = *made;
  SetRequestSession(request, std::move(made));
  if (request.user != nullptr && request.user[0] != u'\0') {
    std::optional<std::string> password;
    if (request.password != nullptr) password = Utf16ToUtf8(WideTextView(request.password));
    session.SetCredentials(Utf16ToUtf8(WideTextView(request.user)), std::move(password));
  }
  if (!session.Initialise()) {
    SetRequestLogText(request, WithoutLeadingBlanks(session.Log().Text()));
    return request.result = -1;
  }
  const int32_t count = session.QueryObjects(Utf16ToUtf8(WideTextView(request.namespacePath)),
                                             Utf16ToUtf8(WideTextView(request.queryOrPath)), request.queryKind != 0,
                                             request.results);
  SetRequestLogText(request, WithoutLeadingBlanks(session.Log().Text()));
  return request.result = count;
}

}  // namespace qv
