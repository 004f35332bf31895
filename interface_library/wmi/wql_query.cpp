#include "interface_library/wmi/wql_query.h"

#include <array>
#include <bitset>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

#include "platform/ascii_chars.h"

namespace qv {

namespace {

constexpr int kMaxDepth = 100;

enum class CompareOp { kEqual, kNotEqual, kLess, kGreater, kLessOrEqual, kGreaterOrEqual };

// One position of a LIKE pattern.
struct LikeToken {
  enum class Kind { kAnyRun, kOne, kSet } kind = Kind::kOne;
  std::bitset<256> set;  // kSet: the bytes it matches (both cases of letters)
};

// A number as a comparison uses it: an exact integer or a real.
struct Number {
  bool isReal = false;
  __int128 integer = 0;
  double real = 0;
};

std::optional<Number> NumberOfText(std::string_view text) {
  if (const auto value = ParseWmiSigned(text)) return Number{false, *value, 0};
  if (const auto value = ParseWmiUnsigned(text)) return Number{false, *value, 0};
  double real = 0;
  const char* begin = text.data() + (!text.empty() && text.front() == '+' ? 1 : 0);
  const auto [stop, error] = std::from_chars(begin, text.data() + text.size(), real);
  if (text.empty() || error != std::errc() || stop != text.data() + text.size() || !std::isfinite(real)) {
    return std::nullopt;
  }
  return Number{true, 0, real};
}

// The value of a literal of the query.
struct Literal {
  WmiValue value;                // kText, kSigned, kUnsigned or kReal
  std::optional<Number> number;  // a number literal, or a text literal that reads as one
  std::string lowerText;         // a text literal, lower-cased
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

int Sign(int order) { return order < 0 ? -1 : (order > 0 ? 1 : 0); }

int CompareNumbers(const Number& a, const Number& b) {
  if (!a.isReal && !b.isReal) return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
  const long double x = a.isReal ? a.real : static_cast<long double>(a.integer);
  const long double y = b.isReal ? b.real : static_cast<long double>(b.integer);
  return x < y ? -1 : (x > y ? 1 : 0);
}

bool Holds(CompareOp op, int order) {
  switch (op) {
    case CompareOp::kEqual: return order == 0;
    case CompareOp::kNotEqual: return order != 0;
    case CompareOp::kLess: return order < 0;
    case CompareOp::kGreater: return order > 0;
    case CompareOp::kLessOrEqual: return order <= 0;
    case CompareOp::kGreaterOrEqual: return order >= 0;
  }
  return false;
}

// The operator seen from the other side ("5 < x" is "x > 5").
CompareOp Mirror(CompareOp op) {
  switch (op) {
    case CompareOp::kLess: return CompareOp::kGreater;
    case CompareOp::kGreater: return CompareOp::kLess;
    case CompareOp::kLessOrEqual: return CompareOp::kGreaterOrEqual;
    case CompareOp::kGreaterOrEqual: return CompareOp::kLessOrEqual;
    default: return op;
  }
}

bool LikeMatches(const std::vector<LikeToken>& pattern, std::string_view text) {
  // Greedy matching that backs up to the last "%": every other token takes
  // exactly one byte, so this finds a match whenever there is one.
  size_t p = 0;
  size_t t = 0;
  size_t starPattern = std::string_view::npos;
  size_t starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p].kind == LikeToken::Kind::kAnyRun) {
      starPattern = p++;
      starText = t;
    } else if (p < pattern.size() &&
               (pattern[p].kind == LikeToken::Kind::kOne || pattern[p].set.test(static_cast<unsigned char>(text[t])))) {
      ++p;
      ++t;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p].kind == LikeToken::Kind::kAnyRun) ++p;
  return p == pattern.size();
}

}  // namespace

struct WqlQuery::Node {
  enum class Kind { kAnd, kOr, kNot, kCompare, kLike, kIsNull } kind = Kind::kCompare;
  std::vector<Node> children;  // kAnd, kOr (two or more), kNot (one)
  std::string property;        // kCompare, kLike, kIsNull
  CompareOp op = CompareOp::kEqual;
  Literal literal;
  std::vector<LikeToken> pattern;
  bool negate = false;  // IS NOT NULL
};

