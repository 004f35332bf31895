#include "common/connectors/method_job_outcome.h"

#include "common/connectors/job_status_text.h"
#include "common/connectors/method_return_text.h"

namespace qv {

MethodJobOutcome MethodOutcomeOf(const BatchQuery& job, size_t target) {
  MethodJobOutcome outcome;
  const int32_t state = target < job.TargetStates.size() ? job.TargetStates[target] : 0;
  const bool hasText = target < job.ResultTexts.size() && job.ResultTexts[target].has_value();
  outcome.text = hasText ? *job.ResultTexts[target] : JobStatusText(state);
  // The worker ends with 99 only when the method answered; its answer 0
  // reads as MethodReturnText's text of 0, whatever the class.
  outcome.succeeded = state >= kJobFinished && hasText && outcome.text == MethodReturnText(std::string(), 0);
  return outcome;
}

}  // namespace qv
