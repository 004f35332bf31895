#include "common/presentation/graph_file_reader.h"

#include <bit>
#include <cstring>
#include <exception>
#include <span>

#include "common/base/time_tag.h"
#include "platform/file_system.h"
#include "platform/kept_file_read.h"

namespace qv {
namespace {

uint32_t Word32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

uint64_t Word64(const uint8_t* at) {
  uint64_t value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

// The X value of a row from its column 0.
double RowTime(int32_t kind, const uint8_t* at) {
  switch (kind) {
    case kStatisticsValue32: return TimeTag::FromRaw(Word32(at)).ToDateTime().Value();
    case kStatisticsValueInt64: return static_cast<double>(static_cast<int64_t>(Word64(at)));
    default: return std::bit_cast<double>(Word64(at));
  }
}

double RowValue(int32_t kind, bool unsignedValues, const uint8_t* at) {
  switch (kind) {
    case kStatisticsValue32: {
      const uint32_t word = Word32(at);
      return unsignedValues ? static_cast<double>(word) : static_cast<double>(static_cast<int32_t>(word));
    }
    case kStatisticsValueInt64: {
      const uint64_t word = Word64(at);
      return unsignedValues ? static_cast<double>(word) : static_cast<double>(static_cast<int64_t>(word));
    }
    default: return std::bit_cast<double>(Word64(at));
  }
}

int32_t Read(const std::string& path, const FileOpenOptions& options, GraphList& graphs, GraphFileInfo* info,
             FileSystem& fileSystem, std::string* refusal) {
  auto opened = fileSystem.Open(path, options);
  if (!opened) {
    if (refusal != nullptr && opened.GetStatus().Code() != StatusCode::kNotFound) *refusal = opened.GetStatus().Text();
    return -8;
  }
  File& file = **opened;
  auto size = file.Size();
  if (!size) return -8;
  if (*size % 4 != 0) return -10;
  if (*size > kGraphFileSizeLimit) return -11;
  if (*size < kStatisticsHeaderSize) return -5;

  // One read of the size taken above: what is appended meanwhile is not
  // part of this read, and a file cut meanwhile gives fewer bytes.
  std::vector<uint8_t> bytes(static_cast<std::size_t>(*size));
  auto got = file.ReadAt(bytes.data(), bytes.size(), 0);
  if (!got) return -5;
  bytes.resize(*got);

  StatisticsFileHeader header;
  const int32_t decoded = DecodeStatisticsHeader(bytes, header);
  if (decoded < 0) return decoded;
  if (bytes.size() <= header.DataOffset()) return -7;

  const std::size_t width = header.ValueWidth();
  const std::size_t columns = static_cast<std::size_t>(header.columns);
  const std::size_t rows = (bytes.size() - header.DataOffset()) / width / columns;
  const bool unsignedValues = (header.flags & kStatisticsUnsignedValues) != 0;

  GraphList added;
  for (std::size_t c = 1; c < columns; ++c) {
    auto graph = std::make_unique<GraphEngine>(header.names[c], 0);
    graph->SetNegativesHidden((header.flags & kStatisticsNegativeIsNoValue) != 0);
    graph->SetUnsignedValues(unsignedValues);
    graph->SetTimeFormatKind(GraphEngine::kFormatDate);
    graph->SetValueFormatKind(GraphEngine::kFormatNumber);
    graph->MutablePoints().reserve(rows);
    added.push_back(std::move(graph));
  }
  const uint8_t* row = bytes.data() + header.DataOffset();
  for (std::size_t r = 0; r < rows; ++r, row += width * columns) {
    const double x = RowTime(header.kind, row);
    for (std::size_t c = 1; c < columns; ++c) {
      added[c - 1]->AddPoint(x, RowValue(header.kind, unsignedValues, row + c * width));
    }
  }

  const auto count = static_cast<int32_t>(added.size());
  graphs.reserve(graphs.size() + added.size());
  for (auto& graph : added) graphs.push_back(std::move(graph));
  for (auto& graph : graphs) {
    if (graph) graph->SetPointRange(0, 0);
  }
  if (info != nullptr) {
    info->rows = rows;
    info->header = std::move(header);
  }
  return count;
}

// Statistics files lie in the per-device folders below the per-device root
// and in the statistics folder: a link planted at one's name or in place of
// a folder on the way is refused, not read through, and a pipe is refused
// without waiting.
int32_t ReadGuarded(const std::string& path, const FileOpenOptions& options, GraphList& graphs, GraphFileInfo* info,
                    FileSystem* fileSystem, std::string* refusal = nullptr) {
  const std::size_t before = graphs.size();
  try {
    return Read(path, options, graphs, info, fileSystem != nullptr ? *fileSystem : *PosixFileSystem(), refusal);
  } catch (const std::exception&) {
    // Out of memory for the graphs: nothing of this file stays in the list.
    graphs.resize(before);
    return -6;
  }
}

FileOpenOptions StatisticsRead() {
  FileOpenOptions options;
  options.mode = FileOpenMode::kRead;
  options.followLinks = false;
  return options;
}

}  // namespace

int32_t ReadGraphFile(const std::string& path, GraphList& graphs, GraphFileInfo* info, FileSystem* fileSystem,
                      const std::string& folder) {
  FileOpenOptions options = StatisticsRead();
  options.beneath = BeneathFolderFor(folder, path);
  return ReadGuarded(path, options, graphs, info, fileSystem);
}

int32_t ReadGraphFileIn(int folder, const std::string& path, GraphList& graphs, GraphFileInfo* info,
                        FileSystem* fileSystem, std::string* refusal) {
  if (folder < 0) return -8;
  FileOpenOptions options = StatisticsRead();
  options.folder = folder;
  return ReadGuarded(path, options, graphs, info, fileSystem, refusal);
}

}  // namespace qv
