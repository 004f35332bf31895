#include "console/information/user_account.h"

#include <array>
#include <utility>

#include "common/base/fixed_text.h"
#include "common/connectors/interface_boundary.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "console/framework/tree_node_helpers.h"
#include "platform/date_time.h"

namespace qv {

namespace {

using RowId = TreeRowTree::RowId;

constexpr double kUnixEpochDay = 25569.0;
constexpr std::size_t kPathLength = 1024;
constexpr std::size_t kGroupTextLimit = 255;
constexpr int kUserDisplayOption = 1;
constexpr uint16_t kGoodFlags = 0x100;
constexpr uint16_t kBadFlags = 0x400;
// The search kinds of OpenLDAPObject and SearchLDAP.
constexpr int32_t kOpenDomainSearch = 3;
constexpr int32_t kOpenObjectByPath = 4;
constexpr int32_t kSearchPersons = 0;
constexpr int32_t kSearchFoundNothing = -1;

// Every text field of the person record.
constexpr std::array<char16_t* LDAP_UserData::*, 37> kPersonTexts = {
    &LDAP_UserData::badLoginAddress, &LDAP_UserData::department,      &LDAP_UserData::description,
    &LDAP_UserData::division,        &LDAP_UserData::emailAddress,    &LDAP_UserData::employeeId,
    &LDAP_UserData::faxNumber,       &LDAP_UserData::firstName,       &LDAP_UserData::fullName,
    &LDAP_UserData::homeDirectory,   &LDAP_UserData::homePage,        &LDAP_UserData::languages,
    &LDAP_UserData::lastName,        &LDAP_UserData::loginScript,     &LDAP_UserData::loginWorkstations,
    &LDAP_UserData::manager,         &LDAP_UserData::groups,          &LDAP_UserData::namePrefix,
    &LDAP_UserData::nameSuffix,      &LDAP_UserData::officeLocations, &LDAP_UserData::otherName,
    &LDAP_UserData::postalAddresses, &LDAP_UserData::postalCodes,     &LDAP_UserData::profile,
    &LDAP_UserData::seeAlso,         &LDAP_UserData::telephoneHome,   &LDAP_UserData::telephoneMobile,
    &LDAP_UserData::telephoneNumber, &LDAP_UserData::telephonePager,  &LDAP_UserData::title,
    &LDAP_UserData::homeDrive,       &LDAP_UserData::homeMdb,         &LDAP_UserData::homeMta,
    &LDAP_UserData::company,         &LDAP_UserData::comment,         &LDAP_UserData::samAccountName,
    &LDAP_UserData::userPrincipalName};

std::string Text(const char16_t* text) { return text == nullptr ? std::string() : Utf16ToUtf8(WideTextView(text)); }

RowId Group(TreeRowTree& tree, const std::string& caption) {
  TreeRowRecord row;
  row.caption = caption;
  row.flags = kAccountGroupFlags;
  row.imageIndex = kAccountGroupImage;
  return tree.AppendRow(TreeRowTree::kNoRow, row);
}

void Row(TreeRowTree& tree, RowId parent, const std::string& key, const std::string& value, uint16_t flags = 0) {
  AddTreeNode(tree, TreeRowTree::kNoRow, parent, key, value, flags, 0, nullptr);
}

std::string YesNo(bool on) { return on ? "Yes" : "No"; }

// The directory group, bound for one lookup and released with it.
class DirectoryGroup {
 public:
  explicit DirectoryGroup(const InterfaceLibraryLocation& where) {
    bound_ = BindDirectoryInterface(where) >= 1;
    if (bound_) GetDirectoryEntryPoints(&open, &search, &getPerson, nullptr, nullptr);
  }
  ~DirectoryGroup() {
    if (bound_) UnbindDirectoryInterface();
  }
  DirectoryGroup(const DirectoryGroup&) = delete;
  DirectoryGroup& operator=(const DirectoryGroup&) = delete;
  bool Bound() const { return bound_ && open != nullptr && search != nullptr && getPerson != nullptr; }

