// A commit file made of the input: the walk that lists its records (as
// `qvdiag commit-list` reads a file) and the applier replaying it onto a
// small model, as a console does after every mount.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/model/commit_applier.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "fuzz/commit_model.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qv::fuzz::WriteScratchFile("input_commit.bdat", data, size);

  std::vector<uint8_t> image;
  if (qv::ReadCommitFile(path, image)) qv::ScanCommitImage(image);

  qv::EngineData model;
  qv::fuzz::FillCommitModel(model);
  // Whatever the model might commit itself goes nowhere.
  model.location.commitFile = qv::fuzz::ScratchFolder() + "/absent/model_commit.bdat";
  model.location.secondCommitFile = qv::fuzz::ScratchFolder() + "/absent/model_2commit.bdat";
  std::string log;
  qv::CommitApplier applier(model, &log);
  applier.SetCollisionHandler([](const qv::CommitCollision&) {});
  applier.ApplyFile(path);
  return 0;
}
