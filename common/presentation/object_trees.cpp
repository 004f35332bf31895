#include "common/presentation/object_trees.h"

#include <string>

#include "common/model/engine_data.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"

namespace qv {
namespace {

constexpr std::uint16_t kRootFlags = 4097;
constexpr std::uint16_t kGroupFlags = 16385;

struct ObjectView {
  std::int16_t id;
  int kind;
  std::string kindName;
  std::string caption;
  bool paused;
  bool isTemplate;
  int groupImage;
  const void* record;
};

// The kind group under `root`: the child with the kind's id, or for a kind
// named "Unknown" the child with id 0 and that caption; made when missing.
TreeRowTree::RowId KindGroup(TreeRowTree& tree, TreeRowTree::RowId root, const ObjectView& object) {
  const bool unknown = object.kindName == "Unknown";
  for (const TreeRowTree::RowId child : tree.Children(root)) {
    const TreeRowRecord* row = tree.Row(child);
    if (unknown ? (row->id == 0 && row->caption == object.kindName) : row->id == object.kind) return child;
  }
  TreeRowRecord group;
  group.id = unknown ? 0 : object.kind;
  group.caption = object.kindName;
  group.flags = kGroupFlags;
  group.imageIndex = static_cast<std::int16_t>(object.groupImage);
  return tree.AppendRow(root, group);
}

template <typename Chain, typename ToView>
void Fill(TreeRowTree& tree, const Chain* first, std::int16_t selectedId, std::uint32_t filter, int kind,
          const char* rootCaption, ToView toView, bool countRows) {
  tree.Clear();
  tree.HoldUpdates(true);
  TreeRowRecord rootRow;
  rootRow.flags = kRootFlags;
  rootRow.caption = rootCaption;
  const TreeRowTree::RowId monitorsRoot = tree.AppendRow(TreeRowTree::kNoRow, rootRow);
  rootRow.caption = "Templates";
  const TreeRowTree::RowId templatesRoot = tree.AppendRow(TreeRowTree::kNoRow, rootRow);
  TreeRowTree::RowId selected = TreeRowTree::kNoRow;
  for (const Chain* item = first; item != nullptr; item = item->Next()) {
    const ObjectView object = toView(*item);
    if (object.id == 0 && object.record == nullptr) continue;  // deleted
    if (object.paused && (filter & kTreeFilterPaused) == 0) continue;
    if (object.isTemplate && (filter & kTreeFilterTemplates) == 0) continue;
    if (kind != 0 && object.kind != kind) continue;
    const TreeRowTree::RowId group = KindGroup(tree, object.isTemplate ? templatesRoot : monitorsRoot, object);
    TreeRowRecord row;
    row.caption = object.caption;
    row.record = object.record;
    row.id = object.kindName == "Unknown" ? 0 : object.id;
    row.flags = object.paused ? kTreeRowItalic : 0;
    row.imageIndex = static_cast<std::int16_t>(object.isTemplate ? 0 : (object.paused ? 16 : 15));
    const TreeRowTree::RowId added = tree.AppendRow(group, row);
    if (object.id == selectedId && selected == TreeRowTree::kNoRow) selected = added;
  }
  if (countRows) {
    for (const TreeRowTree::RowId root : {monitorsRoot, templatesRoot}) {
      for (const TreeRowTree::RowId group : tree.Children(root)) {
        tree.SetCaption(group, tree.Row(group)->caption + " (" + std::to_string(tree.Children(group).size()) + ")");
      }
    }
  } else {
    // A root counts the objects listed under it, not its kind groups: two
    // mail responses read "Responses (2)".
    for (const TreeRowTree::RowId root : {monitorsRoot, templatesRoot}) {
      std::size_t objects = 0;
      for (const TreeRowTree::RowId group : tree.Children(root)) objects += tree.Children(group).size();
      tree.SetCaption(root, tree.Row(root)->caption + " (" + std::to_string(objects) + ")");
    }
  }
  if (selected != TreeRowTree::kNoRow) {
    tree.Select(selected);
    tree.MakeVisible(selected);
  }
  tree.FullExpand(monitorsRoot);
  tree.SortByHeader();
  tree.HoldUpdates(false);
}

}  // namespace

int FillMonitorTree(TreeRowTree& tree, const EngineData& model, std::int16_t selectedId, std::uint32_t filter,
                    int kind) {
  Fill(tree, static_cast<const MonitorObject*>(model.FirstMonitor()), selectedId, filter, kind, "Monitors",
       [](const MonitorObject& m) {
         if (m.HasOption(kMonitorDeleted)) return ObjectView{0, 0, "", "", false, false, 0, nullptr};
         return ObjectView{m.Id(), m.Kind(), m.KindName(), m.GetName(), m.HasOption(kMonitorPaused),
                           m.HasOption(kMonitorTemplate), m.ImageIndex(), &m};
       },
       true);
  return 1;
}

int FillResponseTree(TreeRowTree& tree, const EngineData& model, std::int16_t selectedId, std::uint32_t filter,
                     int kind) {
  // The responses' own group row says "Responses" (not "Monitors").
  Fill(tree, static_cast<const ResponseObject*>(model.FirstResponse()), selectedId, filter, kind, "Responses",
       [](const ResponseObject& r) {
         if (r.HasOption(kResponseDeleted)) return ObjectView{0, 0, "", "", false, false, 0, nullptr};
         return ObjectView{r.Id(), r.Kind(), ResponseKindName(r.Kind()), r.ListCaption(),
                           r.HasOption(kResponsePaused), r.HasOption(kResponseTemplate), r.ImageIndex(), &r};
       },
       false);
  return 1;
}

}  // namespace qv
