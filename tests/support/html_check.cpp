#include "tests/support/html_check.h"

#include <algorithm>
#include <iterator>
#include <cctype>
#include <set>
#include <string>

namespace qv::test {
namespace {

constexpr std::string_view kVoid[] = {"area", "base", "br", "col", "hr", "img", "input", "link", "meta", "param"};

constexpr std::string_view kKnown[] = {
    "a",      "abbr",  "address", "area",   "b",        "base",     "big",   "blockquote", "body",     "br",
    "caption", "center", "cite",  "code",   "col",      "colgroup", "dd",    "del",        "dfn",      "div",
    "dl",     "dt",    "em",      "fieldset", "font",   "form",     "h1",    "h2",         "h3",       "h4",
    "h5",     "h6",    "head",    "hr",     "html",     "i",        "img",   "input",      "ins",      "kbd",
    "label",  "legend", "li",     "link",   "map",      "meta",     "nobr",  "noscript",   "ol",       "optgroup",
    "option", "p",     "param",   "pre",    "q",        "s",        "samp",  "script",     "select",   "small",
    "span",   "strong", "style",  "sub",    "sup",      "table",    "tbody", "td",         "textarea", "tfoot",
    "th",     "thead", "title",   "tr",     "tt",       "u",        "ul",    "var"};

// Blocks a paragraph may not hold.
constexpr std::string_view kBlocks[] = {"address", "blockquote", "center", "div", "dl", "fieldset", "form",
                                        "h1",      "h2",         "h3",     "h4",  "h5", "h6",       "hr",
                                        "li",      "ol",         "p",      "pre", "table", "ul"};

constexpr std::string_view kEntities[] = {
    "nbsp",  "amp",    "lt",    "gt",    "quot",   "apos",  "copy",   "reg",    "trade", "mdash", "ndash",
    "hellip", "laquo", "raquo", "middot", "times", "euro",  "pound",  "yen",    "cent",  "bull",  "rarr",
    "larr",  "uarr",   "darr",  "harr",  "deg",    "para",  "sect",   "shy",    "auml",  "ouml",  "uuml",
    "Auml",  "Ouml",   "Uuml",  "szlig", "eacute", "egrave", "lsquo", "rsquo",  "ldquo", "rdquo"};

template <std::size_t N>
bool In(const std::string_view (&list)[N], std::string_view name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

bool IsVoid(std::string_view name) { return In(kVoid, name); }
bool IsKnown(std::string_view name) { return In(kKnown, name); }
bool IsBlock(std::string_view name) { return In(kBlocks, name); }
bool IsEntity(std::string_view name) { return In(kEntities, name); }
bool IsTableSection(std::string_view name) { return name == "thead" || name == "tbody" || name == "tfoot"; }
bool IsList(std::string_view name) { return name == "ul" || name == "ol"; }

// Where no text but blanks may stand.
bool HoldsNoText(std::string_view name) {
  return name == "html" || name == "head" || name == "table" || IsTableSection(name) || name == "tr" ||
         IsList(name) || name == "dl" || name == "colgroup" || name == "select";
}

// The children an element allows; empty when it allows any.
bool ChildAllowed(std::string_view parent, std::string_view child) {
  if (parent == "html") return child == "head" || child == "body";
  if (parent == "head") return child == "title" || child == "meta" || child == "link" || child == "style" ||
                               child == "script" || child == "base";
  if (parent == "table") return child == "caption" || child == "colgroup" || child == "col" || IsTableSection(child) ||
                                child == "tr";
  if (IsTableSection(parent)) return child == "tr";
  if (parent == "tr") return child == "td" || child == "th";
  if (parent == "colgroup") return child == "col";
  if (IsList(parent)) return child == "li";
  if (parent == "dl") return child == "dt" || child == "dd";
  if (parent == "select") return child == "option" || child == "optgroup";
  if (parent == "p") return !IsBlock(child);
  return true;
}

// The parent a child needs; empty when any will do.
bool ParentAllowed(std::string_view child, std::string_view parent) {
  if (child == "td" || child == "th") return parent == "tr";
  if (child == "tr") return parent == "table" || IsTableSection(parent);
  if (IsTableSection(child) || child == "caption" || child == "colgroup") return parent == "table";
  if (child == "li") return IsList(parent);
  if (child == "dt" || child == "dd") return parent == "dl";
  if (child == "option") return parent == "select" || parent == "optgroup";
  if (child == "title" || child == "meta" || child == "link" || child == "base") return parent == "head";
  if (child == "head" || child == "body") return parent == "html";
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == ':' || c == '.'; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

class Checker {
 public:
  explicit Checker(std::string_view page) : page_(page) {}

  HtmlCheck Run() {
    CheckBytes();
    SkipBlanksAndComments();
    if (!StartsWithIgnoringCase("<!doctype")) {
      Problem("the page does not start with a document type");
    } else {
      const std::size_t end = page_.find('>', at_);
      if (end == std::string_view::npos) {
        Problem("the document type is not closed");
        return std::move(result_);
      }
      at_ = end + 1;
    }
    while (at_ < page_.size()) {
      if (page_[at_] == '<') {
        Markup();
      } else {
        Text();
      }
    }
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) Problem("<" + it->name + "> is never closed", it->line);
    if (!sawHtml_) Problem("no <html> element");
    if (!sawHead_) Problem("no <head> element");
    if (!sawBody_) Problem("no <body> element");
    return std::move(result_);
  }

 private:
  struct Open {
    std::string name;
    int line;
  };

  void Problem(const std::string& what, int line = 0) {
    result_.problems.push_back("line " + std::to_string(line > 0 ? line : LineAt(at_)) + ": " + what);
  }

  int LineAt(std::size_t offset) const {
    return 1 + static_cast<int>(std::count(page_.begin(), page_.begin() + static_cast<std::ptrdiff_t>(std::min(offset, page_.size())), '\n'));
  }

  bool StartsWithIgnoringCase(std::string_view prefix) const {
    if (page_.size() - at_ < prefix.size()) return false;
    return Lower(page_.substr(at_, prefix.size())) == prefix;
  }

  void CheckBytes() {
    for (std::size_t i = 0; i < page_.size();) {
      const auto c = static_cast<unsigned char>(page_[i]);
      if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') {
        result_.problems.push_back("line " + std::to_string(LineAt(i)) + ": a control byte");
        ++i;
        continue;
      }
      if (c == 0x7F) {
        result_.problems.push_back("line " + std::to_string(LineAt(i)) + ": a control byte");
        ++i;
        continue;
      }
      std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
      bool valid = length != 0 && i + length <= page_.size();
      for (std::size_t k = 1; valid && k < length; ++k) {
        valid = (static_cast<unsigned char>(page_[i + k]) & 0xC0) == 0x80;
      }
      if (!valid) {
        result_.problems.push_back("line " + std::to_string(LineAt(i)) + ": a byte that is not UTF-8");
        length = 1;
      }
      i += length;
    }
  }

  void SkipBlanksAndComments() {
    for (;;) {
      while (at_ < page_.size() && IsBlank(page_[at_])) ++at_;
      if (page_.substr(at_, 4) != "<!--") return;
      const std::size_t end = page_.find("-->", at_ + 4);
      if (end == std::string_view::npos) {
        Problem("a comment is never closed");
        at_ = page_.size();
        return;
      }
      at_ = end + 3;
    }
  }

  std::string_view Top() const { return open_.empty() ? std::string_view() : std::string_view(open_.back().name); }

  void Text() {
    const std::size_t end = std::min(page_.find('<', at_), page_.size());
    const std::string_view text = page_.substr(at_, end - at_);
    const bool blank = std::all_of(text.begin(), text.end(), IsBlank);
    if (!blank) {
      if (open_.empty() || bodyClosed_) {
        Problem("text outside the body");
      } else if (HoldsNoText(Top())) {
        Problem("text directly inside <" + std::string(Top()) + ">");
      }
      CheckReferences(text, at_);
      if (Top() == "title") {
        result_.title += std::string(text);
      } else {
        AddText(text);
      }
    }
    at_ = end;
  }

  void AddText(std::string_view text) {
    for (const char c : text) {
      if (IsBlank(c)) {
        if (!result_.text.empty() && result_.text.back() != ' ') result_.text += ' ';
      } else {
        result_.text += c;
      }
    }
  }

  // Blocks, cells and breaks part the words of the text.
  void Separate(std::string_view name) {
    if ((IsBlock(name) || name == "td" || name == "th" || name == "tr" || name == "br" || name == "caption" ||
         name == "dt" || name == "dd") &&
        !result_.text.empty() && result_.text.back() != ' ') {
      result_.text += ' ';
    }
  }

  void CheckReferences(std::string_view text, std::size_t offset) {
    for (std::size_t i = text.find('&'); i != std::string_view::npos; i = text.find('&', i + 1)) {
      const std::size_t semicolon = text.find(';', i);
      const std::string_view name =
          semicolon == std::string_view::npos ? std::string_view() : text.substr(i + 1, semicolon - i - 1);
      bool valid = false;
      if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        valid = !digits.empty() && digits.size() <= 7 &&
                std::all_of(digits.begin(), digits.end(), [hex](char c) {
                  return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                             : std::isdigit(static_cast<unsigned char>(c)) != 0;
                });
      } else {
        valid = IsEntity(name);
      }
      if (!valid) {
        const std::size_t shown = std::min<std::size_t>(text.size() - i, 12);
        result_.problems.push_back("line " + std::to_string(LineAt(offset + i)) + ": \"" +
                                   std::string(text.substr(i, shown)) + "\" is not a complete character reference");
      }
    }
  }

