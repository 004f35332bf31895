// The monitor and response trees of the editors' lists: every live monitor
// (response) of the model grouped by kind under "Monitors" or "Templates"
// ("Responses" or "Templates"). The monitor tree counts the rows of each kind
// group; the response tree counts the responses under each root.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "common/presentation/tree_rows.h"

namespace qv {

class EngineData;

// Filter bits of the trees.
inline constexpr std::uint32_t kTreeFilterPaused = 1u << 0;
inline constexpr std::uint32_t kTreeFilterTemplates = 1u << 1;

// Clears and fills the tree; the row of `selectedId` is selected. A non-zero
// kind keeps only objects of that kind. Answers 1.
int FillMonitorTree(TreeRowTree& tree, const EngineData& model, std::int16_t selectedId, std::uint32_t filter,
                    int kind);
int FillResponseTree(TreeRowTree& tree, const EngineData& model, std::int16_t selectedId, std::uint32_t filter,
                     int kind);

}  // namespace qv
