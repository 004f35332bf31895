// The "Service" page's details (ServiceDetails): the state of the engine
// and control services on the database's server, when the engine's scan
// started or ended and when the next one is due, written as rich-text lines
// in "Arial". The facts come from ServiceInformation (the two polled
// service states), the engine status text of the service settings and the
// mounted model's scan times; ServicePageFactsOf gathers them.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/rich_text.h"
#include "platform/date_time.h"

namespace qv {

class ServiceInformation;

struct ServicePageFacts {
  bool bothPolled = false;
  bool controlInstalled = false;
  bool controlRunning = false;
  bool engineInstalled = false;
  bool engineRunning = false;
  bool engineError = false;
  std::string server = ".";      // the control service's server
  std::string statusLine;        // ServiceStatusLine, short form
  std::string engineStatusText;  // from the service settings; empty while idle
  uint32_t scanStartTag = 0;     // the model's scan-start stamp (TimeTag)
  DateTime scanStart;            // the model's scan-start time
  DateTime lastWrite;            // the model's last-write time
  int32_t scanIntervalMinutes = 0;
  int32_t expectedMinutes = 0;   // whole minutes from scan start to last write
  bool remoteMount = false;      // the database is mounted from another server
};

// The service states' part of the facts; the caller adds the model's times.
ServicePageFacts ServicePageFactsOf(ServiceInformation& services);

// Clears the sink and writes the details.
void WriteServiceDetails(RichTextSink& sink, const ServicePageFacts& facts);

// Status bar panel 3: "Error" when the engine carries an error, else the
// status line.
std::string ServicePanelText(const ServicePageFacts& facts);

}  // namespace qv
