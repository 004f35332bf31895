// The directory person record (LDAP_UserData) and the LDAP attributes behind
// it: reading an entry into the record (GetPerson) and making the attributes
// of a new entry from a record (SetPerson).
//
// The record's properties map to attributes by a table (docs/directory.md
// lists it). Computed ones: AccountDisabled = userAccountControl & 2,
// PasswordRequired = bit 0x20 of userAccountControl clear, IsAccountLocked =
// lockoutTime above 0, BadLoginCount = badPwdCount, the dates from file
// times (accountExpires, badPasswordTime, lastLogon, lastLogoff, pwdLastSet
// as whole days) and ModifyTimeStamp from modifyTimestamp. Properties with no
// attribute (RequireUniquePassword, BadLoginAddress, GraceLoginsAllowed,
// GraceLoginsRemaining, Languages, MaxLogins, PasswordMinimumLength) are
// neither read nor written. Groups: the first RDN of each memberOf value
// ("CN=Admins"), joined by "|".
//
// Texts that the reader writes are malloc'ed wide texts; writing a field
// releases the text it held. A property whose attribute the entry lacks
// leaves its field as it was.
//
// Pure functions over the record; one thread uses a record at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/connectors/interface_boundary.h"
#include "interface_library/directory/ldap_connection.h"

namespace qv {

// The attributes a person read asks for.
const std::vector<std::string>& PersonAttributeNames();

// Whether the entry is a directory user (its objectClass holds "user").
bool IsDirectoryUser(const LdapEntry& entry);

// Reads `entry` into `person` (see above).
void ReadPersonRecord(const LdapEntry& entry, LDAP_UserData& person);

// The attributes of a new entry of class `className` named `relativeName`
// ("CN=New Person") from `person`: objectClass, the naming attribute,
// userPrincipalName and sAMAccountName when set, accountExpires always,
// every set text and every nonzero number that has an attribute, and the
// groups text under memberOf. Empty when `relativeName` is no
// "attribute=value".
std::vector<LdapNewAttribute> NewPersonAttributes(const LDAP_UserData& person, std::string_view className,
                                                  std::string_view relativeName);

// SetPerson's answer for an LDAP result code: 0 for success; a server's
// refusal (a positive code) as -(1000 + code), a failure of the client
// library (a negative code) as -(2000 - code).
int32_t PersonStoreAnswer(int ldapResultCode);

}  // namespace qv
