#include "tests/connectors/batch_test_model.h"

#include "common/model/engine_data.h"
#include "tests/support/model_nodes.h"

namespace qv::test {

BatchTestModel::BatchTestModel() : model_(std::make_unique<EngineData>()) {}
BatchTestModel::~BatchTestModel() = default;

void BatchTestModel::SetProbeTimeout(uint32_t milliseconds) { model_->store.probeTimeoutMs = milliseconds; }

void BatchTestModel::SetPreferIPv6(bool prefer) {
  if (prefer) {
    model_->store.engineOptions &= ~kEngineOptionPreferIPv4;
  } else {
    model_->store.engineOptions |= kEngineOptionPreferIPv4;
  }
}

void BatchTestModel::AddDeviceWithLogin(const std::string& name, uint32_t nodeId, int32_t loginId,
                                        const std::string& user, const std::string& password, uint32_t loginFlags,
                                        const std::string& description) {
  auto login = std::make_unique<SecurityObject>(loginId);
  login->SetDescription(description);
  login->SetUserNameUtf8(user);
  login->SetPasswordUtf8(password);
  login->flags = loginFlags;
  model_->AddLogin(std::move(login));
  auto node = MakeNode(1, nodeId, name.c_str(), -1);
  node->loginId = static_cast<decltype(node->loginId)>(loginId);
  model_->AppendNode(std::move(node));
}

uint32_t LoginNotForWmi() { return kLoginNotForWmi; }
uint32_t LoginNotForSnmp() { return kLoginNotForSnmp; }
uint32_t LoginNotForSmtp() { return kLoginNotForSmtp; }

}  // namespace qv::test
