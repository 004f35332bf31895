// The model at 100,000 nodes: FindNode through the id index (no start) and
// by a walk (from a start), a walk over every node with NextNode, a node
// selection; and commit appends per second with several threads appending to
// one commit file (each append opens, locks, writes and closes the file).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"

namespace {

constexpr std::uint32_t kNodes = 100000;

qv::EngineData& Model() {
  static qv::EngineData* model = [] {
    auto* m = new qv::EngineData();
    for (std::uint32_t id = 1; id <= kNodes; ++id) {
      // Nine devices to one user, as in a typical network.
      auto node = std::make_unique<qv::DynamicData>(id % 10 == 0 ? 0 : 1);
      node->recordId = id;
      node->basic.domainId = 0xFFFF;
      m->AppendNode(std::move(node));
    }
    return m;
  }();
  return *model;
}

void BM_FindNodeIndexed(benchmark::State& state) {
  qv::EngineData& model = Model();
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> pick(1, kNodes);
  for (auto _ : state) benchmark::DoNotOptimize(model.FindNode(nullptr, pick(random), true));
}
BENCHMARK(BM_FindNodeIndexed);

void BM_FindNodeMissing(benchmark::State& state) {
  qv::EngineData& model = Model();
  for (auto _ : state) benchmark::DoNotOptimize(model.FindNode(nullptr, kNodes + 5, true));
}
BENCHMARK(BM_FindNodeMissing);

// From a start the lookup walks the chain (and the cache catches repeats).
void BM_FindNodeFromStartWalk(benchmark::State& state) {
  qv::EngineData& model = Model();
  std::uint32_t id = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(model.FindNode(model.FirstDevice(), id, false));
    id = id % 1000 + 1;
  }
}
BENCHMARK(BM_FindNodeFromStartWalk);

void BM_WalkAllNodes(benchmark::State& state) {
  qv::EngineData& model = Model();
  for (auto _ : state) {
    std::size_t count = 0;
    for (const qv::DynamicData* n = model.NextNode(nullptr); n != nullptr; n = model.NextNode(n)) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_WalkAllNodes)->Unit(benchmark::kMillisecond);

void BM_SelectComputers(benchmark::State& state) {
  qv::EngineData& model = Model();
  for (auto _ : state) {
    qv::CountedArray<qv::DynamicData*> list;
    benchmark::DoNotOptimize(model.SelectNodes(&list, 0, qv::kSelectComputers | qv::kSelectUsers));
  }
}
BENCHMARK(BM_SelectComputers)->Unit(benchmark::kMillisecond);

std::string CommitPath() {
  static const std::string path = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "qv-commit-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) std::abort();
    return folder + "/bench_commit.bdat";
  }();
  return path;
}

void BM_CommitAppend(benchmark::State& state) {
  const std::string path = CommitPath();
  const std::uint8_t payload[qv::kNodeValues2PayloadSize] = {};
  const auto record = qv::BuildCommitRecord(qv::kCommitNodeValues2, "bench", payload);
  for (auto _ : state) {
    if (qv::AppendToCommitFile(path, record).code != qv::kCommitAppended) state.SkipWithError("append failed");
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    std::error_code error;
    std::filesystem::remove(path, error);
  }
}
BENCHMARK(BM_CommitAppend)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
