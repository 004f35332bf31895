// The page "_Information" (tag 200): what the console knows of the mounted
// database, read-only, rebuilt from scratch each time the page shows: its
// name, place, sizes and mount state, scan figures, folders, record
// counts, where its service settings come from, the header summary, the
// engine's limits and the mount's read and cache figures; and the
// utilisation by hour of computers, network devices and users, each with a
// button that draws the hourly lowest and highest counts as two graphs in
// the graph window.
//
// The graphs leave as the payloads of their orders ({3, 2} for each, then
// {3, 3}): a graph no window takes is freed with its order.
//
// Controls: "DBInfo", a tree of the rows (caption and value) under their
// bold group rows, every group expanded ("Cache" a group of its own under
// "Engine information"); its `choices` hold the same rows as text lines
// ("caption: value" under their group's line), depth first;
// per category (C computers, N network devices, U users) the label
// "O_Today?", the hour list "O_Global?" (the current hour selected) and the
// button "Usage?".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/row_tree.h"
#include "console/settings/settings_page.h"

namespace qv {

struct InformationRow {
  std::string group;  // "Cache" is a child group of "Engine information"
  std::string caption;
  std::string value;
};

class DatabaseInformationPage : public SettingsPage {
 public:
  static constexpr int32_t kTag = 200;
  DatabaseInformationPage();

  const std::vector<InformationRow>& Rows() const { return rows_; }
  // The rows as the list shows them.
  const RowTree& Tree() const { return *tree_; }
  bool Press(std::string_view button, SettingsChannels& channels) override;

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override;

 private:
  void Build(SettingsChannels& channels);
  void Row(const char* group, const char* caption, std::string value);

  void FillTree();

  std::vector<InformationRow> rows_;
  std::shared_ptr<RowTree> tree_;
};

std::unique_ptr<SettingsPage> MakeDatabaseInformationPage();

}  // namespace qv
