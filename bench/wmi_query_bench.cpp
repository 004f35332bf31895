// WQL queries over a recorded class of 10,000 Win32_Process instances (one
// file of object texts, page cache warm), answered as a query answers them:
// the class's file read through the object-text reader, each instance
// tested and projected by the evaluator, each answer rendered as its object
// text. Measured without a condition (SELECT *) and with one (a select list
// and a WHERE that keeps about a quarter), each against reading the class's
// file alone in the same run.
//
// Counters: objects_per_s (instances of the class gone through per second),
// answered (objects answered per run) and ratio_to_read (seconds per query /
// seconds to read the file alone, measured in alternation with the queries:
// the floor a query is held to).
//
// A query runs through one QueryRunner: in process (the evaluator over the
// class read from its file), and through the interface library's QueryWMI
// export, bound from libpernsoll.so beside the program as the programs bind
// it, against the recorded machine "pc1" whose folder holds the class file
// (QUORVANTIS_WMI_RECORDED names the recorded-machines folder): the whole
// request, with the session, the provider reading the file, the evaluator,
// each object's text and the result list, and CleanMemory after each call.
// A build whose library cannot answer from the recorded machine reports the
// export's answer as the benchmark's error.
//
// Run: build/bench/wmi_query_bench [--benchmark_filter=...].
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "bench/bench_files.h"
#include "common/base/fixed_text.h"
#include "common/connectors/interface_binder.h"
#include "common/connectors/interface_boundary.h"
#include "interface_library/wmi/wmi_object_text_reader.h"
#include "interface_library/wmi/wmi_object_text_renderer.h"
#include "interface_library/wmi/wmi_query_enumerator.h"
#include "interface_library/wmi/wmi_schema.h"

namespace {

constexpr int kInstances = 10000;
const char* const kAll = "SELECT * FROM Win32_Process";
const char* const kWhere =
    "SELECT Name, ProcessId, WorkingSetSize FROM Win32_Process WHERE Priority > 8 AND Name LIKE 'svc%'";

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The recorded machines' folder: a folder per machine, under it a folder per
// namespace part, a file per class.
const std::filesystem::path& RecordedFolder() {
  static const std::filesystem::path folder = qv::bench::BenchFolder("wmi_query_bench") / "recorded";
  return folder;
}

// The class file of the recorded machine "pc1", written once per process.
const std::string& ClassFile() {
  static const std::string path = [] {
    const qv::WmiClassDefinition& process = *qv::WmiSchema::Standard().Find("Win32_Process");
    const std::filesystem::path folder = RecordedFolder() / "pc1" / "root" / "cimv2";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "Win32_Process.mof").string();
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < kInstances; ++i) {
      qv::WmiObject object = process.SpawnInstance();
      const std::string name = (i % 2 ? "svc" : "app") + std::to_string(i) + ".exe";
      object.Put("Caption", qv::WmiValue::Text(name));
      object.Put("CommandLine", qv::WmiValue::Text("\"C:\\Program Files\\App\\" + name + "\" --run " + std::to_string(i)));
      object.Put("CreationClassName", qv::WmiValue::Text("Win32_Process"));
      object.Put("CreationDate", qv::WmiValue::Text("20240115093000.123456+060"));
      object.Put("CSName", qv::WmiValue::Text("PC1"));
      object.Put("Description", qv::WmiValue::Text(name));
      object.Put("ExecutablePath", qv::WmiValue::Text("C:\\Program Files\\App\\" + name));
      object.Put("Handle", qv::WmiValue::Text(std::to_string(1000 + i)));
      object.Put("HandleCount", qv::WmiValue::Signed(100 + i % 900));
      object.Put("KernelModeTime", qv::WmiValue::Text(std::to_string(31250000LL * (i % 50))));
      object.Put("Name", qv::WmiValue::Text(name));
      object.Put("ParentProcessId", qv::WmiValue::Signed(4));
      object.Put("Priority", qv::WmiValue::Signed(i % 4 == 0 ? 4 : (i % 4 == 1 ? 13 : 8)));
      object.Put("ProcessId", qv::WmiValue::Signed(1000 + i));
      object.Put("SessionId", qv::WmiValue::Signed(i % 3));
      object.Put("ThreadCount", qv::WmiValue::Signed(1 + i % 64));
      object.Put("UserModeTime", qv::WmiValue::Text(std::to_string(156250000LL * (i % 20))));
      object.Put("VirtualSize", qv::WmiValue::Text(std::to_string(4294967296LL + i)));
      object.Put("WindowsVersion", qv::WmiValue::Text("10.0.19045"));
      object.Put("WorkingSetSize", qv::WmiValue::Text(std::to_string(2633728LL + 4096LL * i)));
      out << qv::RenderWmiObjectText(object) << "\n";
    }
    return file;
  }();
  return path;
}

