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
  int i = 0;
  for (const DomainWorkGroup* d = model.FirstDomain(); d != nullptr; d = d->Next()) {
    parts.push_back(Part("domain " + std::to_string(i++), d->ToBytes()));
  }
  i = 0;
  for (const auto& login : model.Logins()) parts.push_back(Part("login " + std::to_string(i++), login->ToBytes()));
  for (uint8_t kind = 0; kind < 3; ++kind) {
    i = 0;
    for (const PortMappings* b = model.PortTable(kind); b != nullptr; b = b->Next()) {
      parts.push_back(Part("port table " + std::to_string(kind) + " block " + std::to_string(i++), b->ToBytes()));
    }
  }
  i = 0;
  for (const MergeMappings* b = model.MergeMap(); b != nullptr; b = b->Next()) {
    parts.push_back(Part("merge block " + std::to_string(i++), b->ToBytes()));
  }
  i = 0;
  for (const MonitorObject* m = model.FirstMonitor(); m != nullptr; m = m->Next()) {
    parts.push_back(Part("monitor " + std::to_string(i++), m->ToBytes()));
  }
  i = 0;
  for (const ResponseObject* r = model.FirstResponse(); r != nullptr; r = r->Next()) {
    parts.push_back(Part("response " + std::to_string(i++), r->ToBytes()));
  }
  i = 0;
  for (const Pairings* p = model.PairingChain(); p != nullptr; p = p->Next()) {
    parts.push_back(Part("pairings " + std::to_string(i++), p->ToBytes()));
  }
  i = 0;
  for (const Pairings* p = model.AddressTable(); p != nullptr; p = p->Next()) {
    parts.push_back(Part("address table " + std::to_string(i++), p->ToBytes()));
  }
  i = 0;
  for (const auto& event : model.Events()) {
    ModelPart part = Part("event " + std::to_string(i++), event->Image().ToBytes());
    part.bytes.insert(part.bytes.end(), event->Text().begin(), event->Text().end());
    parts.push_back(std::move(part));
  }
  i = 0;
  const auto names = GlobalPortMappings();
  for (const PortMappings* b = names.get(); b != nullptr; b = b->Next()) {
    parts.push_back(Part("port names " + std::to_string(i++), b->ToBytes()));
  }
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
