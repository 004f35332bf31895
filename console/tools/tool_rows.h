// Texts the query tool windows share.
//
// ToolRowLines: the rows of a tool window's result tree as lines,
// "row depth=N icon=N value=0x.. texts=A|B|C|D" (the caption standing for
// the texts of a row without texts), which qvdiag prints and the tests
// compare. Pure; the tree's thread.
#pragma once

#include <string>
#include <vector>

namespace qv {

class BatchQuery;
class RowTree;

std::vector<std::string> ToolRowLines(const RowTree& tree);

// "<status text> | <done> of <count>. <threads> threads running", with
// "[Aborting] " in front while the job's abort bit is set.
std::string JobProgressText(const BatchQuery& job);

// A final status the engine gives up with (rejected -1, unbalanced -10):
// the job is dropped and never reaches 99, so a window frees it then.
bool JobEndedWithoutFinish(const BatchQuery& job);

}  // namespace qv
