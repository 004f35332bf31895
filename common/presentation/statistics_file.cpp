#include "common/presentation/statistics_file.h"

#include <cstring>

#include "common/base/fixed_text.h"

namespace qv {
namespace {

void PutWord(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t GetWord(std::span<const uint8_t> bytes, std::size_t offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
  return value;
}

void PutName(std::string& out, std::string_view text) {
  char field[kStatisticsNameSize] = {};
  StoreFixedText(field, sizeof(field), text);
  out.append(field, sizeof(field));
}

}  // namespace

std::string EncodeStatisticsHeader(std::string_view title, const std::vector<std::string>& names, int32_t kind,
                                   uint32_t flags) {
  if (names.empty() || names.size() > static_cast<std::size_t>(kStatisticsMaxColumns)) return {};
  std::string out;
  out.reserve(kStatisticsHeaderSize + kStatisticsNameSize * names.size());
  PutWord(out, kStatisticsFileVersion);
  PutWord(out, static_cast<uint32_t>(names.size()));
  PutWord(out, static_cast<uint32_t>(kind));
  PutWord(out, flags);
  PutName(out, title);
  for (const std::string& name : names) PutName(out, name);
  return out;
}

int32_t DecodeStatisticsHeader(std::span<const uint8_t> bytes, StatisticsFileHeader& header) {
  if (bytes.size() < kStatisticsHeaderSize) return -5;
  header.version = GetWord(bytes, 0);
  header.columns = static_cast<int32_t>(GetWord(bytes, 4));
  header.kind = static_cast<int32_t>(GetWord(bytes, 8));
  header.flags = GetWord(bytes, 12);
  if (header.version < kStatisticsMinimumVersion) return -1;
  if (header.columns < 1 || header.columns > kStatisticsMaxColumns) return -2;
  if (header.kind < kStatisticsValue32 || header.kind > kStatisticsValueFloat) return -3;
  if (bytes.size() < header.DataOffset()) return -4;
  header.title = ReadFixedText(reinterpret_cast<const char*>(bytes.data() + 16), kStatisticsNameSize);
  header.names.clear();
  for (int32_t c = 0; c < header.columns; ++c) {
    const auto* field = reinterpret_cast<const char*>(bytes.data() + kStatisticsHeaderSize + kStatisticsNameSize * c);
    header.names.push_back(ReadFixedText(field, kStatisticsNameSize));
  }
  return 1;
}

}  // namespace qv
