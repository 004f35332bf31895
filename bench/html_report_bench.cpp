// The domain report over 50,000 devices and a page with one row per device.
//
// BM_ReportTableCodes gathers and writes every report table code through
// HTMLEngine, the audit codes from one stored audit per device in a real
// database file, read through the audit source with its cache on (every
// audit read once) or off (read again for every audit code). BM_DevicePage writes a page with one row per device (name,
// description, addresses, OS) through WriteCell with every text escaped, and
// in the same run writes the same bytes with fwrite in 64-KiB blocks: the
// counters give both times, their ratio (goal: within 5), MB/s, the peak
// resident size and how much the resident size grew while the page was
// written (goal: not growing with the rows beyond the model).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/base/text_tools.h"
#include "common/base/time_tag.h"
#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_format.h"
#include "common/database/ydb_writer.h"
#include "common/presentation/audit_report_reader.h"
#include "common/presentation/database_audit_source.h"
#include "common/presentation/html_engine.h"
#include "common/presentation/reporting_unit.h"
#include "common/records/audit_information.h"
#include "common/records/dynamic_data.h"

namespace {

constexpr int kDevices = 50000;

const std::vector<std::unique_ptr<qv::DynamicData>>& Devices() {
  static const auto devices = [] {
    std::vector<std::unique_ptr<qv::DynamicData>> list;
    list.reserve(kDevices);
    for (int i = 0; i < kDevices; ++i) {
      auto d = std::make_unique<qv::DynamicData>(static_cast<std::uint8_t>(i % 5 == 0 ? 3 : 1));
      d->recordId = static_cast<std::uint32_t>(i + 1);
      d->SetName((i % 100 == 0 ? "<b>pc&" : "pc") + std::to_string(i));
      d->SetDescription("Rack " + std::to_string(i % 40) + " \"east\"");
      auto& id = d->plus.identity;
      id.ipv4 = 0x0A000000u + static_cast<std::uint32_t>(i);
      id.ipv6[0] = 0x20010DB8u;
      id.ipv6Word3 = static_cast<std::uint32_t>(i);
      id.memoryMb = 1024u * (1 + static_cast<std::uint32_t>(i % 64));
      id.osVersion = 0xA000;
      id.osBuild = 19045;
      d->basic.pingResult = static_cast<std::uint16_t>(1 + i % 300);
      d->basic.SetCpuLoad(i % 100);
      d->trackingCount = static_cast<std::uint32_t>(i % 17);
      d->secondsOnline = 3600;
      d->secondsOffline = static_cast<std::uint32_t>(i % 600);
      d->plus.diskTotalGb = static_cast<std::uint16_t>(250 + i % 750);
      d->diskInUseGb = static_cast<std::uint16_t>(100 + i % 200);
      d->plus.diskCount = static_cast<std::uint16_t>(1 + i % 4);
      d->devicesInUse = static_cast<std::uint16_t>(i % 3);
      list.push_back(std::move(d));
    }
    return list;
  }();
  return devices;
}

std::string TempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// One stored audit per device in a database file of its own, written once:
// the devices' records point at them as the engine's save leaves them.
struct StoredAudits {
  std::string path = TempPath("qv_html_report_bench.ydb");
  qv::YDB_DataBaseEngine database;
  bool ok = false;