  void Markup() {
    if (page_.substr(at_, 4) == "<!--") {
      const std::size_t end = page_.find("-->", at_ + 4);
      if (end == std::string_view::npos) {
        Problem("a comment is never closed");
        at_ = page_.size();
      } else {
        at_ = end + 3;
      }
      return;
    }
    if (at_ + 1 < page_.size() && page_[at_ + 1] == '/') {
      EndTag();
      return;
    }
    if (at_ + 1 >= page_.size() || std::isalpha(static_cast<unsigned char>(page_[at_ + 1])) == 0) {
      Problem("a bare \"<\" (write &lt;)");
      ++at_;
      return;
    }
    StartTag();
  }

  // Reads a tag's name from `at_` (after "<" or "</"), lower-cased.
  std::string Name() {
    const std::size_t start = at_;
    while (at_ < page_.size() && IsNameChar(page_[at_])) ++at_;
    return Lower(page_.substr(start, at_ - start));
  }

  void EndTag() {
    const int line = LineAt(at_);
    at_ += 2;
    const std::string name = Name();
    while (at_ < page_.size() && IsBlank(page_[at_])) ++at_;
    if (at_ >= page_.size() || page_[at_] != '>') {
      Problem("</" + name + "> is not closed by \">\"", line);
      at_ = std::min(page_.find('>', at_), page_.size());
    }
    ++at_;
    if (IsVoid(name)) {
      Problem("</" + name + ">: <" + name + "> has no end tag", line);
      return;
    }
    if (open_.empty() || open_.back().name != name) {
      const bool isOpen = std::any_of(open_.begin(), open_.end(), [&](const Open& o) { return o.name == name; });
      Problem("</" + name + "> " + (isOpen ? "closes <" + name + "> while <" + std::string(Top()) + "> is open"
                                            : "closes nothing that is open"),
              line);
      if (!isOpen) return;
      while (open_.back().name != name) {
        Problem("<" + open_.back().name + "> is never closed", open_.back().line);
        open_.pop_back();
      }
    }
    open_.pop_back();
    Separate(name);
    if (name == "head") headClosed_ = true;
    if (name == "body") bodyClosed_ = true;
  }

