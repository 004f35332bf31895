// MountDatabase: the console's loader. It reads a whole database file into a
// freshly constructed EngineData: the settings block from the header, every
// device and user, the domains and workgroups, the security logins, the port
// tables, the monitors, the responses and the pairings. It finds its tables
// by name in the three format generations ("Quorvantis 2: ", "Pmk 5: ",
// "QVL: "), checks that every segment it reads belongs to the table and to
// this database, drops deleted records, converts records that older versions
// wrote, and appends one dated line per step to a mount log
// (docs/mounting.md lists the lines and the result codes).
//
// Every table is read segment by segment, straight from the file (past the
// engine's block cache, which a table read once would only fill and push
// out). The device and user table, by far the largest, is read on several
// threads at once, each node built straight from its record's bytes
// (node_table_read.h); the other tables one segment after the other into one
// buffer.
//
// The loader only reads: it never creates or writes a file. Every count and
// size it walks comes from a segment descriptor that the engine has checked
// against the file, so a damaged file answers a code, never a crash or a
// hang.
//
// Thread-safety: none of its own. It runs on the mount thread, on a model
// that no other thread sees yet and on the mount thread's engine; the
// threads that read the device and user table have ended when it returns.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/mount/ydb_status.h"

namespace qv {

class EngineData;
class YDB_DataBaseEngine;

// Result codes (negative), beside the engine's Open codes (-25 to -30).
inline constexpr int32_t kLoadNoTrackingTable = -1210;
inline constexpr int32_t kLoadNoMetaTable = -1211;
inline constexpr int32_t kLoadNoAuditTable = -1212;
inline constexpr int32_t kLoadNoDynamicDataTable = -1213;
inline constexpr int32_t kLoadNoDomainTable = -1214;
inline constexpr int32_t kLoadNoPortTable = -1215;
inline constexpr int32_t kLoadNoMonitorTable = -1216;
inline constexpr int32_t kLoadNoResponseTable = -1217;
inline constexpr int32_t kLoadNoEventTable = -1218;
inline constexpr int32_t kLoadNoInformationTable = -1219;
inline constexpr int32_t kLoadNoSecurityTable = -1220;
inline constexpr int32_t kLoadNoPairTable = -1221;  // the engine's, for a 3.4 or later database
inline constexpr int32_t kLoadWrongDeviceSegment = -1230;
inline constexpr int32_t kLoadDeviceReadFailed = -1231;
inline constexpr int32_t kLoadWrongDomainSegment = -1232;
inline constexpr int32_t kLoadDomainReadFailed = -1233;
inline constexpr int32_t kLoadWrongSecuritySegment = -1234;
inline constexpr int32_t kLoadSecurityReadFailed = -1235;
inline constexpr int32_t kLoadWrongPortSegment = -1236;
inline constexpr int32_t kLoadPortReadFailed = -1237;
inline constexpr int32_t kLoadWrongMonitorSegment = -1238;
inline constexpr int32_t kLoadMonitorReadFailed = -1239;
inline constexpr int32_t kLoadWrongResponseSegment = -1240;  // also the pairing table's
inline constexpr int32_t kLoadResponseReadFailed = -1241;
inline constexpr int32_t kLoadPairingReadFailed = -1242;

// The e-mail pairing chain is never read beyond this many blocks.
inline constexpr int kLoadMaxEmailPairingBlocks = 1000;

using MountTableSlots = std::array<int32_t, YDB_Status::kTableCount>;

// What the console's loader and the engine's loader do differently; the rest
// of the load (the segment walk, the record tests and conversions, the log
// lines) is one code path.
struct LoaderRules {
  // Databases of the older generations ("Pmk 5: ", "QVL: ") are loaded; the
  // engine refuses them with kLoadNoTrackingTable after checking their tables.
  bool olderGenerations = true;
  // A database written by 3.4 or later without the pair table answers
  // kLoadNoPairTable (the console leaves the pairings empty).
  bool requirePairTable = false;
  // Users' flag words and domain records of databases before 3.6 are
  // converted while loading; the engine leaves that to its upgrade.
  bool convertOlderRecords = true;
  // The mount turns read only when this machine may not commit.
  bool checkWriteAccess = true;
  // The settings block's id counter (offset 92) is raised to the highest id
  // among the records read: after a crash past a checkpoint the file holds
  // records of an unfinished save whose ids the older block never issued.
  bool raiseIdCounter = false;
};
inline constexpr LoaderRules kConsoleLoaderRules{};
inline constexpr LoaderRules kEngineLoaderRules{false, true, false, false, true};

// Reads the database at `path` into `model` through `engine` (opened here in
// read mode). `slots` receives the table indexes found, in YDB_Status's
// table order (-1 for a table that the generation lacks). Answers the
// generation (1, 2 or 3) or a negative code. A failed load leaves the model
// partly filled; the caller discards it. The engine stays open after a
// success and after a failed segment read; it is closed (discarding) when a
// required table is missing.
int32_t MountDatabase(EngineData& model, YDB_DataBaseEngine& engine, MountTableSlots& slots, std::string& log,
                      const std::string& path);

// The load of a database that `engine` has open (either mode): the settings
// block, then every table as MountDatabase describes, under `rules`. Answers
// the generation (1, 2 or 3) or a negative code. Two device or user records
// with the same id are loaded both and noted in the log (". Duplicate id: ").
int32_t LoadOpenDatabase(EngineData& model, YDB_DataBaseEngine& engine, MountTableSlots& slots, std::string& log,
                         const LoaderRules& rules);

// One mount-log line: the current date and time, the text, "\n".
void AppendMountLogLine(std::string& log, const std::string& text);
// The current date and time as the mount log writes it.
std::string MountLogTimeText();

}  // namespace qv
