// What the commit-file target does with a commit file: lists its records as
// `qvdiag commit-list` walks a file, and applies the file to the small
// model (commit_model.h) as a console does after every mount. The target
// hands it every input; the seeds' test hands it every seed and looks at
// what the applier reported.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/model/commit_applier.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "fuzz/commit_model.h"

namespace qv::fuzz {

// What the applier reported of one file.
struct CommitInputOutcome {
  int code = kCommitApplyMissing;  // a kCommitApply code
  std::uint32_t applied = 0;
  std::vector<CommitForeignRecord> foreign;  // refused: made against another database
  std::vector<std::string> warnings;        // damaged field marks and id deltas
  std::string log;
};

// Applies the commit file at `path`; whatever the model might commit itself
// goes to a missing folder below `scratch`, that is nowhere.
inline CommitInputOutcome ApplyCommitInput(const std::string& path, const std::string& scratch) {
  std::vector<std::uint8_t> image;
  if (ReadCommitFile(path, image)) ScanCommitImage(image);

  EngineData model;
  FillCommitModel(model);
  model.location.commitFile = scratch + "/absent/model_commit.bdat";
  model.location.secondCommitFile = scratch + "/absent/model_2commit.bdat";
  CommitInputOutcome outcome;
  CommitApplier applier(model, &outcome.log);
  applier.SetCollisionHandler([](const CommitCollision&) {});
  applier.SetWarningHandler([&outcome](const std::string& text) { outcome.warnings.push_back(text); });
  outcome.code = applier.ApplyFile(path);
  outcome.applied = applier.AppliedCount();
  outcome.foreign = applier.Foreign();
  return outcome;
}

}  // namespace qv::fuzz
