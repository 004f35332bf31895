#include "common/connectors/interface_binder.h"

#include <dlfcn.h>

#include "platform/data_folder.h"

namespace qv {

namespace {

// Loads the interface library from the first place where it exists; null when
// none has it.
void* LoadInterfaceLibrary(const InterfaceLibraryLocation& where) {
  if (where.fileName.empty()) return nullptr;
  if (where.fileName.find('/') != std::string::npos) {
    if (where.fileName.front() != '/') return nullptr;
    return ::dlopen(where.fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  for (const auto& folder : where.folders) {
    if (!folder.is_absolute()) continue;
    const auto path = (folder / where.fileName).lexically_normal();
    if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
  }
  return nullptr;
}

template <typename Fn>
bool Bind(void* handle, const char* name, Fn* out) {
  void* symbol = ::dlsym(handle, name);
  *out = reinterpret_cast<Fn>(symbol);
  return symbol != nullptr;
}

struct DirectoryBinding {
  void* handle = nullptr;
  OpenLDAPObjectFn openLdap = nullptr;
  CloseLDAPFn closeLdap = nullptr;
  DialogTypeFn dialogType = nullptr;
  SearchLDAPFn searchLdap = nullptr;
  GetPersonFn getPerson = nullptr;
  SetPersonFn setPerson = nullptr;
};

DirectoryBinding& Directory() {
  static DirectoryBinding binding;
  return binding;
}

int32_t ReleaseHandle(LibraryHandle handle) {
  if (handle == nullptr) return -2;
  return ::dlclose(handle) == 0 ? 1 : -1;
}

}  // namespace

InterfaceLibraryLocation InterfaceLibraryLocation::Default() {
  InterfaceLibraryLocation where;
  const auto program = ProgramFolder();
  where.folders.push_back(program);
  where.folders.push_back((program / ".." / "lib" / "quorvantis").lexically_normal());
  return where;
}

int32_t BindDirectoryInterface(const InterfaceLibraryLocation& where) {
  auto& d = Directory();
  if (d.handle != nullptr) {
    // Binding again replaces the old binding with a fresh load.
    ::dlclose(d.handle);
    d = DirectoryBinding{};
  }
  void* handle = LoadInterfaceLibrary(where);
  if (handle == nullptr) return -2;
  DirectoryBinding b;
  b.handle = handle;
  int missing = 0;
  missing += !Bind(handle, "OpenLDAPObject", &b.openLdap);
  missing += !Bind(handle, "CloseLDAP", &b.closeLdap);
  missing += !Bind(handle, "DialogType", &b.dialogType);
  missing += !Bind(handle, "SearchLDAP", &b.searchLdap);
  missing += !Bind(handle, "GetPerson", &b.getPerson);
  missing += !Bind(handle, "SetPerson", &b.setPerson);
  if (missing > 0) {
    ::dlclose(handle);
    return -missing;
  }
  d = b;
  return 1;
}

int32_t GetDirectoryEntryPoints(OpenLDAPObjectFn* open, SearchLDAPFn* search, GetPersonFn* getPerson,
                                SetPersonFn* setPerson, DialogTypeFn* dialogType) {
  const auto& d = Directory();
  if (open) *open = d.openLdap;
  if (search) *search = d.searchLdap;
  if (getPerson) *getPerson = d.getPerson;
  if (setPerson) *setPerson = d.setPerson;
  if (dialogType) *dialogType = d.dialogType;
  return 1;
}

int32_t CloseDirectoryConnection() {
  const auto& d = Directory();
  if (d.closeLdap == nullptr) return -1;
  d.closeLdap();
  return 1;
}

int32_t UnbindDirectoryInterface() {
  auto& d = Directory();
  if (d.closeLdap == nullptr) return -1;
  d.closeLdap();
  if (d.handle != nullptr) ::dlclose(d.handle);
  d = DirectoryBinding{};
  return 1;
}

LibraryHandle BindWmiInterface(LaunchWMIControlFn* launch, QueryWMIFn* query, CleanMemoryFn* clean,
                               const InterfaceLibraryLocation& where) {
  LaunchWMIControlFn l = nullptr;
  QueryWMIFn q = nullptr;
  CleanMemoryFn c = nullptr;
  void* handle = LoadInterfaceLibrary(where);
  if (handle != nullptr) {
    const bool all = Bind(handle, "LaunchWMIControl", &l) && Bind(handle, "QueryWMI", &q) &&
                     Bind(handle, "CleanMemory", &c);
    if (!all) {
      ::dlclose(handle);
      handle = nullptr;
      l = nullptr;
      q = nullptr;
      c = nullptr;
    }
  }
  if (launch) *launch = l;
  if (query) *query = q;
  if (clean) *clean = c;
  return handle;
}

int32_t UnbindWmiInterface(LibraryHandle handle) { return ReleaseHandle(handle); }

LibraryHandle BindAclInterface(ModifyACLFn* modifyAcl, const InterfaceLibraryLocation& where) {
  ModifyACLFn m = nullptr;
  void* handle = LoadInterfaceLibrary(where);
  if (handle != nullptr && !Bind(handle, "ModifyACL", &m)) {
    ::dlclose(handle);
    handle = nullptr;
  }
  if (modifyAcl) *modifyAcl = m;
  return handle;
}

int32_t UnbindAclInterface(LibraryHandle handle) { return ReleaseHandle(handle); }

LibraryHandle BindAuditInterface(InterfaceAuditFn* audit, InterfaceCleanAuditFn* cleanAudit,
                                 const InterfaceLibraryLocation& where) {
  InterfaceAuditFn a = nullptr;
  InterfaceCleanAuditFn c = nullptr;
  void* handle = LoadInterfaceLibrary(where);
  if (handle != nullptr) {
    const bool all = Bind(handle, "InterfaceAudit", &a) && Bind(handle, "InterfaceCleanAudit", &c);
    if (!all) {
      ::dlclose(handle);
      handle = nullptr;
      a = nullptr;
      c = nullptr;
    }
  }
  if (audit) *audit = a;
  if (cleanAudit) *cleanAudit = c;
  return handle;
}

int32_t UnbindAuditInterface(LibraryHandle handle) { return ReleaseHandle(handle); }

}  // namespace qv
