#include "common/connectors/batch_model_access.h"

#include <string>

#include "common/model/engine_data.h"
#include "common/records/security_object.h"

namespace qv {

BatchModelSettings ReadBatchModelSettings(const EngineData* model) {
  BatchModelSettings settings;
  if (model == nullptr) return settings;
  settings.preferIPv6 = model->PrefersIPv6();
  settings.versionWord = model->store.hostServerCode;
  settings.probeTimeoutMs = model->store.probeTimeoutMs;
  return settings;
}

bool FindDeviceWmiLogin(EngineData& model, const std::string& host, std::u16string& user, std::u16string& password) {
  const DynamicData* node = model.FindNodeByName(nullptr, host, kAnyDomainId, true);
  if (node == nullptr) return false;
  // Asked for the WMI use alone: a login meant for WMI only serves, and one
  // refused for WMI is never used.
  return model.ResolveSecurityObject(static_cast<int32_t>(node->loginId), kLoginKindUser, false, false, true,
                                     &password, &user, node) > 0;
}

bool FindDeviceSnmpCommunity(EngineData& model, const std::string& host, std::u16string& community,
                             std::string* loginLabel) {
  const DynamicData* node = model.FindNodeByName(nullptr, host, kAnyDomainId, true);
  if (node == nullptr) return false;
  std::u16string password;
  std::u16string user;
  if (model.ResolveSecurityObject(static_cast<int32_t>(node->loginId), kLoginKindUser, false, true, false, &password,
                                  &user, node) <= 0 ||
      user.empty()) {
    return false;
  }
  community = user;
  if (loginLabel != nullptr) {
    const SecurityObject* login = model.FindSecurityObject(model.lastResolvedLoginId);
    const std::string description = login != nullptr ? login->Description() : std::string();
    *loginLabel = !description.empty() ? description : "login #" + std::to_string(model.lastResolvedLoginId);
  }
  return true;
}

}  // namespace qv