namespace {

using Node = WqlQuery::Node;

struct Token {
  enum class Kind { kEnd, kName, kText, kNumber, kStar, kComma, kOpen, kClose, kOperator } kind = Kind::kEnd;
  std::string_view text;  // as written (a text literal: between the quotes)
  std::string value;      // a text literal with its escapes taken
  CompareOp op = CompareOp::kEqual;
  size_t column = 0;      // from 1
};

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Status Run(std::string& className, std::vector<std::string>& selected, std::vector<std::string>& names,
             std::shared_ptr<const Node>& condition) {
    if (Status status = Lex(); !status) return status;
    if (!Keyword("SELECT")) return Error("the query does not begin with SELECT");
    if (Peek().kind == Token::Kind::kStar) {
      ++next_;
    } else {
      while (true) {
        if (Peek().kind != Token::Kind::kName || IsReserved(Peek().text)) return Error("a property name or * is expected");
        selected.emplace_back(Take().text);
        if (Peek().kind != Token::Kind::kComma) break;
        ++next_;
      }
    }
    if (!Keyword("FROM")) return Error("FROM is expected");
    if (Peek().kind != Token::Kind::kName || IsReserved(Peek().text)) return Error("a class name is expected");
    className = std::string(Take().text);
    if (Keyword("WHERE")) {
      Result<Node> node = ParseOr(0);
      if (!node) return node.GetStatus();
      condition = std::make_shared<const Node>(std::move(*node));
    }
    if (Peek().kind != Token::Kind::kEnd) return Error("unexpected \"" + std::string(Peek().text) + "\"");
    names = std::move(names_);
    return Status::Ok();
  }

 private:
  static bool IsReserved(std::string_view word) {
    static constexpr std::array<std::string_view, 11> kWords = {"SELECT", "FROM", "WHERE", "AND", "OR", "NOT",
                                                                "LIKE",   "IS",   "NULL",  "TRUE", "FALSE"};
    for (std::string_view reserved : kWords) {
      if (AsciiEqualsIgnoringCase(word, reserved)) return true;
    }
    return false;
  }

  Status Error(const std::string& reason) const {
    const size_t column = next_ < tokens_.size() ? tokens_[next_].column : text_.size() + 1;
    return Status(StatusCode::kInvalid, std::string(text_.substr(0, 200)), "WQL query")
        .WithReason(reason + " (column " + std::to_string(column) + ")");
  }
  Status LexError(const std::string& reason, size_t column) const {
    return Status(StatusCode::kInvalid, std::string(text_.substr(0, 200)), "WQL query")
        .WithReason(reason + " (column " + std::to_string(column) + ")");
  }

