// What a console sees of a mounted database, as parts that compare byte for
// byte: the settings block and counters, every node of both chains in
// order and what its id finds, the domains, logins, port tables, merge map,
// monitors, responses, pairings, events, and the process-wide port-name
// table. Two mounts show the same database exactly when their parts are
// equal; FirstDifference names the first part that is not.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/port_name_table.h"

namespace qv::test {

struct ModelPart {
  std::string what;
  std::vector<uint8_t> bytes;
  bool operator==(const ModelPart&) const = default;
};

template <typename Image>
ModelPart Part(std::string what, const Image& image) {
  ModelPart part{std::move(what), std::vector<uint8_t>(image.size())};
  std::copy(image.begin(), image.end(), part.bytes.begin());
  return part;
}

inline ModelPart RawPart(std::string what, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  return {std::move(what), std::vector<uint8_t>(bytes, bytes + size)};
}

// One part for each record of a chain, in chain order.
template <typename Record>
void AddChain(std::vector<ModelPart>& parts, const std::string& what, const Record* first) {
  int i = 0;
  for (const Record* r = first; r != nullptr; r = r->Next()) {
    parts.push_back(Part(what + " " + std::to_string(i++), r->ToBytes()));
  }
}

inline std::vector<ModelPart> DescribeModel(const EngineData& model) {
  std::vector<ModelPart> parts;
  parts.push_back(RawPart("settings block", &model.store, sizeof model.store));
  const uint64_t counts[] = {model.DeviceCount(), model.UserCount(), static_cast<uint64_t>(model.commitCounter),
                             static_cast<uint64_t>(model.openEventCount),
                             static_cast<uint64_t>(model.notificationCount)};
  parts.push_back(RawPart("counts", counts, sizeof counts));
  std::vector<const DynamicData*> nodes;  // the devices, then the users
  for (const bool users : {false, true}) {
    int i = 0;
    for (const DynamicData* n = users ? model.FirstUser() : model.FirstDevice(); n != nullptr; n = n->Next()) {
      parts.push_back(Part(std::string(users ? "user " : "device ") + std::to_string(i++), n->ToBytes()));
      nodes.push_back(n);
    }
  }
  // Where each id leads through the model's indexes (a lookup only moves
  // the model's lookup counters): the position of the node found.
  auto& lookup = const_cast<EngineData&>(model);
  std::unordered_map<const DynamicData*, int64_t> position;
  for (size_t i = 0; i < nodes.size(); ++i) position[nodes[i]] = static_cast<int64_t>(i);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const DynamicData* found = lookup.FindNode(nullptr, nodes[i]->recordId, nodes[i]->IsUser());
    const int64_t at = found == nullptr ? -1 : position.at(found);
    parts.push_back(RawPart("node " + std::to_string(i) + " found by id", &at, sizeof at));
  }
  AddChain(parts, "domain", model.FirstDomain());
  int i = 0;
  for (const auto& login : model.Logins()) parts.push_back(Part("login " + std::to_string(i++), login->ToBytes()));
  for (uint8_t kind = 0; kind < 3; ++kind) {
    AddChain(parts, "port table " + std::to_string(kind), model.PortTable(kind));
  }
  AddChain(parts, "merge block", model.MergeMap());
  AddChain(parts, "monitor", model.FirstMonitor());
  AddChain(parts, "response", model.FirstResponse());
  AddChain(parts, "pairings", model.PairingChain());
  AddChain(parts, "address table", model.AddressTable());
  i = 0;
  for (const auto& event : model.Events()) {
    ModelPart part = Part("event " + std::to_string(i++), event->Image().ToBytes());
    part.bytes.insert(part.bytes.end(), event->Text().begin(), event->Text().end());
    parts.push_back(std::move(part));
  }
  AddChain(parts, "port names", GlobalPortMappings().get());
  return parts;
}

// "" when both descriptions are equal; else the first part that differs.
inline std::string FirstDifference(const std::vector<ModelPart>& a, const std::vector<ModelPart>& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] == b[i]) continue;
    if (a[i].what != b[i].what) return a[i].what + " against " + b[i].what;
    size_t at = 0;
    while (at < std::min(a[i].bytes.size(), b[i].bytes.size()) && a[i].bytes[at] == b[i].bytes[at]) ++at;
    return a[i].what + " differs at byte " + std::to_string(at);
  }
  if (a.size() != b.size()) {
    return "one has " + std::to_string(a.size()) + " parts, the other " + std::to_string(b.size());
  }
  return "";
}

}  // namespace qv::test
