// The tool windows' result trees and their opening, each against a plain
// pass that computes the same texts without rows:
//  - wmi_ms: the WMI browser's merge (BrowseResults::ShowWmi, then Render
//    into a row tree) of 50 targets x 200 objects x 60 properties, against
//    wmi_plain_ms: splitting the same object texts, finding each property's
//    column in a hash and reading its value from its line;
//  - scan_ms: the port-scan tree (PingScanResults over a finished job, then
//    Render) of ports 1 to 65,535 on one target with 1,000 named ports,
//    against scan_plain_ms: each port's label (a hash of the names), result
//    and time texts;
//  - walk_ms: the SNMP browser's rows of a 5,000-variable walk
//    (BrowseResults::ShowSnmp, then Render), against walk_plain_ms: the OID,
//    name and value texts of the same walk;
//    ratio_wmi, ratio_scan, ratio_walk = tree / plain (goal within 2);
//  - open_ms: opening the network tools, the ping and port-scan window, the
//    SNMP browser and the WMI browser through the registry's Tools orders
//    over 50,000 devices (each fills its device filter), against
//    open_plain_ms: collecting and sorting the device names once per
//    window; ratio_open (goal within 3);
//  - popup_ms: dropping down the ping window's device filter of those
//    50,000 devices once it is shown (no plain pass: a figure to watch).
// Each figure is the best of the rounds. The heap is set up as the console
// sets it (KeepFreedMemoryForReuse).
//
// Run: build/bench/tool_windows_bench [rounds] [scale-percent]
// (default 3 rounds at 100 %: the sizes above; QV_BENCH_ROUNDS and
// QV_BENCH_SCALE set them too, for a quick run).
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_sizes.h"
#include "bench/offscreen_application.h"
#include "common/base/text_tools.h"
#include "common/connectors/batch_query.h"
#include "common/connectors/snmp_entry.h"
#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "common/records/wmi_object_text.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/framework/row_tree.h"
#include "console/framework/tova_core.h"
#include "console/tools/browse_results.h"
#include "console/tools/ping_scan_results.h"
#include "console/tools/port_items.h"
#include "console/tools/qt/net_tools_window.h"
#include "console/tools/qt/ping_scan_window.h"
#include "console/tools/qt/query_browser_window.h"
#include "platform/heap_tuning.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

std::size_t sink = 0;

// ---- WMI ----

std::string ObjectText(int object, int properties) {
  std::string text = "\ninstance of Win32_Thing\n{\n";
  for (int p = 0; p < properties; ++p) {
    text += "\tProperty" + std::to_string(p) + " = \"C:\\\\value " + std::to_string(object) + "." +
            std::to_string(p) + "\";\n";
  }
  return text + "};\n";
}

void FillWmiJob(qv::BatchQuery& job, int targets, int objects, int properties) {
  for (int t = targets; t >= 1; --t) {
    job.Targets.insert(job.Targets.begin(), "pc-" + std::to_string(t));
    auto result = std::make_unique<qv::WMIBrowseObject>();
    result->TargetName = "pc-" + std::to_string(t);
    result->State = 1;
    for (int i = 0; i < objects; ++i) result->ResultLines.push_back(ObjectText(i, properties));
    result->next = std::move(job.BrowseResults);
    job.BrowseResults = std::move(result);
  }
  job.TargetCount = job.TargetsDone = targets;
  job.JobStatus = qv::kJobFinished;
}

double TimeWmi(const qv::BatchQuery& job) {
  const auto start = Clock::now();
  qv::BrowseResults results;
  results.Start(job.Targets, true);
  results.ShowWmi(job, nullptr, "SELECT * FROM Win32_Thing");
  qv::RowTree tree;
  results.Render(tree);
  sink += tree.Size();
  return Ms(start);
}

double TimeWmiPlain(const qv::BatchQuery& job) {
  const auto start = Clock::now();
  std::unordered_map<std::string, std::size_t> columns;
  std::vector<std::string> lines;
  for (const qv::WMIBrowseObject* r = job.BrowseResults.get(); r != nullptr; r = r->next.get()) {
    for (const std::string& text : r->ResultLines) {
      lines.clear();
      qv::SplitWmiObjectText(text, lines);
      std::vector<std::string> cells;
      for (const std::string& line : lines) {
        const std::string name(qv::TextTools::Trim(std::string_view(line).substr(0, line.find('='))));
        const std::size_t column = columns.try_emplace(name, columns.size()).first->second;
        if (cells.size() <= column) cells.resize(column + 1);
        cells[column] = qv::TextTools::CollapseBackslashes(qv::WmiLineValue(line));
      }
      sink += cells.size();
    }
  }
  return Ms(start);
}

// ---- port scan ----

