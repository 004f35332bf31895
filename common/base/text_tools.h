// Text operations shared by the console and the engine: literal replacement,
// cutting and splitting at a delimiter, wildcard matching of names and of
// comma-separated pattern lists, turning the system's small HTML fragments
// into plain text, a change-detection checksum and the folding of doubled
// backslashes.
//
// Texts are 8-bit (UTF-8) strings. Every case-insensitive operation folds
// ASCII letters only. All functions are stateless and safe to call from any
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The text, or an empty text for a null pointer.
std::string TextOrEmpty(const char* text);

namespace TextTools {

// Every occurrence of `find` replaced by `replacement`, left to right, without
// overlap; the replacement is never searched again. An empty `find` never
// occurs, so the text comes back unchanged.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

// Strips the HTML tag `tag`: every closing "</tag>" and every opening "<tag...>"
// (up to its first ">") becomes `replacement`; an opening tag without a ">"
// loses only "<tag". A longer tag name that starts with `tag` matches too.
// The search continues after each inserted replacement, so a replacement that
// itself contains "<tag" is kept as it is and the call always ends.
std::string ReplaceTag(std::string_view text, std::string_view tag, std::string_view replacement);

// Plain text of a small HTML fragment: line breaks and rules become CR LF,
// italic becomes single quotes, bold double quotes, list items four blanks;
// div, span and font tags are stripped. A result that is a lone quote is empty.
// Last, in one pass, the five entities that EscapeHtml writes ("&amp;",
// "&lt;", "&gt;", "&quot;", "&#39;") become their characters again, so that
// an escaped name reads as it was; a text without them is unchanged.
std::string HtmlToText(std::string_view html);

// Plain text made safe to place inside HTML, as element content or as a
// quoted attribute value: "&", "<", ">", '"' and "'" become entities, control
// bytes other than tab, CR and LF are dropped, and every byte that is not part
// of a well-formed UTF-8 sequence becomes U+FFFD.
std::string EscapeHtml(std::string_view text);

// When `delimiter` occurs in `text`: answers the part before its first
// occurrence, removes that part and the delimiter from `text` and sets found.
// Otherwise answers an empty text, leaves `text` unchanged and clears found.
std::string CutToken(std::string& text, std::string_view delimiter, bool& found);

// The trimmed parts of `text` between delimiters (leading and trailing blanks
// and control characters removed; empty parts kept). A limit of -1 means no
// limit; otherwise at most max(limit, 1) parts are returned and the rest of the
// text is dropped.
std::vector<std::string> Split(std::string_view text, std::string_view delimiter, int limit = -1);

// Appends `separator` when `text` is not empty, then `item`.
void AppendWithSeparator(std::string& text, std::string_view item, std::string_view separator);

// Case-sensitive wildcard match: "*" matches any run of characters including
// none, "?" any one character except ".".
bool WildcardMatchCase(std::string_view pattern, std::string_view text);

// 1 when the ASCII-lower-cased text matches the lower-cased pattern
// (WildcardMatchCase), else -1.
int MatchWildcard(std::string_view text, std::string_view pattern);

// Whether `text` matches one of the comma-separated patterns (";" counts as
// ",", blanks are removed). With lowerCase both sides are lower-cased first;
// with prefixMode every "*" is removed from a pattern and one "*" appended, so
// the pattern matches the texts that begin with it.
bool MatchesPatternList(std::string_view patterns, std::string_view text, bool lowerCase, bool prefixMode);

// A 32-bit sum that notices a change of the text: each byte taken as a signed
// 8-bit value, shifted left by (position mod 4) with positions counted from 1,
// summed with wrap-around. Not a hash: different texts may collide.
std::uint32_t TextChecksum(std::string_view text);

// The text with every run of backslashes reduced to one.
std::string CollapseBackslashes(std::string_view text);

// ASCII lower-casing (other bytes, including UTF-8 sequences, unchanged).
std::string ToLowerAscii(std::string_view text);

// Whether the texts are equal when ASCII letters are folded (other bytes
// compare exactly).
bool EqualsIgnoringCaseAscii(std::string_view a, std::string_view b);

// Whether `text` ends with `suffix`, ASCII letters folded.
bool EndsWithIgnoringCaseAscii(std::string_view text, std::string_view suffix);

// The text without leading and trailing blanks and control characters
// (bytes up to and including 0x20).
std::string_view Trim(std::string_view text);

}  // namespace TextTools
}  // namespace qv
