// A device with its own login in a model, for tests whose translation unit
// sees the interface library's boundary records (batch jobs) and so cannot
// include the model's headers, whose audit names overlap them. The tests
// that call these link the model library.
#pragma once

#include <cstdint>
#include <string>

namespace qv {
class EngineData;
}

namespace qv::test {

// A login of `loginId` (user `user`, any use) and a device named `name`
// (record `nodeId`) that uses it.
void AddDeviceWithLogin(EngineData& model, const std::string& name, uint32_t nodeId, int32_t loginId,
                        const std::string& user);
// The login the model resolved last (EngineData::lastResolvedLoginId).
int32_t LastResolvedLoginId(const EngineData& model);

}  // namespace qv::test