double TimeScan(const qv::PortItems& labels, int lastPort, const qv::BatchQuery& job) {
  const auto start = Clock::now();
  qv::PingScanResults results;
  results.Start(false, job.Targets, job.ProbeList, &labels);
  results.ShowResults(job, 1, qv::DateTime(46000.5));
  qv::RowTree tree;
  results.Render(tree);
  sink += tree.Size() + static_cast<std::size_t>(lastPort);
  return Ms(start);
}

double TimeScanPlain(const qv::PortItems& labels, const qv::BatchQuery& job) {
  const auto start = Clock::now();
  std::unordered_map<uint32_t, std::string> names;
  for (const qv::PortItems::Item& item : labels.Items()) names.emplace(item.port, item.text);
  const std::string time = qv::PingScanTimeText(qv::DateTime(46000.5));
  const std::size_t ports = job.ProbeList.size() - 1;
  for (std::size_t k = 0; k < ports; ++k) {
    const uint32_t port = job.ProbeList[k + 1];
    const uint32_t word = job.Results[k];
    const auto named = names.find(port);
    const std::vector<std::string> texts = {"", named != names.end() ? named->second : std::to_string(port),
                                            (word & 3u) == qv::kProbePortClosed ? "Failure" : "Success", time};
    sink += texts.size();
  }
  return Ms(start);
}

// ---- SNMP walk ----

// A walk of `variables` values: columns 1..50 of a table, `variables` / 50
// rows each.
std::unique_ptr<qv::SNMP_Entry> Walk(int variables) {
  auto root = std::make_unique<qv::SNMP_Entry>(".1.3.6.1.2.1.2.2");
  const int columns = 50;
  const int rows = std::max(1, variables / columns);
  for (int c = 1; c <= columns; ++c) {
    for (int r = 1; r <= rows; ++r) {
      auto entry = std::make_unique<qv::SNMP_Entry>(".1.3.6.1.2.1.2.2.1." + std::to_string(c), qv::SNMP_Entry::kWalked);
      entry->index = std::to_string(r);
      entry->index.insert(entry->index.begin(), '.');  // GCC 12 warns (-Wrestrict) on "." + a number's text
      entry->name = "ifColumn" + std::to_string(c);
      entry->value = "value " + std::to_string(c) + "." + std::to_string(r);
      if (qv::SNMP_Entry::Insert(root.get(), entry.get())) (void)entry.release();
    }
  }
  return root;
}

void PlainWalk(const qv::SNMP_Entry* first) {
  for (const qv::SNMP_Entry* e = first; e != nullptr; e = e->Next()) {
    if (!e->value.empty()) {
      const std::vector<std::string> texts = {"", e->identifier + e->index, e->name, e->value};
      sink += texts.size();
    }
    if (e->FirstChild() != nullptr) PlainWalk(e->FirstChild());
  }
}

double TimeWalk(const qv::BatchQuery& job) {
  const auto start = Clock::now();
  qv::BrowseResults results;
  results.Start(job.Targets, false);
  results.ShowSnmp(job, nullptr);
  qv::RowTree tree;
  results.Render(tree);
  sink += tree.Size();
  return Ms(start);
}

double TimeWalkPlain(const qv::BatchQuery& job) {
  const auto start = Clock::now();
  PlainWalk(job.BrowseResults->SnmpResult.get());
  return Ms(start);
}

// ---- opening the windows ----

struct OpenTimes {
  double open = 0;
  double popup = 0;
};

OpenTimes TimeOpen(qv::ConsoleServices& services, qv::ClientSetupData& settings) {
  qv::TovaCore core(nullptr);
  core.RegisterFactory(15, qv::TNetTools::Factory(services, settings));
  core.RegisterFactory(10, qv::TPingAndScan::Factory(services, settings));
  core.RegisterFactory(14, qv::TSNMPBrowser::Factory(services, settings));
  core.RegisterFactory(4, qv::TWMIBrowser::Factory(services, settings));
  const auto start = Clock::now();
  for (const int32_t kind : {15, 10, 14, 4}) core.Dispatch(kind, {kind, 1, 0, 0});
  OpenTimes times;
  times.open = Ms(start);
  sink += core.OpenWindows().size();
  for (qv::TovaActiveEditor* entry : core.OpenWindows()) {
    auto* ping = dynamic_cast<qv::TPingAndScan*>(entry->window);
    if (ping == nullptr) continue;
    ping->show();
    QCoreApplication::processEvents();
    const auto popup = Clock::now();
    ping->SearchForPC().showPopup();
    QCoreApplication::processEvents();
    times.popup = Ms(popup);
    ping->SearchForPC().hidePopup();
  }
  core.CloseAllWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return times;
}

double TimeOpenPlain(const qv::EngineData& model) {
  const auto start = Clock::now();
  for (int window = 0; window < 4; ++window) {
    std::vector<std::string> names;
    for (const qv::DynamicData* d = model.FirstDevice(); d != nullptr; d = d->Next()) names.push_back(d->Name());
    std::sort(names.begin(), names.end());
    sink += names.size();
  }
  return Ms(start);
}

}  // namespace

