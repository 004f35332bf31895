// The directory commands. Each binds libpernsoll.so's directory (or
// service-logon-right) group the way the programs do and works through its
// exports; passwords come from the first line of a file (--password-file),
// never from the command line.
//
// --uri sets QUORVANTIS_LDAP_URI and --ca-file QUORVANTIS_LDAP_CAFILE for the
// library (the directory's address and the CA certificates that its
// certificate is checked against); without them the "\Interface" values
// apply.
//
// qvdiag ldap-search: OpenLDAPObject kind 3 (kind 6 with --configuration) on
// the domain, then SearchLDAP of --kind with --filter and the attributes of
// --attrs (comma-separated; --custom gives kind -1's filter). Prints
// "open=N", "result=N" and one "row=[...]" line per row. Exits 0 when the
// open bound the search.
//
// qvdiag ldap-person: OpenLDAPObject kind 4 on --path, then GetPerson.
// Prints "open=N", "result=N" and one FIELD=VALUE line per field of the
// person record (dates as "yyyy-mm-dd, hh:nn", texts on one line). Exits 0
// when the person was read.
//
// qvdiag acl-grant: ModifyACL(--server, ACCOUNT). Prints "result=0|13".
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/connectors/interface_binder.h"
#include "common/connectors/interface_boundary.h"
#include "platform/date_time.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

// The options the directory commands share.
struct DirectoryOptions {
  std::u16string domain;
  std::u16string user;
  std::u16string password;

  static std::optional<DirectoryOptions> Take(const std::string& command, qvdiag::ArgReader& reader) {
    std::string value;
    if (reader.TakeOption("--uri", value)) ::setenv("QUORVANTIS_LDAP_URI", value.c_str(), 1);
    if (reader.TakeOption("--ca-file", value)) ::setenv("QUORVANTIS_LDAP_CAFILE", value.c_str(), 1);
    std::string domain;
    if (!reader.TakeOption("--domain", domain)) throw qvdiag::UsageError{"--domain is required"};
    std::string user;
    std::string passwordFile;
    const bool hasUser = reader.TakeOption("--user", user);
    const bool hasPasswordFile = reader.TakeOption("--password-file", passwordFile);
    if (hasUser != hasPasswordFile) throw qvdiag::UsageError{"--user and --password-file go together"};
    DirectoryOptions options;
    options.domain = qv::Utf8ToUtf16(domain);
    if (hasUser) {
      std::ifstream in(passwordFile);
      std::string password;
      if (!in || !std::getline(in, password)) {
        std::cerr << "qvdiag " << command << ": cannot read " << passwordFile << "\n";
        return std::nullopt;
      }
      if (!password.empty() && password.back() == '\r') password.pop_back();
      if (password.empty()) {
        std::cerr << "qvdiag " << command << ": " << passwordFile << " holds no password\n";
        return std::nullopt;
      }
      options.user = qv::Utf8ToUtf16(user);
      options.password = qv::Utf8ToUtf16(password);
    }
    return options;
  }
  const char16_t* User() const { return user.empty() ? nullptr : user.c_str(); }
  const char16_t* Password() const { return user.empty() ? nullptr : password.c_str(); }
};

// The directory group, bound for one command and released with it.
class DirectoryBinding {
 public:
  DirectoryBinding() {
    bound_ = qv::BindDirectoryInterface() == 1;
    if (bound_) qv::GetDirectoryEntryPoints(&open, &search, &getPerson, nullptr, nullptr);
  }
  ~DirectoryBinding() {
    if (bound_) qv::UnbindDirectoryInterface();
  }
  DirectoryBinding(const DirectoryBinding&) = delete;
  DirectoryBinding& operator=(const DirectoryBinding&) = delete;
  bool Bound() const { return bound_; }

  qv::OpenLDAPObjectFn open = nullptr;
  qv::SearchLDAPFn search = nullptr;
  qv::GetPersonFn getPerson = nullptr;

 private:
  bool bound_ = false;
};

std::string WideText(const char16_t* text) {
  return text == nullptr ? std::string() : qv::Utf16ToUtf8(qv::WideTextView(text));
}

std::vector<std::u16string> SplitNames(const std::string& list) {
  std::vector<std::u16string> names;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) names.push_back(qv::Utf8ToUtf16(list.substr(start, end - start)));
    start = end + 1;
  }
  return names;
}

