// ReadGraphFile: reads a statistics file (statistics_file.h) into one
// GraphEngine series per value column, for the graph window and the
// information windows.
//
// The file is opened, its size taken once, and every check runs on that
// size before anything is read; then the whole file is read with one read of
// that size, so a row the engine appends meanwhile is not seen half (it
// shows at the next read). A trailing part of a row is ignored. Files above
// 256 MiB are refused (-11) instead of read into memory. Nothing is added to
// the list unless every check passed, and no exception leaves the reader.
//
// Safe from any thread; the list belongs to the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/presentation/graph_engine.h"
#include "common/presentation/statistics_file.h"

namespace qv {

class FileSystem;

using GraphList = std::vector<std::unique_ptr<GraphEngine>>;

inline constexpr uint64_t kGraphFileSizeLimit = 256ull * 1024 * 1024;

// What a successful read found besides the graphs.
struct GraphFileInfo {
  StatisticsFileHeader header;
  std::size_t rows = 0;
};

// Codes, checked in this order: -8 not openable for reading; -10 size not a
// multiple of 4; -11 larger than 256 MiB; -5 fewer than 48 header bytes;
// -1 version below 0x30000; -2 column count outside 1 to 16; -3 value kind
// not 0, 1 or 2; -4 the column names cut short; -7 no byte after the column
// names; -6 the rows could not be read.
//
// On success appends one graph per value column (named after the column,
// preset 0, negatives hidden with flag bit 0, unsigned with flag bit 1,
// dates on the time axis) with one point per whole row, sets every graph of
// the list to show all its points, and answers the number of graphs added
// (0 for a file with only the time column); the first graph added is then
// graphs[graphs.size() - result]. `fileSystem` null: the real one.
//
// The file is opened below `folder` (the per-device root) when it lies
// there, else in its own folder: a symbolic link at its name or at a folder
// on the way below that folder is not followed, and whatever is no regular
// file (a named pipe, without waiting) is refused; all answer -8.
int32_t ReadGraphFile(const std::string& path, GraphList& graphs, GraphFileInfo* info = nullptr,
                      FileSystem* fileSystem = nullptr, const std::string& folder = {});

// ReadGraphFile of the file that `path`'s last part names in the open folder
// `folder` (reached once by the caller), without following a link at that
// name: nothing of `path` but its last part is looked up again. Why the file
// was not opened goes to `refusal` (when given) unless it is missing: a link
// or a pipe at the name is said with the name.
int32_t ReadGraphFileIn(int folder, const std::string& path, GraphList& graphs, GraphFileInfo* info = nullptr,
                        FileSystem* fileSystem = nullptr, std::string* refusal = nullptr);

}  // namespace qv
