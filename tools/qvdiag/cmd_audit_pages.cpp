// qvdiag audit-tree, audit-graph and audit-match: a device's stored audits as
// the device window's audit page shows them (its walk, date items and WMI
// query), the history graph of one audit
// row, and the address tracker's search over every stored audit.
#include <fmt/format.h>

#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/base/ipv4_pattern.h"
#include "common/base/mac_address.h"
#include "common/base/time_tag.h"
#include "common/database/ydb_database_engine.h"
#include "common/model/engine_data.h"
#include "common/presentation/audit_presentation.h"
#include "common/presentation/database_audit_source.h"
#include "common/presentation/graph_engine.h"
#include "common/presentation/order_poster.h"
#include "common/records/audit_information.h"
#include "common/records/dynamic_data.h"
#include "console/information/date_menu.h"
#include "console/information/device_audit_walk.h"
#include "console/information/device_information.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/mounted_model.h"

namespace {

// A mounted database with its audit table open for reading.
struct AuditDatabase {
  qv::EngineData model;
  qv::YDB_DataBaseEngine database;
  std::unique_ptr<qv::DatabaseAuditSource> audits;

  bool Open(const std::string& command, const std::string& path) {
    if (!qvdiag::MountForCommand(command, path, model)) return false;
    if (!qvdiag::OpenForCommand(command, path, database)) return false;
    audits = std::make_unique<qv::DatabaseAuditSource>(database);
    return true;
  }

  qv::DynamicData* Device(const std::string& command, const std::string& name) {
    return qvdiag::FindNodeForCommand(command, model, name, false);
  }

  // Every audit of the device, newest first: the newest read with the
  // device record's size. A chain that returns to an audit already read
  // ends there.
  std::vector<std::shared_ptr<const qv::Audit_Information>> Chain(const qv::DynamicData& device) {
    std::vector<std::shared_ptr<const qv::Audit_Information>> chain;
    std::set<uint64_t> seen;
    uint64_t locator = device.auditLocator;
    uint32_t size = device.auditLength;
    while (locator != 0 && seen.insert(locator).second) {
      auto audit = audits->LoadAuditInformation(static_cast<uint32_t>(locator), static_cast<uint32_t>(locator >> 32),
                                                size);
      if (audit == nullptr) break;
      locator = audit->head.previousLocator;
      size = 0;
      chain.push_back(std::move(audit));
    }
    return chain;
  }
};

// Keeps the rows of the page in memory.
class PageRows : public qv::TreeRowTree {
 public:
  RowId AppendRow(RowId parent, const qv::TreeRowRecord& row) override {
    if (parent != kNoRow && (parent < 0 || parent >= static_cast<RowId>(rows_.size()))) return kNoRow;
    rows_.push_back({parent, row});
    return static_cast<RowId>(rows_.size() - 1);
  }
  const qv::TreeRowRecord* Row(RowId row) const override {
    return row >= 0 && row < static_cast<RowId>(rows_.size()) ? &rows_[static_cast<size_t>(row)].record : nullptr;
  }
  std::vector<RowId> Children(RowId parent) const override {
    std::vector<RowId> children;
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].parent == parent) children.push_back(static_cast<RowId>(i));
    }
    return children;
  }
  void SetCaption(RowId row, const std::string& caption) override {
    if (Row(row) != nullptr) rows_[static_cast<size_t>(row)].record.caption = caption;
  }
  void SetSecondText(RowId row, const std::string& text) override {
    if (Row(row) != nullptr) rows_[static_cast<size_t>(row)].record.secondText = text;
  }
  void Clear() override { rows_.clear(); }

  void Print(RowId parent, int depth) const {
    for (const RowId child : Children(parent)) {
      const qv::TreeRowRecord& r = *Row(child);
      const auto id = static_cast<uint32_t>(r.id);
      qvdiag::FieldLine("row")
          .Add("depth", depth)
          .Add("code", qvdiag::HexText(id & 0xFFFF, 4))
          .Add("index", (id >> 16))
          .Add("style", qvdiag::HexText(r.flags, 4))
          .Add("caption", r.caption)
          .Add("value", r.secondText)
          .Print();
      Print(child, depth + 1);
    }
  }

 private:
  struct Entry {
    RowId parent;
    qv::TreeRowRecord record;
  };
  std::vector<Entry> rows_;
};

