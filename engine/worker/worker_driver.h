// DriveWorker: runs one scan worker to its end on the calling thread's
// behalf, answering each of its requests with `answer` (which must call one
// of the worker's Answer... operations, or none to resume it unanswered).
// For tools and tests that scan a single device without the worker
// management of a scan cycle.
//
// Thread-safety: one caller per worker.
#pragma once

#include <chrono>
#include <functional>

#include "engine/worker/computer_finder.h"

namespace qv {

// Starts the worker when it has not started. True when it reached level 99
// (it then waits for Release); false when it ended below 99 or the time ran
// out (the worker is then left running).
bool DriveWorker(ComputerFinder& worker, const std::function<void(ComputerFinder&)>& answer,
                 std::chrono::milliseconds timeout);

}  // namespace qv
