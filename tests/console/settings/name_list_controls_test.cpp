// The name boxes' rows over the device chain: the order they drop down in
// (the order the sorted box always showed), names read from the chain as
// they stand, and a chain freed at a take-over never read again.
#include "console/settings/name_list_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "console/settings/name_order.h"

namespace qv {
namespace {

DynamicData* AddNode(EngineData& model, std::uint32_t id, const std::string& name, std::uint8_t type = 1) {
  auto node = std::make_unique<DynamicData>(type);
  node->recordId = id;
  node->SetName(name);
  return model.AppendNode(std::move(node));
}

std::vector<std::uint32_t> Ids(const DeviceNameRows& rows) {
  std::vector<std::uint32_t> ids;
  for (int row = 0; row < rows.Count(); ++row) ids.push_back(rows.IdAt(row));
  return ids;
}

std::vector<std::string> Names(const DeviceNameRows& rows, EngineData& model) {
  std::vector<std::string> names;
  for (int row = 0; row < rows.Count(); ++row) names.emplace_back(rows.NameAt(model, row));
  return names;
}

// Case folded, then the exact bytes (capitals first), then chain order; a
// shared eight-byte start is decided by the rest of the name; deleted
// devices and users are left out.
TEST(DeviceNameRows, TheLiveDevicesDropDownByNameIgnoringCase) {
  EngineData model;
  AddNode(model, 1, "pc-b");
  AddNode(model, 2, "pc-a");
  AddNode(model, 3, "PC-A");
  AddNode(model, 4, "pc-0")->flags |= kDdDeleted;
  AddNode(model, 5, "pc-a");
  AddNode(model, 6, "printer-office-12");
  AddNode(model, 7, "Printer-Office-1");
  AddNode(model, 8, "anna", 0);
  AddNode(model, 9, "");
  DeviceNameRows rows;
  rows.Fill(model);
  EXPECT_EQ(Ids(rows), (std::vector<std::uint32_t>{9, 3, 2, 5, 1, 7, 6}));
  EXPECT_EQ(Names(rows, model),
            (std::vector<std::string>{"", "PC-A", "pc-a", "pc-a", "pc-b", "Printer-Office-1", "printer-office-12"}));
}

// The same order as the sorted copies the boxes were filled with before,
// over names that share long starts, differ only in case, hold bytes above
// 0x7F and the characters between the capitals and the small letters.
TEST(DeviceNameRows, TheOrderIsTheOrderOfTheSortedNameCopies) {
  EngineData model;
  const std::vector<std::string> stems = {"ws-Account", "WS-account", "ws_account", "ws[x]", "ws-accountin",
                                          "Ws-Äccount", "ws-\xC3\xA4", "ws-", "WS"};
  std::uint32_t id = 1;
  for (int round = 0; round < 7; ++round) {
    for (const std::string& stem : stems) {
      AddNode(model, id, stem + (round % 2 == 0 ? std::to_string(round) : ""));
      ++id;
    }
  }
  DeviceNameRows rows;
  rows.Fill(model);
  std::vector<std::pair<std::string, std::uint32_t>> copies;
  for (const DynamicData* d = model.FirstDevice(); d != nullptr; d = d->Next()) copies.emplace_back(d->Name(), d->recordId);
  SortByNameIgnoringCase(copies, [](const auto& copy) -> const std::string& { return copy.first; });
  std::vector<std::uint32_t> ids;
  for (const auto& [name, recordId] : copies) ids.push_back(recordId);
  EXPECT_EQ(Ids(rows), ids);
}

// A rename shows at once; after the chains are freed and new ones taken
// over, a row reads the device of its id in the new chain or nothing (under
// AddressSanitizer a read of the old chain fails here); Renew brings the
// new chain's rows, and a row set never filled stays empty.
TEST(DeviceNameRows, NamesComeFromTheChainAndAFreedChainIsNeverRead) {
  EngineData model;
  AddNode(model, 1, "pc-01");
  AddNode(model, 2, "pc-02");
  DeviceNameRows rows;
  rows.Fill(model);
  const std::uint64_t filled = rows.Fills();
  model.FindNode(nullptr, 2, false)->SetName("aa-renamed");
  EXPECT_EQ(Names(rows, model), (std::vector<std::string>{"pc-01", "aa-renamed"})) << "read, not copied";

  auto [devices, users] = model.TakeNodeChains();
  DynamicData::FreeChain(std::move(devices));
  DynamicData::FreeChain(std::move(users));
  AddNode(model, 2, "pc-02-new");
  AddNode(model, 3, "pc-00");
  EXPECT_EQ(Names(rows, model), (std::vector<std::string>{"", "pc-02-new"}));
  EXPECT_EQ(rows.NameAt(model, 2), "") << "a row beyond the rows";

  rows.Renew(model);
  EXPECT_GT(rows.Fills(), filled);
  EXPECT_EQ(Names(rows, model), (std::vector<std::string>{"pc-00", "pc-02-new"}));
  DeviceNameRows unfilled;
  unfilled.Renew(model);
  EXPECT_EQ(unfilled.Count(), 0);
  EXPECT_EQ(unfilled.Fills(), 0u);
}

}  // namespace
}  // namespace qv
