// settings_window_bench: showing the settings window's pages "_Discovery"
// and "_Information" over 50,000 devices and 100,000 users, against
// collecting and sorting the device names in the same run. "_Discovery" is
// shown as the window shows it: its page object loads from the console's
// model and its widgets (the ignore box with the devices' names dropped
// down) show the page, laid out off screen; each round shows a page widget
// made before the clock starts. "_Information" is its page object loading.
// Printed: the best of five of each, and ratio_discovery_show = showing
// "_Discovery" / the plain pass (goal: within 2) and ratio_information_show
// likewise.
//
// Sizes: settings_window_bench [DEVICES [USERS]], or the environment's
// QV_SETTINGS_BENCH_DEVICES and QV_SETTINGS_BENCH_USERS.
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_sizes.h"
#include "bench/offscreen_application.h"
#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/leak_suppressions.h"
#include "console/settings/database_information_page.h"
#include "console/settings/discovery_page.h"
#include "console/settings/qt/settings_page_widget.h"
#include "console/settings/settings_channels.h"
#include "tests/support/temp_home.h"

namespace {

using qv::bench::BestOf;
using qv::bench::MillisecondsSince;
using qv::bench::SizeFrom;
using qv::bench::SteadyClock;

void Populate(qv::EngineData& model, int devices, int users) {
  qv::DynamicData::ReserveNodes(static_cast<std::size_t>(devices + users));
  for (int i = 0; i < devices; ++i) {
    auto node = std::make_unique<qv::DynamicData>(static_cast<std::uint8_t>(1 + i % 20));
    node->recordId = static_cast<std::uint32_t>(1000 + i);
    node->SetName("pc-" + std::to_string((i * 7919) % devices));  // names in no order
    model.AppendNode(std::move(node));
  }
  for (int i = 0; i < users; ++i) {
    auto node = std::make_unique<qv::DynamicData>(0);
    node->recordId = static_cast<std::uint32_t>(1000 + devices + i);
    node->SetName("user-" + std::to_string(i));
    model.AppendNode(std::move(node));
  }
  model.RebuildNodeIndex();
}

// The page shown as the window shows it: loaded, its widgets (made before
// the clock starts) showing it, laid out and drawn off screen.
double ShowPageWithWidgets(qv::SettingsPage& page, qv::SettingsChannels& channels, qv::ClientSetupData& settings) {
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    QWidget window;
    window.resize(640, 480);
    std::unique_ptr<qv::SettingsPageWidget> widgets = qv::MakeSettingsPageWidget(page.Tag());
    qv::SettingsPageInput input;
    input.set = [](const std::string&, const std::string&) {};
    input.press = [](const std::string&) {};
    input.settings = &settings;
    widgets->Build(page, &window, input);
    const SteadyClock::time_point start = SteadyClock::now();
    page.Load(channels);
    widgets->Show(page);
    window.show();
    QApplication::processEvents();
    best = std::min(best, MillisecondsSince(start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int devices = SizeFrom(argc, argv, 1, "QV_SETTINGS_BENCH_DEVICES", 50000);
  const int users = SizeFrom(argc, argv, 2, "QV_SETTINGS_BENCH_USERS", 100000);
  qv::testing::OffscreenApplication();
  qv::test::TempHome home;
  qv::test::TempFolder folder;
  std::ofstream(folder.Path() / "machine-id") << "0123456789abcdef0123456789abcdef\n";
  qv::ClientSetupOptions options;
  options.machineIdFile = folder.Path() / "machine-id";
  options.masterFolder = folder.Path();
  options.choiceFolder = folder.Path();
  options.servicePolling = false;
  qv::ClientSetupData settings(nullptr, options);
  Populate(settings.ModelRef(), devices, users);
  qv::SettingsChannels channels(settings, true);

  qv::DiscoveryPage discovery;
  qv::DatabaseInformationPage information;
  std::size_t sorted = 0;
  const double plain = BestOf(5, [&] {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(devices));
    for (const qv::DynamicData* d = settings.ModelRef().FirstDevice(); d != nullptr; d = d->Next()) {
      names.push_back(d->Name());
    }
    std::sort(names.begin(), names.end());
    sorted = names.size();
  });
  const double showDiscovery = ShowPageWithWidgets(discovery, channels, settings);
  const double showInformation = BestOf(5, [&] { information.Load(channels); });

  std::printf("devices=%d users=%d names_sorted=%zu\n", devices, users, sorted);
  std::printf("plain_collect_sort_ms=%.3f\n", plain);
  std::printf("show_discovery_ms=%.3f\n", showDiscovery);
  std::printf("show_information_ms=%.3f rows=%zu\n", showInformation, information.Rows().size());
  std::printf("ratio_discovery_show=%.3f (goal within 2)\n", showDiscovery / plain);
  std::printf("ratio_information_show=%.3f\n", showInformation / plain);
  return 0;
}
