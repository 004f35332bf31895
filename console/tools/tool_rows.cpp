#include "console/tools/tool_rows.h"

#include <cstdio>

#include "common/connectors/batch_query.h"
#include "common/connectors/job_status_text.h"
#include "console/framework/row_tree.h"

namespace qv {

std::vector<std::string> ToolRowLines(const RowTree& tree) {
  std::vector<std::string> lines;
  for (TreeRowTree::RowId id : tree.AllRows()) {
    const TreeRowRecord& row = *tree.Row(id);
    char value[16];
    std::snprintf(value, sizeof value, "0x%X", static_cast<unsigned>(row.id));
    std::string texts;
    if (row.strings) {
      for (size_t i = 0; i < row.strings->size(); ++i) texts += (i == 0 ? "" : "|") + (*row.strings)[i];
    } else {
      texts = row.caption;
    }
    lines.push_back("row depth=" + std::to_string(tree.Level(id)) + " icon=" + std::to_string(row.imageIndex) +
                    " value=" + value + " texts=" + texts);
  }
  return lines;
}

std::string JobProgressText(const BatchQuery& job) {
  std::string text = (job.JobFlags & kJobAbortRequested) != 0 ? "[Aborting] " : "";
  return text + JobStatusText(job.JobStatus) + " | " + std::to_string(job.TargetsDone) + " of " +
         std::to_string(job.TargetCount) + ". " + std::to_string(job.ThreadsRunning) + " threads running";
}

bool JobEndedWithoutFinish(const BatchQuery& job) {
  return job.JobStatus == kJobRejected || job.JobStatus == kJobUnbalanced;
}

}  // namespace qv
