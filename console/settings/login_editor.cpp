#include "console/settings/login_editor.h"

#include <algorithm>
#include <memory>

#include "common/base/fixed_text.h"
#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/records/security_object.h"
#include "console/framework/client_setup_data.h"

namespace qv {

namespace {

int CommitLogin(ClientSetupData& settings, const SecurityObject& login, const FieldMark* mark = nullptr) {
  const auto bytes = login.ToBytes();
  return settings.Commit(std::string(kCommitLogin), bytes.data(), static_cast<int>(bytes.size()), mark);
}

// A volatile write the compiler may not drop as dead.
void WipeBytes(void* bytes, std::size_t size) {
  auto* p = static_cast<volatile unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

}  // namespace

void WipeText(std::string& text) {
  WipeBytes(text.data(), text.size());
  text.clear();
}

void WipeText(std::u16string& text) {
  WipeBytes(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

LoginEditor::LoginEditor(ClientSetupData& settings, std::optional<std::int32_t> id) : settings_(settings) {
  const SecurityObject* login = id ? settings_.ModelRef().FindSecurityObject(*id) : nullptr;
  if (login == nullptr) return;
  id_ = id;
  form_.description = login->Description();
  form_.userName = login->UserNameUtf8();
  form_.useWmi = (login->flags & kLoginNotForWmi) == 0;
  form_.useSnmp = (login->flags & kLoginNotForSnmp) == 0;
  form_.useSmtp = (login->flags & kLoginNotForSmtp) == 0;
  form_.disabled = login->IsDisabled();
  read_ = std::make_unique<SecurityObject>(*login);
}

LoginEditor::~LoginEditor() {
  WipeText(form_.password);
  WipeText(form_.confirmation);
  if (read_) WipeBytes(&read_->password, sizeof(read_->password));
}

std::string LoginEditor::SaveCaption() const { return Existing() ? "Update" : "Save"; }

std::string LoginEditor::PasswordPlaceholder() const { return Existing() ? kPasswordUnchangedText : ""; }

void StoreLoginForm(const LoginForm& form, SecurityObject& login) {
  login.SetDescription(form.description);
  login.SetUserNameUtf8(form.userName);
  login.SetFlag(kLoginNotForWmi, !form.useWmi);
  login.SetFlag(kLoginNotForSnmp, !form.useSnmp);
  login.SetFlag(kLoginNotForSmtp, !form.useSmtp);
  login.SetFlag(kLoginDisabled, form.disabled);
}

bool LoginEditor::KeepsStoredPassword(SecurityObject& login) const {
  if (!Existing()) return false;
  // Scrambled again, the same password would be other bytes: sent as a
  // change, they would undo a password another console set meanwhile.
  std::u16string typed = Utf8ToUtf16(form_.password);
  std::u16string held = login.GetPassword();
  bool kept = !typed.empty() && typed == held;
  if (!kept && read_ != nullptr && read_->id == login.id) {
    // The password as this editor read it: its bytes as read mark nothing,
    // so the login keeps what it holds now.
    WipeText(held);
    held = read_->GetPassword();
    kept = !typed.empty() && typed == held;
    if (kept) login.password = read_->password;
  }
  WipeText(typed);
  WipeText(held);
  return kept;
}

LoginSave LoginEditor::Save() {
  LoginSave result;
  struct Wipe {
    LoginForm& form;
    ~Wipe() {
      WipeText(form.password);
      WipeText(form.confirmation);
    }
  } wipe{form_};
  const bool keepPassword = Existing() && form_.password.empty() && form_.confirmation.empty();
  if (form_.userName.empty()) {
    result.refusal = kLoginNoUserText;
  } else if (!Existing() && form_.password.empty()) {
    result.refusal = kLoginNoPasswordText;
  } else if (form_.password != form_.confirmation) {
    result.refusal = kLoginPasswordsDifferText;
  }
  if (!result.refusal.empty()) return result;

  EngineData& model = settings_.ModelRef();
  // The record is built apart and put into the model once it is whole.
  SecurityObject login;
  if (Existing()) {
    const SecurityObject* stored = model.FindSecurityObject(*id_);
    if (stored == nullptr) {
      result.refusal = kLoginVanishedText;
      return result;
    }
    login = *stored;
  } else {
    login = SecurityObject(model.store.highestRecordId + 1);
  }
  if (!keepPassword && !KeepsStoredPassword(login) && login.SetPasswordUtf8(form_.password) != 1) {
    result.refusal = kLoginPasswordTooLongText;
    return result;
  }
  StoreLoginForm(form_, login);
  std::optional<FieldMark> mark;
  if (!Existing()) {
    ++model.store.highestRecordId;
    model.AddLogin(std::make_unique<SecurityObject>(login));
    id_ = login.id;
  } else {
    // The model's login takes what the form changed; that is what is sent.
    SecurityObject& stored = *model.FindSecurityObject(*id_);
    const auto saved = login.ToBytes();
    const auto before = stored.ToBytes();
    mark = read_ != nullptr && read_->id == login.id ? ComputeFieldMark(kCommitLogin, saved, {read_->ToBytes(), before})
                                                    : ComputeFieldMark(kCommitLogin, saved, {before});
    auto taken = before;
    if (mark) TakeMarkedFields(*mark, saved, taken);
    (void)SecurityObject::FromBytes(mark ? std::span<const std::uint8_t>(taken) : std::span<const std::uint8_t>(saved),
                                    stored);
    WipeBytes(taken.data(), taken.size());
    login = stored;
  }
  result.commit = CommitLogin(settings_, login, mark ? &*mark : nullptr);
  if (read_ != nullptr) *read_ = login;
  result.saved = true;
  result.id = login.id;
  WipeBytes(&login.password, sizeof(login.password));
  return result;
}

int LoginUseCount(const EngineData& model, std::int32_t id) {
  return model.CountSecurityObjectUses(id, kLoginUsesNodes | kLoginUsesMonitors | kLoginUsesResponses, nullptr,
                                       nullptr);
}

LoginDelete DeleteLogin(ClientSetupData& settings, std::int32_t id) {
  LoginDelete result;
  EngineData& model = settings.ModelRef();
  SecurityObject* login = model.FindSecurityObject(id);
  if (login == nullptr) return result;
  result.uses = LoginUseCount(model, id);
  if (result.uses != 0) return result;
  const auto before = login->ToBytes();
  login->SetFlag(kLoginDeleted, true);
  // Only the deleted bit: a change another console made meanwhile stays.
  const std::optional<FieldMark> mark = ComputeFieldMark(kCommitLogin, login->ToBytes(), {before});
  result.commit = CommitLogin(settings, *login, mark ? &*mark : nullptr);
  model.TakeLogin(id);
  result.deleted = true;
  return result;
}

}  // namespace qv
