#include "console/main_window/service_page_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/connectors/service_information.h"
#include "tests/connectors/service_test_support.h"
#include "tests/support/recording_rich_text.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Texts(const test::RecordingRichTextSink& sink) {
  std::vector<std::string> texts;
  for (const test::RecordedRichLine& line : sink.Lines()) texts.push_back(line.text);
  return texts;
}

ServicePageFacts BothInstalled() {
  ServicePageFacts facts;
  facts.bothPolled = true;
  facts.controlInstalled = facts.engineInstalled = true;
  facts.controlRunning = true;
  facts.statusLine = "Idle. ";
  facts.lastWrite = *DateTime::FromCivil({2026, 5, 3, 9, 30});
  facts.scanStart = *DateTime::FromCivil({2026, 5, 3, 9, 12});
  facts.scanIntervalMinutes = 60;
  facts.expectedMinutes = 18;
  return facts;
}

TEST(ServicePageTextTest, EachStateOfTheTwoServices) {
  const std::string stopped = "'Service Control' is stopped. It must be running for Quorvantis to function properly";
  ServicePageFacts idle = BothInstalled();
  ServicePageFacts controlStopped = BothInstalled();
  controlStopped.controlRunning = false;
  ServicePageFacts running = BothInstalled();
  running.engineRunning = true;
  running.scanStartTag = 0x12345678;
  running.engineStatusText = "Scanning";
  ServicePageFacts runningUnstamped = running;
  runningUnstamped.scanStartTag = 0;
  ServicePageFacts failed = BothInstalled();
  failed.engineError = true;
  failed.statusLine = "Idle. Error. ";
  ServicePageFacts none;
  none.bothPolled = true;
  none.statusLine = "Not installed. ";
  ServicePageFacts remote = none;
  remote.server = "srv1";
  remote.remoteMount = true;
  struct Case {
    const char* what;
    ServicePageFacts facts;
    std::vector<std::string> lines;
  } cases[] = {
      {"idle, control running", idle,
       {"Idle. ", "Scan completed at 2026-05-03, 09:30", "Next scan cycle: 2026-05-03, 10:30", "",
        "Connected to Localhost"}},
      {"idle, control stopped", controlStopped,
       {"Idle. ", "Scan completed at 2026-05-03, 09:30", stopped, "Connected to Localhost"}},
      {"running", running,
       {"Scanning", "The scan cycle started at 2026-05-03, 09:12, and is expected to last for 19 minutes",
        "Connected to Localhost"}},
      {"running, no stamp", runningUnstamped,
       {"Scanning", "Expected scan time: 19 minutes", "Connected to Localhost"}},
      {"engine error", failed,
       {"Idle. Error. ", "Idle. Error. ", "Scan completed at 2026-05-03, 09:30", "Next scan cycle: 2026-05-03, 10:30",
        "", "Connected to Localhost"}},
      {"not installed", none, {"Not installed. ", "Connected to Localhost", "(Press F11 for Service installation)"}},
      {"not installed, remote", remote, {"Not installed. ", "Connected to srv1"}},
      {"not polled", ServicePageFacts{}, {"Updating..."}},
  };
  for (const Case& c : cases) {
    test::RecordingRichTextSink sink;
    WriteServiceDetails(sink, c.facts);
    EXPECT_EQ(Texts(sink), c.lines) << c.what;
    EXPECT_EQ(sink.Clears(), 1) << c.what;
  }
}

TEST(ServicePageTextTest, FontsSizesAndColours) {
  ServicePageFacts facts = BothInstalled();
  facts.engineError = true;
  test::RecordingRichTextSink sink;
  WriteServiceDetails(sink, facts);
  const auto& lines = sink.Lines();
  ASSERT_GE(lines.size(), 3u);
  for (const auto& line : lines) EXPECT_EQ(line.fontName, "Arial");
  EXPECT_TRUE(lines[0].style.bold);
  EXPECT_EQ(lines[0].pointSize, 12);
  EXPECT_EQ(lines[1].colour, RichColour::Red());
  EXPECT_EQ(lines[1].pointSize, 8);
  EXPECT_EQ(lines.back().colour, RichColour::Gray());
  EXPECT_EQ(ServicePanelText(facts), "Error");
  facts.engineError = false;
  EXPECT_EQ(ServicePanelText(facts), "Idle. ");
}

// The facts from the real service states: the control service installed
// but stopped, the engine idle.
TEST(ServicePageTextTest, ControlServiceStoppedOnTheRunnerBackend) {
  test::ServiceSandbox sandbox;
  ServiceInformationOptions options;
  options.sync.library = test::LibraryAt(QV_PERNSOLL_PATH);
  options.sync.round = 20ms;
  ServiceInformation services(sandbox.programFolder, 0xA000, true, options);
  ASSERT_EQ(services.InstallServices(-1, "root", "unused"), 1);
  ASSERT_EQ(services.Message(), "");
  const auto settled = [&] {
    services.Refresh(-1, true);
    return services.HasPolledBoth() && services.AreBothInstalled();
  };
  ASSERT_TRUE(test::WaitFor(settled));
  ServicePageFacts facts = ServicePageFactsOf(services);
  EXPECT_TRUE(facts.controlInstalled);
  EXPECT_FALSE(facts.controlRunning);
  EXPECT_FALSE(facts.engineRunning);
  EXPECT_EQ(facts.server, ".");
  facts.lastWrite = *DateTime::FromCivil({2026, 5, 3, 9, 30});
  test::RecordingRichTextSink sink;
  WriteServiceDetails(sink, facts);
  EXPECT_EQ(Texts(sink), (std::vector<std::string>{
                             "Idle. ", "Scan completed at 2026-05-03, 09:30",
                             "'Service Control' is stopped. It must be running for Quorvantis to function properly",
                             "Connected to Localhost"}));
  services.RemoveServices(-1);
}

}  // namespace
}  // namespace qv
