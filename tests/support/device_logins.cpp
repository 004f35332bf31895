#include "tests/support/device_logins.h"

#include <memory>

#include "common/model/engine_data.h"
#include "common/records/security_object.h"
#include "tests/support/model_nodes.h"

namespace qv::test {

void AddDeviceWithLogin(EngineData& model, const std::string& name, uint32_t nodeId, int32_t loginId,
                        const std::string& user) {
  auto login = std::make_unique<SecurityObject>(loginId);
  login->SetUserNameUtf8(user);
  login->SetPasswordUtf8("secret");
  model.AddLogin(std::move(login));
  auto node = MakeNode(1, nodeId, name.c_str(), -1);
  node->loginId = static_cast<decltype(node->loginId)>(loginId);
  model.AppendNode(std::move(node));
}

int32_t LastResolvedLoginId(const EngineData& model) { return model.lastResolvedLoginId; }

}  // namespace qv::test
