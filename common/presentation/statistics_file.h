// The statistics file (".ys3"): the trend history that the engine appends a
// row to every cycle and the console reads into graphs (docs/
// statistics_files.md). A 48-byte little-endian header, N 32-byte column
// names, then rows of N values of 4 bytes (kind 0) or 8 bytes (kinds 1 and
// 2) up to the end of the file; the number of rows follows from the size.
//
// This file holds the layout both sides share: the header image, its
// encoder and its checked decoder. The reader is graph_file_reader.h, the
// engine's writer engine/statistics_writer.h.
//
// Plain functions without state; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr uint32_t kStatisticsFileVersion = 0x30006;     // what the engine writes
inline constexpr uint32_t kStatisticsMinimumVersion = 0x30000;  // what readers accept
inline constexpr std::size_t kStatisticsHeaderSize = 48;
inline constexpr std::size_t kStatisticsNameSize = 32;
inline constexpr int32_t kStatisticsMaxColumns = 16;

// Value kinds.
inline constexpr int32_t kStatisticsValue32 = 0;     // 4-byte values, column 0 a raw TimeTag
inline constexpr int32_t kStatisticsValueInt64 = 1;  // 64-bit integers
inline constexpr int32_t kStatisticsValueFloat = 2;  // 64-bit floats

// Header flag bits.
inline constexpr uint32_t kStatisticsNegativeIsNoValue = 1u << 0;
inline constexpr uint32_t kStatisticsUnsignedValues = 1u << 1;

// The header and column names of a file, as decoded.
struct StatisticsFileHeader {
  uint32_t version = 0;
  int32_t columns = 0;
  int32_t kind = 0;
  uint32_t flags = 0;
  std::string title;
  std::vector<std::string> names;  // column 0 ("Time") first

  // Bytes per value: 4 for kind 0, 8 otherwise.
  std::size_t ValueWidth() const { return kind == kStatisticsValue32 ? 4 : 8; }
  std::size_t RowSize() const { return ValueWidth() * static_cast<std::size_t>(columns); }
  // Bytes before the first row.
  std::size_t DataOffset() const { return kStatisticsHeaderSize + kStatisticsNameSize * static_cast<std::size_t>(columns); }
};

// The header and names of a new file: version 0x30006, the column count
// (names.size()), kind and flags, the title and each name cut to 32 bytes
// (never inside a UTF-8 sequence) and zero-padded. Empty when there are no
// names or more than 16.
std::string EncodeStatisticsHeader(std::string_view title, const std::vector<std::string>& names, int32_t kind,
                                   uint32_t flags);

// Decodes the header from the first bytes of a file with the reader's codes
// and checks in their order: -5 fewer than 48 bytes, -1 version below
// 0x30000, -2 column count outside 1 to 16, -3 kind not 0, 1 or 2, -4 fewer
// bytes than the column names need. 1 when the header and names are whole.
int32_t DecodeStatisticsHeader(std::span<const uint8_t> bytes, StatisticsFileHeader& header);

}  // namespace qv
