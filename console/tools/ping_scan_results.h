// PingScanResults: the result tree of the ping and port-scan window, built
// from the words of its probe job without a window.
//
// Ping runs: a row per device; under it, from the second pass, a statistics
// row first ("<n> requests. Average: <ms> ms. Success rate: <p> %", the
// average over the replies only, so a time-out does not halve it), then the
// three newest passes, newest first, and from the fourth pass an "Archive"
// row holding the older passes, newest first. Each pass row keeps its own
// time, which the graphs take (never a list shared by all devices).
//
// Scan runs: a row per device and under it one row per probed port, in
// probe order: "Success" or "Failure" with the port's label once the job
// has the port's word, "- Not scanned -" for ports without a word when the
// job ended (an abort, a dropped target).
//
// A device whose name did not resolve (the job's text for the target, read
// once the job ended) takes the failure icon and one row saying so
// ("could not resolve <name>: ..."), in both kinds of run, in place of its
// ping or port rows: nothing was sent to it. Its passes and ports are kept
// (their ping rows read "---" and "<n/a>"), so FailureWords still counts
// them as failed.
//
// The tree is kept here and drawn into a RowTree by Render (one refill,
// which keeps the rows a view already shows). A port row keeps only its
// state and time; Render makes its texts then, once, straight into the
// tree's row (a scan of every port has 65,535 of them). The port labels are
// taken when the run starts. The job is read, never written; ShowResults may
// be called on every poll and works only when the job's LastChange moved.
//
// A plain object of the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/connectors/batch_query.h"
#include "common/records/monitor_object.h"
#include "console/tools/port_items.h"
#include "platform/date_time.h"

namespace qv {

class RowTree;

// Row icons.
inline constexpr int16_t kPingIconDevice = 4;
inline constexpr int16_t kPingIconDone = 8;
inline constexpr int16_t kPingIconTimeout = 9;
inline constexpr int16_t kPingIconFailure = 5;
inline constexpr int16_t kPingIconStatistics = 6;
inline constexpr int16_t kPingIconArchive = 21;
// Row values.
inline constexpr uint32_t kPingValueFailed = 0x10000;
inline constexpr uint32_t kPingValueNotScanned = 0x20000;

// "yyyy-mm-dd, hh:nn:ss".
std::string PingScanTimeText(DateTime time);

// The probe list of a ping: 6, the marker, time-out, time to live, size.
std::vector<uint32_t> PingProbeList(uint32_t timeoutMs, uint32_t ttl, uint32_t size);
// The lowest port a range may start at: port 0 is no port to connect to.
inline constexpr int kFirstPort = 1;

// Why a port range cannot be scanned, in the window's words; empty when it
// can. Port 0 is refused rather than replaced by another port.
std::string PortRangeRefusal(uint32_t from, uint32_t to);

// The probe list of a port range (from and to in either order) or of a
// port list; empty for an empty list, and for a range that reaches port 0
// or past 65535 (refused).
std::vector<uint32_t> PortRangeProbeList(uint32_t from, uint32_t to);
std::vector<uint32_t> PortListProbeList(const std::vector<uint32_t>& ports);

// A port or range monitor under test (the runner's side of the monitor
// test). The device filter: the request's target when it names one, else
// the range's addresses that are not excluded (RangeAddresses), joined by
// ",", else "." (this workstation).
std::string PortTestFilter(const MonitorImage& monitor, const std::string& target);
// The ports to probe: the monitor's leading checked, non-zero port slots
// (the ports the engine probes). None: the test pings.
std::vector<uint32_t> PortTestPorts(const MonitorImage& monitor);

class PingScanResults {
 public:
  struct PassRow {
    int pass = 0;
    bool timeout = false;
    uint16_t milliseconds = 0;  // reply round trip
    DateTime time;
    std::vector<std::string> texts;  // address, response, protocol, time
  };
  // Drawn as "", label, "Success" or "Failure", time once done; as "",
  // number, "- Not scanned -" when the job ended without its word.
  struct PortRow {
    uint32_t port = 0;
    uint32_t value = 0;  // port, | failed or not scanned
    uint32_t label = 0;  // index + 1 of its label; 0: the number
    int16_t icon = kPingIconDevice;
    bool done = false;
    DateTime time;  // when its word was read
  };
  struct Device {
    std::string name;
    // Why the device could not be probed (its name did not resolve); empty
    // when it could.
    std::string failure;
    int16_t icon = kPingIconDevice;
    int lastPass = 0;
    uint32_t replySum = 0;
    std::vector<PassRow> passes;  // newest first
    std::vector<PortRow> ports;
    int Replies() const;
    int Failures() const;
  };

  // Starts a run: a device per target; for a scan, the ports of the probe
  // list. `labels` names ports (may be null: numbers); read here only.
  void Start(bool ping, const std::vector<std::string>& targets, const std::vector<uint32_t>& probeList,
             const PortItems* labels);
  // Reads the job at `now` for pass `pass`; false when nothing changed.
  bool ShowResults(const BatchQuery& job, int pass, DateTime now);

  // The statistics caption of a device (empty before its second pass row).
  static std::string StatisticsText(const Device& device);
  // Whether any reply was shown (the graph button's state).
  bool AnyReply() const { return anyReply_; }
  bool Ping() const { return ping_; }
  const std::vector<Device>& Devices() const { return devices_; }

  // Draws the tree into `tree` (a refill).
  void Render(RowTree& tree) const;
  // The values above 0xFFFF of every row below the devices, in row order:
  // the data of a monitor test's event.
  std::vector<uint32_t> FailureWords() const;

 private:
  void ShowPing(Device& device, const uint32_t* words, size_t count, int pass, DateTime now);
  void ShowScan(Device& device, const uint32_t* words, size_t count, bool finished, DateTime now);

  bool ping_ = true;
  std::vector<Device> devices_;
  std::vector<std::string> labels_;  // the item texts of the probed ports
  double lastChange_ = 0;
  bool anyReply_ = false;
};

}  // namespace qv