int main(int argc, char** argv) {
  // The heap as the console sets it up: without this, how fast a section's
  // large arrays come depends on the largest block an earlier section freed.
  qv::KeepFreedMemoryForReuse();
  const int rounds = qv::bench::SizeFrom(argc, argv, 1, "QV_BENCH_ROUNDS", 3);
  const int scale = std::min(100, qv::bench::SizeFrom(argc, argv, 2, "QV_BENCH_SCALE", 100));
  const int wmiTargets = std::max(1, 50 * scale / 100);
  const int wmiObjects = std::max(1, 200 * scale / 100);
  const int properties = 60;
  const int lastPort = std::max(1, 65535 * scale / 100);
  const int variables = std::max(50, 5000 * scale / 100);
  const int devices = std::max(1, 50000 * scale / 100);

  qv::testing::OffscreenApplication();

  qv::BatchQuery wmi;
  FillWmiJob(wmi, wmiTargets, wmiObjects, properties);

  qv::PortItems labels;
  for (int i = 0; i < 1000; ++i) labels.AddPortItem(static_cast<uint32_t>(1 + i * 61 % lastPort), "svc" + std::to_string(i));
  qv::BatchQuery scan;
  scan.Targets = {"127.0.0.1"};
  scan.ProbeList = qv::PortRangeProbeList(1, static_cast<uint32_t>(lastPort));
  for (int port = 1; port <= lastPort; ++port) {
    scan.Results.push_back(static_cast<uint32_t>(port) << 16 | (port % 7 == 0 ? qv::kProbePortClosed : 1u));
  }
  scan.TargetCount = scan.TargetsDone = 1;
  scan.JobStatus = qv::kJobFinished;
  scan.LastChange = qv::DateTime(46000.5);

  qv::BatchQuery walk;
  walk.Targets = {"pc-1"};
  auto walked = std::make_unique<qv::WMIBrowseObject>();
  walked->TargetName = "pc-1";
  walked->State = 1;
  walked->SnmpResult = Walk(variables);
  walk.BrowseResults = std::move(walked);
  walk.TargetCount = walk.TargetsDone = 1;
  walk.JobStatus = qv::kJobFinished;

  qv::ClientSetupOptions options;
  options.servicePolling = false;
  qv::ClientSetupData settings(nullptr, options);
  qv::EngineData& model = settings.ModelRef();
  for (int id = 1; id <= devices; ++id) {
    auto node = std::make_unique<qv::DynamicData>(1);
    node->recordId = static_cast<uint32_t>(id);
    node->basic.domainId = 0xFFFF;
    node->SetName("pc-" + std::to_string(devices - id));
    model.AppendNode(std::move(node));
  }
  qv::ConsoleServices services;

  double wmiMs = 1e300, wmiPlain = 1e300, scanMs = 1e300, scanPlain = 1e300, walkMs = 1e300, walkPlain = 1e300;
  double open = 1e300, openPlain = 1e300, popup = 1e300;
  for (int round = 0; round < rounds; ++round) {
    wmiMs = std::min(wmiMs, TimeWmi(wmi));
    wmiPlain = std::min(wmiPlain, TimeWmiPlain(wmi));
    scanMs = std::min(scanMs, TimeScan(labels, lastPort, scan));
    scanPlain = std::min(scanPlain, TimeScanPlain(labels, scan));
    walkMs = std::min(walkMs, TimeWalk(walk));
    walkPlain = std::min(walkPlain, TimeWalkPlain(walk));
    const OpenTimes opened = TimeOpen(services, settings);
    open = std::min(open, opened.open);
    popup = std::min(popup, opened.popup);
    openPlain = std::min(openPlain, TimeOpenPlain(model));
  }
  std::printf("rounds=%d scale=%d%%\n", rounds, scale);
  std::printf("targets=%d objects=%d properties=%d wmi_ms=%.1f wmi_plain_ms=%.1f ratio_wmi=%.2f\n", wmiTargets,
              wmiObjects, properties, wmiMs, wmiPlain, wmiMs / wmiPlain);
  std::printf("ports=%d scan_ms=%.1f scan_plain_ms=%.1f ratio_scan=%.2f\n", lastPort, scanMs, scanPlain,
              scanMs / scanPlain);
  std::printf("variables=%d walk_ms=%.1f walk_plain_ms=%.1f ratio_walk=%.2f\n", variables, walkMs, walkPlain,
              walkMs / walkPlain);
  std::printf("devices=%d windows=4 open_ms=%.1f open_plain_ms=%.1f ratio_open=%.2f popup_ms=%.1f\n", devices, open,
              openPlain, open / openPlain, popup);
  std::printf("sink=%zu\n", sink);
  settings.Shutdown(true);
  return 0;
}
