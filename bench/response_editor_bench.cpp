// The response editor over a large model: 50,000 devices and 100,000 users
// in ten domains (smaller from the arguments or the environment), built in
// memory.
//
// Figures, each the best of the rounds:
//  - save_ms: saving a program response that 10,000 devices, 10,000 users
//    and 5 domains hold, 2,000 of its device pairings kept (the response
//    taken off every target, the targets added and committed, the kept
//    pairings restored and committed, the response committed), against
//    plain_save_ms: appending the same records to a commit file in one
//    loop, through one open and one flush as a save does (a
//    CommitFileBurst); ratio_save (goal within 2);
//  - test_targets_ms: the Test button's target list of every device
//    (filtered, named and sorted), against plain_sort_ms: a plain sort of
//    the devices' names; ratio_test_targets (goal within 2).
//
// Run: build/bench/response_editor_bench [devices users [rounds]]
//      (default 50000 100000 3; or QV_RESPONSE_BENCH_DEVICES,
//      QV_RESPONSE_BENCH_USERS, QV_RESPONSE_BENCH_ROUNDS).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_sizes.h"
#include "common/base/fixed_text.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/monitor_object.h"
#include "common/records/pairings.h"
#include "common/records/response_object.h"
#include "console/editors/model_editor_host.h"
#include "console/editors/monitor_test_run.h"
#include "console/editors/response_editor.h"
#include "console/framework/console_services.h"
#include "console/lists/v_list_view_handler.h"
#include "tests/support/whole_list_commits.h"

namespace {

using qv::bench::MillisecondsSince;
using qv::bench::SizeFrom;
using qv::bench::SteadyClock;

constexpr int kDomains = 10;
constexpr int kSaveTargets = 10000;
constexpr int kSaveDomains = 5;
constexpr int kPairings = 2000;
constexpr std::int16_t kMonitorId = 1;
constexpr std::int16_t kResponseId = 1;
constexpr std::uint32_t kFirstUserId = 1000000;

class QuietMessages : public qv::MessageBoxService {
 public:
  qv::MessageResult Show(const std::string&, const std::string&, qv::MessageButtons, qv::MessageIcon) override {
    return qv::MessageResult::kYes;
  }
};

bool SaveTarget(std::uint32_t id, int devices, int users) {
  return (id >= 1 && id <= static_cast<std::uint32_t>(std::min(kSaveTargets, devices))) ||
         (id >= kFirstUserId && id < kFirstUserId + static_cast<std::uint32_t>(std::min(kSaveTargets, users)));
}

// Every device answers pings (the Test list offers it); the save's targets
// already hold the response, the first devices hold the monitor too and
// pair the two.
void BuildModel(qv::EngineData& model, int devices, int users, const std::string& commitFile) {
  model.store.engineOptions &= ~qv::kEngineOptionWriteAccessDeny;
  model.senderName = "bench";
  model.location.commitFile = commitFile;
  model.SetPairingChain(std::make_unique<qv::Pairings>(0));
  for (int d = 1; d <= kDomains; ++d) {
    auto domain = std::make_unique<qv::DomainWorkGroup>("domain" + std::to_string(d), static_cast<std::int16_t>(d), nullptr);
    if (d <= kSaveDomains) domain->AddResponseId(kResponseId);
    model.AppendDomain(std::move(domain));
  }
  const auto add = [&](std::uint8_t type, std::uint32_t id, const std::string& name, int domain) {
    auto node = std::make_unique<qv::DynamicData>(type);
    node->recordId = node->basic.recordId = id;
    node->SetName(name);
    node->basic.domainId = static_cast<std::uint16_t>(domain);
    node->basic.pingResult = 5;
    if (SaveTarget(id, devices, users)) node->AddResponseId(kResponseId);
    if (type != 0 && id <= static_cast<std::uint32_t>(kPairings)) node->AddMonitorId(kMonitorId);
    model.AppendNode(std::move(node));
  };
  // Names out of order, so that the sorts have work to do.
  for (int i = 0; i < devices; ++i) {
    add(1, static_cast<std::uint32_t>(i + 1), "pc-" + std::to_string((i * 7919) % devices), i % kDomains + 1);
  }
  for (int i = 0; i < users; ++i) add(0, kFirstUserId + static_cast<std::uint32_t>(i), "user" + std::to_string(i), i % kDomains + 1);
  for (int i = 1; i <= std::min(kPairings, devices); ++i) {
    qv::Pairings::Add(model.PairingChain(), i, false, kResponseId, kMonitorId);
  }
  auto port = std::make_unique<qv::MonitorObject>();
  port->Image().id = kMonitorId;
  port->Image().kind = qv::kMonitorKindPort;
  port->Image().revision = 1;
  port->SetName("Web");
  port->SetPort(0, 80, true);
  model.InsertMonitorAtHead(std::move(port));
  auto program = std::make_unique<qv::ResponseObject>();
  program->Image().id = kResponseId;
  program->Image().kind = qv::kResponseKindProcess;
  program->Image().revision = 1;
  program->Image().occurrence = 1;
  program->Image().options = qv::kResponseTriggerOccurrence | qv::kResponseApprovedPairsOnly;
  program->SetName("Restart");
  program->SetProcess("/usr/bin/true", "/tmp", "%device");
  model.InsertResponseAtHead(std::move(program));
  model.store.highestMonitorId = kMonitorId;
  model.store.highestResponseId = kResponseId;
}

qv::TreeRowTree::RowId ResponseRow(qv::ResponseEditor& editor, std::int16_t id) {
  for (const auto row : editor.ResponseTree().AllRows()) {
    if (editor.ResponseTree().Level(row) == 2 && editor.ResponseTree().Row(row)->id == id) return row;
  }
  return qv::TreeRowTree::kNoRow;
}

}  // namespace

