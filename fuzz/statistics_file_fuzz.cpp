// A statistics file made of the input, read into graphs as the console
// reads it: a code or graphs whose points fit the file, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/presentation/graph_file_reader.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qv::fuzz::WriteScratchFile("stats.ys3", data, size);
  qv::GraphList graphs;
  qv::GraphFileInfo info;
  const int32_t result = qv::ReadGraphFile(path, graphs, &info);
  if (result < 0) {
    if (!graphs.empty() || result < -11) std::abort();
    return 0;
  }
  if (graphs.size() != static_cast<std::size_t>(result)) std::abort();
  for (const auto& graph : graphs) {
    if (graph->Points().size() != info.rows || info.rows > size / 4) std::abort();
  }
  return 0;
}