uint32_t ParseDate(const std::string& option, const std::string& text) {
  auto parsed = qv::TimeTag::Parse(text);
  if (!parsed) throw qvdiag::UsageError{"bad " + option + " date: " + text};
  return parsed.Value().Raw();
}

// The first row captioned `caption`, depth first; kNoRow when none.
qv::TreeRowTree::RowId FindCaption(const PageRows& rows, qv::TreeRowTree::RowId parent, const std::string& caption) {
  for (const qv::TreeRowTree::RowId child : rows.Children(parent)) {
    if (rows.Row(child)->caption == caption) return child;
    if (const auto found = FindCaption(rows, child, caption); found != qv::TreeRowTree::kNoRow) return found;
  }
  return qv::TreeRowTree::kNoRow;
}

// The device window's audit page: the walk from the newest audit back to
// --since (every audit without), the audits from --until on given only their
// date items; --browse names the row whose WMI query the page would hand to
// the WMI browser.
int AuditTree(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string name, sinceText, untilText, browse;
  if (!reader.TakeOption("--device", name)) throw qvdiag::UsageError{"--device is required"};
  const uint32_t since = reader.TakeOption("--since", sinceText) ? ParseDate("--since", sinceText) : 0;
  const bool until = reader.TakeOption("--until", untilText);
  const uint32_t end = until ? ParseDate("--until", untilText) : 0;
  const bool browsing = reader.TakeOption("--browse", browse);
  const std::string path = reader.Positional("DB");
  reader.Done();
  AuditDatabase db;
  if (!db.Open("audit-tree", path)) return 1;
  const qv::DynamicData* device = db.Device("audit-tree", name);
  if (device == nullptr) return 1;
  PageRows rows;
  qv::AuditPresentation page;
  page.tree = &rows;
  page.model = &db.model;
  page.audits = db.audits.get();
  qv::SetAuditPageDevice(page, *device);
  qv::AuditWalkRequest request;
  request.filterStart = qv::TimeTag::FromRaw(since);
  if (until) request.filterEnd = qv::TimeTag::FromRaw(end);
  qv::DateMenu dates;
  const qv::AuditWalkResult walk = qv::ShowDeviceAudits(page, *db.audits, *device, db.model.MergeMap(), request, dates);
  rows.Print(qv::TreeRowTree::kNoRow, 0);
  for (const qv::DateMenu::Month& month : dates.Months()) {
    for (const qv::DateMenu::Item& item : month.items) qvdiag::FieldLine("date").Add("item", item.caption).Print();
  }
  qvdiag::FieldLine().Add("audits", walk.count).Print();
  qvdiag::FieldLine().Add("status", walk.statusText).Print();
  if (browsing) {
    const qv::TreeRowTree::RowId row = FindCaption(rows, qv::TreeRowTree::kNoRow, browse);
    std::string query, nameSpace;
    if (row == qv::TreeRowTree::kNoRow || page.WMIQueryForNode(row, query, nameSpace) <= 0) {
      std::cerr << "qvdiag audit-tree: no row \"" << browse << "\" with a WMI query\n";
      return 1;
    }
    const qv::DeviceToolOrder order = qv::BrowseWmiOrder(device->recordId, query, nameSpace);
    qvdiag::FieldLine()
        .Add("order", std::to_string(order.order.group) + "," + std::to_string(order.order.command) + "," +
                          std::to_string(order.order.data))
        .Add("extra", *order.order.Payload<std::string>())
        .Print();
  }
  if (device->auditLocator != 0 && !walk.collected) {
    std::cerr << "qvdiag audit-tree: " << db.audits->LastStatus().Text() << "\n";
    return 1;
  }
  return 0;
}

// Takes over the graph posted to the graph window.
class GraphCatcher : public qv::OrderPoster {
 public:
  void Post(int32_t group, int32_t command, std::intptr_t data, std::intptr_t) override {
    if (group == qv::kGraphWindowKind && command == qv::kGraphWindowAddGraph) {
      graph.reset(reinterpret_cast<qv::GraphEngine*>(data));
    }
  }
  std::unique_ptr<qv::GraphEngine> graph;
};

