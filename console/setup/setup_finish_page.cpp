#include "console/setup/setup_finish_page.h"

#include "console/setup/setup_commit.h"

namespace qv {

SetupFinishPage FinishPageOf(const SetupCommit& commit) {
  if (commit.Skipped()) return {kFinishSkipped, kMemoSkipped};
  if (commit.Failed()) return {kFinishIncomplete, kMemoIncomplete};
  return {kFinishComplete, commit.DatabaseMounted() ? kMemoFinishMounted : kMemoFinish};
}

}  // namespace qv
