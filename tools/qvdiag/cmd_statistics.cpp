// qvdiag stats-read, stats-append: what the console's reader makes of a
// statistics file, and one row appended the way the engine appends it (with
// the repair of a crash's leftovers).
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/presentation/graph_file_reader.h"
#include "engine/core/statistics_writer.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

int StatsRead(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string path = reader.Positional("PATH");
  reader.Done();
  qv::GraphList graphs;
  qv::GraphFileInfo info;
  const int32_t result = qv::ReadGraphFile(path, graphs, &info);
  if (result < 0) {
    qvdiag::FieldLine().Add("result", result).Print();
    return 1;
  }
  const qv::StatisticsFileHeader& header = info.header;
  qvdiag::FieldLine()
      .Add("result", result)
      .Add("version", qvdiag::HexText(header.version, 8))
      .Add("columns", header.columns)
      .Add("kind", header.kind)
      .Add("flags", header.flags)
      .Add("title", header.title)
      .Add("rows", info.rows)
      .Print();
  for (const auto& graph : graphs) {
    qvdiag::FieldLine line;
    line.Add("series", graph->Name()).Add("points", graph->Points().size());
    if (!graph->Points().empty()) {
      line.Add("last", fmt::format("{},{}", graph->Points().back().x, graph->Points().back().y));
    }
    line.Print();
  }
  return 0;
}

int StatsAppend(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string script;
  std::string file;
  std::string names;
  std::string row;
  std::string flags = "0";
  std::string title;
  if (!reader.TakeOption("--script", script)) throw qvdiag::UsageError{"--script is required"};
  if (!reader.TakeOption("--file", file)) throw qvdiag::UsageError{"--file is required"};
  if (!reader.TakeOption("--names", names)) throw qvdiag::UsageError{"--names is required"};
  if (!reader.TakeOption("--row", row)) throw qvdiag::UsageError{"--row is required"};
  reader.TakeOption("--flags", flags);
  const bool hasTitle = reader.TakeOption("--title", title);
  reader.Done();

  for (char& c : file) {
    if (c == '\\') c = '/';
  }
  const std::string path = (std::filesystem::path(script) / file).string();
  std::vector<std::string> columns = SplitCommas(names);
  std::vector<int64_t> values;
  for (const std::string& value : SplitCommas(row)) values.push_back(qvdiag::ParseInteger(value, "a row value"));
  if (values.size() != columns.size()) throw qvdiag::UsageError{"--row needs one value per name"};
  columns.insert(columns.begin(), hasTitle ? title : std::filesystem::path(file).stem().string());
  std::string error;
  const int32_t result = qv::AppendStatisticsRow(path, columns, values, qv::kStatisticsValue32,
                                                 static_cast<uint32_t>(qvdiag::ParseInteger(flags, "--flags")),
                                                 nullptr, &error);
  std::error_code failed;
  const auto size = std::filesystem::file_size(path, failed);
  qv::GraphList graphs;
  qv::GraphFileInfo info;
  const bool readable = qv::ReadGraphFile(path, graphs, &info, nullptr, script) >= 0;
  qvdiag::FieldLine()
      .Add("result", result)
      .Add("size", failed ? 0 : size)
      .Add("rows", readable ? info.rows : 0)
      .Print();
  if (result < 0) {
    std::cerr << "stats-append: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

QVDIAG_COMMAND("stats-read", "PATH", StatsRead);
QVDIAG_COMMAND("stats-append", "--script DIR --file REL --names T,A,B --row V,V,V [--flags N] [--title TEXT]",
               StatsAppend);
