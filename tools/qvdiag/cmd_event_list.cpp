// qvdiag event-list: the main window's event list over a database's event
// feed, in one of its four orders and with its filters, as rows under heads:
// one line per entry, "head=<its head's caption> row=<first>|<second>|<text>"
// with the row's three column texts.
#include <iostream>
#include <string>

#include "common/model/engine_data.h"
#include "common/mount/news_list.h"
#include "common/presentation/tree_rows.h"
#include "console/main_window/event_list_fill.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/mounted_model.h"

namespace {

// The rows in order, each with the caption of its head.
class PrintedRows : public qv::TreeRowTree {
 public:
  RowId AppendRow(RowId parent, const qv::TreeRowRecord& row) override {
    rows_.push_back({parent, row});
    return static_cast<RowId>(rows_.size() - 1);
  }
  const qv::TreeRowRecord* Row(RowId row) const override {
    return row >= 0 && row < static_cast<RowId>(rows_.size()) ? &rows_[static_cast<size_t>(row)].record : nullptr;
  }
  std::vector<RowId> Children(RowId parent) const override {
    std::vector<RowId> out;
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].parent == parent) out.push_back(static_cast<RowId>(i));
    }
    return out;
  }
  void SetCaption(RowId row, const std::string& caption) override { rows_.at(static_cast<size_t>(row)).record.caption = caption; }
  void SetSecondText(RowId row, const std::string& text) override { rows_.at(static_cast<size_t>(row)).record.secondText = text; }
  void Clear() override { rows_.clear(); }

  void Print() const {
    for (const auto& entry : rows_) {
      if (!entry.record.strings) continue;  // a head
      const std::string head = entry.parent == kNoRow ? "" : rows_[static_cast<size_t>(entry.parent)].record.caption;
      // The row's three column texts as the list shows them: type (or
      // time), device (or time) and the entry's text.
      std::string columns;
      for (const std::string& text : *entry.record.strings) columns += (columns.empty() ? "" : "|") + text;
      qvdiag::FieldLine().Add("head", head).Add("row", columns).Print();
    }
  }

 private:
  struct Entry {
    RowId parent;
    qv::TreeRowRecord record;
  };
  std::vector<Entry> rows_;
};

int EventList(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string order = "1";
  std::string mask = "-1";
  qv::EventListFilter filter;
  reader.TakeOption("--order", order);
  reader.TakeOption("--mask", mask);
  reader.TakeOption("--text", filter.text);
  reader.TakeOption("--device", filter.device);
  reader.TakeOption("--user", filter.user);
  const std::string path = reader.Positional("PATH");
  reader.Done();
  filter.order = static_cast<int32_t>(qvdiag::ParseInteger(order, "--order"));
  if (filter.order < 0 || filter.order > 3) throw qvdiag::UsageError{"--order takes 0 to 3"};
  filter.mask = static_cast<int32_t>(qvdiag::ParseInteger(mask, "--mask"));

  qv::EngineData model;
  qv::NewsList feed;
  if (!qvdiag::MountWithFeed("event-list", path, model, feed, true)) return 1;
  PrintedRows rows;
  const qv::EventListFill fill = qv::FillEventList(rows, feed, &model, filter);
  qvdiag::FieldLine().Add("total", fill.total).Add("shown", fill.shown).Add("status", fill.status).Print();
  rows.Print();
  return 0;
}

}  // namespace

QVDIAG_COMMAND("event-list", "PATH [--order 0..3] [--mask N] [--text T] [--device T] [--user T]", EventList);
