// A small model of domains for the domains window's tests: the two default
// domains, custom, directory and workgroup domains, one obsolete, with
// online and offline members.
#pragma once

#include <memory>
#include <string>

#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "tests/support/model_nodes.h"

namespace qv::test {

inline DomainWorkGroup* AddDomain(EngineData& model, const std::string& name, int16_t id, uint32_t flags) {
  auto domain = std::make_unique<DomainWorkGroup>(name, id, nullptr);
  domain->flags = (domain->flags & ~(kDwgUserDefined | kDwgDirectoryEnabled)) | flags;
  return model.AppendDomain(std::move(domain));
}

inline void MakeObsolete(DomainWorkGroup& domain) {
  domain.obsoleteDays = 30;
  domain.lastSeen = TimeTag::FromRaw(TimeTag::Pack(*DateTime::FromCivil({2020, 1, 1, 8, 0})));
}

inline DynamicData* AddMember(EngineData& model, uint8_t type, uint32_t id, const char* name, int16_t domain,
                              bool online) {
  auto node = MakeNode(type, id, name, domain);
  node->basic.pingResult = online ? 1 : 0x8001;
  return model.AppendNode(std::move(node));
}

// Domains: -1, -2 (default), 3 "lab" custom, 4 "corp" directory, 5 "home"
// workgroup, 6 "old" workgroup obsolete, 7 "shop" workgroup without
// online members. Online members in -1, 3 and 5.
inline void FillDomainModel(EngineData& model) {
  AddDomain(model, "lab", 3, kDwgUserDefined);
  AddDomain(model, "corp", 4, kDwgDirectoryEnabled);
  AddDomain(model, "home", 5, 0);
  MakeObsolete(*AddDomain(model, "old", 6, 0));
  AddDomain(model, "shop", 7, 0);
  AddMember(model, 1, 100, "pc1", -1, true);
  AddMember(model, 3, 101, "srv1", 3, true);
  AddMember(model, 12, 102, "switch1", 3, false);
  AddMember(model, 2, 103, "pc2", 5, true);
  AddMember(model, 1, 104, "pc3", 4, false);
  AddMember(model, 0, 105, "alice", -2, false);
  AddMember(model, 99, 106, "special", 7, true);  // not a member kind
}

}  // namespace qv::test
