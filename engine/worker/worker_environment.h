// WorkerEnvironment: what a scan worker takes from its surroundings rather
// than from the model: the ICMP backend and name resolver of its pings, the
// SNMP port, where the interface library lies, the clock, and the wake-up it
// signals whenever it pauses on a request or reaches run level 99 (so the
// service thread need not poll), and the pool of threads it runs on. The
// engine gives every worker the system's; tests and qvdiag hand in their
// own. Nothing here is stored anywhere.
//
// Thread-safety: read by the worker thread; the objects pointed to must
// outlive every worker that uses them, and `wake` must be callable from any
// thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "common/connectors/interface_binder.h"
#include "engine/worker/worker_pool.h"
#include "platform/clock.h"
#include "platform/icmp_echo.h"
#include "platform/name_resolver.h"

namespace qv {

struct WorkerEnvironment {
  IcmpEchoBackend* icmp = nullptr;   // null: the system's ICMP sockets
  NameResolver* resolver = nullptr;  // null: the system's resolver
  int snmpPort = 161;
  // The program's folder, then the install's library folder.
  InterfaceLibraryLocation library = InterfaceLibraryLocation::Default();
  Clock* clock = &SystemClock();
  // The time a port list may take: the 10 seconds the worker's deadline
  // grows by for each monitor it runs.
  std::chrono::milliseconds portListBudget{10000};
  // Signalled at each request and at run level 99; may be empty.
  std::function<void()> wake;
  // Called with each run level as it is set, on the worker thread; an
  // exception it throws travels as one from the scan step would (tests).
  std::function<void(int level)> onRunLevel;
  // Keeps alive what `icmp` and `resolver` point at when the environment is
  // the worker's own: the scan phase's sweep hands a worker the recorded
  // answers of its ping (a SweepTarget), which must outlive an abandoned
  // worker.
  std::shared_ptr<void> holds;
  // The threads the worker runs on; null: the process's pool.
  std::shared_ptr<WorkerPool> pool;

  NameResolver& Resolver() const { return resolver != nullptr ? *resolver : DefaultNameResolver(); }
};

}  // namespace qv
