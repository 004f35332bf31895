// The audit: a full audit of the recorded machine "pc1" and of this Linux
// machine (the local provider: /proc, /sys, dpkg's status file) through the
// InterfaceAudit export of libpernsoll.so (bound from beside the program as
// the engine binds it, every switch on, InterfaceCleanAudit after each), and
// the item list of a large result (3,000 products, 300 services, 500
// processes, 200 hot fixes) encoded and decoded, each against a plain copy
// of the same bytes in the same run.
//
// Counters: audits_per_s, peak_rss_kb (the process's peak resident set after
// the audits); bytes (the item list's size), ratio_to_copy
// (seconds per encode or decode / seconds per plain copy of the list's
// bytes, measured in alternation).
//
// Run: build/bench/audit_bench [--benchmark_filter=...]. The recorded
// machines are read from the source tree (QV_SOURCE_DIR, else the tree the
// benchmark was compiled from).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/connectors/interface_binder.h"
#include "common/connectors/interface_boundary.h"
#include "common/records/audit_item_list.h"
#include "common/records/audit_records.h"
#include "tests/support/source_folder.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::filesystem::path RecordedFolder() {
  return qv::test::SourceFolder() / "tests" / "data" / "wmi";
}

double PeakRssKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss);
}

// Full audits of `target` (null: this machine), every switch on.
void AuditRuns(benchmark::State& state, const char16_t* target) {
  ::setenv("QUORVANTIS_WMI_RECORDED", RecordedFolder().c_str(), 1);
  ::setenv("QUORVANTIS_WMI_NO_REMOTE", "1", 1);
  qv::InterfaceAuditFn audit = nullptr;
  qv::InterfaceCleanAuditFn clean = nullptr;
  qv::LibraryHandle handle = qv::BindAuditInterface(&audit, &clean);
  if (handle == nullptr) {
    state.SkipWithError("libpernsoll.so could not be bound");
    return;
  }
  int64_t audits = 0;
  for (auto _ : state) {
    qv::WMI_AuditInterface request{};
    request.target = target;
    request.computerName = target;
    request.ipv4 = 0xC0A80114;  // 192.168.1.20
    for (uint8_t& s : request.switches) s = 1;
    const int32_t result = audit(&request);
    clean(&request);
    if (result != 1) {
      state.SkipWithError(("InterfaceAudit answered " + std::to_string(result)).c_str());
      break;
    }
    ++audits;
  }
  state.counters["audits_per_s"] = benchmark::Counter(static_cast<double>(audits), benchmark::Counter::kIsRate);
  state.counters["peak_rss_kb"] = PeakRssKb();
  qv::UnbindAuditInterface(handle);
}

void BM_AuditPc1(benchmark::State& state) { AuditRuns(state, u"pc1"); }
BENCHMARK(BM_AuditPc1)->Unit(benchmark::kMillisecond);

void BM_AuditThisMachine(benchmark::State& state) { AuditRuns(state, nullptr); }
BENCHMARK(BM_AuditThisMachine)->Unit(benchmark::kMillisecond);

char* Text(const std::string& text) { return qv::NewAuditText(text); }

std::unique_ptr<qv::PK_WMI_Common> LargeResult() {
  auto common = std::make_unique<qv::PK_WMI_Common>();
  for (int i = 0; i < 3000; ++i) {
    auto* p = new qv::PK_WMI_Software();
    p->description = Text("Product number " + std::to_string(i) + " (x64)");
    p->installDate = Text("20240311");
    p->vendor = Text("Vendor " + std::to_string(i % 97));
    p->version = Text(std::to_string(i % 13) + ".2." + std::to_string(i));
    p->next = common->software;
    common->software = p;
  }
  for (int i = 0; i < 300; ++i) {
    auto* s = new qv::PK_WMI_Services();
    s->caption = Text("Service " + std::to_string(i));
    s->description = Text("Provides the functions of service number " + std::to_string(i) + " to the system.");
    s->displayName = Text("Display name " + std::to_string(i));
    s->startName = Text("LocalSystem");
    s->next = common->services;
    common->services = s;
  }
  for (int i = 0; i < 500; ++i) {
    auto* p = new qv::PK_WMI_Process();
    p->caption = Text("process" + std::to_string(i) + ".exe");
    p->executablePath = Text("C:\\Program Files\\Vendor\\process" + std::to_string(i) + ".exe");
    p->commandLine = Text("-k netsvcs -p " + std::to_string(i));
    p->next = common->processes;
    common->processes = p;
  }
  for (int i = 0; i < 200; ++i) {
    auto* q = new qv::PK_WMI_QFE();
    q->description = Text("Security Update");
    q->hotFixId = Text("KB50" + std::to_string(10000 + i));
    q->installDate = Text("3/11/2024");
    q->next = common->hotFixes;
    common->hotFixes = q;
  }
  return common;
}

void CopyCounters(benchmark::State& state, double work, double copies, size_t bytes) {
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["ratio_to_copy"] = copies > 0 ? work / copies : 0;
}

// Seconds for one plain copy of `bytes` into a fresh buffer.
double PlainCopy(const std::vector<uint8_t>& bytes) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<uint8_t> copy(bytes.size());
  std::memcpy(copy.data(), bytes.data(), bytes.size());
  benchmark::DoNotOptimize(copy.data());
  return Seconds(start);
}

void BM_ItemListEncode(benchmark::State& state) {
  const std::unique_ptr<qv::PK_WMI_Common> result = LargeResult();
  std::vector<uint8_t> bytes = qv::EncodeAuditItemList(*result, 0x1FF);
  double work = 0;
  double copies = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bytes = qv::EncodeAuditItemList(*result, 0x1FF);
    benchmark::DoNotOptimize(bytes.data());
    work += Seconds(start);
    copies += PlainCopy(bytes);
  }
  CopyCounters(state, work, copies, bytes.size());
}
BENCHMARK(BM_ItemListEncode)->Unit(benchmark::kMillisecond);

void BM_ItemListDecode(benchmark::State& state) {
  const std::vector<uint8_t> bytes = qv::EncodeAuditItemList(*LargeResult(), 0x1FF);
  double work = 0;
  double copies = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    qv::AuditItemListRead read = qv::ReadAuditItemList(bytes);
    benchmark::DoNotOptimize(read.common.get());
    read.common.reset();
    work += Seconds(start);
    copies += PlainCopy(bytes);
  }
  CopyCounters(state, work, copies, bytes.size());
}
BENCHMARK(BM_ItemListDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
