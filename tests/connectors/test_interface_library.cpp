// A stand-in for the interface library, loaded by the binder's tests. Built
// twice: with every entry point (QV_TEST_INTERFACE_FULL) and without
// DialogType, SetPerson, QueryWMI and InterfaceCleanAudit. Its ModifyACL and
// QueryWMI count their calls (and ModifyACL keeps the last account) for the
// service tests, which keep the library loaded while they read the counts.
#include <cstdint>
#include <cstring>

// The entry points keep the binder's exact types: a call through a pointer
// of another type is undefined (and clang's sanitizer stops on it).
namespace qv {
struct WMI_Interface;
struct WMI_AuditInterface;
}  // namespace qv

extern "C" {

int32_t g_closeCalls = 0;
int32_t g_aclCalls = 0;
int32_t g_queryCalls = 0;
char g_lastAclAccount[256] = {};

int32_t OpenLDAPObject(int32_t, char16_t*, int32_t, int32_t, const char16_t*, const char16_t*, const char16_t*) {
  return 1;
}
void CloseLDAP() { ++g_closeCalls; }
int32_t SearchLDAP(int32_t, const char16_t*, void*) { return 3; }
int32_t GetPerson(void*) { return 1; }
int32_t LaunchWMIControl(qv::WMI_Interface*) { return 1; }
int32_t CleanMemory(qv::WMI_Interface*, int32_t, int32_t) { return 1; }
int32_t ModifyACL(const char16_t*, const char* account) {
  ++g_aclCalls;
  std::strncpy(g_lastAclAccount, account ? account : "", sizeof g_lastAclAccount - 1);
  return 1;
}
int32_t AclCallCount() { return g_aclCalls; }
const char* LastAclAccount() { return g_lastAclAccount; }
int32_t QueryCallCount() { return g_queryCalls; }
int32_t InterfaceAudit(qv::WMI_AuditInterface*) { return 1; }
int32_t CloseCallCount() { return g_closeCalls; }

#ifdef QV_TEST_INTERFACE_FULL
int32_t DialogType(int32_t, char16_t*) { return 1; }
int32_t SetPerson(void*, const char16_t*, const char16_t*) { return 1; }
int32_t QueryWMI(qv::WMI_Interface*) {
  ++g_queryCalls;
  return 7;
}
int32_t InterfaceCleanAudit(qv::WMI_AuditInterface*) { return 1; }
#endif
}