int LdapSearch(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::optional<DirectoryOptions> options = DirectoryOptions::Take("ldap-search", reader);
  std::string kindText;
  if (!reader.TakeOption("--kind", kindText)) throw qvdiag::UsageError{"--kind is required"};
  const auto kind = static_cast<int32_t>(qvdiag::ParseInteger(kindText, "--kind"));
  std::string filter;
  const bool hasFilter = reader.TakeOption("--filter", filter);
  std::string custom;
  reader.TakeOption("--custom", custom);
  std::string attributes;
  if (!reader.TakeOption("--attrs", attributes)) throw qvdiag::UsageError{"--attrs is required"};
  const bool configuration = reader.TakeFlag("--configuration");
  reader.Done();
  if (!options) return 1;

  DirectoryBinding binding;
  if (!binding.Bound()) {
    std::cerr << "qvdiag ldap-search: the interface library cannot be bound\n";
    return 1;
  }
  char16_t path[1024] = {};
  const int32_t opened = binding.open(0, path, configuration ? 6 : 3, 0, options->domain.c_str(), options->User(),
                                      options->Password());
  qvdiag::FieldLine().Add("open", opened).Print();
  if (opened != 1) {
    std::cerr << "qvdiag ldap-search: the directory search cannot be opened\n";
    return 1;
  }
  const std::vector<std::u16string> names = SplitNames(attributes);
  std::vector<const char16_t*> pointers;
  for (const std::u16string& name : names) pointers.push_back(name.c_str());
  const std::u16string wideCustom = qv::Utf8ToUtf16(custom);
  const std::u16string wideFilter = qv::Utf8ToUtf16(filter);
  qv::LDAP_Structure record{};
  record.attributeCount = static_cast<int32_t>(pointers.size());
  record.attributeNames = pointers.data();
  record.customFilter = wideCustom.c_str();
  const int32_t result = binding.search(kind, hasFilter ? wideFilter.c_str() : nullptr, &record);
  qvdiag::FieldLine().Add("result", result).Print();
  // Rows follow each other as "[...][...]".
  const std::string rows = WideText(record.resultText);
  size_t start = 0;
  while (start < rows.size()) {
    size_t end = rows.find("][", start);
    end = end == std::string::npos ? rows.size() : end + 1;
    qvdiag::FieldLine().Add("row", rows.substr(start, end - start)).Print();
    start = end;
  }
  qv::FreeWideText(record.resultText);
  qv::CloseDirectoryConnection();
  return 0;
}

QVDIAG_COMMAND("ldap-search",
               "--domain D [--uri URI] [--ca-file F] [--user U --password-file F] [--configuration] --kind K "
               "[--filter PART] [--custom FILTER] --attrs a,b",
               LdapSearch);

std::string DateText(double value) { return qv::DateTime(value).DateTimeText().value_or(std::to_string(value)); }

