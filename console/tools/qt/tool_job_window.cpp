#include "console/tools/qt/tool_job_window.h"

#include "common/connectors/batch_control.h"
#include "console/tools/tool_rows.h"
#include "platform/clock.h"

namespace qv {

ToolJobWindow::ToolJobWindow(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : TovaWindowBase(entry, services), settings_(settings) {
  timer_.setInterval(kPollMs);
  connect(&timer_, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

ToolJobWindow::~ToolJobWindow() {
  timer_.stop();
  // A job still with the engine must not be freed under it: the batch
  // window outlives tool windows only while the console runs, and it
  // closes its workers first when the console ends. Mark it aborted and
  // let it go with the process.
  if (job_ != nullptr && job_->JobStatus < kJobFinished && !JobEndedWithoutFinish(*job_) && job_->JobNumber != 0) {
    job_->JobFlags |= kJobAbortRequested;
    job_.release();  // NOLINT: owned by the engine's last reference now
  }
}

DateTime ToolJobWindow::Now() { return Services().clock != nullptr ? Services().clock->Now() : DateTime::Now(); }

void ToolJobWindow::PostJob(std::unique_ptr<BatchQuery> job, int32_t kind) {
  job_ = std::move(job);
  RepostJob(kind);
}

void ToolJobWindow::RepostJob(int32_t kind) {
  if (job_ == nullptr) return;
  job_->JobStatus = 0;
  job_->Results.clear();
  SetRefuseClose(true);
  SetBusy(true);
  Post(BatchControl::kGroup, kind, 0, reinterpret_cast<OrderValue>(job_.get()));
  timer_.start();
}

void ToolJobWindow::EndJob() {
  timer_.stop();
  job_.reset();
  SetRefuseClose(false);
  SetBusy(false);
}

void ToolJobWindow::AnswerTestAndClose(std::shared_ptr<MonitorTestRequest>& test, OrderValue progress,
                                       std::shared_ptr<EventObject> event) {
  if (test == nullptr) return;
  AnswerTest(*Entry().record, *test, progress, std::move(event));
  test.reset();
  hide();
  SetStatus(-1);
  Post(0, kCloseRefresh);
}

void ToolJobWindow::Timer1Timer() {
  if (job_ == nullptr) {
    timer_.stop();
    return;
  }
  if (JobEndedWithoutFinish(*job_)) {
    JobFailed(*job_);
    EndJob();
    return;
  }
  PollJob(*job_);
}

int32_t ToolJobWindow::HandleOrder(const TovaOrderItem& order) {
  if (order.group == Entry().group && job_ != nullptr) return 0;
  return TovaWindowBase::HandleOrder(order);
}

}  // namespace qv
