#include "common/connectors/mail_address.h"

#include <set>

#include "common/base/text_tools.h"
#include "common/connectors/mail_headers.h"

namespace qv::MailAddress {
namespace {

enum class Region : unsigned char { kOutside, kQuote, kAngle, kComment };

// The region of every character of a text: outside, or inside a quoted
// string, an angle address or a comment (the delimiters count as inside).
// An opening that is never closed is taken as a plain character, and the
// text is walked again without it.
std::vector<Region> Regions(std::string_view text) {
  std::set<size_t> plain;
  for (;;) {
    std::vector<Region> regions(text.size(), Region::kOutside);
    Region in = Region::kOutside;
    size_t opened = 0;
    int commentDepth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (in == Region::kOutside) {
        if (plain.count(i) == 0 && (c == '"' || c == '<' || c == '(')) {
          in = c == '"' ? Region::kQuote : c == '<' ? Region::kAngle : Region::kComment;
          opened = i;
          commentDepth = 1;
          regions[i] = in;
        }
        continue;
      }
      regions[i] = in;
      if ((in == Region::kQuote || in == Region::kComment) && c == '\\' && i + 1 < text.size()) {
        regions[++i] = in;
      } else if (in == Region::kQuote && c == '"') {
        in = Region::kOutside;
      } else if (in == Region::kAngle && c == '>') {
        in = Region::kOutside;
      } else if (in == Region::kComment && c == '(') {
        ++commentDepth;
      } else if (in == Region::kComment && c == ')' && --commentDepth == 0) {
        in = Region::kOutside;
      }
    }
    if (in == Region::kOutside) return regions;
    plain.insert(opened);
  }
}

// Where the angle address of an entry begins, or npos. With `unclosed`, a
// "<" outside quotes that is never closed counts as well.
size_t AngleOpening(std::string_view entry, bool unclosed = false) {
  const auto regions = Regions(entry);
  for (size_t i = 0; i < entry.size(); ++i) {
    if (regions[i] == Region::kAngle) return i;
  }
  if (unclosed) {
    for (size_t i = 0; i < entry.size(); ++i) {
      if (entry[i] == '<' && regions[i] == Region::kOutside) return i;
    }
  }
  return std::string_view::npos;
}

// A piece of a name cut off at an unquoted comma: no address in it.
bool IsNameFragment(std::string_view piece) {
  return !piece.empty() && piece.find('@') == std::string_view::npos && piece.find('<') == std::string_view::npos;
}

std::string Clean(std::string_view text) { return std::string(TextTools::Trim(MailHeaders::StripControls(text))); }

}  // namespace

std::vector<std::string> SplitList(std::string_view text) {
  struct Piece {
    std::string text;
    char separator;  // the one that ends the piece; '\0' at the end
  };
  std::vector<Piece> pieces;
  const auto regions = Regions(text);
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (end || ((text[i] == ';' || text[i] == ',') && regions[i] == Region::kOutside)) {
      pieces.push_back({Clean(text.substr(start, i - start)), end ? '\0' : text[i]});
      start = i + 1;
    }
  }

  std::vector<std::string> entries;
  for (size_t i = 0; i < pieces.size();) {
    size_t last = i;
    while (IsNameFragment(pieces[last].text) && pieces[last].separator == ',' && last + 1 < pieces.size()) ++last;
    if (last > i && AngleOpening(pieces[last].text) != std::string_view::npos) {
      std::string joined = pieces[i].text;
      for (size_t k = i + 1; k <= last; ++k) {
        if (!pieces[k].text.empty()) joined += ", " + pieces[k].text;
      }
      entries.push_back(std::move(joined));
      i = last + 1;
      continue;
    }
    if (!pieces[i].text.empty()) entries.push_back(pieces[i].text);
    ++i;
  }
  return entries;
}

std::string AddressOf(std::string_view entry) {
  const std::string clean = MailHeaders::StripControls(entry);
  std::string address;
  if (const size_t open = AngleOpening(clean, true); open != std::string::npos) {
    const size_t close = clean.find('>', open + 1);
    address = clean.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  } else {
    // Quoted parts of an address ("john smith"@x) stay; comments go.
    const auto regions = Regions(clean);
    for (size_t i = 0; i < clean.size(); ++i) {
      if (regions[i] != Region::kComment) address += clean[i];
    }
  }
  std::erase_if(address, [](char c) { return c == '<' || c == '>'; });
  return std::string(TextTools::Trim(address));
}

std::string AddressRefusal(std::string_view entry) {
  const std::string address = AddressOf(entry);
  const size_t at = address.rfind('@');
  if (at == std::string::npos) return "it holds no \"@\"";
  if (at == 0) return "nothing comes before its \"@\"";
  if (at + 1 == address.size()) return "nothing comes after its \"@\"";
  return {};
}

}  // namespace qv::MailAddress
