#include "interface_library/audit/audit_request.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/base/fixed_text.h"
#include "common/records/audit_records.h"
#include "interface_library/audit/audit_collector.h"
#include "interface_library/requests/wmi_session.h"

namespace qv {

namespace {

constexpr const char* kNamespaceHeadings[] = {"\nNameSpaceCimV2:\n", "\nNameSpaceSecurityCenter:\n",
                                              "\nNameSpaceSecurityCenter2:\n"};

WmiSession* SessionOf(const WMI_AuditInterface& audit) { return static_cast<WmiSession*>(audit.session); }
AuditCollector* CollectorOf(const WMI_AuditInterface& audit) { return static_cast<AuditCollector*>(audit.collector); }

// Stores `text` without its leading blanks as the result text (null when
// nothing remains), freeing the one before.
void SetResultText(WMI_AuditInterface& audit, std::string_view text) {
  FreeWideText(std::exchange(audit.resultText, nullptr));
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return;
  audit.resultText = AllocWideText(Utf8ToUtf16(text.substr(first)));
  if (audit.resultText == nullptr) throw std::bad_alloc();
}

std::string ResultText(const WmiSession& session, const AuditCollector& collector) {
  std::string text;
  if (!session.Log().Empty()) {
    text = session.Log().Text();
    for (int which = 0; which < AuditCollector::kNamespaceCount; ++which) {
      const WmiNamespaceConnection* connection = collector.Connection(static_cast<AuditCollector::Namespace>(which));
      if (connection == nullptr || connection->Log().Empty()) continue;
      text += kNamespaceHeadings[which];
      text += connection->Log().Text();
    }
    text += "\nAudit:\n";
  }
  text += collector.AuditLog();
  return text;
}

// Releases the collector, then the session (whose connections the collector
// borrowed).
void ReleaseSessionAndCollector(WMI_AuditInterface& audit) {
  delete CollectorOf(audit);
  audit.collector = nullptr;
  delete SessionOf(audit);
  audit.session = nullptr;
}

}  // namespace

int32_t InterfaceCleanAuditRequest(WMI_AuditInterface* audit) noexcept {
  if (audit == nullptr) return -10;
  try {
    delete std::exchange(audit->result, nullptr);
    FreeWideText(std::exchange(audit->resultText, nullptr));
    ReleaseSessionAndCollector(*audit);
    return 1;
  } catch (...) {
    return -1;
  }
}

int32_t InterfaceAuditRequest(WMI_AuditInterface* audit) noexcept {
  if (audit == nullptr) return -10;
  if (audit->result != nullptr || audit->session != nullptr || audit->collector != nullptr) return -11;

  AuditCollector* collector = nullptr;
  WmiSession* session = nullptr;
  try {
    session = new WmiSession(audit->apartmentThreaded != 0, audit->legacySystem != 0);
    audit->session = session;
    if (audit->user != nullptr) {
      std::optional<std::string> password;
      if (audit->password != nullptr) password = Utf16ToUtf8(WideTextView(audit->password));
      session->SetCredentials(Utf16ToUtf8(WideTextView(audit->user)), std::move(password));
    }
    if (!session->Initialise()) {
      InterfaceCleanAuditRequest(audit);
      return -1;
    }
    auto* result = new PK_WMI_Common();
    audit->result = result;
    if (audit->ipv4 != 0) result->ipv4 = audit->ipv4;
    collector = new AuditCollector(audit->target, audit->computerName, *result, *session);
    audit->collector = collector;
    collector->SetSwitches(audit->switches);
  } catch (...) {
    return -100;
  }

  const bool connected = collector->CimV2Connected();
  try {
    collector->Run();
    SetResultText(*audit, ResultText(*session, *collector));
  } catch (...) {
    try {
      SetResultText(*audit, collector->AuditLog());
    } catch (...) {
      FreeWideText(std::exchange(audit->resultText, nullptr));
    }
    ReleaseSessionAndCollector(*audit);
    return -200;
  }
  ReleaseSessionAndCollector(*audit);
  return connected ? 1 : -1;
}

}  // namespace qv
