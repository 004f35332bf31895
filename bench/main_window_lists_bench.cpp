// The main window's monitor matrix and event list at scale.
//
// BM_MonitorMatrix fills the matrix of 10,000 devices and users with 200
// monitors (each node has 8) and 5,000 events into a row tree, together with
// the navigation page's summary (one composed message per event). In the
// same run a plain pass computes the same texts without rows or columns:
// the matrix's captions and cell texts (one hash of the events, no tree) and
// the summary's headline and text per event. Counters: both times in ms and
// their ratio (goal: within 3). matrix_plain_ms and summary_ms are the two
// halves of the plain pass, and ratio_matrix_only compares the fill with the
// first half alone, for reference. The fill leaves the monitor cells to be
// computed when asked; read_all_ms is what asking for every cell of every
// row once costs (what a whole-list copy does).
//
// BM_EventList fills the event list of 50,000 feed entries in each of the
// four orders, against a plain pass that sorts the same entries and builds
// the same three texts per shown entry and the heads' captions (ratio goal:
// within 3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/mount/news_list.h"
#include "common/presentation/event_message.h"
#include "common/presentation/model_event_texts.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "console/framework/event_feed_order.h"
#include "console/main_window/event_list_fill.h"
#include "console/main_window/monitor_list_fill.h"
#include "platform/date_time.h"

namespace {

constexpr int kNodes = 10000;
constexpr int kMonitors = 200;
constexpr int kEvents = 5000;
constexpr int kEntries = 50000;

// Rows kept in a vector: what a list model would hold.
class VectorRows : public qv::TreeRowTree {
 public:
  RowId AppendRow(RowId parent, const qv::TreeRowRecord& row) override {
    rows_.push_back({parent, row});
    return static_cast<RowId>(rows_.size() - 1);
  }
  const qv::TreeRowRecord* Row(RowId row) const override { return &rows_[static_cast<size_t>(row)].record; }
  std::vector<RowId> Children(RowId parent) const override {
    std::vector<RowId> out;
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].parent == parent) out.push_back(static_cast<RowId>(i));
    }
    return out;
  }
  void SetCaption(RowId row, const std::string& caption) override { rows_[static_cast<size_t>(row)].record.caption = caption; }
  void SetSecondText(RowId row, const std::string& text) override { rows_[static_cast<size_t>(row)].record.secondText = text; }
  void Clear() override { rows_.clear(); }
  size_t Size() const { return rows_.size(); }

 private:
  struct Entry {
    RowId parent;
    qv::TreeRowRecord record;
  };
  std::vector<Entry> rows_;
};

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::unique_ptr<qv::EngineData> MatrixModel() {
  auto model = std::make_unique<qv::EngineData>();
  for (int m = kMonitors; m >= 1; --m) {
    auto monitor = std::make_unique<qv::MonitorObject>();
    monitor->Image().id = static_cast<int16_t>(m);
    monitor->Image().kind = qv::kMonitorKindPort;
    monitor->SetName("Monitor " + std::to_string(m));
    model->InsertMonitorAtHead(std::move(monitor));
  }
  for (int i = 0; i < kNodes; ++i) {
    auto node = std::make_unique<qv::DynamicData>(static_cast<uint8_t>(i % 10 == 0 ? 0 : 1));
    node->recordId = static_cast<uint32_t>(i + 1);
    node->SetName("node" + std::to_string(i));
    node->basic.domainId = 1;
    node->optionsA |= qv::kDdOptionMonitors;
    node->flags &= ~qv::kDdInheritMonitors;
    for (int k = 0; k < 8; ++k) node->monitorIds[k] = static_cast<int16_t>(1 + (i + k * 25) % kMonitors);
    node->basic.openEvents = static_cast<uint8_t>(i % 2 == 0 ? 1 : 0);
    model->AppendNode(std::move(node));
  }
  for (int e = 0; e < kEvents; ++e) {
    const uint32_t source = static_cast<uint32_t>(1 + (e * 2) % kNodes);
    auto event = std::make_unique<qv::EventObject>(static_cast<uint32_t>(1 + (source - 1) % kMonitors), source, false,
                                                   qv::kMonitorKindPort);
    model->Events().push_back(std::move(event));
  }
  return model;
}

