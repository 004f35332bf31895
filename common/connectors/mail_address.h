// Recipient texts read as address lists, and the address of one entry.
//
// A recipient text names one or more mailboxes, each either a bare address
// ("jdoe@corp.local") or a name with an angle address ("Jane Doe
// <jdoe@corp.local>", "\"Doe; Jane\" <jdoe@corp.local>"). Entries are
// separated by ";" and by ",", but only outside quoted names, angle
// addresses and comments in parentheses. A name written with an unquoted
// comma ("Doe, Jane <jdoe@corp.local>") stays one entry: a piece that holds
// neither "@" nor "<" joins the entry whose angle address follows it after
// commas. A quote, bracket or parenthesis that is never closed counts as a
// plain character.
//
// The envelope (MAIL FROM, RCPT TO) carries only the address of an entry;
// the entry itself, name included, is what a list shows and stores.
//
// Stateless functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::MailAddress {

// The entries of a recipient text in order, each without control characters
// and trimmed of blanks; empty entries are left out.
std::vector<std::string> SplitList(std::string_view text);

// The address of one entry: what its angle brackets hold when it has them
// (outside quotes), else the entry without comments; trimmed, without
// control characters and never holding "<" or ">".
std::string AddressOf(std::string_view entry);

// Why an entry is no legal SMTP address, or empty when it is one: its
// address (AddressOf) needs an "@" with a mailbox before it and a domain
// after it. The one rule for addresses a user types: the sender of the
// mail server settings and a user's own mail address.
std::string AddressRefusal(std::string_view entry);

}  // namespace qv::MailAddress