  void StartTag() {
    const int line = LineAt(at_);
    ++at_;
    const std::string name = Name();
    bool selfClosed = false;
    std::set<std::string> attributes;
    for (;;) {
      while (at_ < page_.size() && IsBlank(page_[at_])) ++at_;
      if (at_ >= page_.size()) {
        Problem("<" + name + " is not closed by \">\"", line);
        return;
      }
      if (page_[at_] == '>') {
        ++at_;
        break;
      }
      if (page_[at_] == '/' && at_ + 1 < page_.size() && page_[at_ + 1] == '>') {
        selfClosed = true;
        at_ += 2;
        break;
      }
      const std::size_t nameStart = at_;
      while (at_ < page_.size() && !IsBlank(page_[at_]) && page_[at_] != '=' && page_[at_] != '>' &&
             page_[at_] != '/' && page_[at_] != '"' && page_[at_] != '\'' && page_[at_] != '<') {
        ++at_;
      }
      const std::string attribute = Lower(page_.substr(nameStart, at_ - nameStart));
      if (attribute.empty()) {
        Problem("<" + name + "> holds a stray \"" + std::string(1, page_[at_]) + "\"", line);
        ++at_;
        continue;
      }
      if (!attributes.insert(attribute).second) Problem("<" + name + "> has " + attribute + " twice", line);
      while (at_ < page_.size() && IsBlank(page_[at_])) ++at_;
      if (at_ >= page_.size() || page_[at_] != '=') continue;  // an attribute without a value
      ++at_;
      while (at_ < page_.size() && IsBlank(page_[at_])) ++at_;
      std::string value;
      if (at_ < page_.size() && (page_[at_] == '"' || page_[at_] == '\'')) {
        const char quote = page_[at_];
        const std::size_t end = page_.find(quote, at_ + 1);
        if (end == std::string_view::npos) {
          Problem("<" + name + ">: the value of " + attribute + " is never closed", line);
          at_ = page_.size();
          return;
        }
        value = std::string(page_.substr(at_ + 1, end - at_ - 1));
        CheckReferences(value, at_ + 1);
        at_ = end + 1;
      } else {
        const std::size_t start = at_;
        while (at_ < page_.size() && !IsBlank(page_[at_]) && page_[at_] != '>') {
          const char c = page_[at_];
          if (c == '"' || c == '\'' || c == '<' || c == '=' || c == '`') {
            Problem("<" + name + ">: the unquoted value of " + attribute + " holds \"" + std::string(1, c) + "\"",
                    line);
          }
          ++at_;
        }
        value = std::string(page_.substr(start, at_ - start));
        if (value.empty()) Problem("<" + name + ">: " + attribute + "= has no value", line);
        CheckReferences(value, start);
      }
      if (attribute == "href" || attribute == "src") result_.links.push_back(value);
      if (attribute == "id" || (attribute == "name" && name == "a")) {
        if (!names_.insert(value).second) Problem("<" + name + ">: " + attribute + " '" + value + "' is taken", line);
      }
    }
    if (!IsKnown(name)) Problem("<" + name + "> is no HTML element", line);
    Separate(name);
    if (selfClosed && !IsVoid(name)) Problem("<" + name + " /> closes itself: only a void element may", line);
    Place(name, line);
    if (name == "html") sawHtml_ = true;
    if (name == "head") sawHead_ = true;
    if (name == "body") {
      sawBody_ = true;
      if (!headClosed_) Problem("<body> begins before </head>", line);
    }
    if (IsVoid(name) || selfClosed) return;
    if (name == "script" || name == "style") {
      const std::string closing = "</" + name;
      std::size_t end = at_;
      for (;;) {
        end = page_.find("</", end);
        if (end == std::string_view::npos || Lower(page_.substr(end, closing.size())) == closing) break;
        end += 2;
      }
      if (end == std::string_view::npos) {
        Problem("<" + name + "> is never closed", line);
        at_ = page_.size();
        return;
      }
      open_.push_back({name, line});
      at_ = end;
      EndTag();
      return;
    }
    open_.push_back({name, line});
  }

  // Checks where an element stands.
  void Place(const std::string& name, int line) {
    if (open_.empty()) {
      if (name != "html") Problem("<" + name + "> outside <html>", line);
      if (sawHtml_) Problem("a second <html>", line);
      return;
    }
    const std::string_view parent = Top();
    if (!ChildAllowed(parent, name) || !ParentAllowed(name, parent)) {
      Problem("<" + name + "> directly inside <" + std::string(parent) + ">", line);
    }
    if (name == "a" && std::any_of(open_.begin(), open_.end(), [](const Open& o) { return o.name == "a"; })) {
      Problem("<a> inside <a>", line);
    }
  }

  std::string_view page_;
  std::size_t at_ = 0;
  std::vector<Open> open_;
  std::set<std::string> names_;
  bool sawHtml_ = false;
  bool sawHead_ = false;
  bool sawBody_ = false;
  bool headClosed_ = false;
  bool bodyClosed_ = false;
  HtmlCheck result_;
};

}  // namespace

HtmlCheck CheckHtml(std::string_view page) { return Checker(page).Run(); }

std::string ProblemText(const HtmlCheck& check) {
  std::string text;
  for (const std::string& problem : check.problems) text += problem + "\n";
  return text;
}

}  // namespace qv::test