  OpenLDAPObjectFn open = nullptr;
  SearchLDAPFn search = nullptr;
  GetPersonFn getPerson = nullptr;

 private:
  bool bound_ = false;
};

int LookUp(const InterfaceLibraryLocation& where, EngineData& model, const DomainWorkGroup& domain,
           const std::string& userName, DirectoryPerson& out, int32_t& directoryResult) {
  DirectoryGroup group(where);
  if (!group.Bound()) return -7;
  std::u16string password;
  std::u16string login;
  model.ResolveSecurityObject(static_cast<int32_t>(domain.loginId), kLoginKindDomainDefault, false, false, true,
                              &password, &login, nullptr);
  // The directory is reached by the domain's full (DNS) name, as the
  // engine's synchronisation reaches it.
  const std::u16string domainName = Utf8ToUtf16(domain.FullName());
  std::array<char16_t, kPathLength> path{};
  if (group.open(0, path.data(), kOpenDomainSearch, 0, domainName.c_str(), login.c_str(), password.c_str()) < 0) {
    return -6;
  }
  static constexpr char16_t kAttribute[] = u"distinguishedName";
  const char16_t* const names[] = {kAttribute};
  LDAP_Structure request{};
  request.attributeCount = 1;
  request.attributeNames = names;
  const std::u16string filter = u"sAMAccountName=" + Utf8ToUtf16(userName);
  directoryResult = group.search(kSearchPersons, filter.c_str(), &request);
  const std::string rows = Text(request.resultText);
  FreeWideText(request.resultText);
  request.resultText = nullptr;
  if (directoryResult != 1 || rows.size() <= 2) {
    // The library answers the row count, -1 when nothing was found and 0
    // (or -2) when the search failed (docs/directory.md).
    if (directoryResult > 1) return -3;
    return directoryResult == kSearchFoundNothing ? -4 : -5;
  }
  StoreFixedWideTextUtf8(path.data(), path.size() - 1, "LDAP://" + rows.substr(1, rows.size() - 2));
  LDAP_UserData person{};
  request.person = &person;
  CloseDirectoryConnection();
  directoryResult = group.open(0, path.data(), kOpenObjectByPath, 0, domainName.c_str(), nullptr, nullptr);
  if (directoryResult < 0) return -2;
  directoryResult = group.getPerson(&request);
  int result = -1;
  if (directoryResult == 1) {
    out = DirectoryPersonOf(person);
    result = 1;
  }
  FreeDirectoryPerson(person);
  return result;
}

}  // namespace

DirectoryPerson DirectoryPersonOf(const LDAP_UserData& person) {
  DirectoryPerson p;
  p.disabled = person.accountDisabled != 0;
  p.passwordRequired = person.passwordRequired != 0;
  p.locked = person.isAccountLocked != 0;
  p.expires = person.accountExpirationDate;
  p.lastFailedLogin = person.lastFailedLogin;
  p.lastLogin = person.lastLogin;
  p.lastLogoff = person.lastLogoff;
  p.modified = person.modifyTimeStamp;
  p.badLogins = person.badLoginCount;
  p.logonCount = person.logonCount;
  const std::pair<std::string DirectoryPerson::*, char16_t* LDAP_UserData::*> texts[] = {
      {&DirectoryPerson::firstName, &LDAP_UserData::firstName},
      {&DirectoryPerson::fullName, &LDAP_UserData::fullName},
      {&DirectoryPerson::homeDirectory, &LDAP_UserData::homeDirectory},
      {&DirectoryPerson::lastName, &LDAP_UserData::lastName},
      {&DirectoryPerson::loginName, &LDAP_UserData::samAccountName},
      {&DirectoryPerson::principalName, &LDAP_UserData::userPrincipalName},
      {&DirectoryPerson::department, &LDAP_UserData::department},
      {&DirectoryPerson::description, &LDAP_UserData::description},
      {&DirectoryPerson::division, &LDAP_UserData::division},
      {&DirectoryPerson::employeeId, &LDAP_UserData::employeeId},
      {&DirectoryPerson::title, &LDAP_UserData::title},
      {&DirectoryPerson::homeDrive, &LDAP_UserData::homeDrive},
      {&DirectoryPerson::company, &LDAP_UserData::company},
      {&DirectoryPerson::loginScript, &LDAP_UserData::loginScript},
      {&DirectoryPerson::officeLocation, &LDAP_UserData::officeLocations},
      {&DirectoryPerson::email, &LDAP_UserData::emailAddress},
      {&DirectoryPerson::fax, &LDAP_UserData::faxNumber},
      {&DirectoryPerson::homePage, &LDAP_UserData::homePage},
      {&DirectoryPerson::telephone, &LDAP_UserData::telephoneNumber},
      {&DirectoryPerson::mobile, &LDAP_UserData::telephoneMobile},
      {&DirectoryPerson::pager, &LDAP_UserData::telephonePager},
      {&DirectoryPerson::homePhone, &LDAP_UserData::telephoneHome},
      {&DirectoryPerson::groups, &LDAP_UserData::groups}};
  for (const auto& [field, source] : texts) p.*field = Text(person.*source);
  return p;
}

void FreeDirectoryPerson(LDAP_UserData& person) {
  for (char16_t* LDAP_UserData::*field : kPersonTexts) {
    FreeWideText(person.*field);
    person.*field = nullptr;
  }
}

DirectoryLookup LibraryDirectoryLookup(InterfaceLibraryLocation where) {
  return [where = std::move(where)](EngineData& model, const DomainWorkGroup& domain, const std::string& userName,
                                    DirectoryPerson& person, int32_t& directoryResult) {
    return LookUp(where, model, domain, userName, person, directoryResult);
  };
}

std::string DirectoryFailureText(int result) {
  switch (result) {
    case -7: return "Quorvantis Server Monitoring Error: Directory connector could not be loaded";
    case -6: return "Directory error: Could not connect";
    case -5: return "Directory error: Could not retrieve data";
    case -4: return "Directory error: User not found";
    case -3: return "Directory error: The directory returned more than one user to one unique logon name!";
    case -2: return "Directory error: Could not connect to the user object";
    case -1: return "Directory error: Could not get user object";
    default: return "Unspecified error";
  }
}

std::string DirectoryDateText(double date, const std::string& fallback) {
  if (!(date > kUnixEpochDay)) return fallback;
  return DateTime(date).SecondsText().value_or(fallback);
}

void FillDirectoryRows(TreeRowTree& tree, const DirectoryPerson& p) {
  const RowId account = Group(tree, "Account");
  const RowId overview = Group(tree, "Overview");
  const RowId groups = Group(tree, "Groups");
  const RowId contact = Group(tree, "Contact");
  const RowId login = Group(tree, "Login");
  const uint16_t lockFlags = p.locked ? kBadFlags : 0;
  Row(tree, account, "Disabled", YesNo(p.disabled), p.disabled ? kBadFlags : 0);
  Row(tree, account, "Password requried", YesNo(p.passwordRequired), p.passwordRequired ? kGoodFlags : kBadFlags);
  Row(tree, account, "The account is locked ", YesNo(p.locked), lockFlags);
  const std::pair<const char*, const std::string*> overviewRows[] = {
      {"First name", &p.firstName},       {"Full name", &p.fullName},         {"Home directory", &p.homeDirectory},
      {"Last name", &p.lastName},         {"Login name", &p.loginName},       {"Principal name", &p.principalName},
      {"Department", &p.department},      {"Description", &p.description},    {"Division", &p.division},
      {"Employee ID", &p.employeeId},     {"Title", &p.title},                {"Home drive", &p.homeDrive},
      {"Company", &p.company},            {"Login script", &p.loginScript},   {"Office location", &p.officeLocation}};
  for (const auto& [key, value] : overviewRows) Row(tree, overview, key, *value);
  // An expired account shows red, as a locked one does.
  const bool expired = p.expires > kUnixEpochDay && p.expires < DateTime::Now().Value();
  Row(tree, login, "Expires", DirectoryDateText(p.expires, "<Does not expire>"), expired ? kBadFlags : lockFlags);
  Row(tree, login, "Login errors", std::to_string(p.badLogins));
  Row(tree, login, "Last failed login", DirectoryDateText(p.lastFailedLogin, "<Never>"));
  Row(tree, login, "Last login", DirectoryDateText(p.lastLogin, "<Never>"));
  Row(tree, login, "Last logoff", DirectoryDateText(p.lastLogoff, "<Never>"));
  Row(tree, login, "Logon count", std::to_string(p.logonCount));
  Row(tree, login, "Last modified", DirectoryDateText(p.modified, "<Never>"));
  const std::pair<const char*, const std::string*> contactRows[] = {
      {"Email address", &p.email},       {"Fax number", &p.fax},          {"Home page", &p.homePage},
      {"Number, Telephone", &p.telephone}, {"Number, Mobile", &p.mobile}, {"Number, Pager", &p.pager},
      {"Number, Home", &p.homePhone}};
  for (const auto& [key, value] : contactRows) Row(tree, contact, key, *value);
  std::size_t start = 0;
  while (!p.groups.empty() && start <= p.groups.size()) {
    std::size_t end = p.groups.find('|', start);
    if (end == std::string::npos) end = p.groups.size();
    const std::string entry = p.groups.substr(start, end - start);
    const std::size_t equals = entry.find('=');
    if (!entry.empty()) Row(tree, groups, entry.substr(equals == std::string::npos ? 0 : equals + 1, kGroupTextLimit), "");
    start = end + 1;
  }
}

AccountPage FillAccountPage(TreeRowTree& tree, const DynamicData& user, EngineData& model,
                            const DirectoryLookup& lookup) {
  AccountPage page;
  const DomainWorkGroup* domain = model.FindDomain(static_cast<int16_t>(user.basic.domainId));
  if (domain != nullptr && (domain->flags & kDwgDirectoryEnabled) != 0 && domain->id >= 0) {
    if ((user.optionsA & kDdOptionDirectoryLookup) == 0) {
      page.text = "Directory lookup disabled";
      return page;
    }
    DirectoryPerson person;
    int32_t directoryResult = 0;
    page.lookedUp = true;
    page.result = lookup ? lookup(model, *domain, user.Name(), person, directoryResult) : 0;
    if (page.result >= 1) {
      FillDirectoryRows(tree, person);
      page.text = "Account information from domain '" + domain->Name() + "'";
    } else {
      page.text = DirectoryFailureText(page.result);
    }
    return page;
  }
  const bool collect = (user.optionsA & kDdOptionLocalAccounts) != 0;
  if ((user.flags & kDdUserLocalAccountInfo) != 0 && collect) {
    page.text = "Local user account information from the local computer";
    const RowId password = Group(tree, "Password");
    const RowId overview = Group(tree, "Overview");
    const bool changeable = (user.flags & kDdUserPasswordChangeable) != 0;
    const bool expires = (user.flags & kDdUserPasswordExpires) != 0;
    const bool required = (user.flags & kDdUserPasswordRequired) != 0;
    Row(tree, password, "Changeable", YesNo(changeable), changeable ? kGoodFlags : kBadFlags);
    Row(tree, password, "Expires", YesNo(expires), expires ? kBadFlags : 0);
    Row(tree, password, "Required", YesNo(required), required ? kGoodFlags : kBadFlags);
    Row(tree, overview, "Name", Utf16ToUtf8(user.DisplayName(kUserDisplayOption)));
  } else if (collect) {
    page.text = "Directory information not available";
  } else {
    page.text = "Account lookup disabled";
  }
  return page;
}

}  // namespace qv
