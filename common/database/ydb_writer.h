// The scanning engine's writing of a database file. The write operations are
// members of YDB_DataBaseEngine (declared in ydb_database_engine.h, defined in
// ydb_writer.cpp); this header adds the creation of a complete new database:
// the header, the twelve tables of the current generation in their order and
// the settings block.
//
// Thread-safety: as the engine, one thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/database/ydb_database_engine.h"

namespace qv {

// Creates `path` (which must not exist) with the twelve standard tables and
// the given settings block (at most 2560 bytes; empty keeps zeros) and leaves
// it mounted for writing on `engine`, nothing yet saved but the bare header:
// the caller inserts records and closes. 1, or the failing operation's code.
int32_t CreateStandardDatabase(YDB_DataBaseEngine& engine, const std::string& path,
                               std::span<const uint8_t> settingsBlock, uint32_t headerFlags = 0,
                               std::string_view name = kYdbDefaultDatabaseName);

}  // namespace qv
