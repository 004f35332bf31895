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
// - Directory: every call answers -1 (nothing can be bound); CloseLDAP does
//   nothing.
// - Service-logon right: ModifyACL answers 13 with a line on standard error.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <type_traits>

#include "common/connectors/interface_binder.h"
#include "common/connectors/interface_boundary.h"
#include "interface_library/audit_request.h"
#include "interface_library/request_record.h"
#include "interface_library/wmi_log.h"
#include "interface_library/wmi_method_request.h"
#include "interface_library/wmi_query_request.h"

namespace {

constexpr int32_t kModifyAclFailure = 13;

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

int32_t OpenLDAPObject(int32_t, char16_t*, int32_t, int32_t, const char16_t*, const char16_t*, const char16_t*) {
  return -1;
}

void CloseLDAP() {}

int32_t SearchLDAP(int32_t, const char16_t*, void*) { return -1; }

int32_t GetPerson(void*) { return -1; }

int32_t SetPerson(void*, const char16_t*, const char16_t*) { return -1; }

int32_t DialogType(int32_t, char16_t*) { return -1; }

int32_t ModifyACL(const char16_t*, const char*) {
  std::fputs("ModifyACL: The request is not supported.\n", stderr);
  return kModifyAclFailure;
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
