#include "console/main_window/service_page_text.h"

#include "common/base/time_tag.h"
#include "common/connectors/service_information.h"

namespace qv {
namespace {

constexpr const char* kFont = "Arial";
constexpr uint8_t kRunning = 7;

void Line(RichTextSink& sink, const std::string& text, int size, bool bold = false,
          RichColour colour = RichColour::Black()) {
  TextTools::AddRichLine(sink, text, size, bold, false, colour, kFont);
}

std::string TimeText(DateTime time) { return time.DateTimeText().value_or(""); }

bool IsSet(DateTime time) { return time.Value() > 0; }

}  // namespace

ServicePageFacts ServicePageFactsOf(ServiceInformation& services) {
  ServicePageFacts facts;
  facts.bothPolled = services.HasPolledBoth();
  ServiceState& control = services.State(0);
  ServiceState& engine = services.State(1);
  facts.controlInstalled = control.State() != 0;
  facts.controlRunning = control.State() == kRunning;
  facts.engineInstalled = engine.State() != 0;
  facts.engineRunning = services.IsEngineRunning();
  facts.engineError = services.HasEngineError();
  facts.server = control.Server();
  facts.statusLine = ServiceStatusLine(services, false);
  return facts;
}

void WriteServiceDetails(RichTextSink& sink, const ServicePageFacts& facts) {
  sink.Clear();
  if (!facts.bothPolled) {
    Line(sink, "Updating...", 10, true);
    return;
  }
  const std::string server = facts.server == "." ? "Localhost" : facts.server;
  const bool bothInstalled = facts.controlInstalled && facts.engineInstalled;
  if (bothInstalled) {
    Line(sink, facts.engineStatusText.empty() ? facts.statusLine : facts.engineStatusText, 12, true);
    if (facts.engineError) Line(sink, facts.statusLine, 8, false, RichColour::Red());
    const std::string expected = std::to_string(facts.expectedMinutes + 1);
    if (facts.engineRunning) {
      if (!TimeTag::FromRaw(facts.scanStartTag).IsSet()) {
        Line(sink, "Expected scan time: " + expected + " minutes", 8);
      } else {
        Line(sink, "The scan cycle started at " + TimeText(facts.scanStart) + ", and is expected to last for " +
                       expected + " minutes",
             8);
      }
    } else {
      if (IsSet(facts.lastWrite)) Line(sink, "Scan completed at " + TimeText(facts.lastWrite), 8);
      if (facts.controlInstalled && facts.controlRunning) {
        if (IsSet(facts.lastWrite)) {
          const DateTime next(facts.lastWrite.Value() + facts.scanIntervalMinutes / (24.0 * 60.0));
          Line(sink, "Next scan cycle: " + TimeText(next), 8);
        }
        Line(sink, "", 8);
      } else if (facts.controlInstalled) {
        Line(sink, "'Service Control' is stopped. It must be running for Quorvantis to function properly", 8);
      } else {
        Line(sink, "'Service Control' not installed. It must be running for Quorvantis to function properly", 8);
      }
    }
  } else {
    Line(sink, facts.statusLine, 12, true);
  }
  Line(sink, "Connected to " + server, 8, false, RichColour::Gray());
  if (!bothInstalled && !facts.remoteMount) {
    Line(sink, "(Press F11 for Service installation)", 8, false, RichColour::Gray());
  }
}

std::string ServicePanelText(const ServicePageFacts& facts) {
  return facts.engineError ? "Error" : facts.statusLine;
}

}  // namespace qv
