// The Details page of the user information window without its widgets: the
// user's account, from the directory for a user of a directory domain, else
// from the local account flags that the engine stored in the record.
//
// The directory lookup goes through the interface library's directory group
// (bound for one lookup and unbound after it): a search on the domain with
// its login (the domain's own, else the engine's default) for the person
// whose log-on name is the user's name, then the person object by the one
// distinguished name found, without credentials. The library escapes the
// name inside the filter, so "a*" or "x)(cn=*" match no one; its time-outs
// ("LDAP_TimeoutSeconds") bound every wait. It runs on the caller's thread
// and processes no window messages.
//
// Results: 1 read; 0 no domain; -1 the person object could not be read; -2
// not opened; -3 more than one user; -4 none; -5 the search failed; -6 the
// search could not be opened; -7 the library or one of its directory entry
// points is missing (nothing else is called then).
//
// The page shows the specific failure text of a result ("Directory error:
// User not found"). Not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/connectors/interface_binder.h"
#include "common/presentation/tree_rows.h"

namespace qv {

class DomainWorkGroup;
class DynamicData;
class EngineData;
struct LDAP_UserData;

inline constexpr uint16_t kAccountGroupFlags = 0x1001;
inline constexpr int16_t kAccountGroupImage = 59;

// A person as the page shows it; texts UTF-8, dates as the platform's day
// numbers.
struct DirectoryPerson {
  bool disabled = false;
  bool passwordRequired = false;
  bool locked = false;
  double expires = 0, lastFailedLogin = 0, lastLogin = 0, lastLogoff = 0, modified = 0;
  int badLogins = 0;
  int logonCount = 0;
  std::string firstName, fullName, homeDirectory, lastName, loginName, principalName, department, description,
      division, employeeId, title, homeDrive, company, loginScript, officeLocation;
  std::string email, fax, homePage, telephone, mobile, pager, homePhone;
  std::string groups;  // the group list joined by "|"
};

// The person's values, converted; the library's texts are left to the
// caller (FreeDirectoryPerson).
DirectoryPerson DirectoryPersonOf(const LDAP_UserData& person);
// Frees every text the library allocated in the record and clears it.
void FreeDirectoryPerson(LDAP_UserData& person);

// The lookup: a result as above, the person filled when 1, and the last
// answer of the directory functions in `directoryResult`.
using DirectoryLookup = std::function<int(EngineData& model, const DomainWorkGroup& domain, const std::string& userName,
                                          DirectoryPerson& person, int32_t& directoryResult)>;
// The real lookup through the interface library at `where`.
DirectoryLookup LibraryDirectoryLookup(InterfaceLibraryLocation where = InterfaceLibraryLocation::Default());

// The status text of a failed result (0 or less).
std::string DirectoryFailureText(int result);
// "yyyy-mm-dd hh:nn:ss" for a date after 1970-01-01 (day number above
// 25569), else `fallback`.
std::string DirectoryDateText(double date, const std::string& fallback);

// The person's rows in the groups "Account", "Overview", "Groups",
// "Contact", "Login"; the caller cleared the tree.
void FillDirectoryRows(TreeRowTree& tree, const DirectoryPerson& person);

struct AccountPage {
  std::string text;  // DirectoryText
  int result = 0;    // the lookup's result; 0 when none ran
  bool lookedUp = false;
};

// ConnectAD's steps 3 and 4 (the caller shows the wait state first): the
// directory or the local rows into `tree` (cleared by the caller) and the
// page's text.
AccountPage FillAccountPage(TreeRowTree& tree, const DynamicData& user, EngineData& model,
                            const DirectoryLookup& lookup);

}  // namespace qv
