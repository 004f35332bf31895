#include "common/records/security_object.h"

#include <algorithm>
#include <cstring>

#include "common/base/fixed_text.h"

namespace qv {

int SecurityObject::SetPassword(std::u16string_view text) {
  if (text.empty()) return kSetPasswordEmpty;
  if (text.size() > kSecurityPasswordMaxLength) return kSetPasswordTooLong;
  PasswordBlock block = password;
  if (!ScramblePassword(std::u16string(text), block)) return kSetPasswordTooLong;
  password = block;
  return 1;
}

int SecurityObject::SetPasswordUtf8(std::string_view text) { return SetPassword(Utf8ToUtf16(text)); }

std::u16string SecurityObject::GetPassword() const {
  std::u16string text = UnscramblePassword(password);
  if (text.size() > kSecurityPasswordMaxLength) text.resize(kSecurityPasswordMaxLength);
  return text;
}

char16_t* SecurityObject::GetPassword(char16_t* buffer) const {
  if (buffer == nullptr) return nullptr;
  const std::u16string text = GetPassword();
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = u'\0';
  return buffer;
}

bool SecurityObject::HasPassword() const { return !UnscramblePassword(password).empty(); }

std::string SecurityObject::Description() const { return ReadFixedText(description); }

void SecurityObject::SetDescription(std::string_view text) { StoreFixedText(description, text); }

std::u16string SecurityObject::UserName() const { return ReadFixedWideText(userName); }

std::string SecurityObject::UserNameUtf8() const { return ReadFixedWideTextUtf8(userName); }

void SecurityObject::SetUserName(std::u16string_view text) { StoreFixedWideText(userName, text); }

void SecurityObject::SetUserNameUtf8(std::string_view text) { StoreFixedWideTextUtf8(userName, text); }

std::string SecurityObject::GetCaption(bool withUserFirst) const {
  const std::string user = UserNameUtf8();
  const std::string text = Description();
  if (text.empty()) return user;
  if (withUserFirst) return user + " | " + text;
  return text + " <" + user + ">";
}

bool SecurityObject::IsUsable(bool forWmi, bool forSnmp, bool forSmtp) const {
  if ((flags & (kLoginDeleted | kLoginDisabled)) != 0) return false;
  if (forWmi && (flags & kLoginNotForWmi) != 0) return false;
  if (forSnmp && (flags & kLoginNotForSnmp) != 0) return false;
  if (forSmtp && (flags & kLoginNotForSmtp) != 0) return false;
  return true;
}

std::array<std::uint8_t, kSecurityObjectSize> SecurityObject::ToBytes() const {
  std::array<std::uint8_t, kSecurityObjectSize> bytes{};
  std::memcpy(bytes.data(), this, kSecurityObjectSize);
  return bytes;
}

bool SecurityObject::FromBytes(std::span<const std::uint8_t> bytes, SecurityObject& out) {
  if (bytes.size() != kSecurityObjectSize) return false;
  std::memcpy(&out, bytes.data(), kSecurityObjectSize);
  return true;
}

}  // namespace qv
