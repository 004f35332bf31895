// domain_report_bench: "Execute" of the domain report window with both
// management reports and every report column of the shipped column lists,
// over 50,000 devices and 100,000 users in 10 domains, against a plain pass
// in the same run that writes the same sections straight from the chains
// (no filters, no labels, no de-duplication; the device names sorted once).
// Printed: the run, the plain pass, ratio_to_plain (goal: within 1.5), and
// the collection pass and the name sort alone.
//
// Sizes: domain_report_bench [DEVICES [USERS]], or the environment's
// QV_REPORT_BENCH_DEVICES and QV_REPORT_BENCH_USERS.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_sizes.h"
#include "common/base/format_tools.h"
#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/presentation/html_engine.h"
#include "common/presentation/reporting_unit.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "console/framework/field_chooser.h"
#include "console/reports/domain_report.h"
#include "tests/support/temp_home.h"

namespace {

using Clock = qv::bench::SteadyClock;
using qv::bench::MillisecondsSince;
using qv::bench::SizeFrom;

constexpr int kDomains = 10;

void Populate(qv::EngineData& model, int devices, int users) {
  const std::uint32_t scan = qv::TimeTag::Pack(qv::DateTime::Now());
  model.store.lastScanTimeTag = scan;
  for (int d = 1; d <= kDomains; ++d) {
    auto domain = std::make_unique<qv::DomainWorkGroup>("domain" + std::to_string(d), d, nullptr);
    domain->lastSeen = qv::TimeTag::FromRaw(scan);
    model.AppendDomain(std::move(domain));
  }
  qv::DynamicData::ReserveNodes(static_cast<std::size_t>(devices + users));
  const qv::TimeTag bought = qv::TimeTag::FromRaw(qv::TimeTag::Pack(*qv::DateTime::FromDate(2023, 5, 1)));
  for (int i = 0; i < devices; ++i) {
    auto node = std::make_unique<qv::DynamicData>(static_cast<std::uint8_t>(1 + i % 20));
    node->recordId = static_cast<std::uint32_t>(1000 + i);
    // Names in no order.
    node->SetName("pc-" + std::to_string((i * 7919) % devices));
    node->basic.domainId = static_cast<std::uint16_t>(1 + i % kDomains);
    node->basic.pingResult = static_cast<std::uint16_t>(1 + i % 40);
    node->basic.watchCode = static_cast<std::uint16_t>(i % 3);
    node->plus.identity.memoryMb = static_cast<std::uint32_t>(1024 * (1 + i % 16));
    node->purchaseDate = bought;
    node->purchaseValue = static_cast<std::uint32_t>(500 + i % 2000);
    node->SetDevaluationMode(true);
    node->SetDevaluationPercent(20);
    node->warrantyMonths = 36;
    model.AppendNode(std::move(node));
  }
  for (int i = 0; i < users; ++i) {
    auto node = std::make_unique<qv::DynamicData>(0);
    node->recordId = static_cast<std::uint32_t>(1000 + devices + i);
    node->SetName("user-" + std::to_string(i));
    node->basic.domainId = static_cast<std::uint16_t>(1 + i % kDomains);
    node->basic.pingResult = static_cast<std::uint16_t>(i % 2);
    model.AppendNode(std::move(node));
  }
  model.RebuildNodeIndex();
}

// The same sections from the chains: every device in name order (sorted
// once), every record once per column.
void PlainPass(qv::EngineData& model, const qv::FieldChooserMainControl& choosers, const std::string& file) {
  qv::HTMLEngine writer;
  writer.Open(file, "Domain Report", true, "");
  std::vector<const qv::DynamicData*> devices;
  for (const qv::DynamicData* d = model.FirstDevice(); d != nullptr; d = d->Next()) devices.push_back(d);
  std::vector<std::pair<std::string, const qv::DynamicData*>> named;
  named.reserve(devices.size());
  for (const qv::DynamicData* d : devices) named.emplace_back(d->Name(), d);
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const qv::DateTime now = qv::DateTime::Now();
  for (int kind = 1; kind <= 2; ++kind) {
    writer.WriteTag("table", "ReportContent", true, "", "", "2,0,0,100%");
    for (const auto& [name, d] : named) {
      writer.WriteCell(name, 1, false, "");
      writer.WriteCell(d->purchaseDate.DateText(), 0, false, "");
      if (kind == 1) {
        const double current = d->CurrentValueAt(now);
        writer.WriteCell(qv::FormatTools::GroupedNumberText(d->purchaseValue), 0, false, "");
        writer.WriteCell(std::to_string(d->DevaluationPercent()) + " %", 0, false, "");
        writer.WriteCell(qv::FormatTools::GroupedNumberText(current), 0, false, "");
        for (int n = 1; n <= 3; ++n) {
          writer.WriteCell(qv::FormatTools::GroupedNumberText(current / std::pow(1.1, n)), n == 3 ? 2 : 0, false, "");
        }
      } else {
        writer.WriteCell("&nbsp;", 0, false, "");
        writer.WriteCell(d->CustomerNumber(), 0, false, "");
        writer.WriteCell(std::to_string(d->warrantyMonths) + " months", 0, false, "");
        writer.WriteCell(qv::TimeTag::FromRaw(qv::FormatTools::ToTimeTag(d->WarrantyEndDate())).DateText(), 0, false,
                         d->UnderWarrantyAt(now) ? "style='color: green;'" : "");
        writer.WriteCell(d->SlaNumber(), 0, false, "");
        writer.WriteCell("&nbsp", 2, false, "");
      }
    }
    writer.CloseTag("table");
  }
  for (const bool forDevices : {true, false}) {
    for (const auto& element : (forDevices ? choosers.devices : choosers.users).Elements()) {
      if (!element->report) continue;
      qv::ReportingUnit unit(&model, nullptr, "EUR");
      unit.SplitServers = forDevices;
      unit.ShowRatio = forDevices;
      for (const qv::DynamicData* d = forDevices ? model.FirstDevice() : model.FirstUser(); d != nullptr; d = d->Next()) {
        unit.AddRecord(*d, element->id);
      }
      unit.WriteHTML(writer, element->id, forDevices);
    }
  }
  writer.Close(false);
}

}  // namespace