int AuditGraph(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string name, codeText, row, parent;
  if (!reader.TakeOption("--device", name)) throw qvdiag::UsageError{"--device is required"};
  if (!reader.TakeOption("--code", codeText)) throw qvdiag::UsageError{"--code is required"};
  const auto code = static_cast<uint32_t>(qvdiag::ParseInteger(codeText, "--code"));
  reader.TakeOption("--row", row);
  reader.TakeOption("--parent", parent);
  const std::string path = reader.Positional("DB");
  reader.Done();
  AuditDatabase db;
  if (!db.Open("audit-graph", path)) return 1;
  const qv::DynamicData* device = db.Device("audit-graph", name);
  if (device == nullptr) return 1;
  qv::AuditPresentation page;
  page.model = &db.model;
  page.audits = db.audits.get();
  qv::SetAuditPageDevice(page, *device);
  page.selectedCaption = row;
  page.selectedParentText = parent;
  GraphCatcher catcher;
  const int result = page.Visualize(code, device, row.empty() ? std::to_string(code) : row, 0, &catcher);
  const qv::GraphEngine* g = catcher.graph.get();
  qvdiag::FieldLine()
      .Add("result", result)
      .Add("points", (g != nullptr ? g->Points().size() : 0))
      .Add("labels", (g != nullptr && g->ValueLabels() != nullptr ? g->ValueLabels()->size() : 0))
      .Print();
  if (g != nullptr) {
    for (const qv::GraphCoordinate& p : g->Points()) {
      std::string when = qv::TimeTag::FromRaw(qv::TimeTag::Pack(qv::DateTime(p.x))).DateTimeText("none");
      if (const auto blank = when.find(", "); blank != std::string::npos) when.erase(blank + 1, 1);
      qvdiag::FieldLine().Add("point", when).Add("value", fmt::format("{}", p.y)).Print();
    }
  }
  return result == 1 ? 0 : 1;
}

int AuditMatch(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string ipv4, ipv6, mac;
  const bool byIpv4 = reader.TakeOption("--ipv4", ipv4);
  const bool byIpv6 = reader.TakeOption("--ipv6", ipv6);
  const bool byMac = reader.TakeOption("--mac", mac);
  const std::string path = reader.Positional("DB");
  reader.Done();
  if (int(byIpv4) + int(byIpv6) + int(byMac) != 1) throw qvdiag::UsageError{"give one of --ipv4, --ipv6 and --mac"};
  uint32_t value = 0, mask = 0;
  qv::SystemTools::MacMask macMask = 0;
  int64_t macValue = 0;
  if (byIpv4) {
    qv::ParseIPv4Pattern(ipv4, value, &mask);
    if (ipv4.find('.') == std::string::npos || (value == 0 && mask != 0)) {
      throw qvdiag::UsageError{"bad IPv4 pattern: " + ipv4};
    }
  }
  if (byMac) {
    macValue = qv::SystemTools::ParseMac(mac, &macMask);
    if (macValue < 0) throw qvdiag::UsageError{"bad MAC pattern: " + mac};
  }
  AuditDatabase db;
  if (!db.Open("audit-match", path)) return 1;
  int found = 0;
  for (const qv::DynamicData* d = db.model.FirstDevice(); d != nullptr; d = d->Next()) {
    if (d->IsDeleted()) continue;
    // Equal results of one device are shown once.
    std::set<std::string> addresses;
    std::vector<std::string> ordered;
    const auto add = [&](const std::string& text) {
      if (addresses.insert(text).second) ordered.push_back(text);
    };
    for (const auto& audit : db.Chain(*d)) {
      if (byIpv4) {
        for (uint32_t a : audit->MatchIPv4Addresses(value, mask)) add(qv::FormatIPv4(a));
      } else if (byIpv6) {
        for (const std::string& a : audit->MatchIPv6Addresses(ipv6)) add(a);
      } else {
        const auto m = static_cast<uint64_t>(macValue);
        for (uint64_t a : audit->MatchMACAddresses(static_cast<uint32_t>(macMask), static_cast<uint32_t>(macMask >> 32),
                                                   static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32))) {
          add(qv::SystemTools::MacText(static_cast<int64_t>(a)));
        }
      }
    }
    for (const std::string& a : ordered) {
      qvdiag::FieldLine().Add("device", d->Name()).Add("address", a).Print();
      ++found;
    }
  }
  qvdiag::FieldLine().Add("matches", found).Print();
  return 0;
}

}  // namespace

QVDIAG_COMMAND("audit-tree", "DB --device NAME [--since DATE] [--until DATE] [--browse CAPTION]", AuditTree);
QVDIAG_COMMAND("audit-graph", "DB --device NAME --code N [--row CAPTION --parent TEXT]", AuditGraph);
QVDIAG_COMMAND("audit-match", "DB (--ipv4 | --ipv6 | --mac) PATTERN", AuditMatch);
