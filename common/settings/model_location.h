// The model's ModelLocation (engine_data.h) filled from the database layer's
// FileConnectionControl: the path files are opened by, the two commit files
// beside it and the server that holds it.
//
// A pure function; safe to call from any thread.
#pragma once

#include "common/model/engine_data.h"
#include "common/settings/file_connection_control.h"

namespace qv {

ModelLocation ModelLocationFrom(const FileConnectionControl& connection);

}  // namespace qv
