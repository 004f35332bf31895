// Run-time binding of the interface library (libpernsoll.so) and of zlib.
//
// Neither library is linked at build time: each is loaded with dlopen when a
// feature first needs it, so that a program without them still starts and
// every other feature works. The interface library is loaded only by absolute
// path, from the program's folder first and then from the install's library
// folder (never through the loader's search path, where a planted library
// could be picked up); its entry points are bound by their plain extern "C"
// names in four groups, each bound and released by itself. zlib is loaded by
// its SONAME "libz.so.1" and bound by compress2 and uncompress.
//
// Where the libraries are looked for is a parameter of every bind (and a
// process-wide setting for zlib), so that tests can bind a library that lacks
// entry points, or a name that does not exist.
//
// Thread-safety: the directory group's binding is process-wide and meant for
// one thread (the user-interface thread); the WMI, service-logon-right and
// audit groups hand every caller its own handle and may be bound from several
// threads at once. The zlib binding is process-wide and guarded: ZlibCall and
// UnloadZlib may be called from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv {

struct WMI_Interface;
struct WMI_AuditInterface;

using OpenLDAPObjectFn = int32_t (*)(int32_t flag, const char16_t* server, int32_t port, int32_t options,
                                     const char16_t* user, const char16_t* password, const char16_t* base);
using CloseLDAPFn = void (*)();
using DialogTypeFn = int32_t (*)(int32_t kind, const char16_t* text);
using SearchLDAPFn = int32_t (*)(int32_t kind, const char16_t* filter, void* block);
using GetPersonFn = int32_t (*)(void* block);
using SetPersonFn = int32_t (*)(void* block, const char16_t* attribute, const char16_t* value);
using LaunchWMIControlFn = int32_t (*)(WMI_Interface* request);
using QueryWMIFn = int32_t (*)(WMI_Interface* request);
using CleanMemoryFn = int32_t (*)(WMI_Interface* request, int32_t flag1, int32_t flag2);
using ModifyACLFn = int32_t (*)(const char16_t* account, const char* right);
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

// zlib. The name handed to dlopen: "libz.so.1" unless changed here (tests
// point it at a library without the entry points or at a missing file). A
// change unloads the library that was bound.
void SetZlibLibraryName(const std::string& name);
std::string ZlibLibraryName();

// Compresses (level 9) or unpacks `sourceLength` bytes of `source` into
// `destination`, whose size comes in `destinationLength` and whose used
// length goes out there. zlib's result: 0 on success, its negative codes on
// failure; -1 when the library does not load or lacks the entry point (the
// library is then unloaded).
int32_t ZlibCall(bool compress, uint64_t sourceLength, const void* source, void* destination,
                 uint64_t& destinationLength);
// Unloads zlib and forgets its entry points; 0.
int32_t UnloadZlib();

}  // namespace qv
