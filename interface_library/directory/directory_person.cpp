#include "interface_library/directory/directory_person.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "common/base/fixed_text.h"
#include "interface_library/directory/directory_cells.h"
#include "platform/ascii_chars.h"

namespace qv {
namespace {

constexpr size_t kMultiValueLimit = 8192;

struct TextProperty {
  char16_t* LDAP_UserData::*field;
  const char* attribute;
  bool multiValued;
};

// In record order; the last seven are read through their attribute names.
constexpr TextProperty kTextProperties[] = {
    {&LDAP_UserData::department, "department", false},
    {&LDAP_UserData::description, "description", false},
    {&LDAP_UserData::division, "division", false},
    {&LDAP_UserData::emailAddress, "mail", false},
    {&LDAP_UserData::employeeId, "employeeID", false},
    {&LDAP_UserData::faxNumber, "facsimileTelephoneNumber", true},
    {&LDAP_UserData::firstName, "givenName", false},
    {&LDAP_UserData::fullName, "displayName", false},
    {&LDAP_UserData::homeDirectory, "homeDirectory", false},
    {&LDAP_UserData::homePage, "wWWHomePage", false},
    {&LDAP_UserData::lastName, "sn", false},
    {&LDAP_UserData::loginScript, "scriptPath", false},
    {&LDAP_UserData::loginWorkstations, "userWorkstations", true},
    {&LDAP_UserData::manager, "manager", false},
    {&LDAP_UserData::namePrefix, "personalTitle", false},
    {&LDAP_UserData::nameSuffix, "generationQualifier", false},
    {&LDAP_UserData::officeLocations, "physicalDeliveryOfficeName", true},
    {&LDAP_UserData::otherName, "middleName", false},
    {&LDAP_UserData::postalAddresses, "postalAddress", true},
    {&LDAP_UserData::postalCodes, "postalCode", true},
    {&LDAP_UserData::profile, "profilePath", false},
    {&LDAP_UserData::seeAlso, "seeAlso", true},
    {&LDAP_UserData::telephoneHome, "homePhone", true},
    {&LDAP_UserData::telephoneMobile, "mobile", true},
    {&LDAP_UserData::telephoneNumber, "telephoneNumber", true},
    {&LDAP_UserData::telephonePager, "pager", true},
    {&LDAP_UserData::title, "title", false},
    {&LDAP_UserData::homeDrive, "homeDrive", false},
    {&LDAP_UserData::homeMdb, "homeMDB", false},
    {&LDAP_UserData::homeMta, "homeMTA", false},
    {&LDAP_UserData::company, "company", false},
    {&LDAP_UserData::comment, "comment", false},
    {&LDAP_UserData::samAccountName, "sAMAccountName", false},
    {&LDAP_UserData::userPrincipalName, "userPrincipalName", false},
};

std::optional<int64_t> FirstInteger(const LdapEntry& entry, std::string_view name) {
  const std::vector<std::string>* values = entry.Find(name);
  if (values == nullptr || values->empty()) return std::nullopt;
  int64_t value = 0;
  const std::string& text = values->front();
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void StoreText(char16_t*& field, std::u16string_view text) {
  char16_t* copy = AllocWideText(text);
  if (copy == nullptr) return;  // out of memory: the field keeps its text
  FreeWideText(field);
  field = copy;
}

// A file-time date of the entry; nothing for 0, "never" or a value without a
// date.
std::optional<double> FileTimeDate(const LdapEntry& entry, std::string_view name) {
  const std::optional<int64_t> value = FirstInteger(entry, name);
  if (!value || *value <= 0 || *value == INT64_MAX) return std::nullopt;
  const std::optional<DateTime> local = FileTimeToLocalDateTime(*value);
  if (!local) return std::nullopt;
  return local->Value();
}

// The first RDN of a DN with its attribute type in upper case.
std::string FirstRdn(std::string_view dn) {
  size_t end = 0;
  while (end < dn.size() && dn[end] != ',') {
    if (dn[end] == '\\' && end + 1 < dn.size()) ++end;
    ++end;
  }
  std::string rdn(dn.substr(0, end));
  const size_t equals = rdn.find('=');
  for (size_t i = 0; i < equals && i < rdn.size(); ++i) {
    if (rdn[i] >= 'a' && rdn[i] <= 'z') rdn[i] = static_cast<char>(rdn[i] - 'a' + 'A');
  }
  return rdn;
}

// A DN's single RDN "type=value" with the value's escapes undone; false for
// anything else.
bool SplitRelativeName(std::string_view rdn, std::string& type, std::string& value) {
  const size_t equals = rdn.find('=');
  if (equals == 0 || equals == std::string_view::npos) return false;
  type = std::string(rdn.substr(0, equals));
  value.clear();
  for (size_t i = equals + 1; i < rdn.size(); ++i) {
    char c = rdn[i];
    if (c == ',' || c == '+') return false;  // more than one RDN or a multi-valued one
    if (c == '\\' && i + 1 < rdn.size()) {
      if (i + 2 < rdn.size() && AsciiHexValue(rdn[i + 1]) >= 0 && AsciiHexValue(rdn[i + 2]) >= 0) {
        c = static_cast<char>(AsciiHexValue(rdn[i + 1]) * 16 + AsciiHexValue(rdn[i + 2]));
        i += 2;
      } else {
        c = rdn[++i];
      }
    }
    value += c;
  }
  for (const char c : type) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return !value.empty();
}

}  // namespace

const std::vector<std::string>& PersonAttributeNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list = {"objectClass", "userAccountControl", "lockoutTime", "badPwdCount",
                                     "accountExpires", "badPasswordTime", "lastLogon", "lastLogoff",
                                     "pwdLastSet", "maxStorage", "logonCount", "modifyTimestamp", "memberOf"};
    for (const TextProperty& property : kTextProperties) list.push_back(property.attribute);
    return list;
  }();
  return names;
}