std::vector<qv::WmiObject> ReadClass() {
  auto objects = qv::ReadWmiObjectFile(*qv::PosixFileSystem(), ClassFile());
  if (!objects) throw std::runtime_error(objects.GetStatus().Text());
  return std::move(*objects);
}

// Answers a query over the class file; the number of object texts made.
using QueryRunner = std::function<size_t(const std::string& query)>;

// In process: the file read, the evaluator over it, each answer rendered.
size_t RunInProcess(const std::string& text) {
  std::optional<qv::WqlQuery> query;
  std::string detail;
  if (qv::ParseWqlForExecQuery("WQL", text, query, detail) != qv::kWbemSNoError) throw std::runtime_error(detail);
  auto objects = std::make_shared<const std::vector<qv::WmiObject>>(ReadClass());
  qv::WmiQueryEnumerator enumerator(std::move(objects), std::move(*query));
  size_t answered = 0;
  qv::WmiObject object;
  while (enumerator.Next(object) == qv::kWbemSNoError) {
    benchmark::DoNotOptimize(qv::RenderWmiObjectText(object));
    ++answered;
  }
  return answered;
}

// Through the export: one QueryWMI call on a fresh record, its result list
// counted, then CleanMemory.
class ExportRunner {
 public:
  ExportRunner() {
    ::setenv("QUORVANTIS_WMI_RECORDED", RecordedFolder().c_str(), 1);
    handle_ = qv::BindWmiInterface(&launch_, &query_, &clean_);
    if (handle_ == nullptr) throw std::runtime_error("libpernsoll.so cannot be bound beside the program");
  }
  ~ExportRunner() { qv::UnbindWmiInterface(handle_); }

  size_t operator()(const std::string& text) const {
    const std::u16string query = qv::Utf8ToUtf16(text);
    qv::WMI_Interface request{};
    request.queryKind = 1;
    request.queryOrPath = query.c_str();
    request.namespacePath = u"\\\\pc1\\root\\cimv2";
    const int32_t answer = query_(&request);
    size_t answered = 0;
    for (const qv::ResultNode* node = request.results; node != nullptr; node = node->next) ++answered;
    const std::string log = qv::Utf16ToUtf8(qv::WideTextView(request.log));
    clean_(&request, 1, 1);
    if (answer < 0) {
      throw std::runtime_error(fmt::format("QueryWMI answered 0x{:08X}: {}", static_cast<uint32_t>(answer), log));
    }
    return answered;
  }

 private:
  qv::LibraryHandle handle_ = nullptr;
  qv::LaunchWMIControlFn launch_ = nullptr;
  qv::QueryWMIFn query_ = nullptr;
  qv::CleanMemoryFn clean_ = nullptr;
};

size_t RunThroughExport(const std::string& text) {
  static const ExportRunner runner;
  return runner(text);
}

void BM_ReadClassFile(benchmark::State& state) {
  ClassFile();
  for (auto _ : state) benchmark::DoNotOptimize(ReadClass());
  state.counters["objects_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kInstances,
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadClassFile)->Unit(benchmark::kMillisecond);

// Each round reads the class's file alone, then runs the query: both under
// the same conditions (the same heap, the same page cache).
void RunQueryBenchmark(benchmark::State& state, const QueryRunner& runner, const std::string& query) {
  ClassFile();
  double readTotal = 0;
  double queryTotal = 0;
  size_t answered = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ReadClass());
    readTotal += Seconds(start);
    state.ResumeTiming();
    start = std::chrono::steady_clock::now();
    try {
      answered = runner(query);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    queryTotal += Seconds(start);
  }
  state.counters["objects_per_s"] = static_cast<double>(state.iterations()) * kInstances / queryTotal;
  state.counters["answered"] = static_cast<double>(answered);
  state.counters["ratio_to_read"] = queryTotal / readTotal;
}

BENCHMARK_CAPTURE(RunQueryBenchmark, in_process_select_all, QueryRunner(RunInProcess), kAll)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunQueryBenchmark, in_process_where, QueryRunner(RunInProcess), kWhere)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunQueryBenchmark, export_select_all, QueryRunner(RunThroughExport), kAll)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunQueryBenchmark, export_where, QueryRunner(RunThroughExport), kWhere)
    ->Unit(benchmark::kMillisecond);

}  // namespace