  StoredAudits() {
    std::filesystem::remove(path);
    qv::YDB_DataBaseEngine writer;
    if (qv::CreateStandardDatabase(writer, path, {}) <= 0) return;
    for (const auto& d : Devices()) {
      const std::uint32_t id = d->recordId;
      qv::Audit_Information audit;
      audit.head.time = qv::TimeTag::Pack(qv::DateTime(45000.0 + id % 300));
      audit.head.partitions = static_cast<std::uint8_t>(1 + id % 4);
      audit.head.installableMemoryMB = static_cast<std::uint16_t>(8192 + id % 8);
      audit.head.cores = static_cast<std::uint8_t>(2 + id % 6);
      audit.head.clockMHz = static_cast<std::uint16_t>(2000 + id % 1500);
      audit.head.installDate = 20200101 + id % 28;
      audit.head.logicalProcessors = static_cast<std::int8_t>(4 + id % 8);
      audit.texts[0] = "CPU model " + std::to_string(id % 12);
      audit.texts[1] = "GenuineIntel";
      audit.texts[4] = "Model " + std::to_string(id % 30);
      audit.texts[5] = "Vendor " + std::to_string(id % 7);
      audit.BuildAuditBlock(0x1FF);
      const std::vector<std::uint8_t> record = audit.StoredRecord();
      const std::int64_t locator =
          writer.InsertRecord(qv::kYdbTableAudit, const_cast<std::uint8_t*>(record.data()), record.size());
      if (locator <= 0) return;
      d->auditLocator = static_cast<std::uint64_t>(locator);
      d->auditLength = static_cast<std::uint32_t>(record.size());
    }
    if (writer.Close(false) <= 0) return;
    ok = database.Open(path, false) > 0;
  }
  ~StoredAudits() {
    database.Close(true);
    std::filesystem::remove(path);
  }
};

StoredAudits& Audits() {
  static StoredAudits audits;
  return audits;
}


long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long CurrentRssKb() {
  std::ifstream status("/proc/self/statm");
  long pages = 0, resident = 0;
  status >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_ReportTableCodes(benchmark::State& state) {
  // Audit cache on: every audit stays cached after its first read; off:
  // every audit code reads and parses every device's record again.
  const bool cached = state.range(0) != 0;
  const auto& devices = Devices();
  StoredAudits& stored = Audits();
  if (!stored.ok) {
    state.SkipWithError("stored audits not written");
    return;
  }
  const std::string path = TempPath("qv_html_report_bench.html");
  qv::DatabaseAuditSource source(stored.database, cached ? kDevices : 0);
  qv::AuditReportReader audits(source);
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    qv::HTMLEngine writer;
    writer.Open(path, "Domain report", true, "");
    for (int code : {2, 6, 7, 8, 10, 13, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 34, 35, 41, 45, 46}) {
      qv::ReportingUnit unit(nullptr, &audits, "EUR");
      unit.SplitServers = true;
      unit.ShowRatio = true;
      for (const auto& d : devices) unit.AddRecord(*d, code);
      unit.WriteHTML(writer, code, true);
    }
    writer.WriteLine(writer.FooterText(), false);
    if (writer.Close(false) != 1) state.SkipWithError("report not written");
    bytes = std::filesystem::file_size(path);
  }
  state.counters["devices"] = kDevices;
  state.counters["audit_reads"] = static_cast<double>(source.ReadCount());
  state.counters["page_bytes"] = static_cast<double>(bytes);
  state.counters["peak_rss_MB"] = static_cast<double>(PeakRssKb()) / 1024.0;
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReportTableCodes)->Arg(1)->Arg(0)->ArgName("audit_cache")->Unit(benchmark::kMillisecond);

void BM_DevicePage(benchmark::State& state) {
  const auto& devices = Devices();
  const std::string path = TempPath("qv_html_device_page.html");
  const std::string anchorPath = TempPath("qv_html_device_anchor.bin");
  double pageSeconds = 0, anchorSeconds = 0;
  std::uintmax_t bytes = 0;
  long growthKb = 0;
  for (auto _ : state) {
    const long before = CurrentRssKb();
    auto start = std::chrono::steady_clock::now();
    qv::HTMLEngine writer;
    writer.Open(path, "Devices", true, "");
    writer.WriteTag("table", "ReportContent", true, "", "", "2,0,0,100%");
    writer.WriteCell("Name", 1, true, "");
    writer.WriteCell("Description", 0, true, "");
    writer.WriteCell("Addresses", 0, true, "");
    writer.WriteCell("OS", 2, true, "");
    for (const auto& d : devices) {
      writer.WriteCell(qv::TextTools::EscapeHtml(d->Name()), 1, false, "");
      writer.WriteCell(qv::TextTools::EscapeHtml(d->Description()), 0, false, "");
      writer.WriteCell(qv::TextTools::EscapeHtml(d->plus.identity.IPv4Text() + " " + d->plus.identity.IPv6Text()), 0,
                       false, "");
      writer.WriteCell(qv::TextTools::EscapeHtml(d->plus.identity.OsName()), 2, false, "");
    }
    writer.WriteLine(writer.FooterText(), false);
    if (writer.Close(false) != 1) state.SkipWithError("page not written");
    pageSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    growthKb = std::max(growthKb, CurrentRssKb() - before);

    // The anchor: the same bytes, written with fwrite in 64-KiB blocks.
    state.PauseTiming();
    std::string page;
    {
      std::ifstream in(path, std::ios::binary);
      page.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes = page.size();
    state.ResumeTiming();
    start = std::chrono::steady_clock::now();
    std::FILE* file = std::fopen(anchorPath.c_str(), "wb");
    for (std::size_t at = 0; at < page.size(); at += 65536) {
      std::fwrite(page.data() + at, 1, std::min<std::size_t>(65536, page.size() - at), file);
    }
    std::fclose(file);
    anchorSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["page_ms"] = pageSeconds / runs * 1000;
  state.counters["anchor_ms"] = anchorSeconds / runs * 1000;
  state.counters["ratio"] = anchorSeconds > 0 ? pageSeconds / anchorSeconds : 0;
  state.counters["page_MBps"] = pageSeconds > 0 ? static_cast<double>(bytes) * runs / pageSeconds / 1e6 : 0;
  state.counters["page_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["rss_growth_MB"] = static_cast<double>(growthKb) / 1024.0;
  state.counters["peak_rss_MB"] = static_cast<double>(PeakRssKb()) / 1024.0;
  std::filesystem::remove(path);
  std::filesystem::remove(anchorPath);
}
BENCHMARK(BM_DevicePage)->Unit(benchmark::kMillisecond);

}  // namespace
