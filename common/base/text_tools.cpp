#include "common/base/text_tools.h"

#include <cstddef>

#include "platform/ascii_chars.h"

namespace qv {

std::string TextOrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

namespace TextTools {

namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Steps 1 to 3 of the wildcard match from pattern position p and text
// position t. A literal "*" or "?" in the text is matched by the same
// character in the pattern during the walk. Tries after a "*" are remembered
// per (p, t) so that patterns with many stars stay polynomial.
class WildcardMatcher {
 public:
  WildcardMatcher(std::string_view pattern, std::string_view text) : pattern_(pattern), text_(text) {}

  bool Match(std::size_t p, std::size_t t) {
    while (t < text_.size()) {
      if (p < pattern_.size() && pattern_[p] == text_[t]) {
        ++p;
        ++t;
      } else if (p < pattern_.size() && pattern_[p] == '?') {
        if (text_[t] == '.') return false;
        ++p;
        ++t;
      } else {
        break;
      }
    }
    if (t == text_.size()) {
      while (p < pattern_.size() && pattern_[p] == '*') ++p;
      return p == pattern_.size();
    }
    if (p >= pattern_.size() || pattern_[p] != '*') return false;
    while (p < pattern_.size() && pattern_[p] == '*') ++p;
    if (p == pattern_.size()) return true;
    for (; t < text_.size(); ++t) {
      if (Try(p, t)) return true;
    }
    return false;
  }

 private:
  bool Try(std::size_t p, std::size_t t) {
    const std::size_t width = text_.size() + 1;
    if (memo_.empty()) memo_.assign((pattern_.size() + 1) * width, kUnknown);
    auto& slot = memo_[p * width + t];
    if (slot == kUnknown) slot = Match(p, t) ? kYes : kNo;
    return slot == kYes;
  }

  static constexpr signed char kUnknown = -1;
  static constexpr signed char kNo = 0;
  static constexpr signed char kYes = 1;

  std::string_view pattern_;
  std::string_view text_;
  std::vector<signed char> memo_;
};

}  // namespace

std::string ToLowerAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiLower(c);
  return result;
}

bool EqualsIgnoringCaseAscii(std::string_view a, std::string_view b) { return AsciiEqualsIgnoringCase(a, b); }

bool EndsWithIgnoringCaseAscii(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && EqualsIgnoringCaseAscii(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlankOrControl(text[begin])) ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
  if (find.empty() || text.find(find) == std::string_view::npos) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text.compare(pos, find.size(), find) == 0) {
      result += replacement;
      pos += find.size();
    } else {
      result += text[pos];
      ++pos;
    }
  }
  return result;
}

