// The decoders of database images on bytes as they stand: the file header
// (as an open decodes it), a segment image beginning with its descriptor
// (the descriptor check and both record walks), and a scan history record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);

  if (size >= sizeof(qv::YDB_FileHeader)) {
    qv::YDB_FileHeader header;
    std::memcpy(&header, data, sizeof header);
    bool writable = false;
    bool valid = false;
    qv::DB_Info::FromHeader(header, writable, valid);
  }

  if (size >= sizeof(qv::YDB_TableDescriptor)) {
    qv::YDB_TableDescriptor descriptor;
    std::memcpy(&descriptor, data, sizeof descriptor);
    (void)descriptor.Name();
    // As if the image had been read at the offset its descriptor claims,
    // from a file that ends with it.
    const uint64_t at = descriptor.segmentOffset;
    qv::YdbDescriptorSane(descriptor, at, at + size);
    qv::YdbFixedRecordOffsets(bytes, descriptor.recordSize);
    qv::YdbCompressedRecordOffsets(bytes);
  }

  qv::ScanHistoryRecord::Decode(bytes);
  return 0;
}