void BM_MonitorMatrix(benchmark::State& state) {
  auto model = MatrixModel();
  VectorRows tree;
  VectorRows summary;
  qv::MonitorListFilter filter;
  const auto width = [](const std::string& text) { return static_cast<int32_t>(text.size() * 6); };
  double fillMs = 0.0;
  double plainMs = 0.0;
  double readMs = 0.0;
  double summaryMs = 0.0;
  size_t rows = 0;
  size_t cells = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const qv::MonitorListFill fill = qv::FillMonitorList(tree, summary, *model, filter, true, 800, width);
    fillMs += Ms(std::chrono::steady_clock::now() - start);
    rows = tree.Size();

    start = std::chrono::steady_clock::now();
    const auto columns = static_cast<int>(fill.columns.All().size());
    cells = 0;
    for (size_t row = 0; row < rows; ++row) {
      for (int column = 3; column < columns; ++column) {
        cells += fill.cells.Text(static_cast<qv::TreeRowTree::RowId>(row), column).empty() ? 0 : 1;
      }
    }
    readMs += Ms(std::chrono::steady_clock::now() - start);

    // The plain pass: the same texts, no rows.
    start = std::chrono::steady_clock::now();
    std::unordered_map<uint64_t, int> counts;
    for (const auto& e : model->Events()) ++counts[(uint64_t{e->MonitorId()} << 32) | e->Source()];
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(kNodes) * 11);
    std::vector<qv::MonitorResponseItem> items;
    for (const qv::DynamicData* node = model->NextNode(nullptr); node != nullptr; node = model->NextNode(node)) {
      qv::CollectNodeMonitors(*model, *node, true, items, true);
      texts.push_back(node->IsUser() ? model->NodeNameWithDomain(node, false) : node->Name());
      texts.push_back(std::to_string(node->basic.openEvents));
      texts.push_back(std::to_string(node->notificationCount));
      for (const auto& item : items) {
        const auto it = counts.find((uint64_t{static_cast<uint16_t>(item.id)} << 32) | node->recordId);
        const int n = it == counts.end() ? 0 : it->second;
        texts.push_back(n == 0 ? "Ok" : n == 1 ? "Error" : "Error (" + std::to_string(n) + ")");
      }
    }
    plainMs += Ms(std::chrono::steady_clock::now() - start);
    benchmark::DoNotOptimize(texts.data());

    // The summary's texts, without rows.
    start = std::chrono::steady_clock::now();
    std::vector<std::string> summaryTexts;
    summaryTexts.reserve(static_cast<size_t>(kEvents) * 2);
    for (const auto& e : model->Events()) {
      const auto message = qv::ComposeEventMessage(*model, *e);
      if (!message) continue;
      summaryTexts.push_back(message->Headline());
      summaryTexts.push_back(message->PlainText());
    }
    summaryMs += Ms(std::chrono::steady_clock::now() - start);
    benchmark::DoNotOptimize(summaryTexts.data());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["fill_ms"] = fillMs / n;
  state.counters["read_all_ms"] = readMs / n;
  state.counters["matrix_plain_ms"] = plainMs / n;
  state.counters["summary_ms"] = summaryMs / n;
  state.counters["ratio_matrix_only"] = plainMs > 0 ? fillMs / plainMs : 0;
  state.counters["plain_ms"] = (plainMs + summaryMs) / n;
  state.counters["ratio"] = plainMs + summaryMs > 0 ? fillMs / (plainMs + summaryMs) : 0;
}
BENCHMARK(BM_MonitorMatrix)->Unit(benchmark::kMillisecond);

void BM_EventList(benchmark::State& state) {
  const int32_t order = static_cast<int32_t>(state.range(0));
  qv::EngineData model;
  for (int i = 0; i < 2000; ++i) {
    auto node = std::make_unique<qv::DynamicData>(static_cast<uint8_t>(1));
    node->recordId = static_cast<uint32_t>(i + 1);
    node->SetName("pc" + std::to_string(i));
    node->basic.domainId = 1;
    model.AppendNode(std::move(node));
  }
  qv::NewsList feed;
  const uint32_t base = qv::TimeTag::Pack(*qv::DateTime::FromCivil({2026, 5, 1}));
  const int32_t kinds[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 20, 30, 4};
  for (int i = 0; i < kEntries; ++i) {
    qv::NewsEntry entry("entry text " + std::to_string(i), base + static_cast<uint32_t>((i * 37) % 7000),
                        i, kinds[i % 12]);
    entry.name = "pc" + std::to_string((i * 7) % 2500);
    feed.entries.push_back(std::move(entry));
  }
  feed.complete = true;
  VectorRows tree;
  qv::EventListFilter filter;
  filter.order = order;
  double fillMs = 0.0;
  double plainMs = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const auto fill = qv::FillEventList(tree, feed, &model, filter);
    fillMs += Ms(std::chrono::steady_clock::now() - start);
    benchmark::DoNotOptimize(fill.shown);

    start = std::chrono::steady_clock::now();
    std::vector<const qv::NewsEntry*> sorted;
    for (const auto& e : feed.entries) sorted.push_back(&e);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [f = qv::EventFeedOrderOf(order)](auto* a, auto* b) { return f(*a, *b); });
    std::vector<std::string> texts;
    std::unordered_map<std::string, size_t> heads;
    for (const qv::NewsEntry* e : sorted) {
      std::string kind;
      int32_t image = 0;
      if (!qv::NewsEntry::KindInfo(e->kind, kind, image)) continue;
      const std::string when = qv::TimeTag::FromRaw(e->time).DateTimeText();
      texts.push_back(order == 0 ? kind + ", " + when : order == 2 ? when : kind);
      texts.push_back(order == 3 ? when : e->name);
      texts.push_back(e->text);
      if (order != 0) heads.emplace(order == 1 ? when : order == 2 ? kind : e->name, heads.size());
    }
    plainMs += Ms(std::chrono::steady_clock::now() - start);
    benchmark::DoNotOptimize(texts.data());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["fill_ms"] = fillMs / n;
  state.counters["plain_ms"] = plainMs / n;
  state.counters["ratio"] = plainMs > 0 ? fillMs / plainMs : 0;
}
BENCHMARK(BM_EventList)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
