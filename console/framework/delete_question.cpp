#include "console/framework/delete_question.h"

namespace qv {

std::string DeleteQuestion(std::string_view name, std::string_view question) {
  std::string text;
  if (!name.empty()) text.append(name).append("\n\n");
  return text.append(question);
}

}  // namespace qv
