// The header and body text of an outgoing mail, composed by the mail sender
// rather than by the SMTP library.
//
// Every text that becomes part of a header is made safe first: CR, LF and
// other control characters are removed, so a subject or a name can never add
// a header line, and text outside ASCII is written as RFC 2047 encoded words
// (UTF-8, base64). Long values are folded at white space so that lines stay
// within 76 characters where the words allow and never pass the 998 that
// RFC 5322 allows (servers refuse longer lines): an encoded word is never
// cut, and a text whose words do not fit a line goes in encoded words, which
// may be cut anywhere. The body is sent in 7bit when it is plain ASCII with
// short lines and as quoted-printable otherwise; every bare CR or LF becomes
// CR LF.
//
// Stateless functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::MailHeaders {

// The text without CR, LF and the other control characters (tab kept).
std::string StripControls(std::string_view text);

// A header value folded: CR LF goes before the blanks (space or tab) of a
// word where the line would grow past 76 characters, never before the first
// word or before blanks that end the value. Words are never cut, so a word
// longer than a line stays whole. `prefixLength` is the length of "Name: "
// on the first line.
std::string Fold(std::string_view value, size_t prefixLength);

// A header value: the text folded as it stands when it is printable ASCII
// and its words fit within 998 characters a line, else encoded words.
// `prefixLength` is the length of "Name: " on the first line.
std::string EncodeText(std::string_view text, size_t prefixLength);

// "Name <address>" for a From or To header, folded: the name quoted when it
// holds characters that have a meaning in an address, encoded when it is not
// ASCII or does not fit the lines; only "<address>" when the name is empty.
std::string Mailbox(std::string_view name, std::string_view address, size_t prefixLength);

// Quoted-printable form of a text whose lines end in CR LF.
std::string QuotedPrintable(std::string_view text);

struct Message {
  std::string fromName;     // display name of the sender
  std::string fromAddress;  // address of the sender
  std::string toName;       // display text of the To header
  std::string toAddress;    // address of the To header
  std::string subject;
  bool html = false;
  std::string date;       // RFC 5322 date; the current time when empty
  std::string messageId;  // "<...>"; a fresh one when empty
};

// The whole message as DATA carries it: headers, a blank line and the body
// lines, each line ending in CR LF.
std::string Compose(const Message& message, const std::vector<std::string>& bodyLines);

// The current time as an RFC 5322 date ("Mon, 14 Dec 2026 14:15:00 +0000").
std::string CurrentDate();

}  // namespace qv::MailHeaders
