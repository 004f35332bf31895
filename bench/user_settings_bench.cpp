// The user window's _Task deadline page and the merge dialog over a large
// database: 100,000 users (and 1,000 devices) written by the engine's writer
// and mounted by the console's settings object; widgets off screen.
//
// Figures, each the best of the rounds:
//  - assign_ms: TabDeadlineShow as the window runs it (the form's AssignTo
//    box filled with every user, then the page's controls shown from the
//    form: the combo box of 100,000 items), against assign_plain_ms: a
//    plain pass in the same run building the same item texts and ids
//    (NodeChoices); ratio_assign_to = assign / plain (goal within 2);
//  - merge_ms: making the merge dialog (TMergeControl) for a user master
//    whose every other user may be merged into it (the candidates found,
//    their radio rows filled; the dialog freed after the clock stops),
//    against merge_plain_ms: a plain pass computing
//    CanMerge and the candidate texts (display name, "Created: ... . Last
//    seen: ...") into a vector; ratio_merge = merge / plain (goal within 2).
//
// Run: build/bench/user_settings_bench [rounds [users]] (default 3 rounds
// and 100,000 users); QV_BENCH_USERS also sets the number of users.
#include <QFormLayout>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_mount.h"
#include "bench/offscreen_application.h"
#include "common/base/fixed_text.h"
#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_writer.h"
#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/client_setup_data.h"
#include "console/information/node_commits.h"
#include "console/information/qt/form_binder.h"
#include "console/information/qt/merge_control.h"
#include "console/information/user_information.h"
#include "console/information/user_settings.h"
#include "console/lists/selection_boxes.h"

namespace {

constexpr int kDevices = 1000;
constexpr uint32_t kFirstUser = kDevices + 1;
int userCount = 100000;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

bool WriteDatabase(const std::string& path) {
  qv::YDB_DataBaseEngine engine;
  if (qv::CreateStandardDatabase(engine, path, {}) <= 0) return false;
  for (int i = 0; i < kDevices + userCount; ++i) {
    const bool user = i >= kDevices;
    qv::DynamicData node(static_cast<uint8_t>(user ? 0 : 1));
    node.recordId = node.basic.recordId = 1 + static_cast<uint32_t>(i);
    node.basic.domainId = user ? 0xFFFE : 0xFFFF;
    node.SetName((user ? "user-" : "pc-") + std::to_string(i));
    if (user) node.SetDescription("Person " + std::to_string(i));
    auto image = node.ToBytes();
    if (engine.InsertRecord(qv::kYdbTableDynamicData, image.data(), image.size()) <= 0) return false;
  }
  qv::EngineDataStore store;
  store.SetDefaults();
  store.scansPerformed = 1;
  store.lastScan = qv::DateTime::Now().Value();
  return qv::bench::WriteSettingsAndClose(engine, store);
}

// The texts of a candidate row, as the dialog shows them.
std::string SeenText(const qv::DynamicData& node) {
  return "Created: " + node.firstSeen.DateTimeText("never") + ". Last seen: " + node.lastSeen.DateTimeText("never");
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (const char* users = std::getenv("QV_BENCH_USERS")) userCount = std::max(10, std::atoi(users));
  if (argc > 2) userCount = std::max(10, std::atoi(argv[2]));
  qv::testing::OffscreenApplication();
  qv::ClientSetupOptions options;
  options.servicePolling = false;
  qv::ClientSetupData settings(nullptr, options);
  if (!qv::bench::MountLargeDatabase("user_settings_bench", settings, WriteDatabase)) return 1;
  qv::EngineData& model = *settings.Model();
  qv::UserInformation window(settings);
  if (!window.Load(kFirstUser)) {
    std::fprintf(stderr, "user_settings_bench: the user did not load\n");
    return 1;
  }
  qv::NodeCommits commits(window, nullptr);
  qv::UserSettings editing(window, commits);
  qv::UserSettingsForm form;
  QWidget page;
  auto* layout = new QFormLayout(&page);
  qv::FormBinder<qv::UserSettingsForm> binder(page, *layout, [&form]() -> qv::UserSettingsForm& { return form; }, [] {});
  const qv::DeadlineControls controls = qv::AddDeadlineControls(binder);

  double assign = 1e300, assignPlain = 1e300, merge = 1e300, mergePlain = 1e300;
  int items = 0;
  std::size_t plainItems = 0, candidates = 0, plainCandidates = 0;
  for (int round = 0; round < rounds; ++round) {
    auto start = Clock::now();
    editing.ShowDeadline(form);
    binder.Show();
    assign = std::min(assign, Ms(start));
    items = controls.assign->count();

    start = Clock::now();
    const std::vector<qv::NodeChoice> choices = qv::NodeChoices(model, model.FirstUser(), std::string(qv::kNoUserChoice));
    assignPlain = std::min(assignPlain, Ms(start));
    plainItems = choices.size();

    // The fill only: the dialog is freed after the clock stops, as the plain
    // pass's vector is.
    start = Clock::now();
    auto dialog = std::make_unique<qv::TMergeControl>(static_cast<int32_t>(kFirstUser), nullptr, model, nullptr, false);
    merge = std::min(merge, Ms(start));
    candidates = dialog->Rows().Children(qv::RowTree::kNoRow).size();
    dialog.reset();

    start = Clock::now();
    const qv::DynamicData* master = model.FindNode(nullptr, kFirstUser, true);
    std::vector<std::pair<std::string, std::string>> rows;
    for (const qv::DynamicData* node = model.FirstUser(); node != nullptr; node = node->Next()) {
      if (node == master || !master->CanMerge(*node)) continue;
      rows.emplace_back(qv::Utf16ToUtf8(node->DisplayName(1)), SeenText(*node));
    }
    mergePlain = std::min(mergePlain, Ms(start));
    plainCandidates = rows.size();
  }
  std::printf("users=%d items=%d plain_items=%zu assign_ms=%.2f assign_plain_ms=%.2f ratio_assign_to=%.2f\n", userCount,
              items, plainItems, assign, assignPlain, assign / assignPlain);
  std::printf("candidates=%zu plain_candidates=%zu merge_ms=%.2f merge_plain_ms=%.2f ratio_merge=%.2f\n", candidates,
              plainCandidates, merge, mergePlain, merge / mergePlain);
  settings.Shutdown(true);
  return 0;
}
