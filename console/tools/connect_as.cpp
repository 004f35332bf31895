// The connect-as dialog's logic: run-as choices and the credentials of a
// chosen login.
#include "console/tools/connect_as.h"

#include "common/base/choice_list.h"
#include "common/base/fixed_text.h"
#include "common/model/engine_data.h"
#include "common/records/security_object.h"

namespace qv {

std::string ConnectAsUserText(const std::string& userName) {
  return userName.empty() ? std::string("<Default user>") : userName;
}

void FillConnectAsLogins(const EngineData* model, ChoiceList& list) {
  if (model == nullptr) {
    list.Clear();
    list.AddItem("None (Run as)", kLoginNoneChoice);
    list.SetSelectedIndex(0);
    return;
  }
  model->FillRunAsComboBox(list, 0, true, true, true, std::string());
}

std::optional<ConnectAsCredentials> ConnectAsLoginCredentials(const EngineData* model, std::int64_t id) {
  if (model == nullptr || id <= 0 || id > kLoginMaxId) return std::nullopt;
  const SecurityObject* login = model->FindSecurityObject(static_cast<std::int32_t>(id));
  if (login == nullptr || login->IsDeleted()) return std::nullopt;
  return ConnectAsCredentials{login->UserNameUtf8(), Utf16ToUtf8(login->GetPassword())};
}

}  // namespace qv
