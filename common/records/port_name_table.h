// The process-wide TCP port-name table: a copy of the mounted database's
// kind-0 PortMappings chain, for texts built without access to the model
// (event texts, scan results).
//
// Thread-safety: the table is an immutable snapshot. CopyPortMappings builds
// a new independent chain and swaps it in under a lock, so a reader that took
// a snapshot with GlobalPortMappings keeps a complete table while another
// thread rebuilds it. All functions are safe to call from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/records/port_mappings.h"

namespace qv {

// The current table; never null (an empty kind-0 block before the first copy
// and after a database is closed).
std::shared_ptr<const PortMappings> GlobalPortMappings();

// Replaces the table with an independent deep copy of the source chain
// (its first block's 1024 bytes and every block after it), or with an empty
// block when source is null.
void CopyPortMappings(const PortMappings* source);

// PortMappings::PortText of the current table.
std::string GlobalPortText(std::uint32_t port, bool withNumber);

}  // namespace qv
