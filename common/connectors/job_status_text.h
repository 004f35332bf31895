// JobStatusText: the text of a batch job's or a target's status number, as
// the query windows and the batch status model show it. Pure; safe from any
// thread.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// "Waiting" (0), "Init" (1-8), "Pre-processing" (10-19), "Processing"
// (20-98), "Finished" (99 and above), "Rejected" (-1), "Aborted" (-2),
// "Completion error" (-3), "Error: ..." for five COM results of failed
// connections, "Error (<number>)" for any other (9 and -4 among them).
std::string JobStatusText(int32_t status);

}  // namespace qv