  Status Lex() {
    size_t i = 0;
    while (true) {
      while (i < text_.size() && static_cast<unsigned char>(text_[i]) <= ' ') ++i;
      Token token;
      token.column = i + 1;
      if (i >= text_.size()) {
        tokens_.push_back(token);
        return Status::Ok();
      }
      const char c = text_[i];
      const auto single = [&](Token::Kind kind) {
        token.kind = kind;
        token.text = text_.substr(i, 1);
        ++i;
      };
      const auto op = [&](CompareOp compare, size_t length) {
        token.kind = Token::Kind::kOperator;
        token.op = compare;
        token.text = text_.substr(i, length);
        i += length;
      };
      const char following = i + 1 < text_.size() ? text_[i + 1] : '\0';
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
        const size_t start = i;
        while (i < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[i])) || text_[i] == '_')) ++i;
        token.kind = Token::Kind::kName;
        token.text = text_.substr(start, i - start);
      } else if (c == '\'' || c == '"') {
        const size_t start = ++i;
        while (true) {
          if (i >= text_.size()) return LexError("a text has no closing quote", token.column);
          if (text_[i] == c) break;
          if (text_[i] == '\\') {
            if (++i >= text_.size()) return LexError("a text ends in a backslash", token.column);
          }
          token.value += text_[i++];
        }
        token.kind = Token::Kind::kText;
        token.text = text_.substr(start, i - start);
        ++i;
      } else if ((c >= '0' && c <= '9') || ((c == '-' || c == '+' || c == '.') && following >= '0' && following <= '9')) {
        const size_t start = i++;
        while (i < text_.size()) {
          const char d = text_[i];
          if ((d >= '0' && d <= '9') || d == '.') {
            ++i;
          } else if ((d == 'e' || d == 'E')) {
            ++i;
            if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
          } else {
            break;
          }
        }
        token.kind = Token::Kind::kNumber;
        token.text = text_.substr(start, i - start);
        if (!NumberOfText(token.text)) return LexError("\"" + std::string(token.text) + "\" is not a number", token.column);
      } else if (c == '*') {
        single(Token::Kind::kStar);
      } else if (c == ',') {
        single(Token::Kind::kComma);
      } else if (c == '(') {
        single(Token::Kind::kOpen);
      } else if (c == ')') {
        single(Token::Kind::kClose);
      } else if (c == '=') {
        op(CompareOp::kEqual, 1);
      } else if (c == '<' && following == '>') {
        op(CompareOp::kNotEqual, 2);
      } else if (c == '!' && following == '=') {
        op(CompareOp::kNotEqual, 2);
      } else if (c == '<' && following == '=') {
        op(CompareOp::kLessOrEqual, 2);
      } else if (c == '>' && following == '=') {
        op(CompareOp::kGreaterOrEqual, 2);
      } else if (c == '<') {
        op(CompareOp::kLess, 1);
      } else if (c == '>') {
        op(CompareOp::kGreater, 1);
      } else {
        return LexError("unexpected character \"" + std::string(1, c) + "\"", token.column);
      }
      tokens_.push_back(std::move(token));
    }
  }

  const Token& Peek() const { return tokens_[next_]; }
  const Token& Take() { return tokens_[next_++]; }
  bool Keyword(std::string_view word) {
    if (Peek().kind != Token::Kind::kName || !AsciiEqualsIgnoringCase(Peek().text, word)) return false;
    ++next_;
    return true;
  }
  bool IsKeyword(std::string_view word) const {
    return Peek().kind == Token::Kind::kName && AsciiEqualsIgnoringCase(Peek().text, word);
  }

  Result<Node> ParseOr(int depth) {
    if (depth > kMaxDepth) return Error("the condition is nested more than 100 levels deep");
    Result<Node> first = ParseAnd(depth);
    if (!first) return first;
    if (!IsKeyword("OR")) return first;
    Node node;
    node.kind = Node::Kind::kOr;
    node.children.push_back(std::move(*first));
    while (Keyword("OR")) {
      Result<Node> next = ParseAnd(depth);
      if (!next) return next;
      node.children.push_back(std::move(*next));
    }
    return node;
  }

  Result<Node> ParseAnd(int depth) {
    Result<Node> first = ParseFactor(depth);
    if (!first) return first;
    if (!IsKeyword("AND")) return first;
    Node node;
    node.kind = Node::Kind::kAnd;
    node.children.push_back(std::move(*first));
    while (Keyword("AND")) {
      Result<Node> next = ParseFactor(depth);
      if (!next) return next;
      node.children.push_back(std::move(*next));
    }
    return node;
  }

  Result<Node> ParseFactor(int depth) {
    if (depth > kMaxDepth) return Error("the condition is nested more than 100 levels deep");
    if (Keyword("NOT")) {
      Result<Node> child = ParseFactor(depth + 1);
      if (!child) return child;
      Node node;
      node.kind = Node::Kind::kNot;
      node.children.push_back(std::move(*child));
      return node;
    }
    if (Peek().kind == Token::Kind::kOpen) {
      ++next_;
      Result<Node> inner = ParseOr(depth + 1);
      if (!inner) return inner;
      if (Peek().kind != Token::Kind::kClose) return Error("\")\" is expected");
      ++next_;
      return inner;
    }
    return ParseComparison();
  }

  // An operand: a property name, or a literal.
  struct Operand {
    bool isProperty = false;
    std::string name;
    Literal literal;
  };

  Result<Operand> ParseOperand() {
    const Token& token = Peek();
    Operand operand;
    if (token.kind == Token::Kind::kText) {
      operand.literal.value = WmiValue::Text(token.value);
      operand.literal.lowerText = Lower(token.value);
      operand.literal.number = NumberOfText(token.value);
      if (AsciiEqualsIgnoringCase(token.value, "TRUE")) operand.literal.number = Number{false, 1, 0};
      if (AsciiEqualsIgnoringCase(token.value, "FALSE")) operand.literal.number = Number{false, 0, 0};
    } else if (token.kind == Token::Kind::kNumber) {
      const Number number = *NumberOfText(token.text);
      operand.literal.number = number;
      if (number.isReal) {
        operand.literal.value = WmiValue::Real(number.real);
      } else if (number.integer < 0) {
        operand.literal.value = WmiValue::Signed(static_cast<std::int64_t>(number.integer));
      } else {
        operand.literal.value = WmiValue::Unsigned(static_cast<std::uint64_t>(number.integer));
      }
    } else if (IsKeyword("TRUE") || IsKeyword("FALSE")) {
      const int value = IsKeyword("TRUE") ? 1 : 0;
      operand.literal.value = WmiValue::Signed(value);
      operand.literal.number = Number{false, value, 0};
    } else if (token.kind == Token::Kind::kName && !IsReserved(token.text)) {
      operand.isProperty = true;
      operand.name = std::string(token.text);
    } else {
      return Error("a property name or a value is expected");
    }
    ++next_;
    return operand;
  }

  Result<Node> ParseComparison() {
    Result<Operand> left = ParseOperand();
    if (!left) return left.GetStatus();
    Node node;
    if (IsKeyword("IS")) {
      if (!left->isProperty) return Error("IS NULL needs a property on its left");
      ++next_;
      node.kind = Node::Kind::kIsNull;
      node.property = left->name;
      node.negate = Keyword("NOT");
      if (!Keyword("NULL")) return Error("NULL is expected after IS");
      names_.push_back(node.property);
      return node;
    }
    if (IsKeyword("LIKE")) {
      if (!left->isProperty) return Error("LIKE needs a property on its left");
      ++next_;
      if (Peek().kind != Token::Kind::kText) return Error("LIKE needs a text pattern");
      Result<std::vector<LikeToken>> pattern = CompilePattern(Peek().value);
      if (!pattern) return pattern.GetStatus();
      ++next_;
      node.kind = Node::Kind::kLike;
      node.property = left->name;
      node.pattern = std::move(*pattern);
      names_.push_back(node.property);
      return node;
    }
    if (Peek().kind != Token::Kind::kOperator) return Error("a comparison operator, LIKE or IS is expected");
    const CompareOp op = Take().op;
    Result<Operand> right = ParseOperand();
    if (!right) return right.GetStatus();
    if (left->isProperty == right->isProperty) {
      return Error(left->isProperty ? "two properties cannot be compared" : "a comparison needs a property");
    }
    node.kind = Node::Kind::kCompare;
    node.op = left->isProperty ? op : Mirror(op);
    Operand& property = left->isProperty ? *left : *right;
    Operand& literal = left->isProperty ? *right : *left;
    node.property = std::move(property.name);
    node.literal = std::move(literal.literal);
    names_.push_back(node.property);
    return node;
  }

  Result<std::vector<LikeToken>> CompilePattern(std::string_view pattern) {
    std::vector<LikeToken> tokens;
    const auto bothCases = [](std::bitset<256>& set, unsigned char c) {
      set.set(c);
      set.set(static_cast<unsigned char>(AsciiLower(static_cast<char>(c))));
      if (c >= 'a' && c <= 'z') set.set(c - 'a' + 'A');
    };
    for (size_t i = 0; i < pattern.size(); ++i) {
      LikeToken token;
      const char c = pattern[i];
      if (c == '%') {
        token.kind = LikeToken::Kind::kAnyRun;
        if (!tokens.empty() && tokens.back().kind == LikeToken::Kind::kAnyRun) continue;
      } else if (c == '_') {
        token.kind = LikeToken::Kind::kOne;
      } else if (c == '[') {
        token.kind = LikeToken::Kind::kSet;
        size_t j = i + 1;
        const bool negated = j < pattern.size() && pattern[j] == '^';
        if (negated) ++j;
        const size_t first = j;
        while (j < pattern.size() && (pattern[j] != ']' || j == first)) {
          const unsigned char low = static_cast<unsigned char>(pattern[j]);
          if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
            const unsigned char high = static_cast<unsigned char>(pattern[j + 2]);
            if (high < low) return Error("the LIKE pattern has a range that runs backwards");
            for (unsigned value = low; value <= high; ++value) bothCases(token.set, static_cast<unsigned char>(value));
            j += 3;
          } else {
            bothCases(token.set, low);
            ++j;
          }
        }
        if (j >= pattern.size()) return Error("the LIKE pattern has a \"[\" without \"]\"");
        if (negated) token.set.flip();
        i = j;
      } else {
        token.kind = LikeToken::Kind::kSet;
        bothCases(token.set, static_cast<unsigned char>(c));
      }
      tokens.push_back(token);
    }
    return tokens;
  }

  std::string_view text_;
  std::vector<Token> tokens_;
  size_t next_ = 0;
  std::vector<std::string> names_;
};

