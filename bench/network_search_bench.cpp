// The network search's merge of a job's results and its device rows:
//  - merge_wide_ms: SearchResultMerge of 1,000 targets x 20 service objects,
//    and merge_files_ms: 1 target x 100,000 file objects, each against a
//    plain pass that splits the same object texts and formats the same
//    cells into strings without rows (plain_wide_ms, plain_files_ms);
//    ratio_wide and ratio_files = merge / plain (goal within 2);
//  - open_ms: the device rows of a "*" filter over 50,000 devices
//    (MatchDevices into the row tree, then the merge's index), against
//    open_plain_ms: collecting and sorting the device names; ratio_open
//    (goal within 3).
// Each figure is the best of the rounds.
//
// Run: build/bench/network_search_bench [rounds] [scale-percent]
// (default 3 rounds at 100 %: the sizes above; QV_BENCH_SCALE sets the
// percentage too, for a quick run).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/connectors/batch_query.h"
#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "common/records/wmi_object_text.h"
#include "console/framework/row_tree.h"
#include "console/lists/domain_statistics.h"
#include "console/tools/network_search_query.h"
#include "console/tools/network_search_results.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

std::string ServiceText(int i) {
  return "\ninstance of Win32_Service\n{\n\tAcceptPause = FALSE;\n\tAcceptStop = TRUE;\n\tCaption = \"Service " +
         std::to_string(i) + "\";\n\tErrorControl = \"Normal\";\n\tName = \"svc" + std::to_string(i) +
         "\";\n\tPathName = \"C:\\\\Windows\\\\system32\\\\svchost.exe -k netsvcs\";\n\tServiceType = \"Share "
         "Process\";\n\tStartMode = \"Auto\";\n\tStartName = \"LocalSystem\";\n\tState = \"Running\";\n\tTagId = "
         "0;\n};\n";
}

std::string FileText(int i) {
  return "\ninstance of CIM_DataFile\n{\n\tArchive = TRUE;\n\tCaption = \"c:\\\\data\\\\file" + std::to_string(i) +
         ".txt\";\n\tCompressed = FALSE;\n\tCreationDate = \"20240131123456.000000+060\";\n\tEncrypted = "
         "FALSE;\n\tExtension = \"txt\";\n\tFileSize = " +
         std::to_string(1000 + i) + ";\n\tFileType = \"Text Document\";\n\tHidden = FALSE;\n\tLastAccessed = "
         "\"20261201080000.000000+060\";\n\tLastModified = \"20240131123456.000000+060\";\n\tReadable = "
         "TRUE;\n\tWriteable = TRUE;\n};\n";
}

// A finished job of `targets` devices with `objects` object texts each.
void FillJob(qv::BatchQuery& job, int targets, int objects, std::string (*text)(int)) {
  for (int t = targets; t >= 1; --t) {
    auto result = std::make_unique<qv::WMIBrowseObject>();
    result->TargetName = "pc-" + std::to_string(t);
    result->State = 1;
    for (int i = 0; i < objects; ++i) result->ResultLines.push_back(text(i));
    result->next = std::move(job.BrowseResults);
    job.BrowseResults = std::move(result);
  }
}

double TimeMerge(qv::SearchKind kind, const qv::BatchQuery& job, int targets) {
  qv::RowTree tree;
  for (int t = 1; t <= targets; ++t) {
    qv::TreeRowRecord row;
    row.caption = "pc-" + std::to_string(t);
    row.imageIndex = 4;
    tree.AppendRow(qv::TreeRowTree::kNoRow, row);
  }
  const auto start = Clock::now();
  qv::SearchResultMerge merge(kind, tree);
  merge.IndexDeviceRows();
  merge.Merge(job.BrowseResults.get());
  return Ms(start);
}

double TimePlain(qv::SearchKind kind, const qv::BatchQuery& job) {
  const qv::SearchColumns& columns = qv::SearchColumnsOf(kind);
  const auto start = Clock::now();
  std::size_t cells = 0;
  std::vector<std::string> items;
  for (const qv::WMIBrowseObject* r = job.BrowseResults.get(); r != nullptr; r = r->next.get()) {
    for (const std::string& text : r->ResultLines) {
      items.clear();
      qv::SplitWmiObjectText(text, items);
      std::vector<std::string> row;
      for (std::size_t j = 0; j < columns.captions.size(); ++j) {
        row.push_back(qv::PropertyValueText(items, columns.properties[j], columns.formats[j]));
      }
      cells += row.size();
    }
  }
  const double ms = Ms(start);
  if (cells == 0) std::printf("no cells\n");
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  int scale = 100;
  if (argc > 2) {
    scale = std::atoi(argv[2]);
  } else if (const char* env = std::getenv("QV_BENCH_SCALE")) {
    scale = std::atoi(env);
  }
  scale = std::clamp(scale, 1, 100);
  const int wideTargets = 1000 * scale / 100;
  const int fileObjects = 100000 * scale / 100;
  const int devices = 50000 * scale / 100;

  qv::BatchQuery wide;
  FillJob(wide, wideTargets, 20, ServiceText);
  qv::BatchQuery files;
  FillJob(files, 1, fileObjects, FileText);

  qv::EngineData model;
  for (int id = 1; id <= devices; ++id) {
    auto node = std::make_unique<qv::DynamicData>(1);
    node->recordId = static_cast<uint32_t>(id);
    node->basic.domainId = 0xFFFF;
    node->SetName("pc-" + std::to_string(devices - id));
    model.AppendNode(std::move(node));
  }

  double mergeWide = 1e300, plainWide = 1e300, mergeFiles = 1e300, plainFiles = 1e300;
  double open = 1e300, openPlain = 1e300;
  for (int round = 0; round < rounds; ++round) {
    mergeWide = std::min(mergeWide, TimeMerge(qv::SearchKind::kService, wide, wideTargets));
    plainWide = std::min(plainWide, TimePlain(qv::SearchKind::kService, wide));
    mergeFiles = std::min(mergeFiles, TimeMerge(qv::SearchKind::kFile, files, 1));
    plainFiles = std::min(plainFiles, TimePlain(qv::SearchKind::kFile, files));

    auto start = Clock::now();
    {
      qv::RowTree tree;
      // Every device, online or not (flag bit 0), as "Include offline devices".
      qv::MatchDevices(model, "*", nullptr, 1, &tree, "console");
      qv::SearchResultMerge merge(qv::SearchKind::kService, tree);
      merge.IndexDeviceRows();
      open = std::min(open, Ms(start));
    }
    start = Clock::now();
    std::vector<std::string> names;
    for (const qv::DynamicData* d = model.FirstDevice(); d != nullptr; d = d->Next()) names.push_back(d->Name());
    std::sort(names.begin(), names.end());
    openPlain = std::min(openPlain, Ms(start));
  }
  std::printf("targets=%d objects=20 merge_wide_ms=%.1f plain_wide_ms=%.1f ratio_wide=%.2f\n", wideTargets, mergeWide,
              plainWide, mergeWide / plainWide);
  std::printf("file_objects=%d merge_files_ms=%.1f plain_files_ms=%.1f ratio_files=%.2f\n", fileObjects, mergeFiles,
              plainFiles, mergeFiles / plainFiles);
  std::printf("devices=%d open_ms=%.1f open_plain_ms=%.1f ratio_open=%.2f\n", devices, open, openPlain,
              open / openPlain);
  return 0;
}
