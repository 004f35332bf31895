// MethodJobOutcome: what one target of a finished method job (kJobMethod)
// came to, as the windows that post such jobs report it: whether the method
// ran and answered 0, and the text that says so or why not. A refusal, a
// failed connection and a non-zero return value are all failures, each
// with its own text; none of them reads as done.
//
// Pure over the job; read it only once the job is finished (JobStatus 99),
// when no worker writes into it any more.
#pragma once

#include <cstddef>
#include <string>

#include "common/connectors/batch_query.h"

namespace qv {

struct MethodJobOutcome {
  bool succeeded = false;
  // The method's answer ("Success", "Access denied (#102)"), why the call
  // failed ("not supported: ...", "could not resolve ..."), or the target's
  // status text when its worker left none ("Aborted").
  std::string text;
};

MethodJobOutcome MethodOutcomeOf(const BatchQuery& job, size_t target);

}  // namespace qv
