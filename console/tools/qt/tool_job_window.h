// ToolJobWindow: the part the query tool windows share (ping and port scan,
// SNMP browser, WMI browser, the network tools' shutdown): one batch job at
// a time, owned by the window, posted as {99, kind, 0, job}, and a 1000 ms
// timer that polls it.
//
// While a job runs the window refuses to close and holds the main window's
// busy count. The poll hands the job to PollJob until its JobStatus reaches
// 99; a job the engine gave up on (rejected -1, unbalanced -10) never gets
// there, so it is shown through JobFailed, freed, and the window goes idle
// instead of polling it for ever.
//
// User-interface thread only.
#pragma once

#include <QTimer>
#include <memory>

#include "common/connectors/batch_query.h"
#include "console/editors/monitor_test_request.h"
#include "console/framework/qt/tova_window_base.h"

namespace qv {

class ClientSetupData;

class ToolJobWindow : public TovaWindowBase {
  Q_OBJECT

 public:
  static constexpr int kPollMs = 1000;

  ToolJobWindow(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~ToolJobWindow() override;

  // Orders of the window's own kind are refused while a job runs.
  int32_t HandleOrder(const TovaOrderItem& order) override;
  // The timer's handler; tests call it directly.
  void Timer1Timer();
  bool Running() const { return job_ != nullptr; }
  BatchQuery* Job() { return job_.get(); }
  QTimer& PollTimer() { return timer_; }
  ClientSetupData& Settings() { return settings_; }
  // The services' clock (tests move it), else the system's.
  DateTime Now();

 protected:
  // Takes the job and posts it as {99, kind, 0, job}; the timer starts.
  void PostJob(std::unique_ptr<BatchQuery> job, int32_t kind);
  // Posts the job it holds again (a further ping pass).
  void RepostJob(int32_t kind);
  // Each poll: the job's status is below 99 (running) or at 99 (finished:
  // the window calls EndJob when it is done with it).
  virtual void PollJob(BatchQuery& job) = 0;
  // The job ended at `status` without finishing; it is freed afterwards.
  virtual void JobFailed(const BatchQuery& job) = 0;
  // Frees the job, stops the timer, lets the window close again.
  void EndJob();
  // The end of a monitor test: the final answer (`event` may be null) from
  // the window's record, the request let go, the window hidden and marked
  // closed. Nothing when `test` is null.
  void AnswerTestAndClose(std::shared_ptr<MonitorTestRequest>& test, OrderValue progress,
                          std::shared_ptr<EventObject> event = nullptr);

 private:
  ClientSetupData& settings_;
  std::unique_ptr<BatchQuery> job_;
  QTimer timer_;
};

}  // namespace qv