std::string ReplaceTag(std::string_view text, std::string_view tag, std::string_view replacement) {
  std::string closing = "</";
  closing += tag;
  closing += '>';
  std::string result = ReplaceAll(text, closing, replacement);
  std::string opening(1, '<');
  opening += tag;
  // Everything before `from` holds no opening tag except inside inserted
  // replacements, which are never searched again.
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = result.find(opening, from);
    if (at == std::string::npos) break;
    const std::size_t afterTag = at + opening.size();
    const std::size_t close = result.find('>', afterTag);
    if (close != std::string::npos) {
      result.replace(at, close + 1 - at, replacement);
      from = at + replacement.size();
    } else {
      result.erase(at, opening.size());
      // The join can form a new "<" + tag that begins just before `at`
      // ("<<divdiv" becomes "<div"): look again from where such a one could
      // begin. Any match found there reaches past `at` into text that was
      // never inserted, so the search still ends.
      from = at >= opening.size() - 1 ? at - (opening.size() - 1) : 0;
    }
  }
  return result;
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` (which
// begins with a byte of 0x80 or above); 0 when it is not one (a stray
// continuation byte, an overlong form, a surrogate, a value above U+10FFFF or
// a cut sequence).
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[k]);
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (b < lo || b > hi) return 0;
  }
  return length;
}

// "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;" back to their characters in
// one left-to-right pass, so "&amp;lt;" reads "&lt;".
std::string DecodeEscapedEntities(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  static constexpr struct {
    std::string_view entity;
    char character;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool decoded = false;
    if (text[i] == '&') {
      for (const auto& e : kEntities) {
        if (text.substr(i, e.entity.size()) == e.entity) {
          out += e.character;
          i += e.entity.size();
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out += text[i++];
  }
  return out;
}

}  // namespace

std::string HtmlToText(std::string_view html) {
  std::string text = ReplaceAll(html, "<br />", "\r\n");
  text = ReplaceAll(text, "<hr />", "\r\n\r\n");
  text = ReplaceAll(text, "<i>", "'");
  text = ReplaceAll(text, "</i>", "'");
  text = ReplaceAll(text, "<b>", "\"");
  text = ReplaceAll(text, "</b>", "\"");
  for (const char* gone : {"<u>", "</u>", "</li>", "<small>", "</small>"}) text = ReplaceAll(text, gone, "");
  text = ReplaceAll(text, "<li>", "    ");
  text = ReplaceTag(text, "div", "\"");
  text = ReplaceTag(text, "span", "'");
  text = ReplaceTag(text, "font", "");
  text = ReplaceAll(text, "''", "'");
  text = ReplaceAll(text, "\"\"", "\"");
  if (text == "'" || text == "\"") text.clear();
  return DecodeEscapedEntities(text);
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      switch (byte) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
          if (byte >= 0x20 || byte == '\t' || byte == '\r' || byte == '\n') {
            if (byte != 0x7F) out += static_cast<char>(byte);
          }
      }
      ++i;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text.substr(i));
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string CutToken(std::string& text, std::string_view delimiter, bool& found) {
  // An empty delimiter never occurs (as with ReplaceAll), so that a split at
  // it ends.
  const std::size_t at = delimiter.empty() ? std::string::npos : text.find(delimiter);
  found = at != std::string::npos;
  if (!found) return std::string();
  std::string token = text.substr(0, at);
  text.erase(0, at + delimiter.size());
  return token;
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiter, int limit) {
  std::vector<std::string> parts;
  const int effectiveLimit = (limit == -1) ? -1 : (limit < 1 ? 1 : limit);
  std::string rest(text);
  bool found = false;
  for (;;) {
    std::string token = CutToken(rest, delimiter, found);
    if (!found) break;
    parts.emplace_back(Trim(token));
    if (effectiveLimit != -1 && static_cast<int>(parts.size()) >= effectiveLimit) return parts;
  }
  parts.emplace_back(Trim(rest));
  return parts;
}

void AppendWithSeparator(std::string& text, std::string_view item, std::string_view separator) {
  if (!text.empty()) text += separator;
  text += item;
}

bool WildcardMatchCase(std::string_view pattern, std::string_view text) {
  return WildcardMatcher(pattern, text).Match(0, 0);
}

int MatchWildcard(std::string_view text, std::string_view pattern) {
  return WildcardMatchCase(ToLowerAscii(pattern), ToLowerAscii(text)) ? 1 : -1;
}

bool MatchesPatternList(std::string_view patterns, std::string_view text, bool lowerCase, bool prefixMode) {
  std::string list(patterns);
  std::string subject(text);
  if (lowerCase) {
    list = ToLowerAscii(list);
    subject = ToLowerAscii(subject);
  }
  list = ReplaceAll(list, ";", ",");
  list = ReplaceAll(list, " ", "");
  for (const std::string& part : Split(list, ",", -1)) {
    std::string pattern(Trim(part));
    if (pattern.empty()) continue;
    if (prefixMode) pattern = ReplaceAll(pattern, "*", "") + "*";
    if (MatchWildcard(subject, pattern) == 1) return true;
  }
  return false;
}

std::uint32_t TextChecksum(std::string_view text) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[i])));
    sum += value << ((i + 1) % 4);
  }
  return sum;
}

std::string CollapseBackslashes(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == '\\' && !result.empty() && result.back() == '\\') continue;
    result += c;
  }
  return result;
}

}  // namespace TextTools
}  // namespace qv
