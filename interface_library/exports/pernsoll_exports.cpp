// The twelve entry points of libpernsoll.so, plain extern "C" symbols with the
// binder's function types (the version script pernsoll.map hides every other
// symbol). Each is an exception boundary: whatever goes wrong inside answers
// the entry point's failure code, and the exception's text goes to the
// request's log where the request keeps one.
//
// What answers here today:
// - WMI: LaunchWMIControl runs a method or creates a service
//   (wmi_method_request.h), QueryWMI runs a query (wmi_query_request.h) and
//   CleanMemory releases what the library and the caller's handed-over
//   buffers left in a request (request_record.h), each through the locator
//   of wmi_locator.h.
// - Audit: InterfaceAudit runs a whole audit of a machine into its record
//   and InterfaceCleanAudit hands back what it left there (audit_request.h;
//   both catch every exception themselves).
// - Directory: the process's DirectorySession (directory_session.h) over
//   libldap; an exception answers -9999 (SearchLDAP, GetPerson, SetPerson)
//   or -1 (OpenLDAPObject, DialogType).
// - Service-logon right: ModifyACL checks that the account exists on this
//   machine (service_logon_right.h): 0 or 13.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <type_traits>

#include "common/connectors/interface_binder.h"
#include "common/connectors/interface_boundary.h"
#include "interface_library/audit/audit_request.h"
#include "interface_library/directory/directory_session.h"
#include "interface_library/requests/request_record.h"
#include "interface_library/requests/service_logon_right.h"
#include "interface_library/requests/wmi_log.h"
#include "interface_library/requests/wmi_method_request.h"
#include "interface_library/requests/wmi_query_request.h"

namespace {

constexpr int32_t kDirectoryException = -9999;

// Notes a caught exception in the request's log; never throws itself.
void NoteException(qv::WMI_Interface& request, const char* what) noexcept {
  try {
    qv::AppendRequestLog(request, std::string_view(std::string("Exception: ") + what));
  } catch (...) {
  }
}

// QueryWMI hands back its log whatever the logging byte says: the
// exception's note replaces it.
void NoteQueryException(qv::WMI_Interface& request, const char* what) noexcept {
  try {
    qv::WmiLog log;
    log.Note(std::string("Exception: ") + what);
    qv::SetRequestLogText(request, log.Text());
  } catch (...) {
  }
}

}  // namespace

extern "C" {

int32_t LaunchWMIControl(qv::WMI_Interface* request) {
  if (request == nullptr) return -2;
  try {
    return qv::LaunchWMIControlRequest(*request);
  } catch (const std::exception& e) {
    NoteException(*request, e.what());
  } catch (...) {
    NoteException(*request, "unknown");
  }
  return -1;
}

int32_t QueryWMI(qv::WMI_Interface* request) {
  if (request == nullptr) return -1;
  try {
    return qv::QueryWMIRequest(*request);
  } catch (const std::exception& e) {
    NoteQueryException(*request, e.what());
  } catch (...) {
    NoteQueryException(*request, "unknown");
  }
  request->result = -1;
  return -1;
}

int32_t CleanMemory(qv::WMI_Interface* request, int32_t releaseComObjects, int32_t uninitialiseCom) {
  try {
    return qv::ReleaseRequest(request, releaseComObjects != 0, uninitialiseCom != 0);
  } catch (...) {
    return -1;
  }
}

int32_t InterfaceAudit(qv::WMI_AuditInterface* audit) { return qv::InterfaceAuditRequest(audit); }

int32_t InterfaceCleanAudit(qv::WMI_AuditInterface* audit) { return qv::InterfaceCleanAuditRequest(audit); }

int32_t OpenLDAPObject(int32_t debugLog, char16_t* pathBuffer, int32_t kind, int32_t /*namingContext*/,
                       const char16_t* domain, const char16_t* user, const char16_t* password) {
  try {
    return qv::DirectorySession::Instance().Open(debugLog != 0, pathBuffer, kind, domain, user, password);
  } catch (...) {
    return -1;
  }
}

void CloseLDAP() {
  try {
    qv::DirectorySession::Instance().Close();
  } catch (...) {
  }
}

int32_t SearchLDAP(int32_t kind, const char16_t* filterPart, void* record) {
  try {
    return qv::DirectorySession::Instance().Search(kind, filterPart, static_cast<qv::LDAP_Structure*>(record));
  } catch (...) {
    return kDirectoryException;
  }
}

int32_t GetPerson(void* record) {
  try {
    return qv::DirectorySession::Instance().GetPerson(static_cast<qv::LDAP_Structure*>(record));
  } catch (...) {
    return kDirectoryException;
  }
}

int32_t SetPerson(void* record, const char16_t* className, const char16_t* relativeName) {
  try {
    return qv::DirectorySession::Instance().SetPerson(static_cast<qv::LDAP_Structure*>(record), className,
                                                      relativeName);
  } catch (...) {
    return kDirectoryException;
  }
}

int32_t DialogType(int32_t kind, char16_t* output) {
  try {
    return qv::DirectorySession::Instance().Dialog(kind, output);
  } catch (...) {
    return -1;
  }
}

int32_t ModifyACL(const char16_t* serverName, const char* accountName) {
  try {
    return qv::GrantServiceLogonRight(serverName, accountName);
  } catch (...) {
    return qv::kServiceLogonRightFailure;
  }
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&LaunchWMIControl), qv::LaunchWMIControlFn>);
static_assert(std::is_same_v<decltype(&QueryWMI), qv::QueryWMIFn>);
static_assert(std::is_same_v<decltype(&CleanMemory), qv::CleanMemoryFn>);
static_assert(std::is_same_v<decltype(&InterfaceAudit), qv::InterfaceAuditFn>);
static_assert(std::is_same_v<decltype(&InterfaceCleanAudit), qv::InterfaceCleanAuditFn>);
static_assert(std::is_same_v<decltype(&OpenLDAPObject), qv::OpenLDAPObjectFn>);
static_assert(std::is_same_v<decltype(&CloseLDAP), qv::CloseLDAPFn>);
static_assert(std::is_same_v<decltype(&SearchLDAP), qv::SearchLDAPFn>);
static_assert(std::is_same_v<decltype(&GetPerson), qv::GetPersonFn>);
static_assert(std::is_same_v<decltype(&SetPerson), qv::SetPersonFn>);
static_assert(std::is_same_v<decltype(&DialogType), qv::DialogTypeFn>);
static_assert(std::is_same_v<decltype(&ModifyACL), qv::ModifyACLFn>);
