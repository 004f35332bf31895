// The small model that commit records are applied to by the commit-file
// target, and that the seed writer commits from: two domains, two devices
// and a user, a monitor, a response and a login, so that records naming
// these ids find their object. The model was read from a database of
// identity kModelDatabaseIdentity, so that a record behind a "_Database"
// record naming another database is refused as a mounted console refuses
// it. Header-only; shared by commit_file_fuzz.cpp, seed_corpus.cpp and the
// seeds' test.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string>

#include "common/model/engine_data.h"

namespace qv::fuzz {

inline constexpr std::int16_t kModelDomainIds[] = {3, 4};
inline constexpr std::uint32_t kModelDeviceIds[] = {100, 101};
inline constexpr std::uint32_t kModelUserId = 200;
inline constexpr std::int16_t kModelMonitorId = 10;
inline constexpr std::int16_t kModelResponseId = 4;
inline constexpr std::int32_t kModelLoginId = 200;
// The identity of the model's database, the 64-bit image of the header's
// f64 (docs/database_format.md): a creation moment plus 65536 times a whole
// number. kOtherDatabaseIdentity is a database made at the same moment,
// which the model does not hold.
inline constexpr std::uint64_t kModelDatabaseIdentity = std::bit_cast<std::uint64_t>(46000.5 + 65536.0 * 3);
inline constexpr std::uint64_t kOtherDatabaseIdentity = std::bit_cast<std::uint64_t>(46000.5 + 65536.0 * 4);

inline void FillCommitModel(EngineData& model) {
  model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  model.databaseIdentity = kModelDatabaseIdentity;
  model.store.highestRecordId = 200;
  model.AppendDomain(std::make_unique<DomainWorkGroup>("corp", kModelDomainIds[0], nullptr));
  model.AppendDomain(std::make_unique<DomainWorkGroup>("branch", kModelDomainIds[1], nullptr));
  for (std::uint32_t id : {kModelDeviceIds[0], kModelDeviceIds[1], kModelUserId}) {
    auto node = std::make_unique<DynamicData>(id == kModelUserId ? 0 : 1);
    node->locator = 0x1000 + id;
    node->recordId = id;
    node->basic.recordId = id;
    node->basic.domainId = static_cast<std::uint16_t>(kModelDomainIds[0]);
    node->SetName("n" + std::to_string(id));
    model.AppendNode(std::move(node));
  }
  auto monitor = std::make_unique<MonitorObject>();
  monitor->Image().id = kModelMonitorId;
  monitor->Image().kind = kMonitorKindPort;
  monitor->Image().revision = 3;
  monitor->SetName("Web");
  model.InsertMonitorAtHead(std::move(monitor));
  auto response = std::make_unique<ResponseObject>();
  response->Image().id = kModelResponseId;
  response->Image().kind = kResponseKindMail;
  response->Image().revision = 2;
  model.InsertResponseAtHead(std::move(response));
  auto login = std::make_unique<SecurityObject>(kModelLoginId);
  login->locator = 0x4000;
  model.AddLogin(std::move(login));
}

}  // namespace qv::fuzz