std::optional<Number> NumberOfValue(const WmiValue& value) {
  switch (value.GetKind()) {
    case WmiValue::Kind::kBoolean: return Number{false, value.AsBoolean() ? 1 : 0, 0};
    case WmiValue::Kind::kSigned: return Number{false, value.AsSigned(), 0};
    case WmiValue::Kind::kUnsigned: return Number{false, value.AsUnsigned(), 0};
    case WmiValue::Kind::kReal: return Number{true, 0, value.AsReal()};
    case WmiValue::Kind::kText: return NumberOfText(value.AsText());
    default: return std::nullopt;
  }
}

int CompareTextIgnoringCase(std::string_view a, std::string_view lowerB) {
  const size_t length = std::min(a.size(), lowerB.size());
  for (size_t i = 0; i < length; ++i) {
    const unsigned char x = static_cast<unsigned char>(AsciiLower(a[i]));
    const unsigned char y = static_cast<unsigned char>(lowerB[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < lowerB.size() ? -1 : (a.size() > lowerB.size() ? 1 : 0);
}

bool Evaluate(const Node& node, const WmiObject& object) {
  switch (node.kind) {
    case Node::Kind::kAnd:
      for (const Node& child : node.children) {
        if (!Evaluate(child, object)) return false;
      }
      return true;
    case Node::Kind::kOr:
      for (const Node& child : node.children) {
        if (Evaluate(child, object)) return true;
      }
      return false;
    case Node::Kind::kNot: return !Evaluate(node.children.front(), object);
    case Node::Kind::kIsNull: {
      const WmiValue* value = object.Get(node.property);
      return (!value || value->IsNull()) != node.negate;
    }
    case Node::Kind::kLike: {
      const WmiValue* value = object.Get(node.property);
      if (!value || value->GetKind() != WmiValue::Kind::kText) return false;
      return LikeMatches(node.pattern, value->AsText());
    }
    case Node::Kind::kCompare: {
      const WmiValue* value = object.Get(node.property);
      if (!value || value->IsNull() || value->GetKind() == WmiValue::Kind::kArray) return false;
      const Literal& literal = node.literal;
      if (value->GetKind() == WmiValue::Kind::kText && literal.value.GetKind() == WmiValue::Kind::kText) {
        return Holds(node.op, Sign(CompareTextIgnoringCase(value->AsText(), literal.lowerText)));
      }
      const std::optional<Number> number = NumberOfValue(*value);
      if (!number || !literal.number) return false;
      return Holds(node.op, CompareNumbers(*number, *literal.number));
    }
  }
  return false;
}

}  // namespace

Result<WqlQuery> WqlQuery::Parse(std::string_view text) {
  WqlQuery query;
  Parser parser(text);
  if (Status status = parser.Run(query.className_, query.selected_, query.conditionNames_, query.condition_); !status) {
    return status;
  }
  query.text_ = std::string(text);
  return query;
}

Result<WqlQuery> WqlQuery::ForClass(std::string_view className) {
  bool isName = !className.empty() && !(className.front() >= '0' && className.front() <= '9');
  for (char c : className) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') isName = false;
  }
  if (!isName) {
    return Status(StatusCode::kInvalid, std::string(className.substr(0, 200)), "WMI class").WithReason("no class name");
  }
  return Parse("SELECT * FROM " + std::string(className));
}

bool WqlQuery::Matches(const WmiObject& object) const { return !condition_ || Evaluate(*condition_, object); }

WmiObject WqlQuery::Project(const WmiObject& object) const {
  if (selected_.empty()) return object;
  WmiObject projected(object.ClassName());
  for (const WmiProperty& property : object.Properties()) {
    for (const std::string& name : selected_) {
      if (AsciiEqualsIgnoringCase(property.name, name)) {
        projected.Add(property);
        break;
      }
    }
  }
  return projected;
}

Status WqlQuery::CheckAgainst(const WmiClassDefinition& definition) const {
  for (const std::vector<std::string>* names : {&selected_, &conditionNames_}) {
    for (const std::string& name : *names) {
      if (!definition.FindProperty(name)) {
        return Status(StatusCode::kInvalid, text_.substr(0, 200), "WQL query")
            .WithReason("class " + definition.Name() + " has no property " + name);
      }
    }
  }
  return Status::Ok();
}

}  // namespace qv