int main(int argc, char** argv) {
  const int devices = SizeFrom(argc, argv, 1, "QV_RESPONSE_BENCH_DEVICES", 50000);
  const int users = SizeFrom(argc, argv, 2, "QV_RESPONSE_BENCH_USERS", 100000);
  const int rounds = SizeFrom(argc, argv, 3, "QV_RESPONSE_BENCH_ROUNDS", 3);
  const std::filesystem::path folder = qv::bench::BenchFolder("response_editor_bench");

  double save = 1e30, plainSave = 1e30, targets = 1e30, plainSort = 1e30;
  for (int round = 0; round < rounds; ++round) {
    const std::string commitFile = (folder / ("r" + std::to_string(round) + "_commit.bdat")).string();
    qv::EngineData model;
    BuildModel(model, devices, users, commitFile);
    QuietMessages messages;
    qv::ModelEditorHost host(model, messages);
    qv::ResponseEditor editor(host);

    // The save: Edit, through the pages to Targets, the same targets kept.
    editor.ShowOverview();
    editor.SelectRow(ResponseRow(editor, kResponseId));
    editor.StartEdit(false);
    while (editor.Page() != qv::ResponsePage::kTargets && editor.Next().passed) {
    }
    qv::RowTree& tree = editor.TargetTree();
    for (const auto row : tree.AllRows()) {
      const auto value = static_cast<std::uint32_t>(tree.Row(row)->id);
      const bool domain = (value & qv::kTargetDomainBit) != 0;
      const bool wanted = domain ? (value & 0xFFFF) >= 1 && (value & 0xFFFF) <= kSaveDomains
                                 : SaveTarget(value, devices, users);
      tree.SetCheckState(row, wanted ? qv::RowCheckState::kChecked : qv::RowCheckState::kUnchecked);
    }
    auto start = SteadyClock::now();
    editor.Next();
    save = std::min(save, MillisecondsSince(start));
    int kept = 0;
    for (int i = 1; i <= std::min(kPairings, devices); ++i) {
      kept += qv::Pairings::Contains(model.PairingChain(), i, false, kResponseId, kMonitorId) ? 1 : 0;
    }

    const std::string plainFile = (folder / ("p" + std::to_string(round) + "_commit.bdat")).string();
    model.location.commitFile = plainFile;
    start = SteadyClock::now();
    {
      qv::CommitFileBurst burst(plainFile);
      for (const qv::DynamicData* n = model.FirstDevice(); n != nullptr; n = n->Next()) {
        if (SaveTarget(n->recordId, devices, users)) qv::test::CommitWholeNodeMonitors(model, *n);
      }
      for (const qv::DynamicData* n = model.FirstUser(); n != nullptr; n = n->Next()) {
        if (SaveTarget(n->recordId, devices, users)) qv::test::CommitWholeNodeMonitors(model, *n);
      }
      for (int d = 1; d <= kSaveDomains; ++d) {
        qv::test::CommitWholeDomainMonitors(model, *model.FindDomain(static_cast<std::int16_t>(d)));
      }
      qv::test::CommitWholePairings(model);
      const auto bytes = model.FindResponse(kResponseId, false)->ToBytes();
      model.AppendCommitRecord("Response", bytes.data(), bytes.size());
    }
    plainSave = std::min(plainSave, MillisecondsSince(start));

    // The Test list against a plain sort of the same names.
    start = SteadyClock::now();
    const std::vector<qv::TestTarget> list = qv::TestTargetList(model, false);
    targets = std::min(targets, MillisecondsSince(start));
    start = SteadyClock::now();
    std::vector<std::string> names;
    for (const qv::DynamicData* n = model.FirstDevice(); n != nullptr; n = n->Next()) {
      names.push_back(qv::Utf16ToUtf8(n->DisplayName(0)));
    }
    std::sort(names.begin(), names.end());
    plainSort = std::min(plainSort, MillisecondsSince(start));
    std::printf("round=%d commits=%zu kept_pairings=%d test_targets=%zu names=%zu\n", round, editor.Commits().size(),
                kept, list.size(), names.size());
  }
  std::printf("devices=%d users=%d rounds=%d\n", devices, users, rounds);
  std::printf("save_ms=%.2f plain_save_ms=%.2f ratio_save=%.2f (goal within 2)\n", save, plainSave, save / plainSave);
  std::printf("test_targets_ms=%.2f plain_sort_ms=%.2f ratio_test_targets=%.2f (goal within 2)\n", targets, plainSort,
              targets / plainSort);
  std::printf("peak_rss_mb=%.1f\n", qv::bench::PeakRssMb());
  return 0;
}
