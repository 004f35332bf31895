// The host of one engine start (mosswick): the lock, the signals and the
// exit status that a service's start needs around one cycle.
//
// RunEngineHost takes the lock "<data folder>/mosswick.lock" (a second engine
// ends at once with status 14), turns SIGTERM, SIGINT and SIGHUP into a
// logged stop request that the running cycle does not see (a thread of its
// own waits for them), constructs one ScanningEngine, runs its cycle once,
// destroys it and answers the exit status (engine_fatal_stop.h): 0 clean,
// 1 a fatal line (its status is in the store), 2 an exception escaped the
// cycle, 10 to 13 the early ends without a status. Every end goes to syslog
// (ident "mosswick") with its full code. The caller then ends the process
// with _exit: threads the cycle abandoned keep what they share with it.
//
// Called once per process, from its main thread, before any other thread
// is started.
#pragma once

#include "engine/core/scanning_engine.h"

namespace qv {

// The real cycle: `setup` with the stages of DefaultCycleStages().
int RunEngineHost();
// A cycle with the stages `setup` carries.
int RunEngineHost(ScanningEngineSetup setup);

}  // namespace qv
