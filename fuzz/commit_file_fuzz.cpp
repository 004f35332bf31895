// A commit file made of the input: the walk that lists its records (as
// `qvdiag commit-list` reads a file) and the applier replaying it onto a
// small model of a known database, as a console does after every mount
// (commit_file_input.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/commit_file_input.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qv::fuzz::WriteScratchFile("input_commit.bdat", data, size);
  (void)qv::fuzz::ApplyCommitInput(path, qv::fuzz::ScratchFolder());
  return 0;
}
