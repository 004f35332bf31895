// Run-time binding of the interface library (libpernsoll.so).
//
// No program links the interface library at build time: it is loaded with
// dlopen when a feature first needs it, so that a program without it still
// starts and every other feature works. It is loaded only by absolute path,
// from the program's folder first and then from the install's library folder
// (never through the loader's search path, where a planted library could be
// picked up). Its twelve entry points are bound by their plain extern "C"
// names in four groups, each bound and released by itself: the directory
// group keeps one process-wide binding; the WMI, service-logon-right and audit
// groups hand every bind its own handle (the loader counts the loads) and the
// entry points to the caller, who releases the handle when done.
//
// On failure nothing stays bound: a group whose library does not load or lacks
// an entry point frees the library again and reports it (-2 or minus the
// number missing for the directory group, a null handle for the others).
//
// Where the library is looked for is a parameter of every bind, so that tests
// can bind a library that lacks entry points, or a name that does not exist.
//
// Thread-safety: the directory group's binding is process-wide and meant for
// one thread (the user-interface thread); the other groups may be bound from
// several threads at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv {

// The boundary records (common/connectors/interface_boundary.h).
struct WMI_Interface;
struct WMI_AuditInterface;

// The entry points' types; the library defines its exports with exactly these.
// Flags are 32-bit integers (0 false, nonzero true); "record" parameters of the
// directory calls point to an LDAP_Structure.
using OpenLDAPObjectFn = int32_t (*)(int32_t debugLog, char16_t* pathBuffer, int32_t kind, int32_t namingContext,
                                     const char16_t* domain, const char16_t* user, const char16_t* password);
using CloseLDAPFn = void (*)();
using DialogTypeFn = int32_t (*)(int32_t kind, char16_t* output);
using SearchLDAPFn = int32_t (*)(int32_t kind, const char16_t* filterPart, void* record);
using GetPersonFn = int32_t (*)(void* record);
using SetPersonFn = int32_t (*)(void* record, const char16_t* className, const char16_t* relativeName);
using LaunchWMIControlFn = int32_t (*)(WMI_Interface* request);
using QueryWMIFn = int32_t (*)(WMI_Interface* request);
using CleanMemoryFn = int32_t (*)(WMI_Interface* request, int32_t releaseComObjects, int32_t uninitialiseCom);
using ModifyACLFn = int32_t (*)(const char16_t* serverName, const char* accountName);
using InterfaceAuditFn = int32_t (*)(WMI_AuditInterface* audit);
using InterfaceCleanAuditFn = int32_t (*)(WMI_AuditInterface* audit);

// Where the interface library is looked for: `fileName` in each folder in
// order. A file name that holds a "/" is taken as the library's absolute path
// and the folders are not used. Relative folders are ignored.
struct InterfaceLibraryLocation {
  std::string fileName = "libpernsoll.so";
  std::vector<std::filesystem::path> folders;

  // The program's folder, then the install's library folder
  // (<program folder>/../lib/quorvantis).
  static InterfaceLibraryLocation Default();
};

// An opaque library handle as returned by the group binds; null is "none".
using LibraryHandle = void*;

// Directory group (process-wide). 1 when all six entry points are bound; -2
// when the library does not load; minus the number of missing entry points
// (-1 to -6) otherwise, with nothing left bound.
int32_t BindDirectoryInterface(const InterfaceLibraryLocation& where = InterfaceLibraryLocation::Default());
// Hands out the bound entry points (null when not bound); always 1. Any
// out-pointer may be null.
int32_t GetDirectoryEntryPoints(OpenLDAPObjectFn* open, SearchLDAPFn* search, GetPersonFn* getPerson,
                                SetPersonFn* setPerson, DialogTypeFn* dialogType);
// Calls CloseLDAP and keeps the library; -1 when CloseLDAP is not bound, else 1.
int32_t CloseDirectoryConnection();
// Calls CloseLDAP, unloads the library and forgets the entry points; -1 when
// CloseLDAP is not bound, else 1.
int32_t UnbindDirectoryInterface();

// WMI group: the handle when all three entry points are bound, else null
// (the out-pointers are then null as well).
LibraryHandle BindWmiInterface(LaunchWMIControlFn* launch, QueryWMIFn* query, CleanMemoryFn* clean,
                               const InterfaceLibraryLocation& where = InterfaceLibraryLocation::Default());
// 1 released, -1 the release failed, -2 no handle.
int32_t UnbindWmiInterface(LibraryHandle handle);

// Service-logon-right group.
LibraryHandle BindAclInterface(ModifyACLFn* modifyAcl,
                               const InterfaceLibraryLocation& where = InterfaceLibraryLocation::Default());
int32_t UnbindAclInterface(LibraryHandle handle);

// Audit group (bound by the scanning engine).
LibraryHandle BindAuditInterface(InterfaceAuditFn* audit, InterfaceCleanAuditFn* cleanAudit,
                                 const InterfaceLibraryLocation& where = InterfaceLibraryLocation::Default());
int32_t UnbindAuditInterface(LibraryHandle handle);

}  // namespace qv
