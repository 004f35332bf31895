// EngineData: the security logins of the model: the run-as choice list,
// counting a login's uses and resolving which login applies.
#include "common/base/choice_list.h"
#include "common/model/engine_data.h"

namespace qv {

int EngineData::FillRunAsComboBox(ChoiceList& list, std::int32_t selectedId, bool forSmtp, bool forSnmp, bool forWmi,
                                  const std::string& extraText) const {
  list.Clear();
  if (!extraText.empty()) list.AddItem(extraText, 0);
  list.AddItem("None (Run as)", kLoginNoneChoice);
  const int noneIndex = list.Count() - 1;
  for (const auto& login : logins_) {
    if (login->IsDeleted()) continue;
    if (login->IsDisabled() && login->id != selectedId) continue;
    const bool serves = (forWmi && (login->flags & kLoginNotForWmi) == 0) ||
                        (forSnmp && (login->flags & kLoginNotForSnmp) == 0) ||
                        (forSmtp && (login->flags & kLoginNotForSmtp) == 0);
    if (!serves) continue;
    std::string text = login->GetCaption(true);
    if (login->IsDisabled()) text += " [Disabled]";
    list.AddItem(text, login->id);
  }
  int selected = -1;
  if (selectedId == 0 && !extraText.empty()) {
    // The first entry stands for the stored 0 ("inherit", "default",
    // "public"), so an unchanged choice stores what was stored.
    selected = 0;
  } else if (selectedId == 0 || selectedId > kLoginMaxId) {
    selected = noneIndex;
  } else {
    for (int i = 0; i < list.Count(); ++i) {
      if (list.ValueAt(i) == selectedId) {
        selected = i;
        break;
      }
    }
  }
  list.SetSelectedIndex(selected);
  return list.Count();
}

EngineData::Resolution EngineData::ResolveLogin(std::int32_t id, int kind, bool forSmtp, bool forSnmp, bool forWmi,
                                                const DynamicData* node, bool bypass) const {
  Resolution result;
  if (id == 0) {
    if (kind == kLoginKindDevice || kind == kLoginKindUser) {
      if (node != nullptr) {
        if (const DomainWorkGroup* domain = FindDomain(static_cast<std::int16_t>(node->basic.domainId))) {
          id = static_cast<std::int32_t>(domain->loginId);
        }
        kind = kLoginKindDomainDefault;
      }
    } else if (kind == kLoginKindMail) {
      id = registry_->SmtpLogin();
    }
  }
  if (id == 0 && kind != kLoginKindNoEngineDefault) {
    id = store.defaultLoginId;
    kind = kLoginKindEngineDefault;
  }
  if (id < 0 || id > kLoginMaxId) {
    result.answer = 0;
    return result;
  }
  const SecurityObject* login = FindSecurityObject(id);
  if (login == nullptr || (!bypass && !login->IsUsable(forWmi, forSnmp, forSmtp))) {
    result.answer = -1;
    return result;
  }
  result.answer = kind;
  result.loginId = id;
  return result;
}

int EngineData::ResolveSecurityObject(std::int32_t id, int kind, bool forSmtp, bool forSnmp, bool forWmi,
                                      std::u16string* password, std::u16string* userName, const DynamicData* node) {
  const bool bypass = loginCheckBypass != 0;
  loginCheckBypass = 0;
  lastResolvedLoginId = 0;
  const Resolution result = ResolveLogin(id, kind, forSmtp, forSnmp, forWmi, node, bypass);
  // Kind 0 (a device's own login) answers 0 like "explicitly none"; only the
  // found login id tells them apart.
  if (result.loginId == 0) return result.answer;
  const SecurityObject* login = FindSecurityObject(result.loginId);
  if (userName != nullptr) *userName = login->UserName();
  if (password != nullptr) *password = login->GetPassword();
  lastResolvedLoginId = result.loginId;
  return result.answer;
}

int EngineData::CountSecurityObjectUses(std::int32_t id, int which, CountedArray<DynamicData*>* nodes,
                                        CountedArray<MonitorObject*>* monitors,
                                        CountedArray<ResponseObject*>* responses) const {
  if (FindSecurityObject(id) == nullptr) return 0;
  int count = 0;
  if (registry_->SmtpLogin() == id) ++count;
  if (store.defaultLoginId == id) ++count;
  auto resolvesTo = [&](std::uint32_t ownId, int kind, const DynamicData* node) {
    const Resolution r = ResolveLogin(static_cast<std::int32_t>(ownId), kind, true, true, true, node, false);
    return r.answer > 0 && r.loginId == id;
  };
  if ((which & kLoginUsesNodes) != 0) {
    for (DynamicData* n = NextNode(nullptr); n != nullptr; n = NextNode(n)) {
      if (n->IsDeleted() || !resolvesTo(n->loginId, kLoginKindUser, n)) continue;
      ++count;
      if (nodes != nullptr) nodes->Append(n);
    }
  }
  if ((which & kLoginUsesMonitors) != 0) {
    for (MonitorObject* m = monitors_.get(); m != nullptr; m = m->Next()) {
      if (!resolvesTo(m->Image().loginId, kLoginKindMonitor, nullptr)) continue;
      ++count;
      if (monitors != nullptr) monitors->Append(m);
    }
  }
  if ((which & kLoginUsesResponses) != 0) {
    for (ResponseObject* r = responses_.get(); r != nullptr; r = r->Next()) {
      if (!resolvesTo(r->Image().loginId, kLoginKindResponse, nullptr)) continue;
      ++count;
      if (responses != nullptr) responses->Append(r);
    }
  }
  return count;
}

}  // namespace qv
