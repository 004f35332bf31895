// data_analysis_bench: two reports of the data analysis window, each a
// report with a group per record, against a plain pass in the same run.
//   - "Purchase value" over 50,000 devices of distinct values (50,000
//     groups of one member);
//   - "Uptime" over 100,000 users (a few bands of many members, every
//     member text formatted).
// The plain pass computes the same group keys, group captions and member
// texts into a hash map without rows; the report adds the rows, counts,
// captions and sorts them. Goal: each report within 3 times its plain pass
// (groups found through maps, never by a walk over the groups).
//
// Sizes: data_analysis_bench [DEVICES [USERS]], or the environment's
// QV_ANALYSIS_BENCH_DEVICES and QV_ANALYSIS_BENCH_USERS.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_sizes.h"
#include "common/base/format_tools.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/row_tree.h"
#include "console/lists/model_list_settings.h"
#include "console/reports/data_analysis.h"

namespace {

using qv::bench::BestOf;
using qv::bench::SizeFrom;

void Populate(qv::EngineData& model, int devices, int users) {
  model.store.engineOptions &= ~qv::kEngineOptionWriteAccessDeny;
  for (int d = 1; d <= 20; ++d) {
    model.AppendDomain(std::make_unique<qv::DomainWorkGroup>("domain" + std::to_string(d), d, nullptr));
  }
  qv::DynamicData::ReserveNodes(static_cast<std::size_t>(devices + users));
  const auto add = [&](std::uint8_t type, int i, const char* prefix) {
    auto node = std::make_unique<qv::DynamicData>(type);
    node->recordId = static_cast<std::uint32_t>(1000 + i);
    node->SetName(prefix + std::to_string(i));
    node->basic.domainId = static_cast<std::uint16_t>(1 + i % 20);
    node->basic.pingResult = static_cast<std::uint16_t>(1 + i % 40);
    return model.AppendNode(std::move(node));
  };
  for (int i = 0; i < devices; ++i) {
    // Distinct values, in no order.
    add(1, i, "pc-")->purchaseValue = 100 + static_cast<std::uint32_t>((static_cast<long long>(i) * 7919) % devices);
  }
  for (int i = 0; i < users; ++i) {
    qv::DynamicData* user = add(0, devices + i, "user-");
    user->secondsOnline = static_cast<std::uint32_t>((i * 37) % 10001);
    user->secondsOffline = 10000 - user->secondsOnline % 10001;
  }
  model.RebuildNodeIndex();
}

struct PlainGroup {
  std::string caption;
  std::vector<std::string> members;
};

// What the purchase value report computes, without rows.
std::size_t PlainPurchaseValues(qv::EngineData& model, const std::string& currency) {
  std::unordered_map<std::int32_t, PlainGroup> groups;
  for (const qv::DynamicData* d = model.FirstDevice(); d != nullptr; d = d->Next()) {
    if (!d->IsOnline() || d->purchaseValue == 0) continue;
    PlainGroup& group = groups[static_cast<std::int32_t>(d->purchaseValue)];
    if (group.caption.empty()) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", static_cast<double>(d->purchaseValue));
      group.caption = text + (" " + currency);
    }
    group.members.push_back(d->Name());
  }
  return groups.size();
}

// What the uptime report computes, without rows.
std::size_t PlainUptime(qv::EngineData& model) {
  std::unordered_map<std::int32_t, PlainGroup> groups;
  for (const qv::DynamicData* u = model.FirstUser(); u != nullptr; u = u->Next()) {
    if (!u->IsOnline()) continue;
    const double up = u->secondsOnline;
    const double percent = qv::FormatTools::Percent(up, up + u->secondsOffline);
    const qv::UptimeBand band = qv::UptimeBandOf(percent);
    PlainGroup& group = groups[band.id];
    if (group.caption.empty()) group.caption = band.caption;
    group.members.push_back(u->Name() + qv::UptimePercentText(percent));
  }
  return groups.size();
}

}  // namespace

int main(int argc, char** argv) {
  const int devices = SizeFrom(argc, argv, 1, "QV_ANALYSIS_BENCH_DEVICES", 50000);
  const int users = SizeFrom(argc, argv, 2, "QV_ANALYSIS_BENCH_USERS", 100000);
  qv::EngineData model;
  Populate(model, devices, users);
  qv::ModelListSettings settings(&model);
  settings.currency = "EUR";
  qv::RowTree result;
  qv::DataAnalysis analysis(settings, result);
  constexpr int kRounds = 3;

  std::size_t plainGroups = 0;
  const double plainValues = BestOf(kRounds, [&] { plainGroups = PlainPurchaseValues(model, settings.currency); });
  const double reportValues = BestOf(kRounds, [&] { analysis.RunReport(qv::kReportPurchaseValue); });
  std::printf("report=purchase-value devices=%d groups=%d members=%d plain_groups=%zu report_ms=%.1f plain_ms=%.1f "
              "ratio=%.2f goal=3\n",
              devices, analysis.Groups(), analysis.Members(), plainGroups, reportValues, plainValues,
              reportValues / plainValues);

  const double plainBands = BestOf(kRounds, [&] { plainGroups = PlainUptime(model); });
  const double reportBands = BestOf(kRounds, [&] { analysis.RunReport(qv::kReportUserUptime); });
  std::printf("report=uptime users=%d groups=%d members=%d plain_groups=%zu report_ms=%.1f plain_ms=%.1f "
              "ratio=%.2f goal=3\n",
              users, analysis.Groups(), analysis.Members(), plainGroups, reportBands, plainBands,
              reportBands / plainBands);
  return 0;
}
