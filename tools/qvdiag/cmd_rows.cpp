// qvdiag rows: the monitor or response tree of the editors' lists, or the
// monitor and response rows of one device or user, filled from a database,
// one line per row in tree order with its depth.
#include <iostream>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/presentation/monitor_rows.h"
#include "common/presentation/object_trees.h"
#include "common/presentation/tree_rows.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/mounted_model.h"

namespace {

// Rows in a vector, each with its parent.
class PrintedTree : public qv::TreeRowTree {
 public:
  RowId AppendRow(RowId parent, const qv::TreeRowRecord& row) override {
    if (parent != kNoRow && (parent < 0 || parent >= static_cast<RowId>(rows_.size()))) return kNoRow;
    rows_.push_back({parent, row});
    return static_cast<RowId>(rows_.size() - 1);
  }
  const qv::TreeRowRecord* Row(RowId row) const override {
    if (row < 0 || row >= static_cast<RowId>(rows_.size())) return nullptr;
    return &rows_[static_cast<std::size_t>(row)].record;
  }
  std::vector<RowId> Children(RowId parent) const override {
    std::vector<RowId> children;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].parent == parent) children.push_back(static_cast<RowId>(i));
    }
    return children;
  }
  void SetCaption(RowId row, const std::string& caption) override {
    if (row >= 0 && row < static_cast<RowId>(rows_.size())) rows_[static_cast<std::size_t>(row)].record.caption = caption;
  }
  void SetSecondText(RowId row, const std::string& text) override {
    if (row >= 0 && row < static_cast<RowId>(rows_.size())) rows_[static_cast<std::size_t>(row)].record.secondText = text;
  }
  void Clear() override { rows_.clear(); }

  void Print(RowId parent, int depth) const {
    for (const RowId row : Children(parent)) {
      const qv::TreeRowRecord& r = *Row(row);
      qvdiag::FieldLine("row")
          .Add("depth", depth)
          .Add("id", r.id)
          .Add("image", r.imageIndex)
          .Add("flags", r.flags)
          .Add("caption", r.caption)
          .Add("second", r.secondText)
          .Print();
      Print(row, depth + 1);
    }
  }

 private:
  struct Entry {
    RowId parent;
    qv::TreeRowRecord record;
  };
  std::vector<Entry> rows_;
};

int Rows(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool monitors = reader.TakeFlag("--monitors");
  const bool responses = reader.TakeFlag("--responses");
  std::string text;
  std::uint32_t filter = qv::kTreeFilterPaused | qv::kTreeFilterTemplates;
  if (reader.TakeOption("--filter", text)) {
    try {
      filter = static_cast<std::uint32_t>(std::stoul(text));
    } catch (const std::logic_error&) {
      throw qvdiag::UsageError{"bad filter: " + text};
    }
  }
  std::string nodeName, flagsText;
  const bool node = reader.TakeOption("--node", nodeName);
  const bool withFlags = reader.TakeOption("--flags", flagsText);
  unsigned nodeFlags = 0;
  if (withFlags) {
    try {
      std::size_t used = 0;
      nodeFlags = static_cast<unsigned>(std::stoul(flagsText, &used));
      if (used != flagsText.size()) throw std::invalid_argument(flagsText);
    } catch (const std::logic_error&) {
      throw qvdiag::UsageError{"bad flags: " + flagsText};
    }
  }
  const std::string database = reader.Positional("DB");
  reader.Done();
  if (int(monitors) + int(responses) + int(node) != 1) {
    throw qvdiag::UsageError{"give one of --monitors, --responses and --node NAME --flags N"};
  }
  if (node != withFlags) throw qvdiag::UsageError{"--node and --flags go together"};
  qv::EngineData model;
  if (!qvdiag::MountForCommand("rows", database, model)) return 1;
  PrintedTree tree;
  if (node) {
    const qv::DynamicData* n = model.FindNodeByName(nullptr, nodeName, qv::kAnyDomainId, true);
    if (n == nullptr) {
      std::cerr << "qvdiag rows: no device or user " << nodeName << "\n";
      return 1;
    }
    // The two parents of a device or user window's lists.
    const auto monitorParent = qv::AddTreeNode(tree, qv::TreeRowTree::kNoRow, qv::TreeRowTree::kNoRow, "Monitors", "",
                                               4097, 0, nullptr);
    const auto responseParent = qv::AddTreeNode(tree, qv::TreeRowTree::kNoRow, qv::TreeRowTree::kNoRow, "Responses",
                                                "", 4097, 0, nullptr);
    std::string status;
    qv::FillTargetMonitorNodes(tree, monitorParent, responseParent, model, nodeFlags, status,
                               model.FindDomain(static_cast<std::int16_t>(n->basic.domainId)), *n);
    tree.Print(qv::TreeRowTree::kNoRow, 0);
    qvdiag::FieldLine().Add("status", status).Print();
    return 0;
  }
  if (monitors) {
    qv::FillMonitorTree(tree, model, 0, filter, 0);
  } else {
    qv::FillResponseTree(tree, model, 0, filter, 0);
  }
  tree.Print(qv::TreeRowTree::kNoRow, 0);
  return 0;
}

}  // namespace

QVDIAG_COMMAND("rows", "DB (--monitors | --responses | --node NAME --flags N) [--filter N]", Rows);