int main(int argc, char** argv) {
  const int devices = SizeFrom(argc, argv, 1, "QV_REPORT_BENCH_DEVICES", 50000);
  const int users = SizeFrom(argc, argv, 2, "QV_REPORT_BENCH_USERS", 100000);
  qv::test::TempFolder folder;
  qv::EngineData model;
  Populate(model, devices, users);
  qv::FieldChooserMainControl choosers;
  choosers.LoadFromFiles(std::filesystem::path(QV_TEST_SOURCE_DIR) / "console", folder.Path());

  qv::DomainReport report(&model, choosers);
  report.FillReportList();
  report.FillDomainList();
  report.FillTypeList();
  qv::DomainReport::SetChildChecks(report.Domains(), qv::TreeRowTree::kNoRow, true);
  qv::DomainReport::SetChildChecks(report.Types(), qv::TreeRowTree::kNoRow, true);
  report.SelectReports(qv::kSelectAllReports);
  report.options.fileName = (folder.Path() / "domainreport.htm").string();
  report.options.autoLaunch = false;

  // Each figure is the best of three runs.
  double run = 1e300;
  double plain = 1e300;
  double pass = 1e300;
  double sort = 1e300;
  std::size_t sections = 0;
  for (int round = 0; round < 3; ++round) {
    Clock::time_point start = Clock::now();
    qv::HTMLEngine writer;
    const qv::DomainReportRun result = report.Execute(writer, qv::DateTime::Now(), "bench.ydb", "");
    run = std::min(run, MillisecondsSince(start));
    sections = result.sections.size();

    start = Clock::now();
    PlainPass(model, choosers, (folder.Path() / "plain.htm").string());
    plain = std::min(plain, MillisecondsSince(start));

    start = Clock::now();
    report.CollectRecords(qv::DateTime::Now());
    pass = std::min(pass, MillisecondsSince(start));

    std::vector<std::uint32_t> ids = report.ObjectIds();
    start = Clock::now();
    report.SortByDeviceName(ids);
    sort = std::min(sort, MillisecondsSince(start));
  }
  std::printf("devices=%d users=%d domains=%d sections=%zu covered=%zu\n", devices, users, kDomains, sections,
              report.ObjectIds().size());
  std::printf("execute_ms=%.1f plain_ms=%.1f ratio_to_plain=%.2f (goal <= 1.5)\n", run, plain, run / plain);
  std::printf("collection_pass_ms=%.1f name_sort_ms=%.1f\n", pass, sort);
  return 0;
}
