// qvdiag bind: binds the four groups of the interface library the way the
// programs do (libpernsoll.so from qvdiag's own folder, then the install's
// library folder) and releases them again. Prints
// "directory=N wmi=0|1 acl=0|1 audit=0|1": the directory group's result (1
// bound, -2 no library, minus the number of missing entry points) and for the
// other groups whether they bound. Exits 0 when all four bound, else 1.
#include <iostream>

#include "common/connectors/interface_binder.h"
#include "tools/qvdiag/command_registry.h"

namespace {

int Bind(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  reader.Done();

  const int32_t directory = qv::BindDirectoryInterface();
  if (directory == 1) qv::UnbindDirectoryInterface();

  qv::LaunchWMIControlFn launch = nullptr;
  qv::QueryWMIFn query = nullptr;
  qv::CleanMemoryFn clean = nullptr;
  qv::LibraryHandle wmi = qv::BindWmiInterface(&launch, &query, &clean);
  qv::UnbindWmiInterface(wmi);

  qv::ModifyACLFn modifyAcl = nullptr;
  qv::LibraryHandle acl = qv::BindAclInterface(&modifyAcl);
  qv::UnbindAclInterface(acl);

  qv::InterfaceAuditFn audit = nullptr;
  qv::InterfaceCleanAuditFn cleanAudit = nullptr;
  qv::LibraryHandle auditHandle = qv::BindAuditInterface(&audit, &cleanAudit);
  qv::UnbindAuditInterface(auditHandle);

  std::cout << "directory=" << directory << " wmi=" << (wmi != nullptr) << " acl=" << (acl != nullptr)
            << " audit=" << (auditHandle != nullptr) << "\n";
  const bool all = directory == 1 && wmi != nullptr && acl != nullptr && auditHandle != nullptr;
  if (!all) std::cerr << "qvdiag bind: the interface library is missing or incomplete\n";
  return all ? 0 : 1;
}

QVDIAG_COMMAND("bind", "", Bind);

}  // namespace
