#include "console/editors/monitor_test_run.h"

#include <algorithm>
#include <cmath>

#include "common/base/fixed_text.h"
#include "common/base/rich_text.h"
#include "common/model/engine_data.h"
#include "common/presentation/model_event_texts.h"
#include "common/presentation/query_evaluation.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "console/editors/monitor_editor.h"

namespace qv {

namespace {

constexpr std::uint16_t kPingOfflineBit = 1u << 15;
constexpr double kSecondsPerDay = 86400.0;

}  // namespace

std::vector<TestTarget> TestTargetList(const EngineData& model, bool includeOffline) {
  std::vector<TestTarget> targets;
  for (const DynamicData* node = model.FirstDevice(); node != nullptr; node = node->Next()) {
    if (node->IsDeleted()) continue;
    const std::uint16_t ping = node->basic.pingResult;
    if (!includeOffline && (ping == 0 || (ping & kPingOfflineBit) != 0)) continue;
    targets.push_back({Utf16ToUtf8(node->DisplayName(0)), node->recordId});
  }
  std::stable_sort(targets.begin(), targets.end(),
                   [](const TestTarget& a, const TestTarget& b) { return a.name < b.name; });
  return targets;
}

std::string TestVerdictText(int status, bool& green) {
  green = status == 1 || status == 2;
  switch (status) {
    case 1:
      return "Ok";
    case 2:
      return "The event were cleared";
    case -1:
      return "The monitor created an event";
    case -2:
      return "A failure occured, and the status is unknown";
    case 0:
      return "The monitor created an event, but the monitor is unknown";
    default:
      return "";
  }
}

MonitorTestRun::MonitorTestRun(MonitorEditorHost& host) : host_(host) {}

MonitorTestRun::~MonitorTestRun() = default;

bool MonitorTestRun::Start(const MonitorObject* monitor, std::uint32_t deviceId) {
  target_ = "Localhost";
  if (monitor == nullptr) {
    start_ = host_.Now();
    return false;
  }
  const std::int32_t group = TestGroupForKind(monitor->Kind());
  if (group == 0) return false;
  image_.Image() = monitor->Image();
  running_ = true;
  panel3_ = "Launching monitor test";
  request_ = std::make_shared<MonitorTestRequest>();
  request_->monitor = monitor->Image();
  EngineData* model = host_.Model();
  const DynamicData* device = deviceId != 0 && model != nullptr ? model->FindNode(nullptr, deviceId, false) : nullptr;
  if (device != nullptr) {
    request_->target = device->Name();
    target_ = request_->target;
  }
  host_.PostTest(group, request_);
  start_ = host_.Now();
  return true;
}

bool MonitorTestRun::IsMine(const TovaOrderItem& order) const {
  return request_ != nullptr && order.group == 0 && order.command == MonitorTestRequest::kAnswerCommand &&
         order.data == reinterpret_cast<OrderValue>(request_.get());
}

int MonitorTestRun::Progress(OrderValue v, std::shared_ptr<EventObject> event) {
  if (!running_) return 1;
  if (event != nullptr || v >= MonitorTestRequest::kComplete) {
    panel3_ = "Test complete";
    Complete(std::move(event));
    Finish();
  } else if (v == MonitorTestRequest::kAborted) {
    panel3_ = "Test aborted";
    Finish();
  } else if (v < MonitorTestRequest::kAborted) {
    panel3_ = "Test failed to complete. Error #" + std::to_string(-v);
    Finish();
  } else {
    panel3_ = "Test in progress";
    if (v > 0) panel3_ += ". " + std::to_string(v) + "%";
  }
  return 1;
}

bool MonitorTestRun::CheckReleased() {
  if (!running_ || request_ == nullptr || request_.use_count() > 1 || request_->answered) return false;
  return Progress(MonitorTestRequest::kAborted, nullptr) == 1;
}

void MonitorTestRun::Complete(std::shared_ptr<EventObject> event) {
  const int kind = image_.Kind();
  if ((kind == kMonitorKindSnmp || kind == kMonitorKindWmi) && event == nullptr) {
    event = EvaluateQueryResult(&image_, &request_->lines, 0);
  } else if (kind != kMonitorKindPort && kind != kMonitorKindIpRange) {
    event = nullptr;
  }
  summary_.clear();
  status_ = 0;
  EngineData* model = host_.Model();
  if (model != nullptr) MonitorEventSummaryHtml(*model, summary_, &image_, event.get(), status_, target_);
  event.reset();  // the event is the editor's to free
  verdict_ = TestVerdictText(status_, green_);
  const double elapsed = (host_.Now().Value() - start_.Value()) * kSecondsPerDay;
  seconds_ = static_cast<std::int64_t>(std::floor(std::max(0.0, elapsed) + 1e-6));
  hasResult_ = true;
}

void MonitorTestRun::Finish() {
  running_ = false;
  request_.reset();
}

void MonitorTestRun::WriteResult(RichTextSink& sink) const {
  sink.Clear();
  if (!hasResult_) return;
  sink.SetPointSize(12);
  sink.SetStyle({.bold = true});
  sink.SetColour(green_ ? RichColour::Green() : RichColour::Red());
  sink.AddLine("Test result: " + verdict_);
  sink.SetStyle({});
  sink.SetPointSize(10);
  sink.SetColour(RichColour::Black());
  sink.AddLine("");
  for (const std::string& line : summary_) sink.AddLine(line);
  sink.SetColour(RichColour::Blue());
  sink.AddLine("Monitor completion time (sec): " + std::to_string(seconds_));
  sink.SetColour(RichColour::Black());
  sink.AddLine("");
}

}  // namespace qv
