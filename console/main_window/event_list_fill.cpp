#include "console/main_window/event_list_fill.h"

#include <algorithm>
#include <locale>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/base/text_tools.h"
#include "platform/ascii_chars.h"
#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/mount/news_list.h"
#include "console/framework/event_feed_order.h"

namespace qv {
namespace {

constexpr uint16_t kHeadFlags = 0x1001;
constexpr uint16_t kEntryFlags = 0x0020;
constexpr int16_t kDateHeadImage = 41;
constexpr int16_t kGroupHeadImage = 24;

bool ContainsIgnoringCase(const std::string& text, const std::string& part) {
  return TextTools::ToLowerAscii(text).find(TextTools::ToLowerAscii(part)) != std::string::npos;
}

// An entry's text on one line, as a list row shows it: its lines trimmed,
// empty ones dropped, joined by a space, so an event's reason stands in
// the row beside its first line.
std::string RowLine(const std::string& text) {
  std::string line;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string_view part = TextTools::Trim(std::string_view(text).substr(start, end - start));
    if (!part.empty()) {
      if (!line.empty()) line += ' ';
      line += part;
    }
    start = end + 1;
  }
  return line;
}

// The model's nodes by lower-case name, devices before users, for one fill.
// Only the names the feed's entries carry are kept: the feed is small beside
// the model, and a map of every node would cost more than the whole fill.
class NodeNames {
 public:
  NodeNames(const EngineData& model, const std::vector<const NewsEntry*>& entries) {
    std::unordered_set<std::string> wanted;
    for (const NewsEntry* e : entries) wanted.insert(TextTools::ToLowerAscii(e->name));
    if (wanted.empty()) return;
    byName_.reserve(wanted.size());
    std::string lower;
    for (const DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
      if (node->IsDeleted()) continue;
      lower = node->Name();
      for (char& c : lower) c = AsciiLower(c);
      if (wanted.count(lower) != 0) byName_.emplace(lower, node);
    }
  }
  const DynamicData* Find(const std::string& name) const {
    if (byName_.empty()) return nullptr;
    const auto it = byName_.find(TextTools::ToLowerAscii(name));
    return it == byName_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string, const DynamicData*> byName_;
};

struct Head {
  TreeRowRecord record;
  std::vector<TreeRowRecord> rows;
};

int CompareLocale(const std::string& a, const std::string& b) {
  static const std::collate<char>& collate = std::use_facet<std::collate<char>>(std::locale());
  return collate.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

}  // namespace

EventListFill FillEventList(TreeRowTree& tree, NewsList& feed, const EngineData* model,
                            const EventListFilter& filter) {
  EventListFill fill;
  if (!feed.Lock()) return fill;
  fill.filled = true;
  tree.HoldUpdates(true);
  tree.Clear();
  const int32_t order = std::clamp(filter.order, kEventOrderArrival, kEventOrderDevice);
  fill.columnOneCaption = order == kEventOrderDevice ? "Time" : "Device";

  std::vector<Head> heads;
  std::vector<TreeRowRecord> topRows;  // order 0: no heads
  if (model != nullptr) {
    std::vector<const NewsEntry*> entries;
    entries.reserve(feed.entries.size());
    for (const NewsEntry& e : feed.entries) entries.push_back(&e);
    fill.total = static_cast<int32_t>(entries.size());
    std::stable_sort(entries.begin(), entries.end(),
                     [f = EventFeedOrderOf(order)](const NewsEntry* a, const NewsEntry* b) { return f(*a, *b); });

    const NodeNames names(*model, entries);
    std::unordered_map<uint32_t, std::size_t> headsByKey;
    std::unordered_map<std::string, std::size_t> headsByName;
    const uint32_t windowStart = feed.windowStart;
    const uint32_t windowEnd = feed.latestScan;
    for (const NewsEntry* e : entries) {
      if (TimeTagBefore(e->time, windowStart) ||
          (TimeTag::FromRaw(windowEnd).IsSet() && TimeTagBefore(windowEnd, e->time))) {
        --fill.total;
        continue;
      }
      std::string kindText;
      int32_t kindImage = 0;
      bool shown = NewsEntry::KindInfo(e->kind, kindText, kindImage) && e->kind >= 0 && e->kind < 32 &&
                   ((static_cast<uint32_t>(filter.mask) >> e->kind) & 1u) != 0;
      if (shown && !filter.text.empty() && !ContainsIgnoringCase(e->text, filter.text)) shown = false;
      const DynamicData* node = shown ? names.Find(e->name) : nullptr;
      if (shown && node != nullptr) {
        const std::string& part = node->IsUser() ? filter.user : filter.device;
        if (!part.empty() && !ContainsIgnoringCase(node->Name(), part)) shown = false;
      } else if (shown && (!filter.device.empty() || !filter.user.empty())) {
        shown = (!filter.device.empty() && ContainsIgnoringCase(e->name, filter.device)) ||
                (!filter.user.empty() && ContainsIgnoringCase(e->name, filter.user));
      }
      if (!shown) continue;

      const std::string when = TimeTag::FromRaw(e->time).DateTimeText();
      TreeRowRecord row;
      row.imageIndex = static_cast<int16_t>(e->ImageIndex());
      row.flags = kEntryFlags;
      row.record = node;
      row.caption = order == kEventOrderKind ? when : e->KindText();
      if (order == kEventOrderArrival) row.caption += ", " + when;
      row.secondText = order == kEventOrderDevice ? when : e->name;
      // The list reads a row's texts by column from its extra texts: type,
      // device (or time) and the entry's text on one line; a fourth keeps a
      // text of several lines as it is for the information pane.
      std::string line = RowLine(e->text);
      row.strings = std::vector<std::string>{row.caption, row.secondText, line};
      if (line != e->text) row.strings->push_back(e->text);
      ++fill.shown;
      if (order == kEventOrderArrival) {
        topRows.push_back(std::move(row));
        continue;
      }

      // The head of this entry's key, found in a hash; a new one otherwise.
      std::size_t index = heads.size();
      if (order == kEventOrderDevice) {
        index = headsByName.emplace(e->name, index).first->second;
      } else {
        const uint32_t key = order == kEventOrderDate ? e->time : static_cast<uint32_t>(e->kind);
        index = headsByKey.emplace(key, index).first->second;
      }
      if (index == heads.size()) {
        Head head;
        head.record.flags = kHeadFlags;
        if (order == kEventOrderDate) {
          head.record.id = static_cast<int32_t>(e->time);
          head.record.caption = when;
          head.record.imageIndex = kDateHeadImage;
        } else if (order == kEventOrderKind) {
          head.record.id = e->kind;
          head.record.caption = kindText;
          head.record.imageIndex = kGroupHeadImage;
        } else {
          head.record.id = static_cast<int32_t>(TextTools::TextChecksum(e->name));
          head.record.caption = e->name.empty() ? "[None]" : e->name;
          head.record.imageIndex = kGroupHeadImage;
        }
        heads.push_back(std::move(head));
      }
      heads[index].rows.push_back(std::move(row));
    }
    feed.changed = false;
  }

  // Kinds and devices: heads by caption (case ignored, stable); dates keep
  // the entries' order.
  if (order == kEventOrderKind || order == kEventOrderDevice) {
    std::stable_sort(heads.begin(), heads.end(), [](const Head& a, const Head& b) {
      return CompareLocale(TextTools::ToLowerAscii(a.record.caption), TextTools::ToLowerAscii(b.record.caption)) < 0;
    });
  }
  for (const TreeRowRecord& row : topRows) tree.AppendRow(TreeRowTree::kNoRow, row);
  for (Head& head : heads) {
    if (!head.rows.empty()) head.record.secondText = std::to_string(head.rows.size()) + " items";
    const TreeRowTree::RowId parent = tree.AppendRow(TreeRowTree::kNoRow, head.record);
    for (const TreeRowRecord& row : head.rows) tree.AppendRow(parent, row);
  }
  tree.HoldUpdates(false);
  const auto top = tree.Children(TreeRowTree::kNoRow);
  if (!top.empty()) {
    const auto children = tree.Children(top.front());
    if (!children.empty()) tree.MakeVisible(children.front());
  }

  fill.status = feed.NeedsLoad() ? "[Fetching] | " : "";
  fill.status += std::to_string(fill.total) + " items. " + std::to_string(fill.shown) + " shown";
  if (fill.total != fill.shown) fill.status += " (" + std::to_string(fill.total - fill.shown) + " not shown)";
  if (filter.mask != -1) fill.status += ". Filter applied";
  feed.Unlock();
  return fill;
}

}  // namespace qv