int LdapPerson(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::optional<DirectoryOptions> options = DirectoryOptions::Take("ldap-person", reader);
  std::string path;
  if (!reader.TakeOption("--path", path)) throw qvdiag::UsageError{"--path is required"};
  reader.Done();
  if (!options) return 1;

  DirectoryBinding binding;
  if (!binding.Bound()) {
    std::cerr << "qvdiag ldap-person: the interface library cannot be bound\n";
    return 1;
  }
  char16_t buffer[1024] = {};
  qv::StoreFixedWideTextUtf8(buffer, 1023, path);
  const int32_t opened =
      binding.open(0, buffer, 4, 0, options->domain.c_str(), options->User(), options->Password());
  qvdiag::FieldLine().Add("open", opened).Print();
  if (opened != 1) {
    std::cerr << "qvdiag ldap-person: the object cannot be opened\n";
    return 1;
  }
  qv::LDAP_UserData person{};
  qv::LDAP_Structure record{};
  record.person = &person;
  const int32_t result = binding.getPerson(&record);
  qvdiag::FieldLine().Add("result", result).Print();
  qvdiag::FieldLine().Add("AccountDisabled", person.accountDisabled).Print();
  qvdiag::FieldLine().Add("PasswordRequired", person.passwordRequired).Print();
  qvdiag::FieldLine().Add("RequireUniquePassword", person.requireUniquePassword).Print();
  qvdiag::FieldLine().Add("IsAccountLocked", person.isAccountLocked).Print();
  qvdiag::FieldLine().Add("AccountExpirationDate", DateText(person.accountExpirationDate)).Print();
  qvdiag::FieldLine().Add("BadLoginCount", person.badLoginCount).Print();
  qvdiag::FieldLine().Add("GraceLoginsAllowed", person.graceLoginsAllowed).Print();
  qvdiag::FieldLine().Add("GraceLoginsRemaining", person.graceLoginsRemaining).Print();
  qvdiag::FieldLine().Add("LastFailedLogin", DateText(person.lastFailedLogin)).Print();
  qvdiag::FieldLine().Add("LastLogin", DateText(person.lastLogin)).Print();
  qvdiag::FieldLine().Add("LastLogoff", DateText(person.lastLogoff)).Print();
  qvdiag::FieldLine().Add("MaxLogins", person.maxLogins).Print();
  qvdiag::FieldLine().Add("MaxStorage", person.maxStorage).Print();
  qvdiag::FieldLine().Add("PasswordLastChanged", person.passwordLastChanged).Print();
  qvdiag::FieldLine().Add("PasswordMinimumLength", person.passwordMinimumLength).Print();
  qvdiag::FieldLine().Add("LogonCount", person.logonCount).Print();
  qvdiag::FieldLine().Add("ModifyTimeStamp", DateText(person.modifyTimeStamp)).Print();
  const std::pair<const char*, char16_t**> texts[] = {
      {"BadLoginAddress", &person.badLoginAddress}, {"Department", &person.department},
      {"Description", &person.description},         {"Division", &person.division},
      {"EmailAddress", &person.emailAddress},       {"EmployeeID", &person.employeeId},
      {"FaxNumber", &person.faxNumber},             {"FirstName", &person.firstName},
      {"FullName", &person.fullName},               {"HomeDirectory", &person.homeDirectory},
      {"HomePage", &person.homePage},               {"Languages", &person.languages},
      {"LastName", &person.lastName},               {"LoginScript", &person.loginScript},
      {"LoginWorkstations", &person.loginWorkstations}, {"Manager", &person.manager},
      {"Groups", &person.groups},                   {"NamePrefix", &person.namePrefix},
      {"NameSuffix", &person.nameSuffix},           {"OfficeLocations", &person.officeLocations},
      {"OtherName", &person.otherName},             {"PostalAddresses", &person.postalAddresses},
      {"PostalCodes", &person.postalCodes},         {"Profile", &person.profile},
      {"SeeAlso", &person.seeAlso},                 {"TelephoneHome", &person.telephoneHome},
      {"TelephoneMobile", &person.telephoneMobile}, {"TelephoneNumber", &person.telephoneNumber},
      {"TelephonePager", &person.telephonePager},   {"Title", &person.title},
      {"homeDrive", &person.homeDrive},             {"homeMDB", &person.homeMdb},
      {"homeMTA", &person.homeMta},                 {"Company", &person.company},
      {"Comment", &person.comment},                 {"sAMAccountName", &person.samAccountName},
      {"userPrincipalName", &person.userPrincipalName}};
  for (const auto& [name, field] : texts) {
    qvdiag::FieldLine().Add(name, WideText(*field)).Print();
    qv::FreeWideText(*field);
    *field = nullptr;
  }
  qv::CloseDirectoryConnection();
  return result == 1 ? 0 : 1;
}

QVDIAG_COMMAND("ldap-person", "--domain D [--uri URI] [--ca-file F] [--user U --password-file F] --path 'LDAP://DN'",
               LdapPerson);

int AclGrant(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string server;
  const bool hasServer = reader.TakeOption("--server", server);
  const std::string account = reader.Positional("ACCOUNT");
  reader.Done();
  qv::ModifyACLFn modifyAcl = nullptr;
  qv::LibraryHandle handle = qv::BindAclInterface(&modifyAcl);
  if (handle == nullptr) {
    std::cerr << "qvdiag acl-grant: the interface library cannot be bound\n";
    return 1;
  }
  const std::u16string wideServer = qv::Utf8ToUtf16(server);
  const int32_t result = modifyAcl(hasServer ? wideServer.c_str() : nullptr, account.c_str());
  qv::UnbindAclInterface(handle);
  qvdiag::FieldLine().Add("result", result).Print();
  return result == 0 ? 0 : 1;
}

QVDIAG_COMMAND("acl-grant", "[--server S] ACCOUNT", AclGrant);

}  // namespace
