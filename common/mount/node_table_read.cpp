#include "common/mount/node_table_read.h"

#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_format.h"
#include "common/database/ydb_segment_buffer.h"
#include "common/model/engine_data_node_chain.h"
#include "common/mount/database_loader.h"
#include "common/records/dynamic_data.h"
#include "common/records/ping_result.h"
#include "platform/parallel_jobs.h"

namespace qv {

namespace {

constexpr uint32_t kVersionUserCount = 0x30005;  // user records before it keep their old count at 144
constexpr uint32_t kVersionUserFlags = 0x30006;  // user flag words before it are converted

// Reading and building are bound by memory bandwidth: a few threads reach it.
constexpr std::size_t kMostThreads = 4;

bool SameIdentity(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A segment as the walk found it.
struct LocatedSegment {
  YDB_TableDescriptor descriptor;
  // The descriptor does not belong to the table or the database, or its
  // records are not device records as stored (checked once the segment is
  // read, as a read one segment after the other checks it).
  bool wrong = false;
};

// What one segment's thread built.
struct SegmentPieces {
  int32_t code = 1;
  NodeChainBuilder devices{NodeChainBuilder::kPiece};
  NodeChainBuilder users{NodeChainBuilder::kPiece};
};

// A device or user record as it lies in a segment image, read in place: the
// image's storage (new[] of bytes, records at multiples of 64 from its
// start) holds a DynamicDataImage at every record offset.
const DynamicDataImage& DynamicDataAt(const uint8_t* bytes) {
  static_assert(alignof(DynamicDataImage) <= kYdbRecordAlignment);
  static_assert(std::is_trivially_copyable_v<DynamicDataImage>);
  return *std::launder(reinterpret_cast<const DynamicDataImage*>(bytes));
}

// Whether a stored device or user record is taken at mount, read from its
// bytes before a node is built for it: not deleted, domain id not 0.
bool DynamicDataLoadable(const uint8_t* bytes) {
  uint32_t flags;
  uint16_t domainId;
  std::memcpy(&flags, bytes + offsetof(DynamicDataImage, flags), sizeof flags);
  std::memcpy(&domainId, bytes + offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, domainId),
              sizeof domainId);
  return (flags & kDdDeleted) == 0 && domainId != 0;
}

// Reads one located segment and builds its nodes into `out`, on whichever
// thread runs it (`buffer` is that thread's own).
void BuildSegment(const YDB_DataBaseEngine& engine, const LocatedSegment& located, YdbSegmentBuffer& buffer,
                  YDB_DataBaseEngine::SegmentReadTally& tally, const NodeTableRules& rules, SegmentPieces& out) {
  if (engine.ReadLocatedSegment(located.descriptor, buffer, tally) <= 0) {
    out.code = kLoadDeviceReadFailed;
    return;
  }
  if (located.wrong) {
    out.code = kLoadWrongDeviceSegment;
    return;
  }
  const uint8_t* bytes = buffer.Data();
  const uint64_t used = located.descriptor.usedBytes;
  // Every record that lies whole inside the used bytes; the segment's
  // nodes are taken from the pool together.
  std::size_t loadable = 0;
  for (uint64_t at = kYdbDescriptorSize; at + kDynamicDataSize <= used; at += kDynamicDataSize) {
    if (DynamicDataLoadable(bytes + at)) ++loadable;
  }
  DynamicData::NodeBatch batch(loadable);
  for (uint64_t at = kYdbDescriptorSize; at + kDynamicDataSize <= used; at += kDynamicDataSize) {
    if (!DynamicDataLoadable(bytes + at)) continue;
    std::unique_ptr<DynamicData> node = batch.Make(DynamicDataAt(bytes + at));
    if (node->IsUser()) {
      if (rules.writtenVersion < kVersionUserCount) node->UpgradeRecord();
      if (rules.convertOlderRecords && rules.writtenVersion < kVersionUserFlags) node->UpgradeUserFlagWord();
      if (node->devicesInUse > 0) SetPingOnline(node->basic.pingResult, true);
      out.users.PutInFront(std::move(node));
    } else {
      node->basic.SetCpuLoad(node->basic.CpuLoad());
      node->plus.identity.objectId.Normalize();
      out.devices.PutInFront(std::move(node));
    }
  }
}

}  // namespace

int32_t ReadNodeTable(YDB_DataBaseEngine& engine, int32_t table, std::string_view name, const NodeTableRules& rules,
                      NodeChainBuilder& devices, NodeChainBuilder& users) {
  if (table < 0) return 1;
  const double identity = engine.Header().databaseIdentity;

  // The walk, on this thread (the engine's lookups are not to be shared).
  std::vector<LocatedSegment> segments;
  int32_t walkEnd = 1;  // the answer once the located segments are in
  for (int32_t next = -1;;) {
    int32_t segment = next;
    LocatedSegment located;
    const int32_t rc = engine.LocateTableSegment(static_cast<uint32_t>(table), segment, located.descriptor);
    if (rc == 0) break;
    if (rc < 0) {
      walkEnd = kLoadDeviceReadFailed;
      break;
    }
    const YDB_TableDescriptor& d = located.descriptor;
    located.wrong = YdbFieldText(d.tableName, sizeof d.tableName) != name ||
                    !SameIdentity(d.databaseIdentity, identity) || d.recordSize != kDynamicDataSize ||
                    d.Compressed();
    segments.push_back(located);
    // A read one segment after the other stops at a wrong segment.
    if (located.wrong || segment <= 0) break;
    next = segment - 1;
  }
  if (segments.empty()) return walkEnd;

  if (engine.BeginSegmentReads() <= 0) return kLoadDeviceReadFailed;
  std::vector<SegmentPieces> pieces(segments.size());
  YDB_DataBaseEngine::SegmentReadTally tally;
  try {
    const std::size_t threads = ParallelThreads(kMostThreads);
    std::vector<YdbSegmentBuffer> buffers(threads);
    RunInParallel(segments.size(), threads, [&](std::size_t index, std::size_t thread) {
      BuildSegment(engine, segments[index], buffers[thread], tally, rules, pieces[index]);
    });
  } catch (...) {
    engine.EndSegmentReads(tally);
    throw;
  }
  engine.EndSegmentReads(tally);

  // Newest first, each piece in front of those before it: the order in
  // which a read one segment after the other puts the nodes in front.
  for (SegmentPieces& piece : pieces) {
    if (piece.code != 1) return piece.code;
    devices.PutInFront(std::move(piece.devices));
    users.PutInFront(std::move(piece.users));
  }
  return walkEnd;
}

}  // namespace qv
