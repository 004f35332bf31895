// ReadNodeTable: the loader's read of the device and user table ("Dynamic
// Data"), by far the largest of a database. Its segments are read and their
// nodes built on several threads at once: the mount thread first locates
// every segment (from the newest down to segment 0, as a read one segment
// after the other walks them), then each segment is read by one thread into
// a buffer of that thread's own and its nodes are built, straight from the
// record bytes, into chain pieces of the segment's own (engine_data_node_chain.h);
// the pieces are put in front of the chains in the walk's order.
//
// The chains and the answer are those of a read one segment after the
// other: the same nodes in the same order, the same records dropped and
// converted, and a failure answered for the first segment in the walk's
// order at which such a read stops (the nodes of the segments before it
// stay in the chains).
//
// Thread-safety: runs on the thread that owns the engine and the chains;
// the threads it starts have ended when it returns. An exception raised on
// any of them reaches the caller, with the pieces built freed.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

class NodeChainBuilder;
class YDB_DataBaseEngine;

// What the records of the table go through besides their own checks.
struct NodeTableRules {
  // The database's written version: user records of older versions are
  // converted.
  uint32_t writtenVersion = 0;
  // Users' flag words of databases before 3.6 are converted.
  bool convertOlderRecords = true;
};

// Reads table `table` (none when negative) named `name` into the two chains
// (which may hold nodes already: the table's go in front). Answers 1, or
// kLoadWrongDeviceSegment or kLoadDeviceReadFailed (database_loader.h).
// A record is taken when it is not deleted and its domain id is not 0.
int32_t ReadNodeTable(YDB_DataBaseEngine& engine, int32_t table, std::string_view name, const NodeTableRules& rules,
                      NodeChainBuilder& devices, NodeChainBuilder& users);

}  // namespace qv
