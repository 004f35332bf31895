// The settings window's lists over a large model: 50,000 devices and
// 100,000 users that all use the engine's default login.
//
// Figures, each the best of the rounds:
//  - usage_ms: the security page's selection of the default login
//    (ShowLoginDetails: the count, the details and 150,000 usage rows),
//    against usage_plain_ms: CountSecurityObjectUses with the nodes
//    collected and their display names made as strings; ratio_usage (goal
//    within 2);
//  - access_show_ms: showing "_Access control" (the computer names sorted
//    for the name box, DeviceNameRows, and the write-access list of 2,000
//    entries loaded), against access_plain_ms: the device names collected
//    and sorted with std::sort; ratio_access_show (goal within 2);
//  - ignore_apply_ms: 2,000 new ignore entries applied (ApplyIgnoreList,
//    one "PortMap_1" record each, sent as one burst), against
//    ignore_plain_ms: 2,000 plain AppendCommitRecord calls of the same size
//    through one burst (one open and one flush, as an Apply sends them);
//    ratio_ignore_apply (goal within 1.5).
//
// Run: build/bench/settings_lists_bench [rounds] [devices]
// (default 3 rounds, 50,000 devices and twice as many users).
// QV_BENCH_DEVICES sets the devices too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/base/counted_array.h"
#include "common/base/fixed_text.h"
#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "common/records/port_mappings.h"
#include "common/records/security_object.h"
#include "console/framework/row_tree.h"
#include "console/settings/name_list_controls.h"
#include "console/settings/name_list_editor.h"
#include "console/settings/security_page.h"
#include "tests/support/temp_home.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

constexpr int kAccessEntries = 2000;
constexpr int kIgnoreEntries = 2000;

void Build(qv::EngineData& model, int devices) {
  for (int id = 1; id <= devices * 3; ++id) {
    const bool user = id > devices;
    auto node = std::make_unique<qv::DynamicData>(user ? 0 : 1);
    node->recordId = static_cast<uint32_t>(id);
    node->basic.domainId = user ? 0xFFFE : 0xFFFF;
    // Names in mixed case and out of order, so sorting has work to do.
    const int scrambled = (id * 7919) % (devices * 3) + 1;
    node->SetName((id % 3 == 0 ? "PC-" : "pc-") + std::to_string(scrambled));
    model.AppendNode(std::move(node));
  }
  auto login = std::make_unique<qv::SecurityObject>(1);
  login->SetUserNameUtf8("CORP\\audit");
  login->SetPasswordUtf8("secret");
  model.AddLogin(std::move(login));
  model.store.defaultLoginId = 1;
  model.store.highestRecordId = devices * 3 + 1;
  auto& access = model.EnsurePortTable(qv::kPortMapWriteAccess);
  for (int i = 1; i <= kAccessEntries; ++i) {
    access.Add({static_cast<uint32_t>(i), "Console-" + std::to_string((i * 31) % kAccessEntries), false, false},
               false);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  int devices = 50000;
  if (const char* env = std::getenv("QV_BENCH_DEVICES")) devices = std::max(1, std::atoi(env));
  if (argc > 2) devices = std::max(1, std::atoi(argv[2]));

  qv::test::TempHome home;
  qv::EngineData model;
  model.SetDefaults();
  model.senderName = "bench";
  model.store.engineOptions &= ~qv::kEngineOptionWriteAccessDeny;
  Build(model, devices);

  double usage = 1e300, usagePlain = 1e300, show = 1e300, showPlain = 1e300, apply = 1e300, applyPlain = 1e300;
  std::size_t rows = 0;
  for (int round = 0; round < rounds; ++round) {
    {
      qv::RowTree tree;
      const auto start = Clock::now();
      const qv::LoginDetails details = qv::ShowLoginDetails(model, 1, tree);
      usage = std::min(usage, Ms(start));
      rows = static_cast<std::size_t>(details.uses);
    }
    {
      const auto start = Clock::now();
      qv::CountedArray<qv::DynamicData*> nodes;
      qv::CountedArray<qv::MonitorObject*> monitors;
      model.CountSecurityObjectUses(1, qv::kLoginUsesNodes | qv::kLoginUsesMonitors | qv::kLoginUsesResponses, &nodes,
                                    &monitors);
      std::vector<std::string> names;
      names.reserve(nodes.Count());
      for (std::uint32_t i = 0; i < nodes.Count(); ++i) names.push_back(qv::Utf16ToUtf8(nodes[i]->DisplayName(0)));
      usagePlain = std::min(usagePlain, Ms(start));
    }
    {
      const auto start = Clock::now();
      qv::DeviceNameRows targets;
      targets.Fill(model);
      qv::NameListEditor list(qv::kPortMapWriteAccess);
      list.Load(model);
      show = std::min(show, Ms(start));
    }
    {
      const auto start = Clock::now();
      std::vector<std::string> names;
      names.reserve(model.DeviceCount());
      for (const qv::DynamicData* d = model.FirstDevice(); d != nullptr; d = d->Next()) names.push_back(d->Name());
      std::sort(names.begin(), names.end());
      showPlain = std::min(showPlain, Ms(start));
    }
    {
      model.SetPortTable(qv::kPortMapIgnoredDevices, nullptr);
      model.location.commitFile = (home.Path() / ("apply" + std::to_string(round) + "_commit.bdat")).string();
      qv::NameListEditor list(qv::kPortMapIgnoredDevices);
      list.Load(model);
      for (int i = 0; i < kIgnoreEntries; ++i) list.Add("ignored-" + std::to_string(i));
      const auto start = Clock::now();
      const qv::NameListEditor::Applied applied = qv::ApplyIgnoreList(model, list);
      apply = std::min(apply, Ms(start));
      if (applied.records != kIgnoreEntries || applied.failures != 0) {
        std::fprintf(stderr, "ignore apply sent %d records, %d failed\n", applied.records, applied.failures);
        return 1;
      }
    }
    {
      model.location.commitFile = (home.Path() / ("plain" + std::to_string(round) + "_commit.bdat")).string();
      const auto start = Clock::now();
      {
        qv::CommitFileBurst burst = model.CommitBurst();
        for (int i = 0; i < kIgnoreEntries; ++i) {
          const auto payload = qv::PortMappingPayload({static_cast<uint32_t>(i + 1), "ignored-" + std::to_string(i)});
          model.AppendCommitRecord("PortMap_1", payload);
        }
        if (!burst.Finish()) {
          std::fprintf(stderr, "the plain burst was not flushed\n");
          return 1;
        }
      }
      applyPlain = std::min(applyPlain, Ms(start));
    }
  }
  std::printf("devices=%d users=%d usage_rows=%zu\n", devices, devices * 2, rows);
  std::printf("usage_ms=%.2f usage_plain_ms=%.2f ratio_usage=%.2f (goal 2)\n", usage, usagePlain, usage / usagePlain);
  std::printf("access_show_ms=%.2f access_plain_ms=%.2f ratio_access_show=%.2f (goal 2)\n", show, showPlain,
              show / showPlain);
  std::printf("ignore_apply_ms=%.2f ignore_plain_ms=%.2f ratio_ignore_apply=%.2f (goal 1.5)\n", apply, applyPlain,
              apply / applyPlain);
  return 0;
}
