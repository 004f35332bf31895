// The interface-library records of one scan worker, each with the library
// binding and the caller-side buffers it lends the library:
//  - WorkerAuditRecord: the WMI_AuditInterface of the worker's audit, bound
//    to the audit entry points (InterfaceAudit, InterfaceCleanAudit);
//  - WorkerWmiRecord: the WMI_Interface of the worker's WMI queries, bound to
//    the WMI entry points (QueryWMI, CleanMemory).
// The worker co-owns them with whoever reads its results (std::shared_ptr),
// so a record outlives a worker the engine abandoned and is never freed under
// a library call in flight. Destroying a record hands the library's outputs
// back through its clean-up entry point when that is still bound, then
// releases the library.
//
// Thread-safety: one thread at a time (the worker while it runs; the service
// thread once the worker has paused or finished).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/connectors/interface_binder.h"
#include "common/connectors/interface_boundary.h"

namespace qv {

struct WorkerAuditRecord {
  WorkerAuditRecord() = default;
  ~WorkerAuditRecord();
  WorkerAuditRecord(const WorkerAuditRecord&) = delete;
  WorkerAuditRecord& operator=(const WorkerAuditRecord&) = delete;

  // Hands the result and texts back to the library (InterfaceCleanAudit):
  // the answer, or 0 when nothing is bound.
  int Clean();
  // Points the record's text fields at the buffers below (null for empty
  // user and password: the engine's own identity).
  void LinkBuffers();

  WMI_AuditInterface record{};
  std::u16string accessText = kAccessText;
  std::u16string target;        // empty: this machine
  std::u16string computerName;  // empty: this machine
  std::u16string user;
  std::u16string password;
  LibraryHandle library = nullptr;
  InterfaceAuditFn audit = nullptr;
  InterfaceCleanAuditFn clean = nullptr;
};

struct WorkerWmiRecord {
  WorkerWmiRecord() = default;
  ~WorkerWmiRecord();
  WorkerWmiRecord(const WorkerWmiRecord&) = delete;
  WorkerWmiRecord& operator=(const WorkerWmiRecord&) = delete;

  // Binds the WMI entry points once: true when bound.
  bool Bind(const InterfaceLibraryLocation& where);
  // Runs the query in `record`'s buffers: the library's count, or -1 when
  // nothing is bound. Earlier results are handed back first.
  int Query();
  // The object texts of the last query, in list order.
  std::vector<std::string> ResultTexts() const;

  WMI_Interface record{};
  std::u16string accessText = kAccessText;
  std::u16string query;
  std::u16string namespacePath;
  std::u16string user;
  std::u16string password;
  LibraryHandle library = nullptr;
  LaunchWMIControlFn launch = nullptr;
  QueryWMIFn queryWmi = nullptr;
  CleanMemoryFn cleanMemory = nullptr;
};

}  // namespace qv
