// qvdiag graph-info: the graph window's information lines of one series of a
// statistics file (the rotating ones marked rotate=1).
#include <iostream>
#include <string>

#include "common/presentation/graph_file_reader.h"
#include "console/information/graph_information.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

int GraphInfo(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string series = "0";
  reader.TakeOption("--series", series);
  const std::string path = reader.Positional("FILE");
  reader.Done();
  const long long index = qvdiag::ParseInteger(series, "--series");

  qv::GraphList graphs;
  const int32_t result = qv::ReadGraphFile(path, graphs);
  if (result < 0) {
    std::cerr << "qvdiag graph-info: " << path << " could not be read (code " << result << ")\n";
    return 1;
  }
  if (index < 0 || index >= static_cast<long long>(graphs.size())) {
    throw qvdiag::UsageError{"--series takes 0 to " + std::to_string(graphs.size() == 0 ? 0 : graphs.size() - 1)};
  }
  const qv::GraphEngine& graph = *graphs[static_cast<size_t>(index)];
  qv::GraphInformationList information;
  information.Compute(&graph);
  qvdiag::FieldLine().Add("graph", graph.Name()).Print();
  for (const qv::GraphInformation& line : information.Lines()) {
    qvdiag::FieldLine().Add("rotate", line.rotate).Add("line", line.text).Print();
  }
  return 0;
}

}  // namespace

QVDIAG_COMMAND("graph-info", "FILE.ys3 [--series N]", GraphInfo);
