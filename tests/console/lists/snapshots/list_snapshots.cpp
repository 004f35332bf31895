#include "tests/console/lists/snapshots/list_snapshots.h"

#include <QHeaderView>
#include <QImage>
#include <QTextEdit>
#include <memory>
#include <string>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/row_tree.h"
#include "console/lists/domain_statistics.h"
#include "console/lists/model_list_settings.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/record_list_fill.h"

namespace qv::test {
namespace {

using RowId = TreeRowTree::RowId;

std::unique_ptr<DynamicData> Node(std::uint8_t type, std::uint32_t id, const std::string& name, std::int16_t domain,
                                  bool online) {
  auto node = std::make_unique<DynamicData>(type);
  node->recordId = id;
  node->SetName(name);
  node->basic.domainId = static_cast<std::uint16_t>(domain);
  node->basic.pingResult = online ? 12 : 0x8000;
  return node;
}

}  // namespace

std::vector<std::uint16_t> AppearanceFlags() {
  return {0x0001, 0x0002, 0x0004, 0x0008, 0x0100, 0x0200, 0x0400, 0x0800, 0x0900,
          0x1000, 0x2000, 0x4000, 0x8000, 0x0003, 0x0009};
}

QPixmap AppearanceSnapshot(std::vector<std::uint32_t>* backgrounds) {
  RowTree tree;
  RowTreeModel model(tree);
  model.SetHeaders({"Flags", "Background"});
  VListViewHandler handler(nullptr, nullptr);
  ListViewBinding binding(model, handler, 1);
  std::vector<RowId> rows;
  for (std::uint16_t flags : AppearanceFlags()) {
    TreeRowRecord row;
    char caption[32];
    std::snprintf(caption, sizeof caption, "Flags 0x%04X", flags);
    row.caption = caption;
    row.flags = flags;
    rows.push_back(tree.AppendRow(TreeRowTree::kNoRow, row));
  }
  RowTreeView view;
  view.SetRowModel(&model);
  view.resize(360, 560);
  view.header()->resizeSection(0, 180);
  const QPixmap picture = view.grab();
  if (backgrounds != nullptr) {
    const QImage image = view.viewport()->grab().toImage();
    for (RowId row : rows) {
      const QPoint centre = view.visualRect(model.IndexOf(row, 1)).center();
      backgrounds->push_back(image.pixel(centre) & 0xFFFFFF);
    }
  }
  return picture;
}

QPixmap DeviceListSnapshot() {
  EngineData model;
  for (int d = 1; d <= 10; ++d) model.AppendDomain(std::make_unique<DomainWorkGroup>("site" + std::to_string(d), d, nullptr));
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "pc-%04d", i);
    auto node = Node(1, static_cast<std::uint32_t>(100 + i), name, static_cast<std::int16_t>(1 + i / 100), i % 3 != 0);
    node->plus.identity.ipv4 = 0x0A000000u + static_cast<std::uint32_t>(i);
    if (i == 1) node->basic.deviceType = 3;  // a server
    if (i == 2) node->basic.openEvents = 2;  // a device with events
    if (i == 3) {                            // an obsolete device
      node->obsoleteDays = 1;
      node->lastSeen = TimeTag::FromRaw(TimeTag::Pack(*DateTime::FromCivil({2001, 1, 1, 0, 0, 0})));
    }
    model.AppendNode(std::move(node));
  }
  ModelListSettings settings(&model);
  settings.highlightServers = true;
  VListViewHandler handler(nullptr, &settings);
  RowTree tree;
  RowTreeModel itemModel(tree);
  itemModel.SetHeaders({"Name", "Status", "IPv4 address"});
  ListViewBinding binding(itemModel, handler, kRecordListKind);
  binding.SetColumnTags({0, 1, 2});
  handler.FillRecordList(tree, model.FirstDevice(), 3, 0xFFFFFFFFu, binding.CurrentSort());
  RowTreeView view;
  view.SetRowModel(&itemModel);
  view.expand(itemModel.index(0, 0));
  view.resize(560, 420);
  view.header()->resizeSection(0, 200);
  return view.grab();
}

QPixmap DashboardTextsSnapshot() {
  EngineData model;
  ModelListSettings settings(&model);
  VListViewHandler handler(nullptr, &settings);
  console::DomainStatistics s;
  s[5] = 5;
  s[7] = 2;
  s[11] = 4;
  s[13] = 2;
  s[14] = 40;
  s[20] = 3;
  s[21] = 1;
  s[25] = 1;
  s[1] = 6;
  s[3] = 9;
  QTextEdit edit;
  edit.resize(420, 360);
  QtRichTextSink sink(edit);
  handler.ShowDeviceSummary(sink, s);
  return edit.grab();
}

QPixmap TargetTreeSnapshot() {
  EngineData model;
  model.AppendDomain(std::make_unique<DomainWorkGroup>("corp", 1, nullptr));
  for (int i = 0; i < 3; ++i) {
    auto node = Node(1, static_cast<std::uint32_t>(10 + i), "pc" + std::to_string(i), 1, true);
    if (i == 2) {
      node->flags &= ~kDdInheritMonitors;
    } else {
      node->flags |= kDdInheritMonitors;
    }
    model.AppendNode(std::move(node));
  }
  ModelListSettings settings(&model);
  VListViewHandler handler(nullptr, &settings);
  RowTree tree;
  RowTreeModel itemModel(tree);
  itemModel.SetHeaders({"Targets"});
  ListViewBinding binding(itemModel, handler, kTargetTreeKind);
  CountedArray<std::uint32_t> ids;
  ids.Append(kTargetDomainBit | 1);
  handler.FillTargetTree(tree, model.FirstDevice(), &ids, true, false);
  VListViewHandler::ApplyDomainInheritance(tree, nullptr, nullptr, nullptr);
  RowTreeView view;
  view.SetRowModel(&itemModel);
  view.expandAll();
  view.resize(360, 240);
  return view.grab();
}

}  // namespace qv::test