bool IsDirectoryUser(const LdapEntry& entry) {
  const std::vector<std::string>* classes = entry.Find("objectClass");
  if (classes == nullptr) return false;
  for (const std::string& name : *classes) {
    if (AsciiEqualsIgnoringCase(name, "user")) return true;
  }
  return false;
}

void ReadPersonRecord(const LdapEntry& entry, LDAP_UserData& person) {
  if (const std::optional<int64_t> control = FirstInteger(entry, "userAccountControl")) {
    person.accountDisabled = (*control & 0x2) != 0 ? 1 : 0;
    person.passwordRequired = (*control & 0x20) == 0 ? 1 : 0;
  }
  if (const std::optional<int64_t> lockout = FirstInteger(entry, "lockoutTime")) {
    person.isAccountLocked = *lockout > 0 ? 1 : 0;
  }
  if (const std::optional<double> date = FileTimeDate(entry, "accountExpires")) person.accountExpirationDate = *date;
  if (const std::optional<int64_t> count = FirstInteger(entry, "badPwdCount")) {
    person.badLoginCount = static_cast<int32_t>(*count);
  }
  if (const std::optional<double> date = FileTimeDate(entry, "badPasswordTime")) person.lastFailedLogin = *date;
  if (const std::optional<double> date = FileTimeDate(entry, "lastLogon")) person.lastLogin = *date;
  if (const std::optional<double> date = FileTimeDate(entry, "lastLogoff")) person.lastLogoff = *date;
  if (const std::optional<double> date = FileTimeDate(entry, "pwdLastSet")) {
    person.passwordLastChanged = static_cast<int32_t>(std::trunc(*date));
  }
  if (const std::optional<int64_t> storage = FirstInteger(entry, "maxStorage")) {
    person.maxStorage = static_cast<int32_t>(*storage);
  }
  if (const std::optional<int64_t> count = FirstInteger(entry, "logonCount")) {
    person.logonCount = static_cast<int32_t>(*count);
  }
  if (const std::vector<std::string>* stamp = entry.Find("modifyTimestamp"); stamp != nullptr && !stamp->empty()) {
    if (const std::optional<DateTime> local = GeneralizedTimeToLocalDateTime(stamp->front())) {
      person.modifyTimeStamp = local->Value();
    }
  }

  for (const TextProperty& property : kTextProperties) {
    const std::vector<std::string>* values = entry.Find(property.attribute);
    if (values == nullptr || values->empty()) continue;
    if (!property.multiValued) {
      StoreText(person.*property.field, Utf8ToUtf16(values->front()));
      continue;
    }
    std::u16string joined;
    for (const std::string& value : *values) {
      const std::u16string wide = Utf8ToUtf16(value);
      const size_t added = (joined.empty() ? 0 : 1) + wide.size();
      if (joined.size() + added >= kMultiValueLimit) break;
      if (!joined.empty()) joined += u';';
      joined += wide;
    }
    StoreText(person.*property.field, joined);
  }

  if (const std::vector<std::string>* groups = entry.Find("memberOf")) {
    std::string names;
    for (const std::string& dn : *groups) {
      const std::string rdn = FirstRdn(dn);
      if (rdn.empty()) continue;
      if (!names.empty()) names += '|';
      names += rdn;
    }
    if (!names.empty()) StoreText(person.groups, Utf8ToUtf16(names));
  }
}

std::vector<LdapNewAttribute> NewPersonAttributes(const LDAP_UserData& person, std::string_view className,
                                                  std::string_view relativeName) {
  std::string namingType;
  std::string namingValue;
  if (!SplitRelativeName(relativeName, namingType, namingValue) || className.empty()) return {};
  std::vector<LdapNewAttribute> attributes;
  attributes.push_back({"objectClass", {std::string(className)}});
  attributes.push_back({namingType, {namingValue}});
  auto text = [](const char16_t* field) -> std::optional<std::string> {
    if (field == nullptr || *field == u'\0') return std::nullopt;
    return Utf16ToUtf8(WideTextView(field));
  };
  auto put = [&](const std::string& name, std::string value) {
    // The naming attribute already holds its value.
    if (AsciiEqualsIgnoringCase(name, namingType)) return;
    attributes.push_back({name, {std::move(value)}});
  };
  if (auto upn = text(person.userPrincipalName)) put("userPrincipalName", *upn);
  if (auto account = text(person.samAccountName)) put("sAMAccountName", *account);
  const std::optional<int64_t> expires = LocalDateTimeToFileTime(DateTime(person.accountExpirationDate));
  put("accountExpires", std::to_string(expires.value_or(0)));
  for (const TextProperty& property : kTextProperties) {
    if (property.field == &LDAP_UserData::userPrincipalName || property.field == &LDAP_UserData::samAccountName) {
      continue;
    }
    if (auto value = text(person.*property.field)) put(property.attribute, *value);
  }
  if (person.maxStorage != 0) put("maxStorage", std::to_string(person.maxStorage));
  if (auto groups = text(person.groups)) put("memberOf", *groups);
  return attributes;
}

int32_t PersonStoreAnswer(int ldapResultCode) {
  if (ldapResultCode == 0) return 0;
  if (ldapResultCode > 0) return -(1000 + ldapResultCode);
  return -(2000 - ldapResultCode);
}

}  // namespace qv
