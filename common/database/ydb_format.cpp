#include "common/database/ydb_format.h"

#include <algorithm>
#include <cstring>

#include "common/database/scan_history_entry.h"

namespace qv {

namespace {

constexpr std::array<YdbTableSpec, kYdbStandardTableCount> kStandardTables = {{
    {"Tracking information", 0, 64, 1048576},
    {"Meta", 0, 64, 1048576},
    {"Dynamic Data", 5, 1024, 1048576},
    {"Domain Data", 5, 768, 524288},
    {"Audit information", 32, 0, 1048576},
    {"Port information", 5, 1024, 262144},
    {"Monitors", 5, 1536, 262144},
    {"Response", 5, 1536, 262144},
    {"Security", 5, 1024, 262144},
    {"Events", 5, 0, 1048576},
    {"Information", 32, 0, 1048576},
    {"Pair", 5, 8192, 262144},
}};

void PutWord(std::vector<uint8_t>& out, size_t at, uint32_t value) { std::memcpy(out.data() + at, &value, 4); }

uint32_t GetWord(std::span<const uint8_t> in, size_t at) {
  uint32_t value;
  std::memcpy(&value, in.data() + at, 4);
  return value;
}

}  // namespace

std::string YDB_TableDescriptor::Name() const { return YdbFieldText(tableName, sizeof tableName); }

const std::array<YdbTableSpec, kYdbStandardTableCount>& YdbStandardTables() { return kStandardTables; }

std::string_view YdbGenerationPrefix(int generation) {
  switch (generation) {
    case 1:
      return kYdbCurrentPrefix;
    case 2:
      return "Pmk 5: ";
    case 3:
      return "QVL: ";
    default:
      return {};
  }
}

std::string YdbTableName(YdbStandardTable table) {
  return std::string(kYdbCurrentPrefix) + std::string(kStandardTables.at(table).suffix);
}

void YdbCopyName(char* field, size_t size, std::string_view text) {
  std::memset(field, 0, size);
  if (size == 0) return;
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

std::string YdbFieldText(const char* field, size_t size) {
  if (size == 0) return {};
  const size_t limit = size - 1;
  const void* zero = std::memchr(field, 0, limit);
  return std::string(field, zero ? static_cast<const char*>(zero) - field : limit);
}

bool YdbDescriptorSane(const YDB_TableDescriptor& d, uint64_t readAt, uint64_t fileSize) {
  if (d.segmentOffset != readAt) return false;
  if (d.capacity < kYdbMinimumCapacity) return false;
  if (d.usedBytes < kYdbDescriptorSize || d.usedBytes > d.capacity) return false;
  if (readAt > fileSize || d.usedBytes > fileSize - readAt) return false;
  if (d.recordSize % kYdbRecordAlignment != 0) return false;
  if (d.tableIndex >= kYdbMaxTables) return false;
  return true;
}

uint64_t YdbUnpackedLimit(uint64_t packedLength) {
  // A few bytes of slack for zlib's own header and trailer.
  const uint64_t expansion = packedLength > (kYdbMaxUnpackedLength / kZlibMaxExpansion)
                                 ? kYdbMaxUnpackedLength
                                 : packedLength * kZlibMaxExpansion + 64;
  return std::min(expansion, kYdbMaxUnpackedLength);
}

std::optional<std::vector<uint64_t>> YdbFixedRecordOffsets(std::span<const uint8_t> segment, uint64_t recordSize) {
  if (recordSize == 0 || segment.size() < kYdbDescriptorSize) return std::nullopt;
  YDB_TableDescriptor d;
  std::memcpy(&d, segment.data(), sizeof d);
  if (d.recordSize != recordSize || d.usedBytes != segment.size()) return std::nullopt;
  std::vector<uint64_t> offsets;
  for (uint64_t at = kYdbDescriptorSize; at < d.usedBytes && d.usedBytes - at >= recordSize; at += recordSize) {
    offsets.push_back(at);
  }
  return offsets;
}

std::optional<std::vector<uint64_t>> YdbCompressedRecordOffsets(std::span<const uint8_t> segment) {
  if (segment.size() < kYdbDescriptorSize) return std::nullopt;
  std::vector<uint64_t> offsets;
  uint64_t at = kYdbDescriptorSize;
  while (at < segment.size()) {
    if (segment.size() - at < kYdbCompressedHeadSize) return std::nullopt;
    YDB_CompressedHead head;
    std::memcpy(&head, segment.data() + at, sizeof head);
    if (head.packedLength > segment.size() - at - kYdbCompressedHeadSize) return std::nullopt;
    if (head.unpackedLength == 0 || head.unpackedLength > YdbUnpackedLimit(head.packedLength)) return std::nullopt;
    offsets.push_back(at);
    at += kYdbCompressedHeadSize + head.packedLength;
    at = (at + kYdbRecordAlignment - 1) & ~(kYdbRecordAlignment - 1);
  }
  return offsets;
}

uint32_t ScanHistoryRecord::SizeInWords() const {
  uint64_t words = kFixedBytes / 4;
  for (const auto& entry : news) words += ScanHistoryEntryWords(entry.text.size());
  return static_cast<uint32_t>(words);
}

std::vector<uint8_t> ScanHistoryRecord::Encode() const {
  std::vector<uint8_t> out(kFixedBytes, 0);
  out.reserve(size_t{SizeInWords()} * 4);
  PutWord(out, 4, scanTime);
  PutWord(out, 8, previousSize);
  std::memcpy(out.data() + 12, &previousLocator, 8);
  PutWord(out, 20, users);
  PutWord(out, 24, devices);
  PutWord(out, 32, scanSeconds);
  PutWord(out, 48, static_cast<uint32_t>(news.size() * 2));
  for (const auto& entry : news) AppendScanHistoryEntry(out, static_cast<int32_t>(entry.kind), entry.text);
  PutWord(out, 0, static_cast<uint32_t>(out.size() / 4 - 1));
  return out;
}

std::optional<ScanHistoryRecord> ScanHistoryRecord::Decode(std::span<const uint8_t> bytes) {
  if (bytes.size() < kFixedBytes) return std::nullopt;
  const uint64_t total = (uint64_t{GetWord(bytes, 0)} + 1) * 4;
  if (total < kFixedBytes || total > bytes.size()) return std::nullopt;
  bytes = bytes.first(total);
  ScanHistoryRecord r;
  r.scanTime = GetWord(bytes, 4);
  r.previousSize = GetWord(bytes, 8);
  std::memcpy(&r.previousLocator, bytes.data() + 12, 8);
  r.users = GetWord(bytes, 20);
  r.devices = GetWord(bytes, 24);
  r.scanSeconds = GetWord(bytes, 32);
  const uint32_t lines = GetWord(bytes, 48);
  if (lines % 2 != 0) return std::nullopt;
  size_t at = kFixedBytes;
  for (uint32_t i = 0; i < lines / 2; ++i) {
    if (bytes.size() - at < 8) return std::nullopt;
    const uint64_t textBytes = uint64_t{GetWord(bytes, at)} * 4;
    ScanHistoryNews entry;
    entry.kind = GetWord(bytes, at + 4);
    at += 8;
    if (textBytes > bytes.size() - at) return std::nullopt;
    const char* text = reinterpret_cast<const char*>(bytes.data() + at);
    entry.text.assign(text, strnlen(text, textBytes));
    at += textBytes;
    r.news.push_back(std::move(entry));
  }
  return r;
}

}  // namespace qv
