// MonitorTestRun: the monitor editor's test of a saved port, SNMP or WMI
// monitor against one device (or the runner's default target). The editor
// queries nothing itself: it posts a MonitorTestRequest (the contract with
// the runners is in monitor_test_request.h) and judges the runner's final
// answer the way the engine judges a monitor's result, into a verdict, the
// event summary and the completion time.
//
// States: idle -> running (Start posted the order) -> idle on -1, on a value
// of 100 and above or an event, or below -1. A request that every other
// holder released without a final answer (no window took the order, the
// runner closed) ends the test as "Test aborted" at the next CheckReleased,
// which the window calls every second: a test can never wedge the editor.
//
// The run holds its own copy of the monitor under test: the model's record
// may go (a take-over of the database) while the runner works.
//
// Not owned: the host. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/records/monitor_object.h"
#include "console/editors/monitor_test_request.h"
#include "platform/date_time.h"

namespace qv {

class EngineData;
class EventObject;
class MonitorEditorHost;
class RichTextSink;

struct TestTarget {
  std::string name;
  std::uint32_t id = 0;
};

// The devices a test can run against, sorted by display name: those whose
// ping word is not 0 and not offline (bit 15), or every device with
// includeOffline. Deleted records are never offered.
std::vector<TestTarget> TestTargetList(const EngineData& model, bool includeOffline);

class MonitorTestRun {
 public:
  explicit MonitorTestRun(MonitorEditorHost& host);
  ~MonitorTestRun();
  MonitorTestRun(const MonitorTestRun&) = delete;
  MonitorTestRun& operator=(const MonitorTestRun&) = delete;

  // Starts a test of `monitor` (null: the monitor is gone; only the start
  // time is taken) against the device with record id `deviceId` (0: the
  // runner's default target). False when no order was posted.
  bool Start(const MonitorObject* monitor, std::uint32_t deviceId);
  // Whether `order` is a runner's answer to this run's request.
  bool IsMine(const TovaOrderItem& order) const;
  // An answer: progress v, and the event a port runner found (may be null).
  // Answers 1.
  int Progress(OrderValue v, std::shared_ptr<EventObject> event);
  // Ends a test whose request nobody but this run holds any more and that
  // had no final answer. True when it ended the test.
  bool CheckReleased();

  bool Running() const { return running_; }
  const std::string& StatusPanel3() const { return panel3_; }
  const std::string& Target() const { return target_; }
  // The last completed test: verdict, its colour, the summary lines and the
  // whole seconds it took. Empty verdict text before the first.
  const std::string& Verdict() const { return verdict_; }
  bool VerdictGreen() const { return green_; }
  int Status() const { return status_; }
  const std::vector<std::string>& SummaryLines() const { return summary_; }
  std::int64_t CompletionSeconds() const { return seconds_; }
  bool HasResult() const { return hasResult_; }
  // The request in flight (null when idle), for runners in tests.
  const std::shared_ptr<MonitorTestRequest>& Request() const { return request_; }
  // Writes the result into the details pane.
  void WriteResult(RichTextSink& sink) const;

 private:
  void Complete(std::shared_ptr<EventObject> event);
  void Finish();

  MonitorEditorHost& host_;
  MonitorObject image_;
  std::shared_ptr<MonitorTestRequest> request_;
  bool running_ = false;
  DateTime start_;
  std::string target_ = "Localhost";
  std::string panel3_;
  std::string verdict_;
  bool green_ = false;
  int status_ = 0;
  bool hasResult_ = false;
  std::vector<std::string> summary_;
  std::int64_t seconds_ = 0;
};

// The verdict text of a summary status and whether it shows in green.
std::string TestVerdictText(int status, bool& green);

}  // namespace qv
