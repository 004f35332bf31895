// The WQL evaluator every provider shares: a query is parsed once and then
// tested against and projected onto each object of its class.
//
//   query     = SELECT ( "*" | name { "," name } ) FROM name [ WHERE condition ]
//   condition = term { OR term }
//   term      = factor { AND factor }
//   factor    = NOT factor | "(" condition ")" | name IS [ NOT ] NULL
//             | name LIKE text | operand compare operand
//   compare   = "=" | "<>" | "!=" | "<" | ">" | "<=" | ">="
//   operand   = name | text | number | TRUE | FALSE      (one name, one literal)
//
// Keywords and names are read without regard to ASCII case; texts stand in
// single or double quotes, a backslash taking the next character as it is;
// TRUE and FALSE are the numbers 1 and 0. Texts compare without regard to
// ASCII case. A property that is null, absent or an array compares false
// under every operator (IS NULL is true for it). A number compares with a
// number (a boolean is 1 or 0); a text property compared with a number, or a
// number property with a text, compares as numbers when the text reads as
// one (or is TRUE or FALSE), and false otherwise. LIKE matches a text
// property: "%" any run of characters,
// "_" one character, "[abc]", "[a-z]" and "[^abc]" one character of (or not
// of) a set. Anything else is an invalid query (kWbemEInvalidQuery), with the
// reason and its column; nesting deeper than 100 levels too.
//
// The answer to a query holds the selected properties in the object's own
// order (the class's order, as WMI answers them); "*" answers whole objects.
// A class enumeration is the query "SELECT * FROM class".
//
// A parsed query never changes: copies share its condition, and every const
// member is safe to call from any number of threads at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interface_library/wmi/wmi_class_definition.h"
#include "interface_library/wmi/wmi_object.h"
#include "platform/status.h"

namespace qv {

class WqlQuery {
 public:
  // The query of a text; a kInvalid status with the reason when the text is
  // no query of the grammar above.
  static Result<WqlQuery> Parse(std::string_view text);
  // "SELECT * FROM className"; a kInvalid status when the name is no name.
  static Result<WqlQuery> ForClass(std::string_view className);

  const std::string& Text() const { return text_; }
  const std::string& ClassName() const { return className_; }
  bool SelectsAll() const { return selected_.empty(); }
  // The names of the select list as written; empty for "*".
  const std::vector<std::string>& SelectedProperties() const { return selected_; }
  bool HasCondition() const { return condition_ != nullptr; }

  // Whether the object meets the condition (every object without one).
  bool Matches(const WmiObject& object) const;
  // The object as the query answers it.
  WmiObject Project(const WmiObject& object) const;

  // A kInvalid status naming the first property the query uses that the
  // class does not declare; ok when it declares them all.
  Status CheckAgainst(const WmiClassDefinition& definition) const;

  struct Node;

 private:
  std::string text_;
  std::string className_;
  std::vector<std::string> selected_;
  std::vector<std::string> conditionNames_;
  std::shared_ptr<const Node> condition_;
};

}  // namespace qv
