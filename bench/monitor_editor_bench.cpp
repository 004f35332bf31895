// The monitor editor over a large model: 50,000 devices and 100,000 users
// in ten domains (a smaller model from the arguments), built in memory.
//
// Figures, each the best of the rounds:
//  - targets_fill_ms: the Targets page of a user monitor (every domain and
//    user row built with its caption and check box, the caption counted),
//    against plain_fill_ms: a plain walk that makes the same captions as
//    strings; ratio_targets_fill (goal within 3);
//  - targets_click_ms: one click in that tree (the domain inheritance
//    marked again over every row and the caption recounted), against
//    plain_click_ms: a plain walk over the users that decides the same
//    (checked domain, inheriting member); ratio_targets_click (goal within
//    1.5);
//  - save_ms: saving a port monitor on 10,000 devices and 5 domains (taken
//    off every target, the targets added and committed, the monitor
//    committed), against plain_save_ms: appending the same records to a
//    commit file in one loop, through one open and one flush as a save
//    does (a CommitFileBurst); ratio_save (goal within 2).
//
// Run: build/bench/monitor_editor_bench [devices users [rounds]]
//      (default 50000 100000 3).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "common/base/fixed_text.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/monitor_object.h"
#include "common/records/pairings.h"
#include "console/editors/model_editor_host.h"
#include "console/editors/monitor_editor.h"
#include "console/framework/console_services.h"
#include "console/lists/v_list_view_handler.h"
#include "tests/support/whole_list_commits.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

constexpr int kDomains = 10;
constexpr int kSaveTargets = 10000;
constexpr int kSaveDomains = 5;

class QuietMessages : public qv::MessageBoxService {
 public:
  qv::MessageResult Show(const std::string&, const std::string&, qv::MessageButtons, qv::MessageIcon) override {
    return qv::MessageResult::kYes;
  }
};

void BuildModel(qv::EngineData& model, int devices, int users, const std::string& commitFile) {
  model.store.engineOptions &= ~qv::kEngineOptionWriteAccessDeny;
  model.senderName = "bench";
  model.location.commitFile = commitFile;
  model.SetPairingChain(std::make_unique<qv::Pairings>(0));
  for (int d = 1; d <= kDomains; ++d) {
    model.AppendDomain(std::make_unique<qv::DomainWorkGroup>("domain" + std::to_string(d), static_cast<std::int16_t>(d), nullptr));
  }
  const auto add = [&](std::uint8_t type, std::uint32_t id, const std::string& name, int domain, bool inherit) {
    auto node = std::make_unique<qv::DynamicData>(type);
    node->recordId = node->basic.recordId = id;
    node->SetName(name);
    node->basic.domainId = static_cast<std::uint16_t>(domain);
    if (!inherit) node->flags &= ~qv::kDdInheritMonitors;
    model.AppendNode(std::move(node));
  };
  for (int i = 0; i < devices; ++i) {
    add(1, static_cast<std::uint32_t>(i + 1), "pc-" + std::to_string(i), i % kDomains + 1, i >= kSaveTargets);
  }
  for (int i = 0; i < users; ++i) {
    add(0, static_cast<std::uint32_t>(1000000 + i), "user" + std::to_string(i), i % kDomains + 1, i % 3 != 0);
  }
  auto user = std::make_unique<qv::MonitorObject>();
  user->Image().id = 1;
  user->Image().kind = qv::kMonitorKindUserLogin;
  user->Image().revision = 1;
  user->SetName("Logins");
  model.InsertMonitorAtHead(std::move(user));
  auto port = std::make_unique<qv::MonitorObject>();
  port->Image().id = 2;
  port->Image().kind = qv::kMonitorKindPort;
  port->Image().revision = 1;
  port->SetName("Web");
  port->SetPort(0, 80, true);
  model.InsertMonitorAtHead(std::move(port));
  model.store.highestMonitorId = 2;
  model.FindDomain(1)->AddMonitorId(1);
}

qv::TreeRowTree::RowId MonitorRow(qv::MonitorEditor& editor, std::int16_t id) {
  for (const auto row : editor.MonitorTree().AllRows()) {
    if (editor.MonitorTree().Level(row) == 2 && editor.MonitorTree().Row(row)->id == id) return row;
  }
  return qv::TreeRowTree::kNoRow;
}

// The wizard up to the page before Targets for the monitor.
void WalkToEvent(qv::MonitorEditor& editor, std::int16_t id) {
  editor.ShowOverview();
  editor.SelectRow(MonitorRow(editor, id));
  editor.StartEdit(false);
  while (editor.Page() != qv::MonitorPage::kEvent) editor.Next();
}

