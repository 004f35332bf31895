#include "common/connectors/batch_status_model.h"

#include "common/connectors/job_status_text.h"

namespace qv {

BatchStatusModel::BatchStatusModel(int32_t jobNumber, BatchQuery* job)
    : jobNumber_(jobNumber), job_(job), hideVisible_(jobNumber == 0) {
  caption_ = jobNumber != 0 ? "WMI Monitor (Thread " + std::to_string(jobNumber) + ")" : "WMI Monitor (All threads)";
  RefreshStatus(0);
}

std::string BatchStatusModel::StateText(int32_t state, const std::string& text, bool perTargetTexts) {
  if (state >= 99) return perTargetTexts ? text : "Finished";
  if (state < -9) return "Error (" + std::to_string(state) + ")";
  return JobStatusText(state);
}

void BatchStatusModel::ShowIdle() {
  const std::string count = std::to_string(rows_.size());
  panels_[0] = count + " : " + count;
  panels_[1] = "Idle";
}

int BatchStatusModel::RefreshStatus(int32_t code) {
  if (job_ == nullptr) {
    ShowIdle();
    return -1;
  }
  if (!rowsBuilt_) {
    rows_.clear();
    for (const std::string& target : job_->Targets) rows_.emplace_back(target, "");
    rowsBuilt_ = true;
  }
  const bool texts = (job_->JobFlags & kJobResultTexts) != 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    std::string& shown = rows_[i].second;
    if (code == -2) {
      shown = "Aborted";
    } else if (code == -1) {
      shown = "Unknown";
    } else {
      // A job the engine refused has no states: its targets are waiting.
      const int32_t state = i < job_->TargetStates.size() ? job_->TargetStates[i] : 0;
      const std::string text = texts && i < job_->ResultTexts.size() && job_->ResultTexts[i] ? *job_->ResultTexts[i]
                                                                                            : std::string();
      shown = StateText(state, text, texts);
    }
  }
  panels_[0] = std::to_string(job_->TargetsDone) + " : " + std::to_string(job_->TargetCount);
  panels_[1] = std::to_string(job_->ThreadsRunning) + " threads running";
  if (code < 0) {
    ShowIdle();
    job_ = nullptr;
  }
  return 1;
}

void BatchStatusModel::Abort() {
  if (job_ == nullptr || (job_->JobFlags & kJobAbortRequested) != 0) return;
  job_->JobFlags |= kJobAbortRequested;
  caption_ = "[Aborting] " + caption_;
}

}  // namespace qv
