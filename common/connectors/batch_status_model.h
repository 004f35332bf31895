// BatchStatusModel: what the status window of a batch job shows, without a
// window: its caption, one line per target (the target's name and its status
// text), the two status-bar panels and whether the "Hide" button shows. The
// batch engine makes one per order 8201 through a BatchStatusWindowFactory
// and refreshes it; a console window draws the model and calls Abort for its
// "Abort" button.
//
// The model reads its job (owned by the window that posted it) until its
// final refresh (a negative code), and never reads it again afterwards.
//
// Thread-safety: user-interface thread only, like the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/connectors/batch_query.h"

namespace qv {

class BatchStatusModel {
 public:
  // Job number 0 shows all jobs ("WMI Monitor (All threads)"); any other
  // number hides "Hide" and reads "WMI Monitor (Thread <number>)". The
  // model refreshes once with code 0.
  BatchStatusModel(int32_t jobNumber, BatchQuery* job);

  // The text of one target's status: JobStatusText from -9 to 98, "Error
  // (<n>)" below -9, from 99 on "Finished", or with per-target texts the
  // target's own answer.
  static std::string StateText(int32_t state, const std::string& text, bool perTargetTexts);

  // 1 with a job, -1 without. Code -2 shows "Aborted" and -1 "Unknown" on
  // every line, any other code each target's status; the panels show done
  // " : " total and "<n> threads running". A negative code is the final
  // refresh: the panels then read "<rows> : <rows>" and "Idle", and the
  // model lets go of the job.
  int RefreshStatus(int32_t code);
  // The "Abort" button: sets the job's abort bit and puts "[Aborting] " in
  // front of the caption, once; nothing without a job.
  void Abort();

  int32_t JobNumber() const { return jobNumber_; }
  const BatchQuery* Job() const { return job_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  bool HideButtonVisible() const { return hideVisible_; }
  // {target, status text} per row.
  const std::vector<std::pair<std::string, std::string>>& Rows() const { return rows_; }
  const std::string& Panel(int index) const { return panels_[index == 0 ? 0 : 1]; }

 private:
  void ShowIdle();

  int32_t jobNumber_;
  BatchQuery* job_;
  std::string caption_;
  bool hideVisible_;
  bool rowsBuilt_ = false;
  std::vector<std::pair<std::string, std::string>> rows_;
  std::string panels_[2] = {"1:1", "Ready"};
};

// A status window of the batch engine: its model, and the window that shows
// it. The plain class shows nothing (a headless driver, tests); the console
// derives its window from it.
class BatchStatusWindow {
 public:
  BatchStatusWindow(int32_t jobNumber, BatchQuery* job) : model_(jobNumber, job) {}
  virtual ~BatchStatusWindow() = default;
  BatchStatusWindow(const BatchStatusWindow&) = delete;
  BatchStatusWindow& operator=(const BatchStatusWindow&) = delete;

  BatchStatusModel& Model() { return model_; }
  const BatchStatusModel& Model() const { return model_; }
  // Refreshes the model, then lets the window redraw.
  int RefreshStatus(int32_t code) {
    const int answer = model_.RefreshStatus(code);
    Refreshed();
    return answer;
  }
  // Shows the window and brings it to the front.
  virtual void Show() {}

 protected:
  virtual void Refreshed() {}

 private:
  BatchStatusModel model_;
};

// Makes the status windows of order 8201.
class BatchStatusWindowFactory {
 public:
  virtual ~BatchStatusWindowFactory() = default;
  virtual std::unique_ptr<BatchStatusWindow> Create(int32_t jobNumber, BatchQuery* job) = 0;
};

}  // namespace qv