// The captions a target tree shows for the users: domains, then members.
std::size_t PlainCaptions(const qv::EngineData& model) {
  std::vector<std::string> captions;
  for (const qv::DomainWorkGroup* d = model.FirstDomain(); d != nullptr; d = d->Next()) captions.push_back(d->FullName());
  for (const qv::DynamicData* n = model.FirstUser(); n != nullptr; n = n->Next()) {
    std::string caption = qv::Utf16ToUtf8(n->DisplayName(1));
    if ((n->flags & qv::kDdInheritMonitors) == 0) caption += " (No inheritance)";
    captions.push_back(std::move(caption));
  }
  return captions.size();
}

// What one click decides: the checked domain's inheriting members.
int PlainClick(const qv::EngineData& model, std::int16_t checkedDomain) {
  int implied = 0;
  for (const qv::DynamicData* n = model.FirstUser(); n != nullptr; n = n->Next()) {
    if (n->basic.domainId == static_cast<std::uint16_t>(checkedDomain) && (n->flags & qv::kDdInheritMonitors) != 0) {
      ++implied;
    }
  }
  return implied;
}

}  // namespace

int main(int argc, char** argv) {
  const int devices = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int users = argc > 2 ? std::atoi(argv[2]) : 100000;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const std::filesystem::path folder = qv::bench::BenchFolder("monitor_editor_bench");

  double fill = 1e30, plainFill = 1e30, click = 1e30, plainClick = 1e30, save = 1e30, plainSave = 1e30;
  for (int round = 0; round < rounds; ++round) {
    const std::string commitFile = (folder / ("r" + std::to_string(round) + "_commit.bdat")).string();
    qv::EngineData model;
    BuildModel(model, devices, users, commitFile);
    QuietMessages messages;
    qv::ModelEditorHost host(model, messages);
    qv::MonitorEditor editor(host);

    WalkToEvent(editor, 1);
    auto start = Clock::now();
    editor.Next();  // the Targets page of the user monitor
    fill = std::min(fill, Ms(start));
    start = Clock::now();
    const std::size_t captions = PlainCaptions(model);
    plainFill = std::min(plainFill, Ms(start));

    qv::RowTree& tree = editor.TargetTree();
    qv::TreeRowTree::RowId domainRow = qv::TreeRowTree::kNoRow;
    for (const auto row : tree.Children(qv::TreeRowTree::kNoRow)) {
      if (static_cast<std::uint32_t>(tree.Row(row)->id) == (qv::kTargetDomainBit | 2)) domainRow = row;
    }
    start = Clock::now();
    editor.TargetClicked(domainRow, true);
    click = std::min(click, Ms(start));
    start = Clock::now();
    const int implied = PlainClick(model, 2);
    plainClick = std::min(plainClick, Ms(start));
    editor.Cancel();

    // The save: the port monitor on the first devices and five domains.
    WalkToEvent(editor, 2);
    editor.Next();
    for (const auto row : tree.AllRows()) {
      const auto value = static_cast<std::uint32_t>(tree.Row(row)->id);
      const bool domain = (value & qv::kTargetDomainBit) != 0;
      if ((domain && (value & 0xFFFF) <= kSaveDomains && (value & 0xFFFF) >= 1) ||
          (!domain && value >= 1 && value <= static_cast<std::uint32_t>(std::min(kSaveTargets, devices)))) {
        tree.SetCheckState(row, qv::RowCheckState::kChecked);
      }
    }
    start = Clock::now();
    editor.Next();
    save = std::min(save, Ms(start));

    const std::string plainFile = (folder / ("p" + std::to_string(round) + "_commit.bdat")).string();
    model.location.commitFile = plainFile;
    start = Clock::now();
    {
      qv::CommitFileBurst burst(plainFile);
      for (const qv::DynamicData* n = model.FirstDevice(); n != nullptr; n = n->Next()) {
        if (n->recordId <= static_cast<std::uint32_t>(kSaveTargets)) qv::test::CommitWholeNodeMonitors(model, *n);
      }
      for (int d = 1; d <= kSaveDomains; ++d) {
        qv::test::CommitWholeDomainMonitors(model, *model.FindDomain(static_cast<std::int16_t>(d)));
      }
      const auto bytes = model.FindMonitor(2, false, false, false)->ToBytes();
      model.AppendCommitRecord("Monitor", bytes.data(), bytes.size());
    }
    plainSave = std::min(plainSave, Ms(start));
    std::printf("round=%d captions=%zu implied=%d commits=%zu\n", round, captions, implied, editor.Commits().size());
  }
  std::printf("devices=%d users=%d rounds=%d\n", devices, users, rounds);
  std::printf("targets_fill_ms=%.2f plain_fill_ms=%.2f ratio_targets_fill=%.2f (goal within 3)\n", fill, plainFill,
              fill / plainFill);
  std::printf("targets_click_ms=%.2f plain_click_ms=%.2f ratio_targets_click=%.2f (goal within 1.5)\n", click,
              plainClick, click / plainClick);
  std::printf("save_ms=%.2f plain_save_ms=%.2f ratio_save=%.2f (goal within 2)\n", save, plainSave, save / plainSave);
  std::printf("peak_rss_mb=%.1f\n", qv::bench::PeakRssMb());
  return 0;
}
